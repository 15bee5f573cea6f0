/*
 * Scripted keys drive a board visit against the player, standings and winner files, and the files
 * are then read back to see what a 50th state changed. The fixture signs in a caller who is one
 * state short, keeps a copy of the records it wrote, and works out from that copy what a win must
 * leave. Keys and callbacks are queued before board_visit is called; a callback acts while the
 * question is still waiting for its answer. One case calls confirm_fiftieth alone, without a
 * visit.
 */
#include "board/category_win.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/board_commands.h"
#include "board/board_display.h"
#include "records/data_files.h"
#include "records/system_files.h"
#include "support/board_session.h"

namespace qsotrak {
namespace {

// Indices start at 0, so the 49 states marked beforehand are 0 to 48.
constexpr StateIndex WYOMING = 49;

// Three players; the caller, the second, has 49 states in his selection and
// lacks only Wyoming. Every record carries other marks that a win must not
// touch.
class CategoryWinTest : public BoardVisitTest {
 protected:
  void SetUp() override {
    BoardVisitTest::SetUp();
    create_system_files();
  }

  // The tests pass one band bit with no mode, or one mode bit with no band; a mask of 0 adds no
  // mark. The other two records also hold the won bit, so that clearing it for everybody can be
  // seen: with band 0x10 the first record's odd states must go from 0x11 to 0x01.
  void sign_in_one_state_short(BandMask band, ModeMask mode, PlayerRecord me) {
    PlayerRecord first = player("Mary", "Jones", "K2ABC");
    PlayerRecord third = player("Ann", "Lee", "N3DEF");
    for (int s = 0; s < STATE_COUNT; ++s) {
      first.band_marks[s] = static_cast<uint8_t>(s % 2 ? 0x11 : 0x01);
      first.mode_marks[s] = static_cast<uint8_t>(s % 2 ? 0x81 : 0x40);
      third.band_marks[s] = static_cast<uint8_t>(s % 3 ? 0xFF : 0x00);
      third.mode_marks[s] = 0xFF;
      // 0x40 is set in every state as a mark outside the category. With band 0x10 a finished state
      // holds 0x50 and Wyoming 0x40.
      me.band_marks[s] = static_cast<uint8_t>(0x40 | (s == WYOMING ? 0 : band));
      me.mode_marks[s] = static_cast<uint8_t>(0x20 | (s == WYOMING ? 0 : mode));
    }
    me.band_select = band;
    me.mode_select = mode;
    current_player = me;
    signed_on_player = me;
    // The caller is written second, so his index is 1; it must match his place in original_,
    // because after_win changes records[1].
    current_index = 1;
    original_ = {first, me, third};
    write_players(original_);
  }

  // The records as they must be after the category of (band, mode) was won:
  // the caller's with his 50th state, then that category's bits cleared.
  std::vector<PlayerRecord> after_win(BandMask band, ModeMask mode) const {
    std::vector<PlayerRecord> records = original_;
    records[1].band_marks[WYOMING] |= band;
    records[1].mode_marks[WYOMING] |= mode;
    for (auto& r : records) {
      for (int s = 0; s < STATE_COUNT; ++s) {
        // The complement is an int and is cast back to a byte. A mask of 0 gives 0xFF and leaves
        // that side as it was; 0x10 gives 0xEF, which takes the caller's Wyoming from 0x50 back to
        // 0x40.
        r.band_marks[s] &= static_cast<uint8_t>(~band);
        r.mode_marks[s] &= static_cast<uint8_t>(~mode);
      }
    }
    return records;
  }

  void expect_marks(const std::vector<PlayerRecord>& expected) const {
    std::vector<PlayerRecord> got = read_players();
    // Stops before the loop can index past the end of expected. It leaves only this helper; the
    // calling test runs on.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      for (int s = 0; s < STATE_COUNT; ++s) {
        EXPECT_EQ(got[i].band_marks[s], expected[i].band_marks[s]) << "record " << i << " state " << s;
        EXPECT_EQ(got[i].mode_marks[s], expected[i].mode_marks[s]) << "record " << i << " state " << s;
      }
    }
  }

  StandingsBlock saved_standings() const {
    std::string bytes = read_file(STANDINGS_FILE);
    StandingsBlock block{};
    // The decoder gets a bare pointer without a length, so only a block of the exact size is
    // passed to it. Any other size returns the zeroed block, on which the callers' comparisons
    // fail.
    if (bytes.size() == STANDINGS_BLOCK_SIZE) {
      decode_standings(reinterpret_cast<const uint8_t*>(bytes.data()), block);
    }
    return block;
  }

