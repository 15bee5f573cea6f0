// Reading the door's files whole, for the sysop's program.
#include "sysop/snapshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos_file.h"
#include "platform/fixed_text.h"
#include "platform/program_exit.h"

namespace qsotrak {

namespace {

constexpr const char* CONFIG_FILE = "QSOTRAK.CFG";
constexpr const char* NO_LEADER = "-----";

[[noreturn]] void cannot_read(const char* name) {
  const std::string message =
      std::string("qsotrak-sysop: cannot read ") + name + ": " + std::strerror(errno) + "\n";
  fail_with_message(message.c_str());
}

// The whole file, or none when it does not exist. open_data_file refuses a
// directory of that name and a file that nobody may read, as the door does.
std::optional<std::string> read_whole(const char* name) {
  FILE* f = open_data_file(name, "rb");
  if (f == nullptr) {
    if (errno == ENOENT) return std::nullopt;
    cannot_read(name);
  }
  std::string bytes;
  char buffer[64 * 1024];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) cannot_read(name);
  return bytes;
}

// The leading bytes of a block of `size` bytes, the rest zero.
template <size_t Size>
void block_image(const std::string& bytes, uint8_t (&image)[Size]) {
  std::memset(image, 0, Size);
  std::memcpy(image, bytes.data(), bytes.size() < Size ? bytes.size() : Size);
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

Snapshot read_snapshot() {
  Snapshot s;

  // read_door_setup also looks for the drop file; only the configuration
  // counts here. 1 means that QSOTRAK.CFG could not be opened.
  door_config = DoorConfig{};
  s.config_present = dos_exists(CONFIG_FILE) && read_door_setup() != 1;
  s.config = door_config;
  if (!s.config_present) {
    s.config = DoorConfig{};
    store_text(s.config.eighth_mode, "SPECIAL");
  }

  if (auto bytes = read_whole(PLAYER_FILE)) {
    s.players_present = true;
    s.player_image = std::move(*bytes);
    s.players.resize(s.player_image.size() / PLAYER_RECORD_SIZE);
    std::memcpy(s.players.data(), s.player_image.data(), s.players.size() * PLAYER_RECORD_SIZE);
  }

  if (auto bytes = read_whole(STANDINGS_FILE)) {
    s.standings_present = true;
    s.standings_image = std::move(*bytes);
    uint8_t image[STANDINGS_BLOCK_SIZE];
    block_image(s.standings_image, image);
    decode_standings(image, s.standings);
  } else {
    s.standings = starting_standings(s.config.begin_date);
  }

  if (auto bytes = read_whole(WINNER_FILE)) {
    s.winner_present = true;
    s.winner_image = std::move(*bytes);
    uint8_t image[WINNER_BLOCK_SIZE];
    block_image(s.winner_image, image);
    decode_winner(image, s.winner);
  }
  return s;
}

std::optional<std::string> read_text_file(const char* name) { return read_whole(name); }

}  // namespace qsotrak
