// Saving the caller's record, restarting a category in every record, and
// deleting a player from the command line. Each holds the competition lock
// while it runs.
#include "records/maintenance.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "door/door_log.h"
#include "platform/dos_file.h"
#include "platform/file_failures.h"
#include "platform/host.h"
#include "records/data_files.h"
#include "records/shared_files.h"
#include "records/system_files.h"

namespace qsotrak {

namespace {

// Offsets of the marks within a record image.
constexpr size_t BAND_MARKS_AT = offsetof(PlayerRecord, band_marks);
constexpr size_t MODE_MARKS_AT = offsetof(PlayerRecord, mode_marks);

// The reading buffer of the reset and of the deletion.
uint8_t block[PLAYER_BLOCK_RECORDS * PLAYER_RECORD_SIZE];

void clear_bits(uint8_t* record, uint8_t band_bits, uint8_t mode_bits) {
  const auto band_keep = static_cast<uint8_t>(~band_bits);
  const auto mode_keep = static_cast<uint8_t>(~mode_bits);
  for (int s = 0; s < STATE_COUNT; ++s) {
    record[BAND_MARKS_AT + s] &= band_keep;
    record[MODE_MARKS_AT + s] &= mode_keep;
  }
}

// What the caller did during his visit, put onto his record as it is in the
// file now: the marks he set are set and the marks he cleared are cleared,
// relative to his record as signed on; every other mark is the file's, so a
// category that another node restarted meanwhile stays restarted. His board
// selection is his.
void apply_visit(PlayerRecord& record) {
  for (int s = 0; s < STATE_COUNT; ++s) {
    const uint8_t before_band = signed_on_player.band_marks[s];
    const uint8_t before_mode = signed_on_player.mode_marks[s];
    const uint8_t now_band = current_player.band_marks[s];
    const uint8_t now_mode = current_player.mode_marks[s];
    record.band_marks[s] = static_cast<uint8_t>((record.band_marks[s] | (now_band & ~before_band)) &
                                                ~(before_band & ~now_band));
    record.mode_marks[s] = static_cast<uint8_t>((record.mode_marks[s] | (now_mode & ~before_mode)) &
                                                ~(before_mode & ~now_mode));
  }
  record.band_select = current_player.band_select;
  record.mode_select = current_player.mode_select;
}

void console_line(const std::string& text) { host().console_write(text); }

// Copies `count` whole records of `in` from record `first` to the end of
// `out`, which has `out_records` records so far.
bool copy_records(File& in, int64_t first, int64_t count, File& out, int64_t& out_records) {
  if (count == 0) return true;
  if (!host().files().copy(in, static_cast<uint64_t>(first) * PLAYER_RECORD_SIZE, out,
                           static_cast<uint64_t>(out_records) * PLAYER_RECORD_SIZE,
                           static_cast<uint64_t>(count) * PLAYER_RECORD_SIZE)) {
    return false;
  }
  out_records += count;
  return true;
}

// Copies every whole record of `in` to `out` but those of the player, in
// their order: each run of records between his goes over in one copy, and
// the records kept are counted for the standings as they are read.
// `removed` counts his records left out. current_player is the reading
// buffer, so it ends as the last record read.
bool copy_all_but(File& in, File& out, const char* first, const char* last, int64_t& removed) {
  int64_t next = 0;       // the next record to read
  int64_t run_start = 0;  // the first record not yet copied, nor left out
  int64_t out_records = 0;
  for (;;) {
    const int64_t count = read_player_block(in, next, block, PLAYER_BLOCK_RECORDS);
    if (count < 0) return false;
    if (count == 0) break;
    int64_t kept_from = 0;  // within the block
    for (int64_t i = 0; i < count; ++i) {
      const uint8_t* image = block + i * PLAYER_RECORD_SIZE;
      // Most records are not his, and a first letter that differs says so
      // at once; the others take the same name test as the lookup at sign-on.
      if (!image_may_name_player(image, first)) continue;
      std::memcpy(&current_player, image, PLAYER_RECORD_SIZE);
      if (!record_names_player(current_player, first, last)) continue;
      ++removed;
      recount_records(block + kept_from * PLAYER_RECORD_SIZE, static_cast<size_t>(i - kept_from));
      kept_from = i + 1;
      if (!copy_records(in, run_start, next + i - run_start, out, out_records)) return false;
      run_start = next + i + 1;
    }
    recount_records(block + kept_from * PLAYER_RECORD_SIZE, static_cast<size_t>(count - kept_from));
    // current_player is the reading buffer: it ends as the last record read.
    std::memcpy(&current_player, block + (count - 1) * PLAYER_RECORD_SIZE, PLAYER_RECORD_SIZE);
    next += count;
  }
  return copy_records(in, run_start, next - run_start, out, out_records);
}

}  // namespace

void save_player(int32_t index) {
  CompetitionLock lock(COULDNT_OPEN_UPPER);
  {
    std::unique_ptr<File> f = open_data_file(PLAYER_FILE, OpenMode::read_write);
    if (f == nullptr) throw_file_error(COULDNT_OPEN_UPPER);
    if (index < 0) throw_file_error(COULDNT_OPEN_LOWER);  // no such place in a file
    PlayerRecord record;
    const int32_t at = find_caller_in(*f, index, record);
    if (at == PLAYER_FILE_UNREADABLE) throw_file_error(COULDNT_OPEN_UPPER);
    // A caller deleted during his visit is not written back.
    if (at >= 0) {
      apply_visit(record);
      // His marks are what the visit is for: flushed before the standings
      // that are counted from them.
      if (!write_player_at(*f, at, record) || !f->sync_data() || !f->close()) {
        throw_file_error(COULDNT_OPEN_UPPER);
      }
      current_player = record;
      signed_on_player = record;
      current_index = at;
    }
  }
  compute_standings();
}

int reset_category(uint8_t band_bits, uint8_t mode_bits) {
  CompetitionLock lock(COULDNT_OPEN_UPPER);
  std::unique_ptr<File> in = open_data_file(PLAYER_FILE, OpenMode::read);
  if (in == nullptr || !may_replace(PLAYER_FILE)) return -1;
  std::unique_ptr<File> out = open_data_file(SCRATCH_FILE, OpenMode::create_empty);
  if (out == nullptr) throw_file_error(COULDNT_OPEN_UPPER);

  int64_t first = 0;
  for (;;) {
    const int64_t count = read_player_block(*in, first, block, PLAYER_BLOCK_RECORDS);
    if (count < 0) abandon_replacement(SCRATCH_FILE, COULDNT_OPEN_UPPER);
    if (count == 0) break;
    for (int64_t r = 0; r < count; ++r) {
      clear_bits(block + r * PLAYER_RECORD_SIZE, band_bits, mode_bits);
    }
    if (!out->write_at(static_cast<uint64_t>(first) * PLAYER_RECORD_SIZE, block,
                       static_cast<size_t>(count) * PLAYER_RECORD_SIZE)) {
      abandon_replacement(SCRATCH_FILE, COULDNT_OPEN_UPPER);
    }
    first += count;
  }
  // A trailing piece shorter than a record is no record: it stays as it is.
  const int64_t size = in->size();
  const uint64_t whole = static_cast<uint64_t>(first) * PLAYER_RECORD_SIZE;
  if (size < 0) abandon_replacement(SCRATCH_FILE, COULDNT_OPEN_UPPER);
  const uint64_t piece = static_cast<uint64_t>(size) - whole;
  if (piece > 0 && !host().files().copy(*in, whole, *out, whole, piece)) {
    abandon_replacement(SCRATCH_FILE, COULDNT_OPEN_UPPER);
  }
  finish_replacement(std::move(out), SCRATCH_FILE, PLAYER_FILE, COULDNT_OPEN_UPPER);
  return 0;
}

int delete_player(const char* first, const char* last) {
  CompetitionLock lock(COULDNT_OPEN_UPPER);
  std::unique_ptr<File> in = open_data_file(PLAYER_FILE, OpenMode::read);
  if (in == nullptr) return -1;
  std::unique_ptr<File> out = open_data_file(SCRATCH_FILE, OpenMode::create_empty);
  if (out == nullptr) return -1;

  console_line(std::string("\nDeleting user : ") + first + " " + last + "\n");
  // The standings are counted from the records kept as they are copied:
  // the file is read once.
  begin_recount();
  int64_t removed = 0;
  if (!copy_all_but(*in, *out, first, last, removed)) {
    abandon_replacement(SCRATCH_FILE, COULDNT_OPEN_UPPER);
  }
  in.reset();
  console_line("Updating files\n");
  // QSOTRAK.TMP becomes QSOTRAK.DAT in one step: there is never a moment
  // without a player file. The log says so now, whatever fails after.
  finish_replacement(std::move(out), SCRATCH_FILE, PLAYER_FILE, COULDNT_OPEN_UPPER);
  log_event("removed " + std::to_string(removed) + (removed == 1 ? " record" : " records") +
            " of " + first + " " + last + " from the player file");

  finish_recount();
  console_line("Adding user to lockout file\n");

  std::unique_ptr<File> lockout = open_data_file(LOCKOUT_LIST_FILE, OpenMode::append);
  if (lockout == nullptr) return -1;
  const bool written = dos_append_text(*lockout, std::string(first) + " " + last + "\n");
  if (!lockout->close() || !written) return -1;
  log_event(std::string("locked out ") + first + " " + last);
  return 0;
}

}  // namespace qsotrak