  WinnerBlock saved_winner() const {
    std::string bytes = read_file(WINNER_FILE);
    WinnerBlock block{};
    if (bytes.size() == WINNER_BLOCK_SIZE) {
      decode_winner(reinterpret_cast<const uint8_t*>(bytes.data()), block);
    }
    return block;
  }

  // The records as sign_in_one_state_short wrote them, the base from which expected records are
  // built.
  std::vector<PlayerRecord> original_;
};

TEST_F(CategoryWinTest, WinningTwentyMetersRecordsTheWinnerAndRestartsTheBand) {
  sign_in_one_state_short(0x10, 0x00, player("John", "Smith", "W1XYZ"));
  sim.set_today({3, 7, 2027});
  const StandingsBlock before = saved_standings();
  test::AnsiScreen confirmation;
  sim.type_keys("WY\r");
  // The screen is copied before the answer is queued, as later output would replace the question.
  sim.at(1, [&] { confirmation = screen(); sim.type_keys("y "); });

  EXPECT_EQ(exit_code_of(board_visit), -1);

  EXPECT_EQ(confirmation.text(10, 12, 56), "You have just entered your 50th state for this category!");
  // 33 is the ANSI foreground code for yellow.
  EXPECT_TRUE(confirmation.colored(10, 12, 56, 33));
  EXPECT_EQ(confirmation.text(12, 30, 23), "Is this correct? (Y/n) ");
  EXPECT_EQ(confirmation.row(), 12);
  // The prompt starts at column 30 and has 23 characters with its trailing blank, so the cursor
  // waits at 53.
  EXPECT_EQ(confirmation.col(), 53);
  EXPECT_EQ(winning_category, 4);
  expect_marks(after_win(0x10, 0x00));
  StandingsBlock after = saved_standings();
  EXPECT_STREQ(after.begin_date[4], "03/07/27");
  for (int c = 0; c < CATEGORY_COUNT; ++c) {
    if (c != 4) {
      EXPECT_STREQ(after.begin_date[c], before.begin_date[c]) << c;
    }
  }
  // The restart clears this band in every record, so a count made after it would be 0 instead of
  // 50.
  EXPECT_STREQ(after.leader_call[4], "W1XYZ") << "the standings are those saved before the reset";
  EXPECT_EQ(after.leader_count[4], 50);
  WinnerBlock won = saved_winner();
  EXPECT_STREQ(won.winner_name, "John Smith");
  EXPECT_STREQ(won.winner_call, "W1XYZ");
  EXPECT_STREQ(won.win_date, "03/07/27");
  EXPECT_EQ(won.win_category, 4);
  ASSERT_FALSE(sim.log.empty());
  EXPECT_TRUE(sim.log.back().ends_with("] win: John Smith, W1XYZ, 20 Meter")) << sim.log.back();
}

TEST_F(CategoryWinTest, RestartOnAnotherNodeDuringTheVisitWinsNothingHere) {
  sign_in_one_state_short(0x10, 0x00, player("John", "Smith", "W1XYZ"));
  // Another node's caller won 20 m while this one was on the board.
  std::vector<PlayerRecord> restarted = original_;
  for (auto& r : restarted) {
    for (int s = 0; s < STATE_COUNT; ++s) r.band_marks[s] &= static_cast<uint8_t>(~0x10);
  }
  WinnerBlock other{};
  std::strcpy(other.winner_name, "Mary Jones");
  std::strcpy(other.win_date, "03/01/27");
  other.win_category = 4;
  sim.type_keys("WY\r");
  // The files change after the state was typed and before the answer, so the player confirms on
  // marks that the player file no longer holds.
  sim.at(1, [&] {
    write_players(restarted);
    std::string bytes(WINNER_BLOCK_SIZE, '\0');
    encode_winner(other, reinterpret_cast<uint8_t*>(bytes.data()));
    write_file(WINNER_FILE, bytes);
    sim.type_keys("y ");
  });

  EXPECT_EQ(exit_code_of(board_visit), -1);

  EXPECT_EQ(winning_category, 4);  // he confirmed, but the files decide
  // Only Wyoming is added to the restarted record. Saving the caller's whole copy from memory
  // would bring back the 49 cleared states and fail here.
  std::vector<PlayerRecord> expected = restarted;
  expected[1].band_marks[WYOMING] |= 0x10;  // his one mark of this visit stays
  expect_marks(expected);
  EXPECT_STREQ(saved_winner().winner_name, "Mary Jones");
}

