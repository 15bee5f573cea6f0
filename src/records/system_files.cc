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

namespace qsotrak {

namespace {

constexpr const char* NO_LEADER = "-----";

// Stream buffer for walking the player file: a few records' worth, so that
// the walk costs about as much as reading the file once.
constexpr size_t PLAYER_STREAM_BUFFER = 64 * 1024;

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

// The 50 mark bytes of a record as seven words, the last one padded with
// zeros, so that the eight bit positions are counted eight bytes at a time.
struct MarkWords {
  uint64_t w[7];
};

MarkWords load_marks(const uint8_t (&marks)[STATE_COUNT]) {
  MarkWords m{};
  std::memcpy(m.w, marks, STATE_COUNT);
  return m;
}

// How many of the 50 bytes have bit (0x80 >> k) set, for k = 0..7.
void count_bits(const MarkWords& m, int counts[8]) {
  constexpr uint64_t LOW_BITS = 0x0101010101010101ULL;
  for (int k = 0; k < 8; ++k) {
    const int shift = 7 - k;
    uint64_t lanes = 0;  // each byte lane sums at most 7 ones
    for (uint64_t word : m.w) lanes += (word >> shift) & LOW_BITS;
    counts[k] = static_cast<int>((lanes * LOW_BITS) >> 56);
  }
}

uint8_t any_bits(const MarkWords& m) {
  uint64_t all = 0;
  for (uint64_t word : m.w) all |= word;
  all |= all >> 32;
  all |= all >> 16;
  all |= all >> 8;
  return static_cast<uint8_t>(all & 0xFF);
}

// A text field of a record read from disk, as a terminated text even when
// the field holds no terminator.
template <size_t N>
void field_text(const char (&field)[N], char (&out)[N + 1]) {
  std::memcpy(out, field, N);
  out[N] = '\0';
}

void clear_results() {
  std::memset(standings.overall_leader, 0, sizeof standings.overall_leader);
  standings.player_count = 0;
  for (int c = 0; c < CATEGORY_COUNT; ++c) {
    store_text(standings.leader_call[c], NO_LEADER);
    standings.competitors[c] = 0;
    standings.leader_count[c] = 0;
  }
}

void count_player(const PlayerRecord& r) {
  standings.player_count += 1;
  const MarkWords bands = load_marks(r.band_marks);
  const MarkWords modes = load_marks(r.mode_marks);
  int band_counts[8];
  int mode_counts[8];
  count_bits(bands, band_counts);
  count_bits(modes, mode_counts);
  const uint8_t any_band = any_bits(bands);
  const uint8_t any_mode = any_bits(modes);

  char call[sizeof r.call_sign + 1];
  bool have_call = false;
  auto leader_call_of = [&]() -> const char* {
    if (!have_call) {
      field_text(r.call_sign, call);
      have_call = true;
    }
    return call;
  };

  int total = 0;
  for (int p = 1; p <= 8; ++p) {
    const auto bit = static_cast<uint8_t>(0x80 >> (p - 1));
    const int band_count = band_counts[p - 1];
    const int mode_count = mode_counts[p - 1];
    total += band_count + mode_count;
    if (static_cast<int16_t>(band_count) > standings.leader_count[p]) {
      standings.leader_count[p] = static_cast<int16_t>(band_count);
      store_text(standings.leader_call[p], leader_call_of());
    }
    if (static_cast<int16_t>(mode_count) > standings.leader_count[p + 8]) {
      standings.leader_count[p + 8] = static_cast<int16_t>(mode_count);
      store_text(standings.leader_call[p + 8], leader_call_of());
    }
    if ((any_band & bit) != 0) standings.competitors[p] += 1;
    if ((any_mode & bit) != 0) standings.competitors[p + 8] += 1;
  }
  if (static_cast<int16_t>(total) > standings.leader_count[0]) {
    standings.leader_count[0] = static_cast<int16_t>(total);
    char first[sizeof r.display_first + 1];
    char last[sizeof r.display_last + 1];
    field_text(r.display_first, first);
    field_text(r.display_last, last);
    char name[sizeof first + 1 + sizeof last];
    std::snprintf(name, sizeof name, "%s %s", first, last);
    store_text(standings.overall_leader, name);
    store_text(standings.leader_call[0], leader_call_of());
  }
}

}  // namespace

int load_system_files() {
  uint8_t image[STANDINGS_BLOCK_SIZE];
  encode_standings(standings, image);
  read_block(STANDINGS_FILE, image, sizeof image);
  decode_standings(image, standings);

  uint8_t win_image[WINNER_BLOCK_SIZE];
  encode_winner(winner, win_image);
  read_block(WINNER_FILE, win_image, sizeof win_image);
  decode_winner(win_image, winner);
  return 0;
}

int save_system_files() {
  write_both(COULDNT_OPEN_UPPER);
  return 0;
}

int create_system_files() {
  static constexpr std::string_view CREATING = "\n\nCreating necessary System files...\n\n";
  host().error_write(CREATING);

  standings = StandingsBlock{};
  for (int c = 0; c < CATEGORY_COUNT; ++c) {
    store_text(standings.begin_date[c], door_config.begin_date);
    store_text(standings.leader_call[c], NO_LEADER);
  }
  winner = WinnerBlock{};
  write_both(COULDNT_OPEN_LOWER);
  return 0;
}

int compute_standings() {
  load_system_files();

  FILE* f = open_data_file(PLAYER_FILE, "rb");
  // No player file at all means nobody has registered yet: the standings
  // are those of an empty competition. A player file that is there but
  // cannot be read is an error.
  if (f == nullptr && errno != ENOENT) fail_with_message(COULDNT_OPEN_UPPER);

  clear_results();
  if (f != nullptr) {
    static char stream_buffer[PLAYER_STREAM_BUFFER];
    std::setvbuf(f, stream_buffer, _IOFBF, sizeof stream_buffer);
    PlayerRecord record;
    while (read_player(f, record)) count_player(record);
    std::fclose(f);
  }
  standings.competitors[0] = standings.player_count;

  save_system_files();
  return 0;
}

}  // namespace qsotrak
