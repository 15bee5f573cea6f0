#include "records/maintenance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "door/door_config.h"
#include "door/serial_port.h"
#include "platform/program_exit.h"
#include "records/player_lists.h"
#include "records/system_files.h"
#include "support/test_players.h"
#include "support/door_fixture.h"

namespace qsotrak {
namespace {

using namespace testing_players;

constexpr const char* DELETING_JOHN_SMITH =
    "\nDeleting user : john smith\nUpdating files\nAdding user to lockout file\n";

class MaintenanceTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    std::strcpy(door_config.begin_date, "01/01/26");
    create_system_files();
    sim.errors.clear();
    // A caller at the local console with time left, for the honor roll
    // that ends a save.
    door_state.session_end_time = sim.now_seconds() + 900;
  }

  static PlayerRecord john_smith() {
    PlayerRecord r = make_player("JOHN", "SMITH", "W1JS");
    return mark(r, 20, 0x10, 0x80);
  }
  static PlayerRecord john_doe() {
    PlayerRecord r = make_player("John", "Doe", "W2JD");
    return mark(r, 10, 0x10, 0);
  }
  static PlayerRecord mary_smith() {
    PlayerRecord r = make_player("Mary", "Smith", "W3MS");
    return mark(r, 5, 0x40, 0x80);
  }
};

TEST_F(MaintenanceTest, SavePlayerWritesTheRecordAtItsPlaceAndRecomputes) {
  const PlayerRecord a = make_player("Al", "One", "K1A");
  const PlayerRecord b = make_player("Bo", "Two", "K2B");
  const PlayerRecord c = make_player("Cy", "Three", "K3C");
  write_bytes(PLAYER_FILE, images({a, b, c}));
  signed_on_player = b;
  current_player = b;
  mark(current_player, 4, 0x10, 0);
  current_player.band_select = 0x10;
  current_player.mode_select = 0x00;
  // The blocks in memory were loaded earlier: another node may have written
  // the files since, so they are never written back from memory.
  std::strcpy(standings.begin_date[4], "12/22/26");
  std::strcpy(winner.winner_name, "Stale Copy");

  EXPECT_EQ(exit_code_of([] { save_player(1); }), -1);
  EXPECT_EQ(read_bytes(PLAYER_FILE), images({a, current_player, c}));
  const StandingsBlock disk = standings_on_disk();
  EXPECT_STREQ(disk.begin_date[4], "01/01/26");
  EXPECT_STREQ(disk.leader_call[4], "K2B");
  EXPECT_EQ(disk.leader_count[4], 4);
  EXPECT_EQ(disk.player_count, 3);
  EXPECT_EQ(standings_image(standings), standings_image(disk));
  EXPECT_EQ(read_bytes(WINNER_FILE), std::string(WINNER_BLOCK_SIZE, '\0'));
  EXPECT_EQ(image(signed_on_player), image(current_player));
}

TEST_F(MaintenanceTest, SavePlayerOfAOneRecordFileKeepsItsLength) {
  write_bytes(PLAYER_FILE, image(make_player("Al", "One", "K1A")));
  current_player = make_player("Al", "One", "K1A");
  mark(current_player, 50, 0xFF, 0xFF);
  save_player(0);
  EXPECT_EQ(read_bytes(PLAYER_FILE), image(current_player));
  EXPECT_EQ(standings.leader_count[0], 800);
}

TEST_F(MaintenanceTest, SavePlayerFileErrors) {
  // No player file.
  EXPECT_EQ(exit_code_of([] { save_player(0); }), 1);
  EXPECT_EQ(sim.errors, COULDNT_OPEN_UPPER);

  // A place that cannot be reached.
  sim.errors.clear();
  write_bytes(PLAYER_FILE, image(john_doe()));
  current_player = john_doe();
  EXPECT_EQ(exit_code_of([] { save_player(-1); }), 1);
  EXPECT_EQ(sim.errors, COULDNT_OPEN_LOWER);
  EXPECT_EQ(read_bytes(PLAYER_FILE), image(john_doe()));

  // The system files cannot be read after the record went out.
  sim.errors.clear();
  mark(current_player, 30, 0x01, 0);
  std::remove(WINNER_FILE);
  mkdir(WINNER_FILE, 0755);
  EXPECT_EQ(exit_code_of([] { save_player(0); }), 1);
  EXPECT_EQ(sim.errors, COULDNT_OPEN_LOWER);
  EXPECT_EQ(read_bytes(PLAYER_FILE), image(current_player));
}

