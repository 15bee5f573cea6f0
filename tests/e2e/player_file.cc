/*
 * Builds player records, edits their marks, and turns them to and from the raw bytes of a player
 * file. Marks are one byte per state for bands and one for modes; marks_of picks the array and
 * category_bit the bit, so the mark functions work for either kind. A file is plain record images
 * back to back, which lets record_at find a record by multiplication alone. crowd_file draws on
 * the name, record and image helpers to make a large file from a seed.
 */
#include "player_file.h"

#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>

namespace qsotrak::e2e {

// Ordered by state name, not by code, so AL comes before AK. The position is the state index used
// in the mark arrays.
const char* const POSTAL_CODES[STATE_COUNT] = {
    "AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA", "HI", "ID", "IL",
    "IN", "IA", "KS", "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT",
    "NE", "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "OH", "OK", "OR", "PA", "RI",
    "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY"};

namespace {

uint8_t* marks_of(PlayerRecord& r, int category) { return is_band(category) ? r.band_marks : r.mode_marks; }
const uint8_t* marks_of(const PlayerRecord& r, int category) {
  return is_band(category) ? r.band_marks : r.mode_marks;
}

// Zeroes the whole field first, so no old bytes follow the text. At most width - 1 characters are
// copied: longer text is cut and the last byte stays zero.
void put(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

char folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string fold(std::string text) {
  for (char& c : text) c = folded(c);
  return text;
}

std::string field_of(const char* f, size_t width) { return std::string(f, strnlen(f, width)); }

}  // namespace

bool is_marked(const PlayerRecord& r, int category, int state) {
  // Category 10 is the second mode, so its bit is 0x80 >> 1 = 0x40 in mode_marks.
  return (marks_of(r, category)[state] & category_bit(category)) != 0;
}

void set_mark(PlayerRecord& r, int category, int state, bool on) {
  uint8_t& m = marks_of(r, category)[state];
  m = on ? static_cast<uint8_t>(m | category_bit(category)) : static_cast<uint8_t>(m & ~category_bit(category));
}

int worked(const PlayerRecord& r, int category) {
  int n = 0;
  for (int s = 0; s < STATE_COUNT; ++s) n += is_marked(r, category, s);
  return n;
}

void clear_category(PlayerRecord& r, int category) {
  for (int s = 0; s < STATE_COUNT; ++s) set_mark(r, category, s, false);
}

// Needs exactly one bit in one selection byte and zero in the other: band_select 0x10 with
// mode_select 0 gives category 4.
int selected_category(const PlayerRecord& r) {
  for (int c = 1; c <= 16; ++c) {
    if (is_band(c) && r.band_select == category_bit(c) && r.mode_select == 0) return c;
    if (!is_band(c) && r.mode_select == category_bit(c) && r.band_select == 0) return c;
  }
  return 0;
}

// Takes 1 to 16 only; category 0 would make category_bit shift by a negative count.
void select_category(PlayerRecord& r, int category) {
  r.band_select = is_band(category) ? category_bit(category) : 0;
  r.mode_select = is_band(category) ? 0 : category_bit(category);
}

PlayerRecord player_record(const std::string& first, const std::string& last,
                           const std::string& display_first, const std::string& display_last,
                           const std::string& call) {
  PlayerRecord r;
  // Clears any padding too, so equal input gives equal bytes in image.
  std::memset(&r, 0, sizeof r);
  put(r.first_name, sizeof r.first_name, first);
  put(r.last_name, sizeof r.last_name, last);
  put(r.display_first, sizeof r.display_first, display_first);
  put(r.display_last, sizeof r.display_last, display_last);
  put(r.call_sign, sizeof r.call_sign, call);
  // All bits set in both bytes matches no single category, so selected_category returns 0.
  r.band_select = 0xFF;
  r.mode_select = 0xFF;
  return r;
}

PlayerRecord registered_record(const std::string& first, const std::string& last, const std::string& call) {
  return player_record(first, last, display_name(first), display_name(last), display_name(call));
}

// The digit must be known before any letter is made small, hence two passes: "kb9xyz" becomes
// "KB9XYZ", while "mary ann" becomes "Mary ann".
std::string display_name(std::string name) {
  bool digit = false;
  for (char& c : name) {
    c = folded(c);
    digit = digit || (c >= '0' && c <= '9');
  }
  if (!digit) {
    for (size_t i = 1; i < name.size(); ++i) {
      if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
    }
  }
  return name;
}

// Counts in base 26 with A as zero, padded on the left: 27 at width 4 is "AABB". A number too big
// for the width gets more letters. n must not be negative.
std::string letters_for(long n, int width) {
  std::string text;
  do {
    text.insert(text.begin(), static_cast<char>('A' + n % 26));
    n /= 26;
  } while (n > 0);
  while (static_cast<int>(text.size()) < width) text.insert(text.begin(), 'A');
  return text;
}

std::string player_key(const std::string& first, const std::string& last) {
  return fold(first) + " " + fold(last);
}

std::string player_key(const PlayerRecord& r) {
  return player_key(field_of(r.first_name, sizeof r.first_name), field_of(r.last_name, sizeof r.last_name));
}

std::string image(const PlayerRecord& r) {
  return std::string(reinterpret_cast<const char*>(&r), PLAYER_RECORD_SIZE);
}

std::string image(const std::vector<PlayerRecord>& records) {
  std::string bytes;
  bytes.reserve(records.size() * PLAYER_RECORD_SIZE);
  for (const PlayerRecord& r : records) bytes += image(r);
  return bytes;
}

// n counts from 0 and is not checked: bytes must hold at least n + 1 records.
PlayerRecord record_at(const std::string& bytes, size_t n) {
  PlayerRecord r;
  std::memcpy(&r, bytes.data() + n * PLAYER_RECORD_SIZE, PLAYER_RECORD_SIZE);
  return r;
}

std::string crowd_file(long count, const std::string& first, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string bytes;
  bytes.reserve(static_cast<size_t>(count) * PLAYER_RECORD_SIZE);
  for (long i = 0; i < count; ++i) {
    const std::string last = std::string("CROWD").append(letters_for(i, 5));
    const std::string call = std::string(1, 'N').append(std::to_string(i % 10)).append(letters_for(i, 4));
    PlayerRecord r = player_record(first, last, display_name(first), display_name(last), call);
    // A third of the crowd idle, the rest with a few bands and modes.
    if (i % 3 != 0) {
      // One mask per player keeps his marks to the same few categories in every state.
      const auto bands = static_cast<uint8_t>(rng());
      const auto modes = static_cast<uint8_t>(rng());
      for (int s = 0; s < STATE_COUNT; ++s) {
        const uint32_t draw = rng();
        // A bit survives only if the draw, the player's mask and at least one of two further draw
        // bytes have it, which thins the marks.
        r.band_marks[s] = static_cast<uint8_t>(draw & bands & ((draw >> 8) | (draw >> 16)));
        r.mode_marks[s] = static_cast<uint8_t>((draw >> 24) & modes & (draw >> 12));
      }
    }
    bytes += image(r);
  }
  return bytes;
}

::testing::AssertionResult same_bytes(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  // If one string is the start of the other, this stops at the shorter length.
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return ::testing::AssertionFailure() << got.size() << " bytes where " << want.size() << " were wanted, the first "
                                       << "difference at byte " << at << " (record " << at / PLAYER_RECORD_SIZE
                                       << ")";
}

// A file that cannot be opened reads as an empty string.
std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing first flushes the buffer, so a late write error still shows in good().
  out.close();
  return out.good();
}

std::string today_text() {
  char text[40];
  std::time_t now = std::time(nullptr);
  const std::tm* t = std::localtime(&now);
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", t->tm_mon + 1, t->tm_mday, t->tm_year % 100);
  return text;
}

}  // namespace qsotrak::e2e
