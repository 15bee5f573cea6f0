// Delete-player mode and the category reset killed at every change they
// make to the disk: the player file is always there, wholly old or wholly
// new, and the next run goes on from it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "door/door_config.h"
#include "platform/program_exit.h"
#include "records/data_files.h"
#include "records/maintenance.h"
#include "records/system_files.h"
#include "support/door_fixture.h"
#include "support/test_players.h"

namespace qsotrak {
namespace {

using namespace testing_players;

class MaintenanceKillTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    std::strcpy(door_config.begin_date, "01/01/26");
    create_system_files();
    // Enough players for several blocks of the reading buffer, the one to
    // delete among them twice, and a trailing piece.
    for (int i = 0; i < 700; ++i) {
      const bool him = i == 3 || i == 400;
      const std::string first =
          him ? std::string("JOHN") : std::string(1, 'P').append(std::to_string(i));
      PlayerRecord r = make_player(first.c_str(), him ? "SMITH" : "X", "K0X");
      mark(r, i % 50, static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3));
      players_.push_back(r);
    }
    write_bytes(PLAYER_FILE, images(players_) + "torn");
    compute_standings();
    sim.errors.clear();
  }

  // Runs `operation` once whole, then again from the same files killed at
  // each of its changes to the disk in turn; after each kill, `check` sees
  // the files as the kill left them, and then the files after `next_run`.
  void kill_everywhere(const std::function<void()>& operation,
                       const std::function<void(const std::string& players)>& check_killed,
                       const std::function<void()>& next_run,
                       const std::function<void()>& check_next) {
    const auto start = files_now();
    const int first = sim.disk.mutations();
    operation();
    const int changes = sim.disk.mutations() - first;
    ASSERT_GT(changes, 3);
    for (int k = 1; k <= changes; ++k) {
      SCOPED_TRACE(k);
      restore_files(start);
      sim.console.clear();
      sim.disk.crash_at(k);
      EXPECT_THROW(operation(), SimulatedCrash);
      sim.disk.crash_at(0);
      ASSERT_TRUE(file_exists(PLAYER_FILE)) << "never a moment without a player file";
      check_killed(read_bytes(PLAYER_FILE));
      next_run();
      check_next();
    }
  }

  std::vector<PlayerRecord> players_;
};

TEST_F(MaintenanceKillTest, DeletePlayerKilledAnywhere) {
  const std::string old_players = images(players_) + "torn";
  std::vector<PlayerRecord> kept;
  for (const PlayerRecord& r : players_) {
    if (std::strcmp(r.first_name, "JOHN") != 0) kept.push_back(r);
  }
  const std::string new_players = images(kept);
  kill_everywhere(
      [] { delete_player("john", "smith"); },
      [&](const std::string& players) {
        EXPECT_TRUE(players == old_players || players == new_players);
      },
      // The sysop runs the command again; a leftover QSOTRAK.TMP is written anew.
      [] { EXPECT_EQ(delete_player("john", "smith"), 0); },
      [&] {
        EXPECT_EQ(read_bytes(PLAYER_FILE), new_players);
        EXPECT_FALSE(file_exists(SCRATCH_FILE));
        EXPECT_EQ(standings_on_disk().player_count, static_cast<int32_t>(kept.size()));
        const std::string lockout = read_bytes(LOCKOUT_LIST_FILE);
        EXPECT_TRUE(lockout == "john smith\r\n" || lockout == "john smith\r\njohn smith\r\n");
        EXPECT_EQ(sim.errors, "");
      });
}

TEST_F(MaintenanceKillTest, CategoryResetKilledAnywhere) {
  const std::string old_players = images(players_) + "torn";
  std::vector<PlayerRecord> reset = players_;
  for (PlayerRecord& r : reset) {
    for (int s = 0; s < STATE_COUNT; ++s) r.mode_marks[s] &= static_cast<uint8_t>(~0x80);
  }
  const std::string new_players = images(reset) + "torn";
  kill_everywhere(
      [] { reset_category(0, 0x80); },
      [&](const std::string& players) {
        EXPECT_TRUE(players == old_players || players == new_players);
      },
      // Done again, over whatever QSOTRAK.TMP the kill left.
      [] { EXPECT_EQ(reset_category(0, 0x80), 0); },
      [&] {
        EXPECT_EQ(read_bytes(PLAYER_FILE), new_players);
        EXPECT_FALSE(file_exists(SCRATCH_FILE));
      });
}

}  // namespace
}  // namespace qsotrak
