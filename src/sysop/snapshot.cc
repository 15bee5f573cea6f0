// Reading the door's files for the sysop's program.
#include "sysop/snapshot.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/fixed_text.h"
#include "platform/host.h"
#include "records/shared_files.h"
#include "records/system_files.h"
#include "records/win_files.h"
#include "sysop/sysop_errors.h"

namespace qsotrak {

namespace {

constexpr size_t READ_PIECE = 64 * 1024;

// The player file is viewed this many blocks at a time: about 4 MB, few
// enough views that making them costs little beside the reading, and a
// window small beside a large file.
constexpr size_t VIEW_BLOCKS = 64;

[[noreturn]] void cannot_read(const char* name) {
  const std::string message =
      std::string("qsotrak-sysop: cannot read ") + name + ": " + std::strerror(errno) + "\n";
  sysop_fail(message);
}

// The file opened for reading, or null when it does not exist. The host's
// file system refuses a directory of that name and a file that nobody may
// read, as it does for the door.
std::unique_ptr<File> open_existing(const char* name) {
  std::unique_ptr<File> f = open_data_file(name, OpenMode::read);
  if (f == nullptr && errno != ENOENT) cannot_read(name);
  return f;
}

// The whole file, or none when it does not exist.
std::optional<std::string> read_whole(const char* name) {
  std::unique_ptr<File> f = open_existing(name);
  if (f == nullptr) return std::nullopt;
  std::string bytes;
  for (;;) {
    const size_t at = bytes.size();
    bytes.resize(at + READ_PIECE);
    const int64_t got = f->read_at(at, bytes.data() + at, READ_PIECE);
    if (got < 0) cannot_read(name);
    bytes.resize(at + static_cast<size_t>(got));
    if (got == 0) return bytes;
  }
}

// SYSTEM.DAT or WINNERS.DAT: its bytes as read into `image`, and the block
// decoded from them. A short file fills the leading bytes of a zeroed
// block. False when the file does not exist.
template <typename Block, size_t Size>
bool read_block(const char* name, std::string& image, Block& block,
                void (*decode)(const uint8_t*, Block&)) {
  std::optional<std::string> bytes = read_whole(name);
  if (!bytes) return false;
  image = std::move(*bytes);
  uint8_t padded[Size] = {};
  std::memcpy(padded, image.data(), image.size() < Size ? image.size() : Size);
  decode(padded, block);
  return true;
}

}  // namespace

bool door_directory_here() {
  return host().files().exists(CONFIG_FILE) && load_door_config().has_value();
}

Snapshot read_snapshot() {
  Snapshot s;

  const std::optional<DoorConfig> config =
      host().files().exists(CONFIG_FILE) ? load_door_config() : std::nullopt;
  s.config_present = config.has_value();
  if (config) {
    s.config = *config;
  } else {
    s.config = DoorConfig{};
    store_text(s.config.eighth_mode, "SPECIAL");
  }

  s.player_file = open_existing(PLAYER_FILE);
  if (s.player_file != nullptr) {
    const int64_t size = s.player_file->size();
    if (size < 0) cannot_read(PLAYER_FILE);
    s.players_present = true;
    s.player_bytes = static_cast<uint64_t>(size);
    s.player_count = static_cast<size_t>(s.player_bytes / PLAYER_RECORD_SIZE);
  }

  s.standings_present = read_block<StandingsBlock, STANDINGS_BLOCK_SIZE>(
      STANDINGS_FILE, s.standings_image, s.standings, decode_standings);
  if (!s.standings_present) s.standings = starting_standings(s.config.begin_date);
  s.winner_present = read_block<WinnerBlock, WINNER_BLOCK_SIZE>(WINNER_FILE, s.winner_image,
                                                                s.winner, decode_winner);
  return s;
}

PlayerBlocks::PlayerBlocks(const Snapshot& snapshot)
    : file_(snapshot.player_file.get()), records_(file_ == nullptr ? 0 : snapshot.player_count) {}

std::span<const PlayerRecord> PlayerBlocks::next() {
  if (next_ == records_) return {};
  if (next_ == window_first_ + window_count_) {
    window_first_ = next_;
    window_count_ = std::min(VIEW_BLOCKS * PLAYER_BLOCK_RECORDS, records_ - next_);
    window_ = file_->view(static_cast<uint64_t>(window_first_) * PLAYER_RECORD_SIZE,
                          window_count_ * PLAYER_RECORD_SIZE);
    if (window_ == nullptr) cannot_read(PLAYER_FILE);
  }
  block_first_ = next_;
  const size_t count = std::min(PLAYER_BLOCK_RECORDS, window_first_ + window_count_ - next_);
  next_ += count;
  const uint8_t* bytes = window_ + (block_first_ - window_first_) * PLAYER_RECORD_SIZE;
  return {reinterpret_cast<const PlayerRecord*>(bytes), count};
}

PlayerRecord read_player(const Snapshot& snapshot, size_t index) {
  PlayerRecord record;
  errno = 0;
  if (!read_player_at(*snapshot.player_file, static_cast<int64_t>(index), record)) {
    if (errno == 0) errno = EIO;
    cannot_read(PLAYER_FILE);
  }
  return record;
}

std::optional<StandingsBlock> read_standings() {
  std::string image;
  StandingsBlock block{};
  if (!read_block<StandingsBlock, STANDINGS_BLOCK_SIZE>(STANDINGS_FILE, image, block,
                                                        decode_standings)) {
    return std::nullopt;
  }
  return block;
}

std::optional<std::string> read_text_file(const char* name) { return read_whole(name); }

WinNoteState read_lock_note() {
  std::unique_ptr<File> f = open_existing(LOCK_FILE);
  if (f == nullptr) return {};
  WinNoteState state = read_win_note(*f);
  if (state.note == WinNote::unreadable) cannot_read(LOCK_FILE);
  return state;
}

}  // namespace qsotrak
