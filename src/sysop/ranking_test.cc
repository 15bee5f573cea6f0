#include "sysop/ranking.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/fixed_text.h"
#include "records/system_files.h"
#include "support/door_fixture.h"
#include "support/test_players.h"

namespace qsotrak {
namespace {

using namespace testing_players;

std::vector<size_t> records_of(const std::vector<Placing>& order) {
  std::vector<size_t> records;
  for (const Placing& p : order) records.push_back(p.record);
  return records;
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
  EXPECT_EQ(records_of(standings_order(players, 4, 10)), expected);
  EXPECT_EQ(records_of(standings_order(players, 9, 10)), expected);
  EXPECT_EQ(standings_order(players, 4, 10)[0].count, 7);
  EXPECT_EQ(standings_order(players, 4, 3).size(), 3u);
  EXPECT_TRUE(standings_order(players, 3, 10).empty()) << "nobody on 30 m";
}

TEST(RankingTest, OverallCountsEveryMarkOfEveryCategory) {
  PlayerRecord wide = make_player("Wide", "One", "K1W");
  mark(wide, 1, 0xFF, 0xFF);  // one state on every band and in every mode
  PlayerRecord deep = make_player("Deep", "Two", "K2D");
  mark(deep, 15, 0x10, 0);
  EXPECT_EQ(category_counts(wide)[0], 16);
  EXPECT_EQ(category_counts(wide)[4], 1);
  EXPECT_EQ(category_counts(deep)[0], 15);
  const std::vector<Placing> overall = standings_order({wide, deep}, 0, 10);
  ASSERT_EQ(overall.size(), 2u);
  EXPECT_EQ(overall[0].record, 0u);
  EXPECT_EQ(overall[0].count, 16);
}

class RankingAgainstTheDoorTest : public DoorTest {};

// Over random player files, the first of every category's order is the
// leader that the door's own recompute writes to SYSTEM.DAT, and the
// recompute here gives SYSTEM.DAT byte for byte.
TEST_F(RankingAgainstTheDoorTest, FirstPlacesAreTheDoorsLeaders) {
  std::mt19937 random(12);
  for (int round = 0; round < 20; ++round) {
    std::vector<PlayerRecord> players;
    const int count = 1 + static_cast<int>(random() % 30);
    for (int i = 0; i < count; ++i) {
      const std::string call = std::string(1, 'K').append(std::to_string(i)).append("X");
      PlayerRecord r = make_player("P", std::to_string(i).c_str(), call.c_str());
      // Few marks, so that counts are often equal.
      for (int m = static_cast<int>(random() % 40); m > 0; --m) {
        uint8_t* marks = random() % 2 ? r.band_marks : r.mode_marks;
        marks[random() % 50] |= static_cast<uint8_t>(1u << (random() % 8));
      }
      players.push_back(r);
    }
    write_bytes(PLAYER_FILE, images(players));
    std::strcpy(door_config.begin_date, "01/01/26");
    create_system_files();
    compute_standings();
    const StandingsBlock door = standings_on_disk();

    EXPECT_EQ(standings_image(recompute_standings(players, door)), read_bytes(STANDINGS_FILE));
    for (Category c = 0; c < CATEGORY_COUNT; ++c) {
      const std::vector<Placing> order = standings_order(players, c, 10);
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
