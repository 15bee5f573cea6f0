#include "sysop/ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "door/door_config.h"
#include "platform/fixed_text.h"
#include "records/system_files.h"
#include "support/door_fixture.h"
#include "support/test_players.h"

namespace qsotrak {
namespace {

using namespace testing_players;

// The players given to FirstPlaces in file order, `block` records at a
// time, as the player file streams by.
FirstPlaces first_places(const std::vector<PlayerRecord>& players, size_t limit,
                         size_t block = PLAYER_BLOCK_RECORDS) {
  FirstPlaces first(limit);
  for (size_t at = 0; at < players.size(); at += block) {
    const size_t count = std::min(block, players.size() - at);
    first.add(std::span<const PlayerRecord>(players.data() + at, count), at);
  }
  return first;
}

std::vector<size_t> records_of(const std::vector<Placing>& order) {
  std::vector<size_t> records;
  for (const Placing& p : order) records.push_back(p.record);
  return records;
}

std::vector<size_t> order_of(const std::vector<PlayerRecord>& players, Category c, size_t limit) {
  return records_of(first_places(players, limit).of(c));
}

TEST(RankingTest, GreaterCountFirstEarlierRecordAmongEqualsNobodyWithoutAState) {
  const int counts[] = {3, 5, 5, 0, 7, 1, 1, 1, 1, 1, 1, 1, 2};
  std::vector<PlayerRecord> players;
  for (int n : counts) {
    PlayerRecord r = make_player("A", "B", "K1A");
    mark(r, n, 0x10, 0x80);  // 20 m and CW alike
    mark(r, 50, 0x01, 0);    // and every state on 10 m, which must not count
    players.push_back(r);
  }
  const std::vector<size_t> expected{4, 1, 2, 0, 12, 5, 6, 7, 8, 9};
  EXPECT_EQ(order_of(players, 4, 10), expected);
  EXPECT_EQ(order_of(players, 9, 10), expected);
  EXPECT_EQ(first_places(players, 10).of(4)[0].count, 7);
  EXPECT_EQ(order_of(players, 4, 3).size(), 3u);
  EXPECT_TRUE(order_of(players, 3, 10).empty()) << "nobody on 30 m";
}

// Of equal counts the earlier record is placed first, also when the later
// one comes in another block and when a list is full: a later record takes
// a place only with a greater count than the last one's, and pushes out
// the last.
TEST(RankingTest, FirstTenBreakTiesByTheEarlierRecord) {
  std::vector<PlayerRecord> players;
  for (int i = 0; i < 12; ++i) {
    PlayerRecord r = make_player("TIE", std::to_string(i).c_str(), "K1T");
    mark(r, 5, 0x10, 0);
    players.push_back(r);
  }
  PlayerRecord late = make_player("LATE", "ONE", "K1L");
  mark(late, 6, 0x10, 0);
  players.push_back(late);
  PlayerRecord last = make_player("LAST", "TIE", "K1Z");
  mark(last, 6, 0x10, 0);
  players.push_back(last);
  for (size_t block : {size_t{1}, size_t{5}, size_t{228}}) {
    SCOPED_TRACE(block);
    const FirstPlaces first = first_places(players, 10, block);
    const std::vector<size_t> expected{12, 13, 0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(records_of(first.of(4)), expected) << "20 m";
    EXPECT_EQ(records_of(first.of(0)), expected) << "overall";
    EXPECT_EQ(field_text(first.of(4)[1].player.call_sign), "K1Z") << "the record is kept";
  }
}

TEST(RankingTest, OverallCountsEveryMarkOfEveryCategory) {
  PlayerRecord wide = make_player("Wide", "One", "K1W");
  mark(wide, 1, 0xFF, 0xFF);  // one state on every band and in every mode
  PlayerRecord deep = make_player("Deep", "Two", "K2D");
  mark(deep, 15, 0x10, 0);
  EXPECT_EQ(category_counts(wide)[0], 16);
  EXPECT_EQ(category_counts(wide)[4], 1);
  EXPECT_EQ(category_counts(deep)[0], 15);
  const std::vector<Placing> overall = first_places({wide, deep}, 10).of(0);
  ASSERT_EQ(overall.size(), 2u);
  EXPECT_EQ(overall[0].record, 0u);
  EXPECT_EQ(overall[0].count, 16);
}

// A random player: few marks, so that counts are often equal, or many.
PlayerRecord random_player(std::mt19937& random, int i) {
  const std::string call = std::string(1, 'K').append(std::to_string(i)).append("X");
  PlayerRecord r = make_player("P", std::to_string(i).c_str(), call.c_str());
  const int marks = static_cast<int>(random() % 4 == 0 ? random() % 800 : random() % 40);
  for (int m = marks; m > 0; --m) {
    uint8_t* bits = random() % 2 ? r.band_marks : r.mode_marks;
    bits[random() % 50] |= static_cast<uint8_t>(1u << (random() % 8));
  }
  return r;
}

StandingsBlock recount(const std::vector<PlayerRecord>& players, const StandingsBlock& stored) {
  StandingsRecount recount(stored);
  for (size_t at = 0; at < players.size(); at += PLAYER_BLOCK_RECORDS) {
    const size_t count = std::min(PLAYER_BLOCK_RECORDS, players.size() - at);
    recount.add(std::span<const PlayerRecord>(players.data() + at, count));
  }
  return recount.finish();
}

// Over random players, the counts of every category are those of the
// door's own states_in_category, and every category's first ten are those
// of the plain way: every player counted by it, stably sorted by count.
TEST(RankingTest, FirstPlacesAreThoseOfThePlainRecount) {
  std::mt19937 random(18);
  for (int round = 0; round < 40; ++round) {
    std::vector<PlayerRecord> players;
    const int count = 1 + static_cast<int>(random() % 600);
    for (int i = 0; i < count; ++i) players.push_back(random_player(random, i));
    const size_t block = 1 + random() % 300;
    const FirstPlaces first = first_places(players, 10, block);
    for (Category c = 0; c < CATEGORY_COUNT; ++c) {
      std::vector<Placing> plain;
      for (size_t i = 0; i < players.size(); ++i) {
        int n = 0;
        if (c == 0) {
          for (Category k = 1; k < CATEGORY_COUNT; ++k) n += states_in_category(players[i], k);
        } else {
          n = states_in_category(players[i], c);
        }
        ASSERT_EQ(category_counts(players[i])[c], n) << "record " << i << " category " << c;
        if (n > 0) plain.push_back({i, n, players[i]});
      }
      std::stable_sort(plain.begin(), plain.end(),
                       [](const Placing& a, const Placing& b) { return a.count > b.count; });
      if (plain.size() > 10) plain.resize(10);
      EXPECT_EQ(records_of(first.of(c)), records_of(plain))
          << "round " << round << " category " << c;
      for (size_t p = 0; p < plain.size() && p < first.of(c).size(); ++p) {
        EXPECT_EQ(first.of(c)[p].count, plain[p].count);
        EXPECT_EQ(image(first.of(c)[p].player), image(plain[p].player));
      }
    }
  }
}

class RankingAgainstTheDoorTest : public DoorTest {};

// Over random player files, the first of every category's order is the
// leader that the door's own recompute writes to SYSTEM.DAT, and the
// recount here gives SYSTEM.DAT byte for byte.
TEST_F(RankingAgainstTheDoorTest, FirstPlacesAreTheDoorsLeaders) {
  std::mt19937 random(12);
  for (int round = 0; round < 20; ++round) {
    std::vector<PlayerRecord> players;
    const int count = 1 + static_cast<int>(random() % (round % 2 ? 30 : 700));
    for (int i = 0; i < count; ++i) players.push_back(random_player(random, i));
    write_bytes(PLAYER_FILE, images(players));
    std::strcpy(door_config.begin_date, "01/01/26");
    create_system_files();
    compute_standings();
    const StandingsBlock door = standings_on_disk();

    EXPECT_EQ(standings_image(recount(players, door)), read_bytes(STANDINGS_FILE));
    const FirstPlaces first = first_places(players, 10);
    for (Category c = 0; c < CATEGORY_COUNT; ++c) {
      const std::vector<Placing>& order = first.of(c);
      if (order.empty()) {
        EXPECT_EQ(field_text(door.leader_call[c]), "-----") << "category " << c;
        continue;
      }
      EXPECT_EQ(field_text(door.leader_call[c]), field_text(players[order[0].record].call_sign))
          << "round " << round << " category " << c;
      EXPECT_EQ(door.leader_count[c], order[0].count) << "round " << round << " category " << c;
    }
  }
}

}  // namespace
}  // namespace qsotrak
