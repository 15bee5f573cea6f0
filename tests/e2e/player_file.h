// Player files as the stress tests build and read them: records made from
// names, a crowd of many players made at once in memory, the states and
// categories as a caller names them, and files read and written as bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "records/data_files.h"

namespace qsotrak::e2e {

// The postal codes a caller types, by StateIndex.
extern const char* const POSTAL_CODES[STATE_COUNT];

// Categories 1..8 are the bands (80 m down to 10 m), 9..16 the modes (CW
// to the eighth mode); each has one bit in the band or the mode marks.
constexpr int FIRST_MODE_CATEGORY = 9;
constexpr bool is_band(int category) { return category < FIRST_MODE_CATEGORY; }
constexpr uint8_t category_bit(int category) {
  return static_cast<uint8_t>(0x80 >> (is_band(category) ? category - 1 : category - FIRST_MODE_CATEGORY));
}

bool is_marked(const PlayerRecord& r, int category, int state);
void set_mark(PlayerRecord& r, int category, int state, bool on);
// States marked in the category.
int worked(const PlayerRecord& r, int category);
// Clears the category in every state, as the restart after a win does.
void clear_category(PlayerRecord& r, int category);
// The category that a record's saved selection shows on the board (0 for
// all bands and modes and for any selection that is not one category).
int selected_category(const PlayerRecord& r);
// The selection that choosing `category` from the band or mode menu gives.
void select_category(PlayerRecord& r, int category);

// A record as registration makes it: names, call sign, no marks, category 0.
PlayerRecord player_record(const std::string& first, const std::string& last,
                           const std::string& display_first, const std::string& display_last,
                           const std::string& call);
// The same, with the display names that the door derives from the BBS names.
PlayerRecord registered_record(const std::string& first, const std::string& last, const std::string& call);
// A name as the standings show it: capitals, and when it holds no digit,
// small letters after the first.
std::string display_name(std::string name);
// A name of capital letters for the number n, at least `width` letters.
std::string letters_for(long n, int width);
// The first and last name folded to capitals and joined by one space, as a
// key for a player.
std::string player_key(const std::string& first, const std::string& last);
std::string player_key(const PlayerRecord& r);

// Bytes of records back to back, and record n of such bytes.
std::string image(const PlayerRecord& r);
std::string image(const std::vector<PlayerRecord>& records);
PlayerRecord record_at(const std::string& bytes, size_t n);

// A crowd of `count` players named `first` and CROWD letters, with marks
// scattered over every category from `seed`: a large player file made at
// once.
std::string crowd_file(long count, const std::string& first, uint32_t seed);

// Whether two files' bytes are the same; else their lengths and the first
// record that differs, without the bytes themselves.
::testing::AssertionResult same_bytes(const std::string& got, const std::string& want);

std::string read_bytes(const std::string& path);
// Written whole; false when that failed.
bool write_bytes(const std::string& path, const std::string& bytes);

// Today as the door writes the day of a win: MM/DD/YY.
std::string today_text();

}  // namespace qsotrak::e2e
