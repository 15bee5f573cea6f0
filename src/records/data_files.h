// The competition's data files: the player file QSOTRAK.DAT (PlayerRecord
// after PlayerRecord), SYSTEM.DAT (one StandingsBlock) and WINNERS.DAT (one
// WinnerBlock), byte for byte, and the single in-memory copy of each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "door/file_names.h"
#include "platform/files.h"
#include "platform/fixed_text.h"

namespace qsotrak {

constexpr size_t PLAYER_RECORD_SIZE = 287;
constexpr size_t STANDINGS_BLOCK_SIZE = 678;
constexpr size_t WINNER_BLOCK_SIZE = 84;
constexpr int CATEGORY_COUNT = 17;
constexpr int STATE_COUNT = 50;

// The file-error messages, each used at its own fixed places.
inline constexpr const char* COULDNT_OPEN_LOWER = "\n\acouldn't open file\n\a";
inline constexpr const char* COULDNT_OPEN_UPPER = "\n\aCouldn't open file\n\a";

// One player, exactly as stored: every field is bytes, so the struct is the
// file image itself.
struct PlayerRecord {
  char first_name[41];     // as the BBS gives it
  char last_name[41];
  char display_first[41];  // as the standings show it
  char display_last[41];
  char call_sign[21];
  uint8_t band_marks[50];  // BandMask per StateIndex
  uint8_t mode_marks[50];  // ModeMask per StateIndex
  uint8_t band_select;
  uint8_t mode_select;
};
static_assert(sizeof(PlayerRecord) == PLAYER_RECORD_SIZE);

// SYSTEM.DAT in memory. Its integers sit at offsets that the file fixes, so
// it is read and written through encode/decode below, never as raw memory.
struct StandingsBlock {
  char overall_leader[61];
  char begin_date[CATEGORY_COUNT][9];
  char leader_call[CATEGORY_COUNT][21];
  uint8_t pad;  // kept as read
  int32_t player_count;
  int32_t competitors[CATEGORY_COUNT];
  int16_t leader_count[CATEGORY_COUNT];
};

// WINNERS.DAT in memory.
struct WinnerBlock {
  char winner_name[61];
  char winner_call[11];
  char win_date[9];
  uint8_t pad;  // kept as read
  int16_t win_category;
};

extern PlayerRecord current_player;
extern int32_t current_index;
// The caller's record as sign-on loaded or registered it: what the visit
// changed is what current_player holds beyond it.
extern PlayerRecord signed_on_player;
extern StandingsBlock standings;
extern WinnerBlock winner;

// The file images, little-endian. decode takes every byte of the image.
void encode_standings(const StandingsBlock& block, uint8_t out[STANDINGS_BLOCK_SIZE]);
void decode_standings(const uint8_t in[STANDINGS_BLOCK_SIZE], StandingsBlock& block);
void encode_winner(const WinnerBlock& block, uint8_t out[WINNER_BLOCK_SIZE]);
void decode_winner(const uint8_t in[WINNER_BLOCK_SIZE], WinnerBlock& block);

// Opens a data file by its relative name through the host's file system.
// Null when it cannot be opened (a directory of that name cannot).
std::unique_ptr<File> open_data_file(const char* name, OpenMode mode);

// The player file is read a block of whole records at a time: about 64 KB;
// or viewed in place (File::view) more at a time: about 1.2 MB, few enough
// pages that a door on a large competition maps little of it at once, and
// enough records that the views cost next to nothing beside the counting.
constexpr size_t PLAYER_BLOCK_RECORDS = 228;
constexpr size_t PLAYER_VIEW_RECORDS = 4096;

// The number of whole records in a player file: a trailing piece shorter
// than a record is none. -1 when the length cannot be had.
int64_t whole_records(File& f);
// Reads up to `max_records` whole records from record `first` on into
// `block`: the number read, 0 at the end (before a trailing piece), -1 on a
// read error.
int64_t read_player_block(File& f, int64_t first, uint8_t* block, size_t max_records);
// Reads record `index`; false when no whole record is there or on an error.
bool read_player_at(File& f, int64_t index, PlayerRecord& record);
// Writes record `index` in place; false when it did not all go.
bool write_player_at(File& f, int64_t index, const PlayerRecord& record);

// Whether a record image may be that of the player whose first name is
// `first`: its first letter is his, without regard to case. A quick test
// that passes over most other players before the whole name test.
bool image_may_name_player(const uint8_t* image, const char* first);

constexpr int32_t PLAYER_NOT_FOUND = -1;
constexpr int32_t PLAYER_FILE_UNREADABLE = -2;
// Index of the first record whose names are first and last, left in
// `record`; PLAYER_NOT_FOUND when none (`record` then holds the last whole
// record read), PLAYER_FILE_UNREADABLE on a read error.
int32_t find_player_in(File& f, const char* first, const char* last, PlayerRecord& record);

// The caller's record as it is in the file now: at `index` while that
// record still holds his names (those of current_player), else the first
// record that does, for records before his may have been deleted. Its index,
// with the record in `record`; PLAYER_NOT_FOUND when he is no longer in the
// file; PLAYER_FILE_UNREADABLE on a read error.
int32_t find_caller_in(File& f, int32_t index, PlayerRecord& record);

// The record's marks in a selection of band and mode bits: whether a state
// (0..49) is marked in it, how many of the 50 are, and flipping the
// selection's bits of one state.
bool state_is_worked(const PlayerRecord& record, int state, uint8_t band, uint8_t mode);
int count_worked(const PlayerRecord& record, uint8_t band, uint8_t mode);
void toggle_state(PlayerRecord& record, int state, uint8_t band, uint8_t mode);
// Whether the record's first_name and last_name are first and last, folding
// only the ASCII letters. A name field without its terminator counts as its
// first 40 characters, as it would be stored.
bool record_names_player(const PlayerRecord& record, const char* first, const char* last);

}  // namespace qsotrak
