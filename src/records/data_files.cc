// The data files' blocks byte for byte.
#include "records/data_files.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/host.h"
#include "platform/little_endian.h"

namespace qsotrak {

namespace {

// Offsets of SYSTEM.DAT.
constexpr size_t SB_OVERALL_LEADER = 0;
// Each offset is the one before plus the size of its field: 61 + 17 * 9 = 214, 214 + 17 * 21 =
// 571, 571 + 1 = 572, 572 + 4 = 576, 576 + 17 * 4 = 644, and 644 + 17 * 2 = 678, the block size.
constexpr size_t SB_BEGIN_DATE = 61;
constexpr size_t SB_LEADER_CALL = 214;
constexpr size_t SB_PAD = 571;
constexpr size_t SB_PLAYER_COUNT = 572;
constexpr size_t SB_COMPETITORS = 576;
constexpr size_t SB_LEADER_COUNT = 644;

// Offsets of WINNERS.DAT.
constexpr size_t WB_NAME = 0;
constexpr size_t WB_CALL = 61;
constexpr size_t WB_DATE = 72;
constexpr size_t WB_PAD = 81;
// The two-byte category ends the image at 84, WINNER_BLOCK_SIZE.
constexpr size_t WB_CATEGORY = 82;

// The casts keep the two's complement bits, so a negative value passes through the unsigned
// helpers unchanged: -2 is stored as 0xFFFE and read back as -2.
void put_i16(uint8_t* out, int16_t value) { put_le16(out, static_cast<uint16_t>(value)); }
void put_i32(uint8_t* out, int32_t value) { put_le32(out, static_cast<uint32_t>(value)); }
int16_t get_i16(const uint8_t* in) { return static_cast<int16_t>(get_le16(in)); }
int32_t get_i32(const uint8_t* in) { return static_cast<int32_t>(get_le32(in)); }

}  // namespace

// Texts go out at full field width, bytes after the terminator included, so a decoded block
// encodes to the same image. The fields cover all 678 bytes, so `out` needs no clearing first.
void encode_standings(const StandingsBlock& block, uint8_t out[STANDINGS_BLOCK_SIZE]) {
  std::memcpy(out + SB_OVERALL_LEADER, block.overall_leader, sizeof block.overall_leader);
  std::memcpy(out + SB_BEGIN_DATE, block.begin_date, sizeof block.begin_date);
  std::memcpy(out + SB_LEADER_CALL, block.leader_call, sizeof block.leader_call);
  out[SB_PAD] = block.pad;
  put_i32(out + SB_PLAYER_COUNT, block.player_count);
  for (int c = 0; c < CATEGORY_COUNT; ++c) {
    // For category 16 these land at 640 and 676, the last slot of each array.
    put_i32(out + SB_COMPETITORS + 4 * c, block.competitors[c]);
    put_i16(out + SB_LEADER_COUNT + 2 * c, block.leader_count[c]);
  }
}

void decode_standings(const uint8_t in[STANDINGS_BLOCK_SIZE], StandingsBlock& block) {
  std::memcpy(block.overall_leader, in + SB_OVERALL_LEADER, sizeof block.overall_leader);
  std::memcpy(block.begin_date, in + SB_BEGIN_DATE, sizeof block.begin_date);
  std::memcpy(block.leader_call, in + SB_LEADER_CALL, sizeof block.leader_call);
  block.pad = in[SB_PAD];
  block.player_count = get_i32(in + SB_PLAYER_COUNT);
  for (int c = 0; c < CATEGORY_COUNT; ++c) {
    block.competitors[c] = get_i32(in + SB_COMPETITORS + 4 * c);
    block.leader_count[c] = get_i16(in + SB_LEADER_COUNT + 2 * c);
  }
}

void encode_winner(const WinnerBlock& block, uint8_t out[WINNER_BLOCK_SIZE]) {
  std::memcpy(out + WB_NAME, block.winner_name, sizeof block.winner_name);
  std::memcpy(out + WB_CALL, block.winner_call, sizeof block.winner_call);
  std::memcpy(out + WB_DATE, block.win_date, sizeof block.win_date);
  out[WB_PAD] = block.pad;
  put_i16(out + WB_CATEGORY, block.win_category);
}

void decode_winner(const uint8_t in[WINNER_BLOCK_SIZE], WinnerBlock& block) {
  std::memcpy(block.winner_name, in + WB_NAME, sizeof block.winner_name);
  std::memcpy(block.winner_call, in + WB_CALL, sizeof block.winner_call);
  std::memcpy(block.win_date, in + WB_DATE, sizeof block.win_date);
  block.pad = in[WB_PAD];
  block.win_category = get_i16(in + WB_CATEGORY);
}

std::unique_ptr<File> open_data_file(const char* name, OpenMode mode) {
  return host().files().open(name, mode);
}

int64_t whole_records(File& f) {
  const int64_t size = f.size();
  // Integer division drops the trailing piece: 674 bytes are 2 records with 100 bytes over.
  return size < 0 ? -1 : size / static_cast<int64_t>(PLAYER_RECORD_SIZE);
}

// `first` must not be negative, since the cast would turn it into a huge offset, and `block` needs
// room for max_records * 287 bytes. Bytes of a trailing piece may land in `block` after the
// records counted.
int64_t read_player_block(File& f, int64_t first, uint8_t* block, size_t max_records) {
  const int64_t got = f.read_at(static_cast<uint64_t>(first) * PLAYER_RECORD_SIZE, block,
                                max_records * PLAYER_RECORD_SIZE);
  return got < 0 ? -1 : got / static_cast<int64_t>(PLAYER_RECORD_SIZE);
}

bool read_player_at(File& f, int64_t index, PlayerRecord& record) {
  if (index < 0) return false;
  // Read into a scratch copy so that a trailing piece shorter than a record
  // leaves the caller's record as it was.
  PlayerRecord piece;
  // The end of the file and a read error both come out as false; find_caller_in goes on to a full
  // search, which tells them apart.
  if (read_player_block(f, index, reinterpret_cast<uint8_t*>(&piece), 1) != 1) return false;
  std::memcpy(&record, &piece, PLAYER_RECORD_SIZE);
  return true;
}

bool write_player_at(File& f, int64_t index, const PlayerRecord& record) {
  return index >= 0 &&
         f.write_at(static_cast<uint64_t>(index) * PLAYER_RECORD_SIZE, &record, PLAYER_RECORD_SIZE);
}

// False rules the record out; true still needs record_names_player. An empty `first` passes only
// records whose first name is empty too.
bool image_may_name_player(const uint8_t* image, const char* first) {
  const char initial = static_cast<char>(image[offsetof(PlayerRecord, first_name)]);
  return ascii_upper(initial) == ascii_upper(first[0]);
}

int32_t find_player_in(File& f, const char* first, const char* last, PlayerRecord& record) {
  const int64_t records = whole_records(f);
  if (records < 0) return PLAYER_FILE_UNREADABLE;
  for (int64_t index = 0; index < records;) {
    // The last view is cut to what remains: 70000 records are viewed as 65536, then 4464.
    const int64_t count = std::min<int64_t>(PLAYER_VIEW_RECORDS, records - index);
    const uint8_t* view = f.view(static_cast<uint64_t>(index) * PLAYER_RECORD_SIZE,
                                 static_cast<size_t>(count) * PLAYER_RECORD_SIZE);
    if (view == nullptr) return PLAYER_FILE_UNREADABLE;
    for (int64_t i = 0; i < count; ++i) {
      // Most records are not his, and a first letter that differs says so
      // at once; only the others are taken out for the whole name test.
      const uint8_t* image = view + i * PLAYER_RECORD_SIZE;
      if (!image_may_name_player(image, first)) continue;
      std::memcpy(&record, image, PLAYER_RECORD_SIZE);
      // The lowest index wins when several records hold the same names, and `record` already holds
      // the match from the copy above.
      if (record_names_player(record, first, last)) return static_cast<int32_t>(index + i);
    }
    if (index + count == records) {
      // Not found: `record` ends as the last record read, as a lookup that
      // reads each record into it would leave it.
      std::memcpy(&record, view + (count - 1) * PLAYER_RECORD_SIZE, PLAYER_RECORD_SIZE);
    }
    index += count;
  }
  // In a file without a whole record the loop does not run, so `record` is left untouched.
  return PLAYER_NOT_FOUND;
}

int32_t find_caller_in(File& f, int32_t index, PlayerRecord& record) {
  // The names are copied before anything is read, so the search still compares the right ones when
  // `record` is current_player itself.
  char first[sizeof current_player.first_name];
  char last[sizeof current_player.last_name];
  store_text(first, current_player.first_name);
  store_text(last, current_player.last_name);
  // The quick path costs one read. An index past the end, a failed read or another player's names
  // all lead to the search from record 0.
  if (read_player_at(f, index, record) && record_names_player(record, first, last)) return index;
  return find_player_in(f, first, last, record);
}

// One matching bit on either side is enough, so 0xFF, 0xFF accepts a state with any mark and 0, 0
// accepts none. `state` is not range-checked here.
bool state_is_worked(const PlayerRecord& record, int state, uint8_t band, uint8_t mode) {
  return (record.band_marks[state] & band) != 0 || (record.mode_marks[state] & mode) != 0;
}

int count_worked(const PlayerRecord& record, uint8_t band, uint8_t mode) {
  int count = 0;
  for (int s = 0; s < STATE_COUNT; ++s) {
    if (state_is_worked(record, s, band, mode)) ++count;
  }
  return count;
}

void toggle_state(PlayerRecord& record, int state, uint8_t band, uint8_t mode) {
  // Each selected bit flips by itself, not the selection as a whole: marks 0x90 under a selection
  // of 0xFF become 0x6F.
  record.band_marks[state] ^= band;
  record.mode_marks[state] ^= mode;
}

bool record_names_player(const PlayerRecord& record, const char* first, const char* last) {
  // The local copies are sure to end in a terminator, which the stored fields need not have,
  // before names_equal compares them.
  char stored_first[sizeof record.first_name];
  char stored_last[sizeof record.last_name];
  store_text(stored_first, record.first_name);
  store_text(stored_last, record.last_name);
  return names_equal(stored_first, first) && names_equal(stored_last, last);
}

}  // namespace qsotrak
