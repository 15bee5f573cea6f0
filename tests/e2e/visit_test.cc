// Whole door visits of a caller at the sysop's console (COM0): what he sees
// from the title to the goodbye, the exit code and the data files afterwards.
#include <gtest/gtest.h>

#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

// A new caller: title, rules, registration, the board left at once, the
// honor roll with the new standings, goodbye.
TEST_F(VisitTest, NewCallerRegistersAndLeavesByTheHonorRoll) {
  write_setup();
  DoorProcess& door = start();
  ASSERT_TRUE(at_title());
  expect_text(3, 35, "Welcome to");
  EXPECT_EQ(screen().fg(3, 35), 36);
  EXPECT_TRUE(screen().bold(3, 35));
  expect_text(11, 53, " v. 1.0");
  EXPECT_EQ(screen().fg(11, 54), 36);
  EXPECT_TRUE(screen().bold(11, 54));
  expect_text(14, 35, "Competition!");
  EXPECT_EQ(screen().fg(24, 1), 37);
  EXPECT_TRUE(screen().bold(24, 1));
  EXPECT_NE(door.error_output().find("Creating necessary System files..."), std::string::npos);

  door.send(" ");
  ASSERT_TRUE(door.wait_for_prompt(CALLSIGN_PROMPT, 24, 24, 45));
  expect_text(1, 29, "Please READ!!");
  EXPECT_EQ(screen().fg(1, 29), 36);
  expect_text(3, 4, "Welcome to QSOtrak. This door allows you to compete against other users");
  EXPECT_EQ(screen().fg(3, 4), 37);
  EXPECT_TRUE(screen().bold(3, 4));
  expect_text(10, 13, "CW   SSB   DIGITAL   SSTV   QRP   YL   OSCAR   SPECIAL");
  expect_text(19, 4, "contacts ON or AFTER the beginning date will count in this competition.");
  expect_text(24, 1, CALLSIGN_PROMPT);
  EXPECT_EQ(screen().fg(24, 1), 36);
  EXPECT_TRUE(screen().bold(24, 1));

  door.send("kb9xyz");
  ASSERT_TRUE(door.wait_for_prompt("kb9xyz", 24, 24, 51));
  door.send("\r");
  ASSERT_TRUE(at_board(true));
  door.send("q\r");

  ASSERT_TRUE(at_honor_roll());
  expect_text(9, 30, "Overall Leader");
  EXPECT_EQ(screen().text_at(10, 1, 80), std::string(80, ' ')) << "nobody has a mark yet";
  expect_text(12, 4, "80 Meters :");
  expect_text(15, 4, "20 Meters :");
  expect_text(12, 16, "-----      [0]");
  EXPECT_EQ(screen().fg(12, 16), 36);
  EXPECT_TRUE(screen().bold(12, 16));
  expect_text(12, 49, "CW        :");
  expect_text(19, 49, "RTTY      :");  // the configured eighth mode over SPECIAL
  expect_text(19, 61, "-----      [0]");
  door.send(" ");
  leaves_normally();

  auto players = read_players();
  ASSERT_EQ(players.size(), 1u);
  const PlayerRecord& p = players[0];
  EXPECT_EQ(field(p.first_name), "JOHN");
  EXPECT_EQ(field(p.last_name), "SMITH");
  EXPECT_EQ(field(p.display_first), "John");
  EXPECT_EQ(field(p.display_last), "Smith");
  EXPECT_EQ(field(p.call_sign), "KB9XYZ");
  EXPECT_EQ(p.band_select, 0xFF);
  EXPECT_EQ(p.mode_select, 0xFF);
  for (int s = 0; s < STATE_COUNT; ++s) EXPECT_EQ(p.band_marks[s] | p.mode_marks[s], 0);
  SystemFile sys = SystemFile::from_bytes(read_file(STANDINGS_FILE));
  EXPECT_EQ(sys.player_count(), 1);
  EXPECT_EQ(sys.competitors(0), 1);
  EXPECT_EQ(sys.leader_call(0), "-----");
}

// A caller whose BBS last name is a call sign is asked for his last name.
TEST_F(VisitTest, CallSignFromTheBbsAndTypedLastName) {
  Caller caller;
  caller.last = "W1AW";
  write_setup(caller);
  DoorProcess& door = start();
  ASSERT_TRUE(at_title());
  door.send(" ");
  ASSERT_TRUE(door.wait_for_prompt(LASTNAME_PROMPT, 24, 24, 29));
  door.send("smith\r");
  ASSERT_TRUE(at_board(true));
  door.send("q\r");
  ASSERT_TRUE(at_honor_roll());
  door.send(" ");
  leaves_normally();
  auto players = read_players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(field(players[0].last_name), "W1AW");
  EXPECT_EQ(field(players[0].display_last), "Smith");
  EXPECT_EQ(field(players[0].call_sign), "W1AW");
}

