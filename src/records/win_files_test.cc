// Recording a win against the files as they are, and finishing one that a
// killed or failed run left noted: a kill at any change to the disk leaves
// every file whole, never a restart without its winner, and the next run
// consistent.
#include "records/win_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "door/door_config.h"
#include "platform/host.h"
#include "platform/program_exit.h"
#include "records/data_files.h"
#include "records/maintenance.h"
#include "records/shared_files.h"
#include "records/system_files.h"
#include "support/door_fixture.h"
#include "support/test_players.h"

namespace qsotrak {
namespace {

using namespace testing_players;

constexpr int TWENTY_METERS = 4;
constexpr const char* WIN_DATE = "12/24/26";

class WinFilesTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    std::strcpy(door_config.begin_date, "01/01/26");
    al_ = make_player("Al", "One", "K1A");
    mark(mark(al_, 20, 0x10, 0), 9, 0x40, 0x80);
    me_ = make_player("John", "Smith", "W1JS");
    mark(mark(me_, 50, 0x10, 0), 3, 0x01, 0x02);
    cy_ = make_player("Cy", "Three", "K3C");
    mark(cy_, 50, 0x11, 0x10);
  }

  // The caller, second of three, has just saved his 50th state on 20 m.
  void saved_fifty() {
    create_system_files();
    write_bytes(PLAYER_FILE, images({al_, me_, cy_}));
    compute_standings();
    current_player = me_;
    signed_on_player = me_;
    current_index = 1;
    sim.errors.clear();
  }

  static PlayerRecord restarted(PlayerRecord r) {
    for (int s = 0; s < STATE_COUNT; ++s) r.band_marks[s] &= static_cast<uint8_t>(~0x10);
    return r;
  }

  // The three files as the win leaves them, from the files before it.
  struct Files {
    std::string players, standings, winners;
  };
  Files after_win(const Files& before) const {
    Files f;
    f.players = images({restarted(al_), restarted(me_), restarted(cy_)});
    StandingsBlock s{};
    decode_standings(reinterpret_cast<const uint8_t*>(before.standings.data()), s);
    std::strcpy(s.begin_date[TWENTY_METERS], WIN_DATE);
    f.standings = standings_image(s);
    WinnerBlock w{};
    std::strcpy(w.winner_name, "John Smith");
    std::strcpy(w.winner_call, "W1JS");
    std::strcpy(w.win_date, WIN_DATE);
    w.win_category = TWENTY_METERS;
    f.winners = winner_image(w);
    return f;
  }
  static Files files_on_disk() {
    return {read_bytes(PLAYER_FILE), read_bytes(STANDINGS_FILE), read_bytes(WINNER_FILE)};
  }

  PlayerRecord al_, me_, cy_;
};

