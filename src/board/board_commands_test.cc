/*
 * Plays a whole caller's visit to the board from scripted keys and judges it by what the caller
 * would see and by what is left in memory and in the player file; the state lookup alone is tested
 * directly. Each visit starts from a record that stands both in current_player and in the file, so
 * a test can tell a change held in memory from a saved one. Numbered steps look at the screen
 * between entries and type the keys that carry the visit on. Counts of redraws and of sent text
 * show which path the command loop took.
 */
#include "board/board_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "board/board_display.h"
#include "records/data_files.h"
#include "records/system_files.h"
#include "support/board_session.h"

namespace qsotrak {
namespace {

// These are the ANSI foreground colour numbers, as in the sequence ESC[1;32;40m looked for below.
constexpr int GREEN = 32, YELLOW = 33;
constexpr StateIndex OHIO = 34, TEXAS = 42;

TEST(FindState, CodesForTwoCharactersAndNameBeginningsForMore) {
  struct Case {
    const char* entry;
    StateIndex state;
  };
  // Length picks the table: "MA" is looked up as a code (20), while "MAR" is the beginning of a
  // name (19). "IO" therefore fails although "IOW" finds 14. Where several names share a beginning
  // the lowest index wins, as with "NEW" and "MISS". "KANSAS" must not match inside Arkansas.
  const Case cases[] = {
      {"tx", TEXAS},   {"TX", TEXAS},    {"Tx", TEXAS},     {"TEX", TEXAS},
      {"TEXA", TEXAS}, {"TEXAS", TEXAS}, {"TEXASS", -1},    {"T X", -1},
      {"MA", 20},      {"MAR", 19},      {"MAI", 18},       {"MI", 21},
      {"MISSO", 24},   {"IO", -1},       {"IOW", 14},       {"VIRGINIA", 45},
      {"KANSAS", 15},  {"NEW", 28},      {"NORTH", 32},     {"SOUTH", 39},
      {"MISS", 23},    {"ALA", 0},       {"", -1},          {"T", -1},
      {"WY", 49},      {"AL", 0},        {"OHIO", OHIO},    {"new york", 31},
  };
  for (const Case& c : cases) EXPECT_EQ(find_state(c.entry), c.state) << '"' << c.entry << '"';
}

// A signed-on caller with SYSTEM.DAT, WINNERS.DAT and a player file of two
// records, his own the second.
class BoardCommandsTest : public BoardVisitTest {
 protected:
  void SetUp() override {
    BoardVisitTest::SetUp();
    create_system_files();
    PlayerRecord me = player("John", "Smith", "W1XYZ");
    // Bit 0x10 is the fourth band, 20 m: menu key n selects 0x80 shifted right by n - 1.
    me.band_select = 0x10;
    me.mode_select = 0x00;
    sign_in(me);
  }

  void sign_in(const PlayerRecord& me) {
    current_player = me;
    // The index must agree with the place of `me` in the file written next, or the save would go
    // to the other record.
    current_index = 1;
    write_players({player("Mary", "Jones", "K2ABC"), me});
  }

