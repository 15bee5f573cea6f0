#include "records/standings_tally.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "records/categories.h"
#include "records/system_files.h"
#include "support/door_fixture.h"
#include "support/test_players.h"

namespace qsotrak {
namespace {

using namespace testing_players;

// The standings straight from the counting rules, one category at a time.
StandingsBlock reference(const std::vector<PlayerRecord>& players) {
  StandingsBlock b{};
  for (int c = 0; c < CATEGORY_COUNT; ++c) std::strcpy(b.leader_call[c], "-----");
  for (const PlayerRecord& r : players) {
    int total = 0;
    for (int c = 1; c < CATEGORY_COUNT; ++c) {
      const auto bit = static_cast<uint8_t>(0x80 >> ((c - 1) % 8));
      const int n = c <= 8 ? count_worked(r, bit, 0) : count_worked(r, 0, bit);
      total += n;
      if (n > 0) b.competitors[c] += 1;
      if (n > b.leader_count[c]) {
        b.leader_count[c] = static_cast<int16_t>(n);
        std::strcpy(b.leader_call[c], r.call_sign);
      }
    }
    if (total > b.leader_count[0]) {
      b.leader_count[0] = static_cast<int16_t>(total);
      std::snprintf(b.overall_leader, sizeof b.overall_leader, "%s %s", r.display_first,
                    r.display_last);
      std::strcpy(b.leader_call[0], r.call_sign);
    }
    b.player_count += 1;
  }
  b.competitors[0] = b.player_count;
  return b;
}

void expect_standings(const StandingsBlock& got, const StandingsBlock& expected) {
  EXPECT_EQ(got.player_count, expected.player_count);
  EXPECT_STREQ(got.overall_leader, expected.overall_leader);
  for (int cat = 0; cat < CATEGORY_COUNT; ++cat) {
    EXPECT_EQ(got.competitors[cat], expected.competitors[cat]) << cat;
    EXPECT_EQ(got.leader_count[cat], expected.leader_count[cat]) << cat;
    EXPECT_STREQ(got.leader_call[cat], expected.leader_call[cat]) << cat;
  }
}

// Players of every kind: idle, a few marks, many bands, everything, with
// counts that climb slowly so that leaders change all through the file.
std::vector<PlayerRecord> varied_players(int count) {
  std::mt19937 rng(7);
  std::vector<PlayerRecord> players;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    PlayerRecord r = make_player(("F" + n).c_str(), ("L" + n).c_str(), ("K" + n).c_str());
    const int kind = i % 5;
    const int marked = (i * 50) / count;
    for (int s = 0; s < STATE_COUNT; ++s) {
      if (kind == 1 && s < marked) r.band_marks[s] = static_cast<uint8_t>(1u << (i % 8));
      if (kind == 2) r.band_marks[s] = static_cast<uint8_t>(rng() & rng());
      if (kind == 3) r.mode_marks[s] = static_cast<uint8_t>(rng() & rng() & rng());
      if (kind == 4 && rng() % 60 == 0) {
        r.band_marks[s] = 0xFF;
        r.mode_marks[s] = 0xFF;
      }
    }
    if (i >= 301 || kind != 0) r.mode_marks[10] |= 0x04;  // YL: 399 competitors in a row
    players.push_back(r);
  }
  players[count / 2].mode_marks[49] = 0x01;  // the last mark byte alone
  // Late overall leaders with many marks on few states: on every band on 45
  // states, then in every mode on 48.
  std::memset(players[count - 90].band_marks, 0xFF, 45);
  std::memset(players[count - 40].mode_marks, 0xFF, 48);
  return players;
}

TEST(StandingsTally, VariedPlayersCountedInUnevenPiecesMatchTheCountingRules) {
  const std::vector<PlayerRecord> all = varied_players(700);
  // The whole list, and the list up to the first of the two late leaders.
  struct Case {
    size_t players;
    const char* overall_leader;
  };
  for (const Case c : {Case{700, "F660 L660"}, Case{650, "F610 L610"}}) {
    const std::vector<PlayerRecord> players(all.begin(), all.begin() + c.players);
    const std::string bytes = images(players);
    const StandingsBlock expected = reference(players);
    ASSERT_STREQ(expected.overall_leader, c.overall_leader);
    static StandingsTally tally;
    StandingsBlock block{};
    tally_begin(tally, block);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // In uneven pieces, as a file is read.
    tally_records(tally, block, data, 300);
    tally_records(tally, block, data + 300 * PLAYER_RECORD_SIZE, 1);
    tally_records(tally, block, data + 301 * PLAYER_RECORD_SIZE, c.players - 301);
    tally_end(tally, block);
    EXPECT_EQ(block.player_count, static_cast<int32_t>(c.players));
    expect_standings(block, expected);
  }
}

// Random players, most of them close to one another so that equal counts,
// counts that only equal a leader's and counts of 0 come up all the time.
std::vector<PlayerRecord> random_players(std::mt19937& rng, int count) {
  std::vector<PlayerRecord> players;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    PlayerRecord r = make_player(("F" + n).c_str(), ("L" + n).c_str(), ("W" + n).c_str());
    const uint8_t pool = static_cast<uint8_t>(rng());  // the bits this player uses
    switch (rng() % 6) {
      case 0:  // no marks
        break;
      case 1:  // the same few states with the same bits: ties everywhere
        mark(r, static_cast<int>(rng() % 4), pool, static_cast<uint8_t>(~pool));
        break;
      case 2:  // a few scattered marks
        for (int s = 0; s < STATE_COUNT; ++s) {
          if (rng() % 10 == 0) r.band_marks[s] = static_cast<uint8_t>(rng() & pool);
          if (rng() % 10 == 0) r.mode_marks[s] = static_cast<uint8_t>(rng() & ~pool);
        }
        break;
      case 3:  // dense random bytes
        for (int s = 0; s < STATE_COUNT; ++s) {
          r.band_marks[s] = static_cast<uint8_t>(rng());
          r.mode_marks[s] = static_cast<uint8_t>(rng());
        }
        break;
      case 4:  // many bits on few states, or one bit on many
        mark(r, static_cast<int>(rng() % 51), rng() % 2 ? 0xFF : pool & -pool, 0);
        mark(r, static_cast<int>(rng() % 51), 0, rng() % 2 ? 0xFF : pool & -pool);
        break;
      default:  // everything, or all but one bit
        mark(r, STATE_COUNT, 0xFF, 0xFF);
        if (rng() % 2) r.mode_marks[rng() % STATE_COUNT] &= 0xFE;
        break;
    }
    players.push_back(r);
  }
  return players;
}