TEST_F(WinFilesTest, WinIsDecidedAgainstTheFilesAsTheyAreNow) {
  struct Case {
    const char* what;
    std::vector<PlayerRecord> now;  // the player file when the win is recorded
    bool won;
  };
  PlayerRecord five_since_restart = restarted(me_);
  mark(five_since_restart, 5, 0x10, 0);
  const std::vector<Case> cases = {
      {"nothing changed", {al_, me_, cy_}, true},
      {"a player before him deleted", {me_, cy_}, true},
      {"20 m restarted elsewhere since his marks",
       {restarted(al_), five_since_restart, restarted(cy_)}, false},
      {"he was deleted", {al_, cy_}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saved_fifty();
    write_bytes(PLAYER_FILE, images(c.now));
    const Files before = files_on_disk();

    EXPECT_EQ(record_category_win(TWENTY_METERS, WIN_DATE), c.won);

    const Files after = files_on_disk();
    if (c.won) {
      std::vector<PlayerRecord> expected;
      for (const PlayerRecord& r : c.now) expected.push_back(restarted(r));
      EXPECT_EQ(after.players, images(expected));
      EXPECT_EQ(after.standings, after_win(before).standings);
      EXPECT_EQ(after.winners, after_win(before).winners);
      EXPECT_STREQ(winner.winner_name, "John Smith");
      EXPECT_STREQ(standings.begin_date[TWENTY_METERS], WIN_DATE);
    } else {
      EXPECT_EQ(after.players, before.players);
      EXPECT_EQ(after.standings, before.standings);
      EXPECT_EQ(after.winners, before.winners);
    }
    EXPECT_EQ(read_bytes(LOCK_FILE), "");
    EXPECT_EQ(sim.errors, "");
  }
}

TEST_F(WinFilesTest, KillAtAnyChangeLeavesWholeFilesAndTheNextRunFinishesTheWin) {
  saved_fifty();
  const auto start = files_now();
  const Files before = files_on_disk();
  const Files won = after_win(before);
  // How many changes to the disk the win makes.
  const int first = sim.disk.mutations();
  ASSERT_TRUE(record_category_win(TWENTY_METERS, WIN_DATE));
  const int changes = sim.disk.mutations() - first;
  ASSERT_GT(changes, 10);

  int finished = 0, undone = 0;
  for (int k = 1; k <= changes; ++k) {
    SCOPED_TRACE(k);
    restore_files(start);
    write_bytes(LOCK_FILE, "");
    current_player = me_;
    current_index = 1;
    sim.disk.crash_at(k);
    EXPECT_THROW(record_category_win(TWENTY_METERS, WIN_DATE), SimulatedCrash);
    sim.disk.crash_at(0);

    // As the kill left them: each file wholly old or wholly new, and the
    // category never restarted without its winner.
    const Files killed = files_on_disk();
    EXPECT_TRUE(killed.players == before.players || killed.players == won.players);
    EXPECT_TRUE(killed.standings == before.standings || killed.standings == won.standings);
    EXPECT_TRUE(killed.winners == before.winners || killed.winners == won.winners);
    if (killed.players == won.players || killed.standings == won.standings) {
      EXPECT_EQ(killed.winners, won.winners);
    }

    // The next run, on any node: whatever takes the lock first.
    reset_layers_under_test();
    EXPECT_EQ(exit_code_of([] { compute_standings(); }), -1);
    const Files next = files_on_disk();
    EXPECT_EQ(read_bytes(LOCK_FILE), "");
    EXPECT_EQ(next.players, next.winners == won.winners ? won.players : before.players);
    StandingsBlock s{};
    decode_standings(reinterpret_cast<const uint8_t*>(next.standings.data()), s);
    EXPECT_STREQ(s.begin_date[TWENTY_METERS], next.winners == won.winners ? WIN_DATE : "01/01/26");
    if (next.winners == won.winners) {
      ++finished;
      // Recomputed after the restart: nobody leads 20 m any more.
      EXPECT_EQ(s.leader_count[TWENTY_METERS], 0);
    } else {
      EXPECT_EQ(next.winners, before.winners);
      ++undone;
    }
  }
  // A kill before the note is whole loses the win; any later one does not.
  EXPECT_GT(undone, 0);
  EXPECT_GT(finished, 0);
  EXPECT_EQ(finished + undone, changes);
}

TEST_F(WinFilesTest, FailedStepLeavesItsFileOldAndTheNextRunFinishes) {
  struct Case {
    const char* what;
    FileOp op;
    const char* file;
    int nth;
    bool noted;  // the failure came after the win was noted
  };
  const std::vector<Case> cases = {
      {"the lock", FileOp::lock, LOCK_FILE, 0, false},
      {"writing the note", FileOp::write, LOCK_FILE, 0, false},
      {"flushing the note", FileOp::sync, LOCK_FILE, 0, false},
      {"WINNERS.DAT", FileOp::open, WINNER_TEMP_FILE, 0, true},
      {"SYSTEM.DAT", FileOp::rename, STANDINGS_TEMP_FILE, 0, true},
      {"the player file", FileOp::write, SCRATCH_FILE, 0, true},
      {"clearing the note", FileOp::truncate, LOCK_FILE, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saved_fifty();
    write_bytes(LOCK_FILE, "");
    const Files before = files_on_disk();
    sim.disk.clear_faults();
    if (c.op == FileOp::lock) {
      sim.disk.set_lock_held_elsewhere(true);
    } else {
      sim.disk.fail(c.op, c.nth, ENOSPC, c.file);
    }
    EXPECT_EQ(exit_code_of([] { record_category_win(TWENTY_METERS, WIN_DATE); }), 1);
    EXPECT_EQ(sim.errors, COULDNT_OPEN_UPPER);
    const Files failed = files_on_disk();
    const std::string file = c.file;
    if (file == WINNER_TEMP_FILE) {
      EXPECT_EQ(failed.winners, before.winners);
    }
    if (file == STANDINGS_TEMP_FILE) {
      EXPECT_EQ(failed.standings, before.standings);
    }
    if (file == SCRATCH_FILE) {
      EXPECT_EQ(failed.players, before.players);
    }
    if (!c.noted) {
      EXPECT_EQ(failed.players, before.players);
      EXPECT_EQ(failed.winners, before.winners);
      EXPECT_EQ(failed.standings, before.standings);
    }

    // The disk mended, the next operation finishes a win that was noted.
    sim.disk.clear_faults();
    reset_layers_under_test();
    EXPECT_EQ(exit_code_of([] { compute_standings(); }), -1);
    const Files next = files_on_disk();
    EXPECT_EQ(next.winners, c.noted ? after_win(before).winners : before.winners);
    EXPECT_EQ(next.players, c.noted ? after_win(before).players : before.players);
    EXPECT_EQ(read_bytes(LOCK_FILE), "");
  }
}

TEST_F(WinFilesTest, NoteCutShortOrDamagedIsNoWin) {
  saved_fifty();
  const Files before = files_on_disk();
  // A note as it begins, cut off by a kill; and one with a byte changed.
  for (const std::string& note : {std::string("QSOWIN01") + std::string(40, '\x04'),
                                  std::string("QSOWIN01") + std::string(88, '\x04')}) {
    write_bytes(LOCK_FILE, note);
    EXPECT_EQ(exit_code_of([] { compute_standings(); }), -1);
    EXPECT_EQ(read_bytes(PLAYER_FILE), before.players);
    EXPECT_EQ(read_bytes(WINNER_FILE), before.winners);
  }
}

// A note is carried out only when every text in it ends within its field
// and its category is a band or a mode; a good check sum is not enough.
TEST_F(WinFilesTest, NoteWithATextUnterminatedOrNoBandOrModeIsNoWin) {
  WinnerBlock good{};
  std::strcpy(good.winner_name, "John Smith");
  std::strcpy(good.winner_call, "W1JS");
  std::strcpy(good.win_date, WIN_DATE);
  good.win_category = TWENTY_METERS;
  struct Case {
    const char* what;
    void (*spoil)(WinnerBlock&);
    const char* damage;  // empty: the note is carried out
  };
  const Case cases[] = {
      {"whole", [](WinnerBlock&) {}, ""},
      {"name", [](WinnerBlock& w) { std::memset(w.winner_name, 'N', sizeof w.winner_name); },
       "a win note in which the winner's name has no terminator"},
      {"call", [](WinnerBlock& w) { std::memset(w.winner_call, 'C', sizeof w.winner_call); },
       "a win note in which the winner's call sign has no terminator"},
      {"date", [](WinnerBlock& w) { std::memset(w.win_date, 'D', sizeof w.win_date); },
       "a win note in which the date of the win has no terminator"},
      {"category", [](WinnerBlock& w) { w.win_category = 0; },
       "a win note of category 0, which is no band or mode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saved_fifty();
    const Files before = files_on_disk();
    WinnerBlock won = good;
    c.spoil(won);
    uint8_t note[WIN_NOTE_SIZE];
    encode_win_note(won, note);
    const std::string bytes(reinterpret_cast<const char*>(note), sizeof note);
    write_bytes(LOCK_FILE, bytes);
    {
      std::unique_ptr<File> lock = host().files().open(LOCK_FILE, OpenMode::read);
      ASSERT_NE(lock, nullptr);
      const WinNoteState state = read_win_note(*lock);
      EXPECT_EQ(state.note, *c.damage ? WinNote::damaged : WinNote::noted);
      EXPECT_EQ(state.damage, c.damage);
    }

    EXPECT_EQ(exit_code_of([] { compute_standings(); }), -1);
    if (*c.damage == '\0') {
      EXPECT_EQ(read_bytes(WINNER_FILE), after_win(before).winners);
      EXPECT_EQ(read_bytes(LOCK_FILE), "");
    } else {
      EXPECT_EQ(read_bytes(PLAYER_FILE), before.players) << "no category restarted";
      EXPECT_EQ(read_bytes(WINNER_FILE), before.winners);
      EXPECT_EQ(standings_on_disk().begin_date[TWENTY_METERS], std::string("01/01/26"));
      EXPECT_EQ(read_bytes(LOCK_FILE), bytes) << "passed over, and left for the sysop";
    }
  }
}

}  // namespace
}  // namespace qsotrak