  // Runs the board on `keys`; the exit code, -1 when it returned.
  int run(const std::string& keys) {
    sim.type_keys(keys);
    return exit_code_of(board_visit);
  }
};

TEST_F(BoardCommandsTest, PromptAndMenusInBothForms) {
  test::AnsiScreen single, mode_menu, band_menu, all;
  sim.at(1, [&] { single = screen(); sim.type_keys("M\r"); });
  // A menu takes its key without Enter, so 4 answers the mode menu and B with Enter is already the
  // next prompt's entry.
  sim.at(2, [&] { mode_menu = screen(); sim.type_keys("4B\r"); });
  sim.at(3, [&] { band_menu = screen(); sim.type_keys("9"); });
  sim.at(4, [&] { all = screen(); sim.type_keys("Q\r "); });

  EXPECT_EQ(run(""), -1);

  EXPECT_EQ(single.text(21, 3, 71), "[B]and   [M]ode   [ST]ates   [Q]uit :" + std::string(34, ' '));
  EXPECT_TRUE(single.colored(21, 3, 37, YELLOW));
  EXPECT_EQ(single.row(), 21);
  // The prompt text is 37 characters from column 3, so the colon is in column 39 and the cursor,
  // one blank on, in 41. Without the states command the text is 26 characters, which gives 30.
  EXPECT_EQ(single.col(), 41);
  EXPECT_EQ(mode_menu.text(21, 3, 66),
            "[1] CW [2] SSB [3] DIGI [4] SSTV [5] QRP [6] YL [7] OSCAR [8] RTTY");
  EXPECT_TRUE(mode_menu.colored(21, 3, 66, GREEN));
  EXPECT_EQ(band_menu.text(21, 3, 71),
            "[1] 80  [2] 40  [3] 30  [4] 20  [5] 17  [6] 15  [7] 12  [8] 10  [9] ALL");
  EXPECT_TRUE(band_menu.colored(21, 3, 71, GREEN));
  EXPECT_EQ(band_menu.text(4, 17, 12), "SSTV        ") << "the mode choice redrew the board";
  EXPECT_EQ(all.text(21, 3, 71), "[B]and   [M]ode   [Q]uit :" + std::string(45, ' '));
  EXPECT_EQ(all.col(), 30);
  EXPECT_EQ(current_player.band_select, 0xFF);
  EXPECT_EQ(current_player.mode_select, 0xFF);
}

TEST_F(BoardCommandsTest, ModeMenuShowsAControlByteOfTheEighthModeAsABlank) {
  snprintf(door_config.eighth_mode, sizeof door_config.eighth_mode, "%s", "R\x1b[2JY");
  test::AnsiScreen mode_menu;
  sim.at(1, [&] { sim.type_keys("M\r"); });
  sim.at(2, [&] { mode_menu = screen(); sim.type_keys("1Q\r "); });
  EXPECT_EQ(run(""), -1);
  EXPECT_EQ(mode_menu.text(21, 61, 10), "[8] R [2JY");
  // Sent raw, these bytes would clear the caller's screen.
  EXPECT_EQ(sim.console.find("R\x1b[2JY"), std::string::npos);
}

TEST_F(BoardCommandsTest, MenuKeysSelectOrGiveTheChoiceError) {
  struct Case {
    const char* keys;
    BandMask band;
    ModeMask mode;
    bool error;
  };
  const Case cases[] = {
      {"B\r1", 0x80, 0x00, false}, {"b\r4", 0x10, 0x00, false}, {"B\r8", 0x01, 0x00, false},
      {"B\r9", 0xFF, 0xFF, false}, {"B\r0", 0x04, 0x00, true},  {"B\rx", 0x04, 0x00, true},
      {"M\r1", 0x00, 0x80, false}, {"m\r8", 0x00, 0x01, false}, {"M\r9", 0x04, 0x00, true},
      {"M\r0", 0x04, 0x00, true},
  };
  for (const Case& c : cases) {
    PlayerRecord me = player("John", "Smith", "W1XYZ");
    // The starting selection differs from what the accepted keys give, so a refused key shows as
    // 0x04 left unchanged.
    me.band_select = 0x04;
    me.mode_select = 0x00;
    sign_in(me);
    next_case();
    EXPECT_EQ(run(std::string(c.keys) + "Q\r "), -1) << c.keys;
    EXPECT_EQ(current_player.band_select, c.band) << c.keys;
    EXPECT_EQ(current_player.mode_select, c.mode) << c.keys;
    // The error is written in the colour in force, here the menu's green; a wrong state name comes
    // out in the prompt's yellow instead.
    EXPECT_EQ(sent_count("\x1b[1;32;40m\aNot a valid choice!"), c.error ? 1u : 0u) << c.keys;
    EXPECT_EQ(redraws(), 2u) << c.keys << ": the menu is followed by a redraw";
    PlayerRecord saved = read_players().at(1);
    EXPECT_EQ(saved.band_select, c.band) << c.keys << ": Q saves the selection";
    EXPECT_EQ(saved.mode_select, c.mode) << c.keys;
  }
}

TEST_F(BoardCommandsTest, MarkingAndUnmarkingWithTheRedrawRules) {
  test::AnsiScreen marked, unmarked;
  size_t redraws_after_bell = 0, redraws_after_mark = 0, redraws_after_unmark = 0;
  sim.at(1, [&] { sim.type_keys("X\r"); });
  sim.at(2, [&] { redraws_after_bell = redraws(); sim.type_keys("TX\r"); });
  sim.at(3, [&] {
    redraws_after_mark = redraws();
    marked = screen();
    sim.type_keys("tx\r");
  });
  sim.at(4, [&] {
    redraws_after_unmark = redraws();
    unmarked = screen();
    sim.type_keys("Q\r ");
  });

  EXPECT_EQ(run(""), -1);

  EXPECT_EQ(redraws_after_bell, 2u) << "a one-character entry redraws";
  EXPECT_EQ(redraws_after_mark, 2u) << "a mark draws only the state and counters";
  EXPECT_EQ(redraws_after_unmark, 3u) << "an unmark redraws";
  EXPECT_EQ(marked.text(11, 62, 5), "TEXAS");
  EXPECT_TRUE(marked.colored(11, 62, 5, GREEN));
  // The three fields run together: " 1" worked, "49" left and "  2", which is 1 of 50 in percent.
  EXPECT_EQ(marked.text(6, 38, 2) + marked.text(6, 52, 2) + marked.text(6, 72, 3), " 149  2");
  EXPECT_EQ(unmarked.text(11, 62, 5), "Texas") << "the frame's own form is back";
  EXPECT_FALSE(unmarked.colored(11, 62, 5, GREEN));
  EXPECT_EQ(unmarked.text(6, 38, 2), " 0");
  EXPECT_EQ(current_player.band_marks[TEXAS], 0);
}

TEST_F(BoardCommandsTest, ModeThenBandLeavesTheOtherMarksAlone) {
  PlayerRecord me = player("John", "Smith", "W1XYZ");
  me.mode_marks[OHIO] = 0x80;  // Ohio in CW
  me.band_marks[OHIO] = 0x40;  // and on 40 m
  sign_in(me);
  test::AnsiScreen twenty;
  // Selects CW, then 20 m, marks Texas, goes to 40 m and comes back to 20 m.
  sim.type_keys("M\r1B\r4TX\rB\r2B\r4");
  sim.at(1, [&] { twenty = screen(); sim.type_keys("Q\r "); });

  EXPECT_EQ(run(""), -1);

  EXPECT_EQ(current_player.band_select, 0x10);
  // A band choice replaces the mode too, so the earlier CW selection is gone.
  EXPECT_EQ(current_player.mode_select, 0x00);
  EXPECT_EQ(current_player.mode_marks[OHIO], 0x80);
  EXPECT_EQ(current_player.band_marks[OHIO], 0x40);
  EXPECT_EQ(current_player.band_marks[TEXAS], 0x10) << "20 m keeps its mark across 40 m";
  EXPECT_EQ(current_player.mode_marks[TEXAS], 0x00);
  EXPECT_EQ(twenty.text(13, 45, 4), "Ohio") << "the CW mark is not shown on 20 m";
  EXPECT_EQ(twenty.text(11, 62, 5), "TEXAS");
  EXPECT_EQ(twenty.text(6, 38, 2), " 1");
  PlayerRecord saved = read_players().at(1);
  EXPECT_EQ(memcmp(&saved, &current_player, sizeof saved), 0) << "Q saves the record";
}

TEST_F(BoardCommandsTest, AllCategoryEntriesOnlyRingTheBell) {
  PlayerRecord me = player("John", "Smith", "W1XYZ");  // category 0
  sign_in(me);

  // TX, the empty entry and QUIT each ring once; QUIT is no command because only one-character
  // entries are. The small q is upper-cased and leaves.
  EXPECT_EQ(run("TX\r\rQUIT\rq\r "), -1);

  EXPECT_EQ(sent_count("\a"), 3u);
  EXPECT_EQ(redraws(), 1u);
  EXPECT_EQ(memcmp(&current_player, &me, sizeof me), 0) << "nothing marked";
}

TEST_F(BoardCommandsTest, EntriesThatNameNoStateChangeNothing) {
  // The empty entry counts as a wrong state name here, not as a command, since its length is 0 and
  // not 1.
  EXPECT_EQ(run("TEXASS\r\rT X\rIO\rQ\r "), -1);

  EXPECT_EQ(sent_count("\x1b[1;33;40m\aNot a valid State!"), 4u);
  EXPECT_EQ(redraws(), 1u);
  for (int s = 0; s < STATE_COUNT; ++s) EXPECT_EQ(current_player.band_marks[s], 0) << s;
}

TEST_F(BoardCommandsTest, TimeRunningOutLosesTheVisitsMarks) {
  const std::string before = read_file(PLAYER_FILE);
  const char* cases[] = {
      "TX\r",            // idle at the prompt
      "TX\rB\r",         // idle in the band menu
      "TX\rM\r\xff",     // 255 as the menu key
      "TX\rT\xffX\r",    // 255 inside an entry
  };
  for (const char* keys : cases) {
    // Starts again from the saved record, because the last case left Texas marked in memory and a
    // second TX would unmark it.
    sign_in(read_players().at(1));
    next_case();
    EXPECT_EQ(run(keys), 99) << keys;
    EXPECT_EQ(read_file(PLAYER_FILE), before) << keys;
  }
}

}  // namespace
}  // namespace qsotrak
