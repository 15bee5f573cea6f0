// The competition's data files: the player file QSOTRAK.DAT (PlayerRecord
// after PlayerRecord), SYSTEM.DAT (one StandingsBlock) and WINNERS.DAT (one
// WinnerBlock), byte for byte, and the single in-memory copy of each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/fixed_text.h"

namespace qsotrak {

constexpr size_t PLAYER_RECORD_SIZE = 287;
constexpr size_t STANDINGS_BLOCK_SIZE = 678;
constexpr size_t WINNER_BLOCK_SIZE = 84;
constexpr int CATEGORY_COUNT = 17;
constexpr int STATE_COUNT = 50;

constexpr const char* PLAYER_FILE = "QSOTRAK.DAT";
constexpr const char* SCRATCH_FILE = "QSOTRAK.TMP";
constexpr const char* STANDINGS_FILE = "SYSTEM.DAT";
constexpr const char* WINNER_FILE = "WINNERS.DAT";
constexpr const char* ALLOW_LIST_FILE = "WASSO.TXT";
constexpr const char* LOCKOUT_LIST_FILE = "WASNOT.TXT";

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
extern StandingsBlock standings;
extern WinnerBlock winner;

// The file images, little-endian. decode takes every byte of the image.
void encode_standings(const StandingsBlock& block, uint8_t out[STANDINGS_BLOCK_SIZE]);
void decode_standings(const uint8_t in[STANDINGS_BLOCK_SIZE], StandingsBlock& block);
void encode_winner(const WinnerBlock& block, uint8_t out[WINNER_BLOCK_SIZE]);
void decode_winner(const uint8_t in[WINNER_BLOCK_SIZE], WinnerBlock& block);

// Opens a data file by its relative name in a binary mode ("rb", "rb+",
// "ab", "wb", "wb+") with dos_open's rules. A directory of that name counts as a file that cannot
// be opened (errno EISDIR). Null when it cannot be opened.
FILE* open_data_file(const char* name, const char* mode);

// Reads the next whole record; false at the end or before a trailing piece
// shorter than a record.
bool read_player(FILE* f, PlayerRecord& record);
// Writes one record at the current position; false when it did not all go.
bool write_player(FILE* f, const PlayerRecord& record);

// Whether the record's first_name and last_name are first and last, folding
// only the ASCII letters. A name field without its terminator counts as its
// first 40 characters, as it would be stored.
bool record_names_player(const PlayerRecord& record, const char* first, const char* last);

}  // namespace qsotrak