TEST_F(CategoryWinTest, WinningTheEighthModeCutsTheWinnersTextsToTheirFields) {
  PlayerRecord me = player("Bartholomew-Christopher-Maximilian", "Featherstonehaugh-Worthington",
                           "VERYLONGCALL15X");
  sign_in_one_state_short(0x00, 0x01, me);
  sim.set_today({1, 5, 2000});

  // All keys are queued at once: the first Enter ends the state, the second answers the question
  // and counts as yes.
  sim.type_keys("WYO\r\r ");
  EXPECT_EQ(exit_code_of(board_visit), -1);

  EXPECT_EQ(winning_category, 16);
  expect_marks(after_win(0x00, 0x01));
  // The year is taken modulo 100 and padded to two digits, so 2000 becomes 00.
  EXPECT_STREQ(saved_standings().begin_date[16], "01/05/00");
  WinnerBlock won = saved_winner();
  // Both names and the blank make 64 characters, so the last four are cut. The call below keeps 10
  // of its 15.
  EXPECT_EQ(std::string(won.winner_name),
            std::string("Bartholomew-Christopher-Maximilian Featherstonehaugh-Worthington")
                .substr(0, 60));
  EXPECT_STREQ(won.winner_call, "VERYLONGCA");
  EXPECT_EQ(won.win_category, 16);
}

TEST_F(CategoryWinTest, DecliningUnmarksTheFiftiethState) {
  for (const char* answer : {"N", "n"}) {
    sign_in_one_state_short(0x10, 0x00, player("John", "Smith", "W1XYZ"));
    const std::string winners_before = read_file(WINNER_FILE);
    next_case();
    test::AnsiScreen back;
    sim.type_keys("WY\r");
    sim.type_keys(answer);
    sim.at(1, [&] { back = screen(); sim.type_keys("Q\r "); });

    EXPECT_EQ(exit_code_of(board_visit), -1) << answer;

    EXPECT_EQ(winning_category, NO_CATEGORY) << answer;
    EXPECT_EQ(back.text(6, 38, 2), "49") << answer;
    EXPECT_NE(back.text(18, 62, 7), "WYOMING") << answer;
    // One drawing when the board opens, and one that confirm_fiftieth asks for after taking the
    // mark back.
    EXPECT_EQ(redraws(), 2u) << answer;
    expect_marks(original_);
    EXPECT_EQ(read_file(WINNER_FILE), winners_before) << answer;
  }
}

TEST_F(CategoryWinTest, EveryOtherAnswerConfirms) {
  for (const char* answer : {"Y", "y", "\r", "x", "1"}) {
    next_case();
    winning_category = NO_CATEGORY;
    board_state = BoardState{};
    board_state.category = 9;
    current_player.band_select = 0x00;
    current_player.mode_select = 0x80;
    // The mark is already set when the question is asked, so a wrong unmarking by toggle_state
    // would show as 0 below.
    current_player.mode_marks[WYOMING] = 0x80;
    sim.type_keys(answer);

    confirm_fiftieth(WYOMING);

    EXPECT_EQ(winning_category, 9) << answer;
    EXPECT_TRUE(board_state.done) << answer;
    EXPECT_FALSE(board_state.redraw) << answer;
    EXPECT_EQ(current_player.mode_marks[WYOMING], 0x80) << answer;
  }
}

TEST_F(CategoryWinTest, TimeRunningOutAtTheConfirmationWinsNothing) {
  sign_in_one_state_short(0x10, 0x00, player("John", "Smith", "W1XYZ"));
  const std::string players_before = read_file(PLAYER_FILE);
  const std::string winners_before = read_file(WINNER_FILE);
  sim.type_keys("WY\r");

  // No answer is queued, so the time runs out at the question and the visit ends with 99, before
  // winning_category can be set. The mark just made is not saved either: the player file stays the
  // same byte for byte.
  EXPECT_EQ(exit_code_of(board_visit), 99);

  EXPECT_EQ(winning_category, NO_CATEGORY);
  EXPECT_EQ(read_file(PLAYER_FILE), players_before);
  EXPECT_EQ(read_file(WINNER_FILE), winners_before);
}

}  // namespace
}  // namespace qsotrak
