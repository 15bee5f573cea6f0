/*
 * Checks loading, saving, creating and recomputing of the standings and winner blocks against real
 * files. A test puts files on disk through the fixture, runs one operation, then compares the
 * global `standings` and `winner`, the bytes read back from disk, or both. Those globals,
 * `door_config` and the captured `sim.errors` are shared with the code under test, so a test
 * deliberately leaves stale values in memory or on disk to show which of the two an operation
 * keeps. Failing operations end the program, so they run inside `exit_code_of`, which yields the
 * exit code, or -1 when the program goes on.
 */
#include "records/system_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "door/door_config.h"
#include "platform/program_exit.h"
#include "support/test_players.h"
#include "support/door_fixture.h"

namespace qsotrak {
namespace {

using namespace testing_players;

class SystemFilesTest : public DoorTest {
 protected:
  // Files as create_system_files leaves them, configured date 01/01/26.
  void create_files() {
    std::strcpy(door_config.begin_date, "01/01/26");
    create_system_files();
    // create_system_files writes its notice to the same error output, and tests that compare
    // `sim.errors` as a whole need it empty.
    sim.errors.clear();
  }
  // A directory under a data file's name makes both reading and replacing that file fail.
  void make_directory(const char* name) { ASSERT_EQ(mkdir(name, 0755), 0); }
};

TEST_F(SystemFilesTest, CreateWritesTheStartingFiles) {
  std::strcpy(door_config.begin_date, "12/31/2026");  // ten characters: eight kept
  // Leftovers in both blocks: creation starts from zeroed blocks, so neither may reach the files.
  standings.pad = 7;
  std::strcpy(winner.winner_name, "Old Winner");
  create_system_files();
  EXPECT_EQ(sim.errors, "\n\nCreating necessary System files...\n\n");

  // The image is laid out by hand instead of with the encoder, so a shifted field shows. The 17
  // dates of 9 bytes start at 61 and end at 61 + 153 = 214, where the 17 call signs of 21 bytes
  // begin.
  std::string expected(STANDINGS_BLOCK_SIZE, '\0');
  for (int c = 0; c < 17; ++c) {
    std::memcpy(&expected[61 + 9 * c], "12/31/20", 8);
    std::memcpy(&expected[214 + 21 * c], "-----", 5);
  }
  EXPECT_EQ(read_bytes(STANDINGS_FILE), expected);
  EXPECT_EQ(read_bytes(WINNER_FILE), std::string(WINNER_BLOCK_SIZE, '\0'));
  EXPECT_STREQ(standings.begin_date[16], "12/31/20");
  EXPECT_EQ(winner.winner_name[0], '\0');
}

TEST_F(SystemFilesTest, LoadReplacesTheBlocksAndAShortFileOnlyTheLeadingBytes) {
  create_files();
  // Changes go into a copy, so memory still differs from the disk and only a real load can make
  // the images equal.
  StandingsBlock on_disk = standings;
  std::strcpy(on_disk.overall_leader, "Ann Lee");
  on_disk.pad = 0x42;
  on_disk.leader_count[16] = 9;
  write_bytes(STANDINGS_FILE, standings_image(on_disk));
  WinnerBlock won{};
  std::strcpy(won.winner_name, "Ann Lee");
  won.win_category = 4;
  write_bytes(WINNER_FILE, winner_image(won));

  load_system_files();
  EXPECT_EQ(standings_image(standings), standings_image(on_disk));
  EXPECT_EQ(winner_image(winner), winner_image(won));

  // Files cut short: what is missing stays as it was in memory.
  write_bytes(STANDINGS_FILE, std::string("Bob Ray\0", 8));
  write_bytes(WINNER_FILE, std::string("Cy", 2));
  load_system_files();
  EXPECT_STREQ(standings.overall_leader, "Bob Ray");
  EXPECT_STREQ(standings.begin_date[0], "01/01/26");
  EXPECT_EQ(standings.pad, 0x42);
  EXPECT_EQ(standings.leader_count[16], 9);
  // Loading encodes the block in memory first and reads the file over that image. Two bytes
  // therefore replace only the "An" of "Ann Lee", which leaves "Cyn Lee" and its terminator.
  EXPECT_EQ(std::string(winner.winner_name, 8), std::string("Cy", 2) + std::string("n Lee\0", 6));
  EXPECT_EQ(winner.win_category, 4);
}

TEST_F(SystemFilesTest, SaveWritesBothBlocksAsTheyAre) {
  create_files();
  standings.pad = 0x99;
  standings.competitors[3] = 12;
  winner.pad = 0x11;
  winner.win_category = 16;
  save_system_files();
  const std::string sys = read_bytes(STANDINGS_FILE);
  const std::string win = read_bytes(WINNER_FILE);
  ASSERT_EQ(sys.size(), STANDINGS_BLOCK_SIZE);
  ASSERT_EQ(win.size(), WINNER_BLOCK_SIZE);
  // The call signs end at 214 + 17 * 21 = 571, so `pad` is the byte right behind them; it is saved
  // as it stands, not cleared.
  EXPECT_EQ(sys[571], '\x99');
  // Competitors start at 576 with four bytes each, so category 3 is 12 bytes in, lowest byte
  // first.
  EXPECT_EQ(sys[576 + 12], 12);
  EXPECT_EQ(win[81], '\x11');
  EXPECT_EQ(win[82], 16);
}

TEST_F(SystemFilesTest, FileErrorsEndWithTheirMessage) {
  struct Case {
    const char* what;
    const char* missing;    // removed before the call
    const char* directory;  // replaced by a directory of that name
    void (*operation)();
    const char* message;
  };
  // The message depends on the step that fails, not on the operation called: a recompute reloads
  // both system files before it opens the player file, so without WINNERS.DAT it ends with the
  // load's message, not its own.
  const Case cases[] = {
      {"load without SYSTEM.DAT", STANDINGS_FILE, nullptr, load_system_files, COULDNT_OPEN_LOWER},
      {"load without WINNERS.DAT", WINNER_FILE, nullptr, load_system_files, COULDNT_OPEN_LOWER},
      {"load of a SYSTEM.DAT that is no file", nullptr, STANDINGS_FILE, load_system_files,
       COULDNT_OPEN_LOWER},
      {"save to SYSTEM.DAT", nullptr, STANDINGS_FILE, save_system_files, COULDNT_OPEN_UPPER},
      {"save to WINNERS.DAT", nullptr, WINNER_FILE, save_system_files, COULDNT_OPEN_UPPER},
      {"create SYSTEM.DAT", nullptr, STANDINGS_FILE, create_system_files, COULDNT_OPEN_LOWER},
      {"create WINNERS.DAT", nullptr, WINNER_FILE, create_system_files, COULDNT_OPEN_LOWER},
      {"recompute from an unreadable QSOTRAK.DAT", nullptr, PLAYER_FILE, compute_standings,
       COULDNT_OPEN_UPPER},
      {"recompute without WINNERS.DAT", WINNER_FILE, nullptr, compute_standings,
       COULDNT_OPEN_LOWER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes the case before. A directory left under a data file's name would make create_files
    // itself fail; rmdir has no effect on a regular file or a missing name.
    std::remove(PLAYER_FILE);
    rmdir(PLAYER_FILE);
    rmdir(STANDINGS_FILE);
    rmdir(WINNER_FILE);
    create_files();
    write_bytes(PLAYER_FILE, "");
    if (c.missing != nullptr) std::remove(c.missing);
    if (c.directory != nullptr) {
      std::remove(c.directory);
      make_directory(c.directory);
    }
    EXPECT_EQ(exit_code_of([&] { c.operation(); }), 1);
    const std::string message = c.message;
    // Only the end of the output is compared, because a failing creation has already written its
    // notice. The size check keeps the subtraction below from wrapping around.
    ASSERT_GE(sim.errors.size(), message.size());
    EXPECT_EQ(sim.errors.substr(sim.errors.size() - message.size()), message);
  }
}

TEST_F(SystemFilesTest, ReadOnlyPlayerFileCannotBeRead) {
  create_files();
  write_bytes(PLAYER_FILE, image(make_player("A", "B", "K1A")));
  // With no permissions the open fails for another reason than a missing file, so the recompute
  // must end with an error instead of saving an empty competition. Root is not bound by mode bits
  // and would still open the file.
  chmod(PLAYER_FILE, 0);
  EXPECT_EQ(exit_code_of([] { compute_standings(); }), 1);
  EXPECT_EQ(sim.errors, COULDNT_OPEN_UPPER);
}

TEST_F(SystemFilesTest, NoPlayerFileMeansNobodyHasRegistered) {
  create_files();
  standings.player_count = 5;  // stale, in memory only
  std::strcpy(standings.overall_leader, "Somebody");
  ASSERT_FALSE(file_exists(PLAYER_FILE));
  // -1: the program was not ended, since a missing player file is a valid state.
  EXPECT_EQ(exit_code_of([] { compute_standings(); }), -1);
  EXPECT_EQ(sim.errors, "");
  EXPECT_EQ(standings.player_count, 0);
  EXPECT_EQ(standings.overall_leader[0], '\0');
  EXPECT_STREQ(standings.leader_call[0], "-----");
  EXPECT_EQ(standings_image(standings_on_disk()), standings_image(standings));
  EXPECT_FALSE(file_exists(PLAYER_FILE));
}

TEST_F(SystemFilesTest, EmptyPlayerFileClearsEveryResult) {
  create_files();
  StandingsBlock stale = standings;
  std::strcpy(stale.overall_leader, "Old Leader");
  stale.player_count = 9;
  for (int c = 0; c < 17; ++c) {
    std::strcpy(stale.leader_call[c], "W9OLD");
    stale.competitors[c] = 3;
    stale.leader_count[c] = 7;
  }
  write_bytes(STANDINGS_FILE, standings_image(stale));
  write_bytes(PLAYER_FILE, "");

  compute_standings();
  const StandingsBlock disk = standings_on_disk();
  // All 61 bytes are compared, since a terminator alone in front would leave the rest of the old
  // name in the file.
  EXPECT_EQ(std::string(disk.overall_leader, 61), std::string(61, '\0'));
  EXPECT_EQ(disk.player_count, 0);
  for (int c = 0; c < 17; ++c) {
    EXPECT_STREQ(disk.leader_call[c], "-----") << c;
    EXPECT_EQ(disk.competitors[c], 0) << c;
    EXPECT_EQ(disk.leader_count[c], 0) << c;
    EXPECT_STREQ(disk.begin_date[c], "01/01/26") << c;
  }
}

TEST_F(SystemFilesTest, EqualCountsKeepTheEarlierLeaderAndGreaterTakesOver) {
  create_files();
  PlayerRecord a = make_player("Al", "One", "K1AAA");
  PlayerRecord b = make_player("Bo", "Two", "K2BBB");
  PlayerRecord c = make_player("Cy", "Three", "K3CCC");
  // 0x10 is 0x80 >> 3, the fourth band bit, hence category 1 + 3 = 4.
  mark(a, 12, 0x10, 0);
  mark(b, 12, 0x10, 0);
  write_bytes(PLAYER_FILE, images({a, b}));
  compute_standings();
  // The second player is still counted by band, as the lowest band leader count is 0 while other
  // bands have no leader, but 12 is not greater than 12 and the lead stays.
  EXPECT_STREQ(standings.leader_call[4], "K1AAA");
  EXPECT_EQ(standings.leader_count[4], 12);
  EXPECT_STREQ(standings.overall_leader, "Al One");
  EXPECT_STREQ(standings.leader_call[0], "K1AAA");

  mark(c, 13, 0x10, 0);
  write_bytes(PLAYER_FILE, images({a, b, c}));
  compute_standings();
  EXPECT_STREQ(standings.leader_call[4], "K3CCC");
  EXPECT_EQ(standings.leader_count[4], 13);
  EXPECT_EQ(standings.competitors[4], 3);
  EXPECT_STREQ(standings.overall_leader, "Cy Three");
  EXPECT_EQ(standings.leader_count[0], 13);
  EXPECT_EQ(standings.player_count, 3);
  EXPECT_EQ(standings.competitors[0], 3);
  // A count of 0 does not beat the starting leader count of 0, so a category without marks keeps
  // its dashes.
  for (int cat : {1, 2, 3, 5, 6, 7, 8, 9, 16}) {
    EXPECT_STREQ(standings.leader_call[cat], "-----") << cat;
    EXPECT_EQ(standings.competitors[cat], 0) << cat;
  }
  EXPECT_EQ(standings_image(standings_on_disk()), standings_image(standings));
}

TEST_F(SystemFilesTest, CountsCompetitorsAndTotalsPerCategory) {
  create_files();
  PlayerRecord forty = make_player("Di", "Four", "K4DDD");
  mark(forty, 3, 0x40, 0);  // three states on 40 m only
  PlayerRecord every = make_player("Ed", "Five", "K5EEE");
  // State 49 is the last mark byte, which lies outside the six 64-bit words the tally reads.
  every.band_marks[49] = 0xFF;  // one state on every band and in every mode
  every.mode_marks[49] = 0xFF;
  // No marks at all: this player counts in `player_count`, and so in category 0, but competes
  // nowhere else.
  PlayerRecord idle = make_player("Fay", "Six", "K6FFF");
  PlayerRecord modes = make_player("Gus", "Seven", "K7GGG");
  mark(modes, 5, 0, 0x80);  // CW: 5, the eighth mode: 2, SSB on a state of 20 m
  mark(modes, 2, 0, 0x01);
  modes.band_marks[20] = 0x10;
  modes.mode_marks[20] |= 0x40;
  write_bytes(PLAYER_FILE, images({forty, every, idle, modes}));

  compute_standings();
  EXPECT_EQ(standings.player_count, 4);
  EXPECT_EQ(standings.competitors[0], 4);
  // K5EEE competes in every category, so no entry is below 1. K4DDD makes it 2 in category 2,
  // K7GGG in 4, 9, 10 and 16.
  const int expected_competitors[17] = {4, 1, 2, 1, 2, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 1, 2};
  // In categories 4 and 10 K7GGG only equals the earlier K5EEE's count of 1, so K5EEE keeps both.
  const int expected_leader_count[17] = {16, 1, 3, 1, 1, 1, 1, 1, 1, 5, 1, 1, 1, 1, 1, 1, 2};
  const char* expected_leader[17] = {"K5EEE", "K5EEE", "K4DDD", "K5EEE", "K5EEE", "K5EEE",
                                     "K5EEE", "K5EEE", "K5EEE", "K7GGG", "K5EEE", "K5EEE",
                                     "K5EEE", "K5EEE", "K5EEE", "K5EEE", "K7GGG"};
  for (int c = 0; c < 17; ++c) {
    EXPECT_EQ(standings.competitors[c], expected_competitors[c]) << c;
    EXPECT_EQ(standings.leader_count[c], expected_leader_count[c]) << c;
    EXPECT_STREQ(standings.leader_call[c], expected_leader[c]) << c;
  }
  EXPECT_STREQ(standings.overall_leader, "Ed Five");  // 16 beats Gus's 5 + 2 + 2
}

TEST_F(SystemFilesTest, RecomputeKeepsDatesAndWinnerFromDiskAndIgnoresAShortPiece) {
  create_files();
  StandingsBlock dated = standings;
  std::strcpy(dated.begin_date[4], "07/04/96");
  dated.pad = 0x5C;
  write_bytes(STANDINGS_FILE, standings_image(dated));
  WinnerBlock won{};
  std::strcpy(won.winner_name, "Ann Lee");
  std::strcpy(won.win_date, "07/03/96");
  won.win_category = 4;
  write_bytes(WINNER_FILE, winner_image(won));
  std::strcpy(standings.begin_date[4], "01/01/99");  // in memory only: replaced
  std::strcpy(winner.winner_name, "Nobody");

  PlayerRecord one = make_player("Hal", "Eight", "K8HHH");
  mark(one, 2, 0x80, 0);
  // The trailing 200 bytes are less than a record; counted as one, they would make the player
  // count 3.
  write_bytes(PLAYER_FILE, images({one, one}) + std::string(200, '\x7F'));
  compute_standings();
  // The second run must not add to the first: each recompute clears the tally and the results, or
  // the count would be 4.
  compute_standings();
  EXPECT_EQ(standings.player_count, 2);
  EXPECT_EQ(standings.competitors[1], 2);
  const StandingsBlock disk = standings_on_disk();
  EXPECT_STREQ(disk.begin_date[4], "07/04/96");
  EXPECT_STREQ(disk.begin_date[3], "01/01/26");
  EXPECT_EQ(disk.pad, 0x5C);
  // The recompute saves only the standings, so the winner file keeps its bytes.
  EXPECT_EQ(read_bytes(WINNER_FILE), winner_image(won));
}

TEST_F(SystemFilesTest, OverallLeaderIsCutToSixtyCharacters) {
  create_files();
  const std::string first(40, 'F');
  // Both names have 40 characters, 81 with the space, so the cut at 60 keeps the first name, the
  // space and 19 characters of the last.
  const std::string last = std::string(1, 'L').append(39, 'l');
  // Twenty characters and a terminator fill the 21 bytes of a leader's call sign exactly.
  PlayerRecord r = make_player(first.c_str(), last.c_str(), "W0LONGCALLSIGN123456");
  mark(r, 1, 0x01, 0);
  write_bytes(PLAYER_FILE, image(r));
  compute_standings();
  EXPECT_EQ(std::string(standings.overall_leader), (first + " " + last).substr(0, 60));
  EXPECT_STREQ(standings.leader_call[0], "W0LONGCALLSIGN123456");
  EXPECT_STREQ(standings.leader_call[8], "W0LONGCALLSIGN123456");
}

}  // namespace
}  // namespace qsotrak
