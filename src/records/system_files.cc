// SYSTEM.DAT and WINNERS.DAT, and the standings recomputed from the whole
// player file.
#include "records/system_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "door/door_config.h"
#include "platform/file_failures.h"
#include "platform/host.h"
#include "records/data_files.h"
#include "records/shared_files.h"
#include "records/standings_tally.h"

namespace qsotrak {

namespace {

constexpr const char* NO_LEADER = "-----";

// Reads one block of `size` bytes over `image`: a short file replaces only
// the leading bytes.
void read_block(const char* name, uint8_t* image, size_t size) {
  std::unique_ptr<File> f = open_data_file(name, OpenMode::read);
  if (f == nullptr || f->read_at(0, image, size) < 0) throw_file_error(COULDNT_OPEN_LOWER);
  // A short block is not reported.
}

void save_standings(const char* failure) {
  uint8_t image[STANDINGS_BLOCK_SIZE];
  encode_standings(standings, image);
  replace_file(STANDINGS_FILE, STANDINGS_TEMP_FILE, image, sizeof image, failure);
}

void save_winner(const char* failure) {
  uint8_t image[WINNER_BLOCK_SIZE];
  encode_winner(winner, image);
  replace_file(WINNER_FILE, WINNER_TEMP_FILE, image, sizeof image, failure);
}

}  // namespace

StandingsBlock starting_standings(const char* begin_date) {
  StandingsBlock block{};
  for (int c = 0; c < CATEGORY_COUNT; ++c) {
    store_text(block.begin_date[c], begin_date);
    store_text(block.leader_call[c], NO_LEADER);
  }
  return block;
}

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
  CompetitionLock lock(COULDNT_OPEN_UPPER);
  save_standings(COULDNT_OPEN_UPPER);
  save_winner(COULDNT_OPEN_UPPER);
}

void create_system_files() {
  CompetitionLock lock(COULDNT_OPEN_LOWER);
  static constexpr std::string_view CREATING = "\n\nCreating necessary System files...\n\n";
  host().error_write(CREATING);

  standings = starting_standings(door_config.begin_date);
  winner = WinnerBlock{};
  save_standings(COULDNT_OPEN_LOWER);
  save_winner(COULDNT_OPEN_LOWER);
}

void create_missing_system_files() {
  // Tested again under the lock: another node starting at the same moment
  // may have just created them.
  CompetitionLock lock(COULDNT_OPEN_LOWER);
  if (!host().files().exists_read_write(STANDINGS_FILE)) create_system_files();
}

namespace {
StandingsTally recount_tally;
}  // namespace

void begin_recount() {
  load_system_files();
  tally_begin(recount_tally, standings);
}

void recount_records(const uint8_t* records, size_t count) {
  tally_records(recount_tally, standings, records, count);
}

void finish_recount() {
  tally_end(recount_tally, standings);
  // A recompute changes nothing in WINNERS.DAT, so it is left as it is.
  save_standings(COULDNT_OPEN_UPPER);
}

void compute_standings() {
  CompetitionLock lock(COULDNT_OPEN_UPPER);
  begin_recount();

  std::unique_ptr<File> f = open_data_file(PLAYER_FILE, OpenMode::read);
  // No player file at all means nobody has registered yet: the standings
  // are those of an empty competition. A player file that is there but
  // cannot be read is an error.
  if (f == nullptr && errno != ENOENT) throw_file_error(COULDNT_OPEN_UPPER);
  if (f != nullptr) {
    // Whole records only: a trailing piece shorter than a record is none.
    // They are counted where they lie in the system's cache of the file,
    // a view of many records at a time, without a copy.
    const int64_t records = whole_records(*f);
    if (records < 0) throw_file_error(COULDNT_OPEN_UPPER);
    for (int64_t first = 0; first < records;) {
      const int64_t count = std::min<int64_t>(PLAYER_VIEW_RECORDS, records - first);
      const uint8_t* bytes = f->view(static_cast<uint64_t>(first) * PLAYER_RECORD_SIZE,
                                     static_cast<size_t>(count) * PLAYER_RECORD_SIZE);
      if (bytes == nullptr) throw_file_error(COULDNT_OPEN_UPPER);
      recount_records(bytes, static_cast<size_t>(count));
      first += count;
    }
  }
  finish_recount();
}

}  // namespace qsotrak