TEST(StandingsTally, RandomPlayerFilesMatchTheCountingRules) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // Small files mostly, where every player still may lead; a few long ones.
    const int count = round % 10 == 0 ? 600 : 1 + static_cast<int>(rng() % 40);
    const std::vector<PlayerRecord> players = random_players(rng, count);
    const std::string bytes = images(players);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const StandingsBlock expected = reference(players);
    const size_t split = rng() % (players.size() + 1);
    static StandingsTally tally;
    StandingsBlock block{};
    tally_begin(tally, block);
    tally_records(tally, block, data, split);
    tally_records(tally, block, data + split * PLAYER_RECORD_SIZE, players.size() - split);
    tally_end(tally, block);
    expect_standings(block, expected);
    if (HasFailure()) return;
  }
}

// A member's caller leads as CALL@TAG, the tag being what follows the last
// '@' of his last name when that is a member's tag; any other player by his
// call alone, in the bytes he always had: the call and its terminator over
// what the field held before.
TEST(StandingsTally, MembersCallersLeadWithTheirTag) {
  const std::string before(21, 'Z');
  struct Case {
    const char* last;
    const char* call;
    std::string field;  // all 21 bytes of leader_call
  } cases[] = {
      {"SMITH@W1AW", "K1ABC", std::string("K1ABC@W1AW\0", 11) + std::string(10, 'Z')},
      {"SMITH@ABCDEFGH", "K1ABCDEFGH", std::string("K1ABCDEFGH@ABCDEFGH\0Z", 21)},
      {"O@NEIL@w1aw", "K1ABC", std::string("K1ABC@w1aw\0", 11) + std::string(10, 'Z')},
      // The call cut so that the whole tag fits.
      {"SMITH@W1AW", "W0LONGCALLSIGN123456", std::string("W0LONGCALLSIGN1@W1AW\0", 21)},
      // No tag: today's bytes.
      {"SMITH", "K1ABC", std::string("K1ABC\0", 6) + std::string(15, 'Z')},
      {"SMITH", "W0LONGCALLSIGN123456", std::string("W0LONGCALLSIGN123456\0", 21)},
      {"SMITH@", "K1ABC", std::string("K1ABC\0", 6) + std::string(15, 'Z')},
      {"SMITH@W1-AW", "K1ABC", std::string("K1ABC\0", 6) + std::string(15, 'Z')},
      {"SMITH@ABCDEFGHI", "K1ABC", std::string("K1ABC\0", 6) + std::string(15, 'Z')},
      {"SMITH@W1AW ", "K1ABC", std::string("K1ABC\0", 6) + std::string(15, 'Z')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.last) + " " + c.call);
    PlayerRecord r = make_player("JOHN", c.last, c.call);
    mark(r, 3, 0x10, 0);  // 20 m
    static StandingsTally tally;
    StandingsBlock block{};
    std::memset(block.leader_call, 'Z', sizeof block.leader_call);
    tally_begin(tally, block);
    tally_records(tally, block, reinterpret_cast<const uint8_t*>(&r), 1);
    tally_end(tally, block);
    EXPECT_EQ(std::string(block.leader_call[4], 21), c.field);
    EXPECT_EQ(std::string(block.leader_call[0], 21), c.field) << "the overall leader";
    EXPECT_STREQ(block.leader_call[9], "-----") << "nobody leads CW";
    EXPECT_EQ(std::string(block.overall_leader), std::string("JOHN ") + c.last);
  }
}

class StandingsFileTest : public DoorTest {};

TEST_F(StandingsFileTest, RecomputeOverManyBlocksOfTheFileMatchesTheCountingRules) {
  std::mt19937 rng(99);
  const std::vector<PlayerRecord> players = random_players(rng, 1000);
  write_bytes(PLAYER_FILE, images(players) + std::string(150, '\xFF'));
  create_system_files();
  compute_standings();
  expect_standings(standings_on_disk(), reference(players));
}

}  // namespace
}  // namespace qsotrak