// A registered player, named by the BBS in another letter case, goes from
// the title and the latest winner straight to the board.
TEST_F(VisitTest, ReturningCallerSeesTheWinnerAndNoRules) {
  Caller caller;
  caller.first = "John";
  caller.last = "Smith";
  write_setup(caller);
  PlayerRecord john = make_player("JOHN", "SMITH", "John", "Smith", "KB9XYZ");
  john.band_marks[TEXAS] = 0x10;
  write_players({john});
  write_file(STANDINGS_FILE, SystemFile().bytes());
  write_file(WINNER_FILE, winner_file("Mary Jones", "W1ABC", "03/04/26", 16));
  const std::string before = read_file(PLAYER_FILE);

  DoorProcess& door = start();
  ASSERT_TRUE(at_title());
  door.send(" ");
  ASSERT_TRUE(door.wait_for_text("Congratulations to Mary Jones!", 10));
  ASSERT_TRUE(at_key_prompt());
  expect_text(10, 25, "Congratulations to Mary Jones!");
  EXPECT_EQ(screen().fg(10, 25), 37);
  EXPECT_TRUE(screen().bold(10, 25));
  // Each line centred on the 80 columns.
  for (auto [row, line] : {std::pair{12, "W1ABC is the latest to achieve WAS in our competition."},
                           {14, "The RTTY competition has been reset and future contacts must"},
                           {15, "be dated ON or AFTER 03/04/26"}}) {
    expect_text(row, (80 - cells(line)) / 2, line);
  }
  EXPECT_EQ(screen().fg(14, 10), 36);

  door.send(" ");
  ASSERT_TRUE(at_board(true));
  EXPECT_EQ(door.output().find("Please READ!!"), std::string::npos) << "a registered caller sees no rules";
  door.send("Q\r");
  ASSERT_TRUE(at_honor_roll());
  door.send(" ");
  leaves_normally();
  EXPECT_EQ(read_file(PLAYER_FILE), before) << "the record is written back unchanged";
  EXPECT_EQ(read_file(WINNER_FILE), winner_file("Mary Jones", "W1ABC", "03/04/26", 16));
}

struct Refusal {
  const char* name;
  friend void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }
  const char* allow_list;  // WASSO.TXT, or null
  const char* lock_out;    // WASNOT.TXT, or null
  bool registers;          // reaches the registration prompt and gives no call sign
};

class RefusedCallerTest : public VisitTest, public ::testing::WithParamInterface<Refusal> {};

// Every refused caller sees the access-denied screen, the honor roll and the
// goodbye; the visit ends with exit code 0 and no record.
TEST_P(RefusedCallerTest, SeesAccessDeniedHonorRollAndGoodbye) {
  const Refusal& r = GetParam();
  write_setup();
  if (r.allow_list) write_file(ALLOW_LIST_FILE, r.allow_list);
  if (r.lock_out) write_file(LOCKOUT_LIST_FILE, r.lock_out);
  DoorProcess& door = start();
  ASSERT_TRUE(at_title());
  door.send(" ");
  if (r.registers) {
    ASSERT_TRUE(door.wait_for_prompt(CALLSIGN_PROMPT, 24, 24, 45));
    door.send("\r");
  }
  ASSERT_TRUE(door.wait_for_text("for access to this competition", 16));
  ASSERT_TRUE(at_key_prompt());
  expect_text(7, 38, "Please");
  expect_text(16, 27, "for access to this competition");
  EXPECT_EQ(screen().fg(16, 27), 37);
  EXPECT_TRUE(screen().bold(16, 27));
  door.send(" ");
  ASSERT_TRUE(at_honor_roll());
  door.send(" ");
  leaves_normally();
  EXPECT_FALSE(file_exists(PLAYER_FILE));
  if (r.registers) {
    EXPECT_EQ(read_file(LOCKOUT_LIST_FILE), std::string(r.lock_out ? r.lock_out : "") + "JOHN SMITH\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, RefusedCallerTest,
    ::testing::Values(Refusal{"NotOnTheAllowList", "MARY JONES\r\nBILL BROWN\r\n", nullptr, false},
                      Refusal{"AllowListNameOnlyBeginsWithHis", "JOHN SMITHSON\r\n", nullptr, false},
                      Refusal{"OnTheLockOutList", "JOHN SMITH\r\n", "mary jones\r\njohn smith\r\n", false},
                      Refusal{"EmptyCallSign", nullptr, nullptr, true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace qsotrak::e2e
