// Saving the caller's record, restarting a category in every record, and
// deleting a player from the command line.
#include "records/maintenance.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos_file.h"
#include "platform/host.h"
#include "platform/program_exit.h"
#include "records/data_files.h"
#include "records/system_files.h"

namespace qsotrak {

namespace {

// Offsets of the marks within a record image.
constexpr size_t BAND_MARKS_AT = offsetof(PlayerRecord, band_marks);
constexpr size_t MODE_MARKS_AT = offsetof(PlayerRecord, mode_marks);

// The category reset rewrites the player file a block of records at a time:
// each block is read at its place and written back at the same place.
constexpr size_t RESET_BLOCK_RECORDS = 56;  // about 16 KB

// Stream buffers of the deletion's two files.
constexpr size_t DELETE_STREAM_BUFFER = 64 * 1024;

void clear_bits(uint8_t* record, uint8_t band_bits, uint8_t mode_bits) {
  const auto band_keep = static_cast<uint8_t>(~band_bits);
  const auto mode_keep = static_cast<uint8_t>(~mode_bits);
  for (int s = 0; s < STATE_COUNT; ++s) {
    record[BAND_MARKS_AT + s] &= band_keep;
    record[MODE_MARKS_AT + s] &= mode_keep;
  }
}

void console_line(const std::string& text) { host().console_write(text); }

}  // namespace

void save_player(int32_t index) {
  FILE* f = open_data_file(PLAYER_FILE, "rb+");
  if (f == nullptr) fail_with_message(COULDNT_OPEN_UPPER);
  const long at = static_cast<long>(index) * static_cast<long>(PLAYER_RECORD_SIZE);
  if (std::fseek(f, at, SEEK_SET) != 0) {
    std::fclose(f);
    fail_with_message(COULDNT_OPEN_LOWER);
  }
  write_player(f, current_player);
  std::fclose(f);

  save_system_files();
  compute_standings();
}

int reset_category(uint8_t band_bits, uint8_t mode_bits) {
  FILE* f = open_data_file(PLAYER_FILE, "rb+");
  if (f == nullptr) return -1;
  // The block below is the only buffer: each read and write goes straight
  // to the file at the position set just before it.
  std::setvbuf(f, nullptr, _IONBF, 0);

  static uint8_t block[RESET_BLOCK_RECORDS * PLAYER_RECORD_SIZE];
  long at = 0;
  for (;;) {
    if (std::fseek(f, at, SEEK_SET) != 0) break;
    // Whole records only: a trailing piece shorter than a record is left
    // as it is.
    const size_t records = std::fread(block, PLAYER_RECORD_SIZE, RESET_BLOCK_RECORDS, f);
    if (records == 0) break;
    for (size_t r = 0; r < records; ++r) {
      clear_bits(block + r * PLAYER_RECORD_SIZE, band_bits, mode_bits);
    }
    if (std::fseek(f, at, SEEK_SET) != 0) break;
    std::fwrite(block, PLAYER_RECORD_SIZE, records, f);
    at += static_cast<long>(records * PLAYER_RECORD_SIZE);
    if (records < RESET_BLOCK_RECORDS) break;
  }
  std::fclose(f);
  return 0;
}

int delete_player(const char* first, const char* last) {
  FILE* in = open_data_file(PLAYER_FILE, "rb");
  if (in == nullptr) return -1;
  FILE* out = open_data_file(SCRATCH_FILE, "wb+");
  if (out == nullptr) {
    std::fclose(in);
    return -1;
  }
  static char in_buffer[DELETE_STREAM_BUFFER];
  static char out_buffer[DELETE_STREAM_BUFFER];
  std::setvbuf(in, in_buffer, _IOFBF, sizeof in_buffer);
  std::setvbuf(out, out_buffer, _IOFBF, sizeof out_buffer);

  console_line(std::string("\nDeleting user : ") + first + " " + last + "\n");

  // current_player is the reading buffer: no caller is signed on here.
  // The same name test as the lookup at sign-on.
  while (read_player(in, current_player)) {
    if (record_names_player(current_player, first, last)) continue;
    write_player(out, current_player);
  }
  std::fclose(in);
  std::fclose(out);
  console_line("Updating files\n");

  std::remove(PLAYER_FILE);
  std::rename(SCRATCH_FILE, PLAYER_FILE);

  compute_standings();
  console_line("Adding user to lockout file\n");

  FILE* lockout = dos_open(LOCKOUT_LIST_FILE, "at");
  if (lockout == nullptr) return -1;
  dos_write_text((std::string(first) + " " + last + "\n").c_str(), lockout);
  std::fclose(lockout);
  return 0;
}

}  // namespace qsotrak