// Another node changes the files between this caller's sign-on and his
// save: his visit lands on his record as it is then, and nothing that the
// other node wrote is undone.
TEST_F(MaintenanceTest, SavePlayerAfterAnotherNodeChangedTheFiles) {
  // Signed on as the second of three, with 30 states on 20 m, 10 on 40 m
  // and 5 on 10 m; the visit adds 5 states on 20 m, clears one of 40 m,
  // adds one in CW and selects 20 m.
  PlayerRecord al = make_player("Al", "One", "K1A");
  mark(al, 12, 0x10, 0);
  PlayerRecord me = make_player("JOHN", "SMITH", "W1JS");
  mark(mark(mark(me, 30, 0x10, 0), 10, 0x40, 0), 5, 0x01, 0);
  PlayerRecord cy = make_player("Cy", "Three", "K3C");
  mark(cy, 3, 0x40, 0x80);
  const auto with_visit = [&](PlayerRecord r) {
    for (int s = 30; s < 35; ++s) r.band_marks[s] |= 0x10;
    r.band_marks[9] &= static_cast<uint8_t>(~0x40);
    r.mode_marks[40] |= 0x80;
    r.band_select = 0x10;
    r.mode_select = 0x00;
    return r;
  };
  const PlayerRecord visit = with_visit(me);
  const auto restarted_20m = [](PlayerRecord r) {
    for (int s = 0; s < 50; ++s) r.band_marks[s] &= static_cast<uint8_t>(~0x10);
    return r;
  };
  // The same caller on another node, meanwhile: a state on 15 m, and the
  // 10 m state 2 cleared.
  PlayerRecord other_visit = me;
  other_visit.band_marks[44] |= 0x04;
  other_visit.band_marks[2] &= static_cast<uint8_t>(~0x01);

  struct Case {
    const char* what;
    std::vector<PlayerRecord> now;       // the player file at the save
    std::vector<PlayerRecord> expected;  // after it
    int32_t index_after;
  };
  const std::vector<Case> cases = {
      {"nothing changed", {al, me, cy}, {al, with_visit(me), cy}, 1},
      {"a player before him deleted", {me, cy}, {with_visit(me), cy}, 0},
      {"players after him registered", {al, me, cy, john_doe()},
       {al, with_visit(me), cy, john_doe()}, 1},
      {"he was deleted", {al, cy}, {al, cy}, -1},
      {"20 m won elsewhere and restarted",
       {restarted_20m(al), restarted_20m(me), restarted_20m(cy)},
       {restarted_20m(al), with_visit(restarted_20m(me)), restarted_20m(cy)}, 1},
      {"his own visit on another node saved first", {al, other_visit, cy},
       {al, with_visit(other_visit), cy}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    create_system_files();
    write_bytes(PLAYER_FILE, images({al, me, cy}));
    current_index = 1;
    signed_on_player = me;
    current_player = visit;
    // The other node's doing.
    write_bytes(PLAYER_FILE, images(c.now));
    WinnerBlock won{};
    std::strcpy(won.winner_name, "Ann Lee");
    std::strcpy(won.win_date, "12/20/26");
    won.win_category = 4;
    write_bytes(WINNER_FILE, winner_image(won));
    StandingsBlock dated = standings_on_disk();
    std::strcpy(dated.begin_date[4], "12/20/26");
    write_bytes(STANDINGS_FILE, standings_image(dated));

    EXPECT_EQ(exit_code_of([] { save_player(current_index); }), -1);
    EXPECT_EQ(read_bytes(PLAYER_FILE), images(c.expected));
    EXPECT_EQ(read_bytes(WINNER_FILE), winner_image(won));
    const StandingsBlock after = standings_on_disk();
    EXPECT_STREQ(after.begin_date[4], "12/20/26");
    EXPECT_EQ(after.player_count, static_cast<int32_t>(c.expected.size()));
    if (c.index_after >= 0) {
      EXPECT_EQ(current_index, c.index_after);
      EXPECT_EQ(image(current_player), image(c.expected[static_cast<size_t>(c.index_after)]));
    }
  }
}

TEST_F(MaintenanceTest, ResetClearsOnlyTheCategoryBitsInEveryRecord) {
  // More records than one pass of the reset takes, and a trailing piece.
  std::vector<PlayerRecord> players;
  for (int i = 0; i < 130; ++i) {
    const std::string first = std::string(1, 'P').append(std::to_string(i));
    PlayerRecord r = make_player(first.c_str(), "X", "K0X");
    for (int s = 0; s < 50; ++s) {
      r.band_marks[s] = static_cast<uint8_t>(i * 7 + s * 13);
      r.mode_marks[s] = static_cast<uint8_t>(i * 11 + s * 5);
    }
    r.band_select = 0x10;
    r.mode_select = 0x00;
    players.push_back(r);
  }
  const std::string piece(123, '\xFF');
  write_bytes(PLAYER_FILE, images(players) + piece);
  current_player = john_smith();

  struct Case {
    uint8_t band_bits, mode_bits;
  };
  for (const Case c : {Case{0x10, 0x00}, Case{0x00, 0x80}}) {
    SCOPED_TRACE(int(c.band_bits) * 256 + c.mode_bits);
    EXPECT_EQ(reset_category(c.band_bits, c.mode_bits), 0);
    for (PlayerRecord& r : players) {
      for (int s = 0; s < 50; ++s) {
        r.band_marks[s] &= static_cast<uint8_t>(~c.band_bits);
        r.mode_marks[s] &= static_cast<uint8_t>(~c.mode_bits);
      }
    }
    EXPECT_EQ(read_bytes(PLAYER_FILE), images(players) + piece);
  }
  EXPECT_EQ(image(current_player), image(john_smith()));
  EXPECT_EQ(sim.console + sim.errors, "");
}

TEST_F(MaintenanceTest, ResetWithoutPlayerFileChangesNothing) {
  EXPECT_EQ(reset_category(0x10, 0), -1);
  EXPECT_FALSE(file_exists(PLAYER_FILE));
  EXPECT_EQ(sim.console + sim.errors, "");
}

TEST_F(MaintenanceTest, DeleteRemovesOnlyThatPlayerAndLocksHimOut) {
  write_bytes(PLAYER_FILE, images({john_smith(), john_doe(), mary_smith()}) + "short");
  write_bytes(LOCKOUT_LIST_FILE, "BAD GUY\r\n");
  write_bytes(SCRATCH_FILE, std::string(1000, 'J'));  // left over from a cut-off run

  EXPECT_EQ(delete_player("john", "smith"), 0);
  EXPECT_EQ(read_bytes(PLAYER_FILE), images({john_doe(), mary_smith()}));
  EXPECT_FALSE(file_exists(SCRATCH_FILE));
  EXPECT_EQ(sim.console, DELETING_JOHN_SMITH);
  EXPECT_EQ(read_bytes(LOCKOUT_LIST_FILE), "BAD GUY\r\njohn smith\r\n");
  EXPECT_EQ(sim.errors, "");
  // The standings no longer hold him: the next best leads, an emptied
  // category has no leader.
  const StandingsBlock disk = standings_on_disk();
  EXPECT_EQ(disk.player_count, 2);
  EXPECT_STREQ(disk.leader_call[4], "W2JD");
  EXPECT_EQ(disk.leader_count[4], 10);
  EXPECT_STREQ(disk.leader_call[9], "W3MS");
  EXPECT_STREQ(disk.overall_leader, "John Doe");
  EXPECT_STREQ(disk.leader_call[0], "W2JD");
  EXPECT_EQ(image(current_player), image(mary_smith()));  // the last record read
}

TEST_F(MaintenanceTest, DeleteLeaderLeavesACategoryWithoutLeader) {
  PlayerRecord cw = make_player("Ann", "Lee", "K9AL");
  mark(cw, 3, 0, 0x80);
  write_bytes(PLAYER_FILE, images({cw, john_doe()}));
  compute_standings();
  ASSERT_STREQ(standings.leader_call[9], "K9AL");
  delete_player("ANN", "LEE");
  EXPECT_STREQ(standings_on_disk().leader_call[9], "-----");
  EXPECT_EQ(standings_on_disk().competitors[9], 0);
}

TEST_F(MaintenanceTest, DeleteOfANameNotPresentStillLocksItOut) {
  const std::string before = images({john_doe(), mary_smith()});
  write_bytes(PLAYER_FILE, before);
  EXPECT_EQ(delete_player("john", "smith"), 0);
  EXPECT_EQ(read_bytes(PLAYER_FILE), before);
  EXPECT_EQ(sim.console, DELETING_JOHN_SMITH);
  EXPECT_EQ(read_bytes(LOCKOUT_LIST_FILE), "john smith\r\n");
  EXPECT_EQ(standings_on_disk().player_count, 2);
}

TEST_F(MaintenanceTest, DeleteWithFirstNameAloneTakesOnlyAnEmptyLastName) {
  const PlayerRecord bare = make_player("JOHN", "", "W4J");
  write_bytes(PLAYER_FILE, images({john_smith(), bare, john_doe()}));
  EXPECT_EQ(delete_player("John", ""), 0);
  EXPECT_EQ(read_bytes(PLAYER_FILE), images({john_smith(), john_doe()}));
  EXPECT_EQ(sim.console,
            "\nDeleting user : John \nUpdating files\nAdding user to lockout file\n");
  EXPECT_EQ(read_bytes(LOCKOUT_LIST_FILE), "John \r\n");
}

TEST_F(MaintenanceTest, DeleteTakesTheRecordsThatTheLookupFinds) {
  // A damaged record whose first name fills its field without a terminator:
  // the lookup reads it as its first 40 characters, and so does the deletion.
  PlayerRecord full = make_player("", "SMITH", "W5FULL");
  std::memset(full.first_name, 'A', sizeof full.first_name);
  write_bytes(PLAYER_FILE, images({full, john_doe()}));
  const std::string forty(40, 'A');
  ASSERT_EQ(find_player(forty.c_str(), "smith"), 0);
  EXPECT_EQ(delete_player(forty.c_str(), "smith"), 0);
  EXPECT_EQ(read_bytes(PLAYER_FILE), image(john_doe()));
  EXPECT_EQ(find_player(forty.c_str(), "smith"), -1);
}

TEST_F(MaintenanceTest, DeleteFileErrors) {
  // No player file: nothing printed, nothing made.
  EXPECT_EQ(delete_player("john", "smith"), -1);
  EXPECT_EQ(sim.console, "");
  EXPECT_FALSE(file_exists(LOCKOUT_LIST_FILE));

  // The scratch file cannot be made.
  const std::string players = images({john_smith(), john_doe()});
  write_bytes(PLAYER_FILE, players);
  mkdir(SCRATCH_FILE, 0755);
  EXPECT_EQ(delete_player("john", "smith"), -1);
  EXPECT_EQ(sim.console, "");
  EXPECT_EQ(read_bytes(PLAYER_FILE), players);
  rmdir(SCRATCH_FILE);

  // The lock-out list cannot be opened: removed, but not locked out.
  mkdir(LOCKOUT_LIST_FILE, 0755);
  EXPECT_EQ(delete_player("john", "smith"), -1);
  EXPECT_EQ(sim.console, DELETING_JOHN_SMITH);
  EXPECT_EQ(read_bytes(PLAYER_FILE), image(john_doe()));
  rmdir(LOCKOUT_LIST_FILE);

  // SYSTEM.DAT missing: the standings, counted as the records are copied,
  // cannot be had, so the deletion ends before it changes anything.
  sim.console.clear();
  write_bytes(PLAYER_FILE, players);
  std::remove(STANDINGS_FILE);
  EXPECT_EQ(exit_code_of([] { delete_player("john", "smith"); }), 1);
  EXPECT_EQ(sim.errors, COULDNT_OPEN_LOWER);
  EXPECT_EQ(sim.console, "\nDeleting user : john smith\n");
  EXPECT_EQ(read_bytes(PLAYER_FILE), players);
  EXPECT_FALSE(file_exists(LOCKOUT_LIST_FILE));
}

}  // namespace
}  // namespace qsotrak
