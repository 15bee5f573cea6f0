// SYSTEM.DAT and WINNERS.DAT, and the standings recomputed from the whole
// player file.
#include "records/system_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "door/door_config.h"
#include "platform/host.h"
#include "platform/program_exit.h"
#include "records/data_files.h"
#include "records/standings_tally.h"

namespace qsotrak {

namespace {

constexpr const char* NO_LEADER = "-----";

// The player file is read a block of whole records at a time, straight
// into this buffer: about 64 KB, so that the walk costs about as much as
// reading the file once.
constexpr size_t TALLY_BLOCK_RECORDS = 228;

// Reads one block of `size` bytes over `image`: a short file replaces only
// the leading bytes.
void read_block(const char* name, uint8_t* image, size_t size) {
  FILE* f = open_data_file(name, "rb");
  if (f == nullptr) fail_with_message(COULDNT_OPEN_LOWER);
  const size_t got = std::fread(image, 1, size, f);
  (void)got;  // a short block is not reported
  std::fclose(f);
}

// Writes one block; `failure` is the message when the file cannot be opened.
void write_block(const char* name, const uint8_t* image, size_t size, const char* failure) {
  FILE* f = open_data_file(name, "wb");
  if (f == nullptr) fail_with_message(failure);
  const size_t put = std::fwrite(image, 1, size, f);
  (void)put;  // the result of a write is not checked
  std::fclose(f);
}

void write_both(const char* failure) {
  uint8_t image[STANDINGS_BLOCK_SIZE];
  encode_standings(standings, image);
  write_block(STANDINGS_FILE, image, sizeof image, failure);
  uint8_t win_image[WINNER_BLOCK_SIZE];
  encode_winner(winner, win_image);
  write_block(WINNER_FILE, win_image, sizeof win_image, failure);
}

}  // namespace

void load_system_files() {
  uint8_t image[STANDINGS_BLOCK_SIZE];
  encode_standings(standings, image);
  read_block(STANDINGS_FILE, image, sizeof image);
  decode_standings(image, standings);

  uint8_t win_image[WINNER_BLOCK_SIZE];
  encode_winner(winner, win_image);
  read_block(WINNER_FILE, win_image, sizeof win_image);
  decode_winner(win_image, winner);
}

void save_system_files() {
  write_both(COULDNT_OPEN_UPPER);
}

void create_system_files() {
  static constexpr std::string_view CREATING = "\n\nCreating necessary System files...\n\n";
  host().error_write(CREATING);

  standings = StandingsBlock{};
  for (int c = 0; c < CATEGORY_COUNT; ++c) {
    store_text(standings.begin_date[c], door_config.begin_date);
    store_text(standings.leader_call[c], NO_LEADER);
  }
  winner = WinnerBlock{};
  write_both(COULDNT_OPEN_LOWER);
}

void compute_standings() {
  load_system_files();

  FILE* f = open_data_file(PLAYER_FILE, "rb");
  // No player file at all means nobody has registered yet: the standings
  // are those of an empty competition. A player file that is there but
  // cannot be read is an error.
  if (f == nullptr && errno != ENOENT) fail_with_message(COULDNT_OPEN_UPPER);

  static StandingsTally tally;
  tally_begin(tally, standings);
  if (f != nullptr) {
    std::setvbuf(f, nullptr, _IONBF, 0);
    static uint8_t block[TALLY_BLOCK_RECORDS * PLAYER_RECORD_SIZE];
    size_t records;
    // Whole records only: a trailing piece shorter than a record is none.
    while ((records = std::fread(block, PLAYER_RECORD_SIZE, TALLY_BLOCK_RECORDS, f)) > 0) {
      tally_records(tally, standings, block, records);
      if (records < TALLY_BLOCK_RECORDS) break;
    }
    std::fclose(f);
  }
  tally_end(tally, standings);

  save_system_files();
}

}  // namespace qsotrak
