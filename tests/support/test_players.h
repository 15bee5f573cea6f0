// Helpers of the records tests: players built in memory, player files and
// standings files written and read back as bytes, the whole directory kept
// and put back.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "records/data_files.h"

namespace qsotrak::testing_players {

inline PlayerRecord make_player(const char* first, const char* last, const char* call) {
  PlayerRecord r{};
  store_text(r.first_name, first);
  store_text(r.last_name, last);
  store_text(r.display_first, first);
  store_text(r.display_last, last);
  store_text(r.call_sign, call);
  r.band_select = 0xFF;
  r.mode_select = 0xFF;
  return r;
}

// Marks the first `count` states with `band_bits` and `mode_bits`.
inline PlayerRecord& mark(PlayerRecord& r, int count, uint8_t band_bits, uint8_t mode_bits) {
  for (int s = 0; s < count; ++s) {
    r.band_marks[s] |= band_bits;
    r.mode_marks[s] |= mode_bits;
  }
  return r;
}

inline std::string image(const PlayerRecord& r) {
  return std::string(reinterpret_cast<const char*>(&r), PLAYER_RECORD_SIZE);
}

inline std::string images(const std::vector<PlayerRecord>& players) {
  std::string bytes;
  for (const PlayerRecord& r : players) bytes += image(r);
  return bytes;
}

inline void write_bytes(const char* name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string read_bytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// SYSTEM.DAT as it is on disk.
inline StandingsBlock standings_on_disk() {
  std::string bytes = read_bytes(STANDINGS_FILE);
  bytes.resize(STANDINGS_BLOCK_SIZE);
  StandingsBlock b{};
  decode_standings(reinterpret_cast<const uint8_t*>(bytes.data()), b);
  return b;
}

inline std::string standings_image(const StandingsBlock& b) {
  uint8_t out[STANDINGS_BLOCK_SIZE];
  encode_standings(b, out);
  return std::string(reinterpret_cast<char*>(out), sizeof out);
}

inline std::string winner_image(const WinnerBlock& b) {
  uint8_t out[WINNER_BLOCK_SIZE];
  encode_winner(b, out);
  return std::string(reinterpret_cast<char*>(out), sizeof out);
}

// Every file of the current directory by name, as bytes, but the lock file,
// whose contents are the competition lock's own.
inline std::map<std::string, std::string> files_now() {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name != "QSOTRAK.LCK" && entry.is_regular_file()) files[name] = read_bytes(name.c_str());
  }
  return files;
}

// Makes the current directory hold exactly `files` (the lock file aside).
inline void restore_files(const std::map<std::string, std::string>& files) {
  for (const auto& [name, bytes] : files_now()) std::filesystem::remove(name);
  for (const auto& [name, bytes] : files) write_bytes(name.c_str(), bytes);
}

}  // namespace qsotrak::testing_players
