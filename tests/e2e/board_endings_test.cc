// How a visit to the board ends around the 50th state: declining it, and
// the caller's time running out in a menu, at the confirmation and at the
// honor roll after a win.
#include <gtest/gtest.h>

#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

class BoardEndingTest : public VisitTest {
 protected:
  // John has 49 states on 20 m, all but Texas, and opens on 20 m.
  void SetUp() override {
    VisitTest::SetUp();
    write_setup();
    PlayerRecord john = make_player("JOHN", "SMITH", "John", "Smith", "KB9XYZ");
    john.band_select = 0x10;
    john.mode_select = 0x00;
    for (int s = 0; s < STATE_COUNT; ++s) john.band_marks[s] = s == TEXAS ? 0x80 : 0x90;
    write_players({john});
    before_ = read_file(PLAYER_FILE);
    start();
    ASSERT_TRUE(at_title());
    door_->send(" ");
    ASSERT_TRUE(at_board(false));
  }
  void mark_the_fiftieth() {
    door_->send("TX\r");
    ASSERT_TRUE(door_->wait_for_prompt("Is this correct? (Y/n) ", 12, 12, 53));
  }
  bool no_winner() const { return read_file(WINNER_FILE) == std::string(WINNER_BLOCK_SIZE, '\0'); }
  std::string before_;
};

TEST_F(BoardEndingTest, DecliningTheFiftiethUnmarksIt) {
  mark_the_fiftieth();
  door_->send("n");
  ASSERT_TRUE(at_board(false));
  expect_text(6, 38, "49", 33, true);
  expect_text(11, 62, "Texas");
  EXPECT_FALSE(screen().bold(11, 63));
  door_->send("Q\r");
  ASSERT_TRUE(at_honor_roll());
  expect_text(15, 16, "KB9XYZ     [49]");
  door_->send(" ");
  leaves_normally();
  EXPECT_EQ(read_file(PLAYER_FILE), before_);
  EXPECT_TRUE(no_winner());
}

TEST_F(BoardEndingTest, TimeRunsOutInTheBandMenu) {
  door_->send("b\r");
  ASSERT_TRUE(door_->wait_for_text(BAND_MENU, 21));
  door_->send("\xff");
  leaves_by_time_expired();
  EXPECT_EQ(read_file(PLAYER_FILE), before_);
}

// The 50th mark is lost with the rest of the visit, and nothing is won.
TEST_F(BoardEndingTest, TimeRunsOutAtTheConfirmation) {
  mark_the_fiftieth();
  door_->send("\xff");
  leaves_by_time_expired();
  EXPECT_EQ(read_file(PLAYER_FILE), before_);
  EXPECT_TRUE(no_winner());
}

// The record with its 50 marks is saved before the honor roll, the win only
// after its prompt: time running out there leaves the category unwon.
TEST_F(BoardEndingTest, TimeRunsOutAtTheHonorRollAfterTheWin) {
  mark_the_fiftieth();
  door_->send("Y");
  ASSERT_TRUE(at_honor_roll());
  expect_text(15, 16, "KB9XYZ     [50]");
  door_->send("\xff");
  leaves_by_time_expired();
  auto players = read_players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0].band_marks[TEXAS], 0x90);
  EXPECT_EQ(players[0].band_marks[0], 0x90) << "20 m is not restarted";
  EXPECT_TRUE(no_winner());
  EXPECT_EQ(SystemFile::from_bytes(read_file(STANDINGS_FILE)).begin_date(4), "01/01/26");
}

}  // namespace
}  // namespace qsotrak::e2e
