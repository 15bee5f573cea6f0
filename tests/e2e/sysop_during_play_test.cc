// The sysop's check and scores on the files of real door visits: while a
// caller who has just registered is on the board, and after a win. Normal
// play leaves the standings behind the player file until the next save;
// check calls that sound (exit code 0), and scores shows the competition
// as the next caller finds it.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

#include <nlohmann/json.hpp>

#include "network.h"
#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

class SysopDuringPlayTest : public VisitTest {
 protected:
  // qsotrak-sysop -C <the door's directory> `command`, its standard output.
  CommandRun sysop(const std::string& command) const {
    return run_command(std::string("'") + QSOTRAK_SYSOP_BINARY + "' -C '" + dir_ + "' " + command);
  }
};

TEST_F(SysopDuringPlayTest, CheckWhileANewPlayerIsOnTheBoardIsSound) {
  write_setup();
  write_players({make_player("MARY", "JONES", "Mary", "Jones", "W1ABC")});
  write_file(STANDINGS_FILE, SystemFile().player_count(1).competitors(0, 1).bytes());
  write_file(WINNER_FILE, std::string(WINNER_BLOCK_SIZE, '\0'));
  ASSERT_EQ(sysop("check").out, "The files are sound.\n");

  start();
  ASSERT_TRUE(at_title());
  door_->send(" ");
  ASSERT_TRUE(door_->wait_for_prompt(CALLSIGN_PROMPT, 24, 24, 45));
  door_->send("kb9xyz\r");
  ASSERT_TRUE(at_board(true));

  // Registered and on the board: his record is there, the standings count
  // him from the save at the end of his visit.
  CommandRun check = sysop("check");
  EXPECT_EQ(check.code, 0) << check.out;
  EXPECT_EQ(check.out,
            "SYSTEM.DAT is out of date (the door's next save refreshes it; check --repair does "
            "now):\n"
            "  player count 1, a recompute gives 2\n"
            "  ALL competitors 1, a recompute gives 2\n"
            "The files are sound.\n");
  const nlohmann::json scores = nlohmann::json::parse(sysop("scores --format json").out);
  EXPECT_EQ(scores["categories"][0]["competitors"], 2) << "as the next caller finds it";

  door_->send("q\r");
  ASSERT_TRUE(at_honor_roll());
  door_->send(" ");
  leaves_normally();
  check = sysop("check");
  EXPECT_EQ(check.code, 0);
  EXPECT_EQ(check.out, "The files are sound.\n");
}

// The winner's save leaves him 20 m leader with 50 in SYSTEM.DAT, and the
// restart then clears every 20 m mark: until the next save the standings
// lag. check is sound; scores' honor roll and first ten agree.
TEST_F(SysopDuringPlayTest, CheckAndScoresAfterAWin) {
  write_setup();
  PlayerRecord john = make_player("JOHN", "SMITH", "John", "Smith", "KB9XYZ");
  john.band_select = 0x10;
  john.mode_select = 0x00;
  for (int s = 0; s < STATE_COUNT; ++s) john.band_marks[s] = s == TEXAS ? 0x80 : 0x90;
  PlayerRecord mary = make_player("MARY", "JONES", "Mary", "Jones", "W1ABC");
  mary.band_marks[3] = 0x11;
  write_players({john, mary});
  start();
  ASSERT_TRUE(at_title());
  door_->send(" ");
  ASSERT_TRUE(at_board(false));
  door_->send("texas\r");
  ASSERT_TRUE(door_->wait_for_prompt("Is this correct? (Y/n) ", 12, 12, 53));
  door_->send("y");
  ASSERT_TRUE(at_honor_roll());
  door_->send(" ");
  leaves_normally();
  ASSERT_EQ(SystemFile::from_bytes(read_file(STANDINGS_FILE)).leader_count(4), 50);

  const CommandRun check = sysop("check");
  EXPECT_EQ(check.code, 0) << check.out;
  EXPECT_NE(check.out.find("\n  20 Meter leader KB9XYZ [50], a recompute gives ----- [0]\n"),
            std::string::npos)
      << check.out;
  EXPECT_EQ(check.out.substr(check.out.size() - 22), "\nThe files are sound.\n");

  char today[40];
  const std::time_t now = std::time(nullptr);
  const std::tm* t = std::localtime(&now);
  std::snprintf(today, sizeof today, "%02d/%02d/%02d", t->tm_mon + 1, t->tm_mday, t->tm_year % 100);
  const nlohmann::json scores = nlohmann::json::parse(sysop("scores --format json").out);
  const nlohmann::json& twenty = scores["categories"][4];
  EXPECT_EQ(twenty["leader_call"], "-----");
  EXPECT_EQ(twenty["leader_count"], 0);
  EXPECT_EQ(twenty["top"], nlohmann::json::array());
  EXPECT_EQ(twenty["begin_date"], today);
  EXPECT_EQ(scores["latest_win"]["call"], "KB9XYZ");
  for (const nlohmann::json& c : scores["categories"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    EXPECT_EQ(c["leader_call"], c["top"].empty() ? nlohmann::json("-----") : c["top"][0]["call"]);
    EXPECT_EQ(c["leader_count"], c["top"].empty() ? nlohmann::json(0) : c["top"][0]["count"]);
  }
}

}  // namespace
}  // namespace qsotrak::e2e
