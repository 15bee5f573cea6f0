// The competition lock and whole-file replacement, through every operation
// that writes: each failure point keeps the old file and reports the file
// error, and every change to the data files is made under the lock.
#include "records/shared_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "door/door_config.h"
#include "platform/program_exit.h"
#include "records/data_files.h"
#include "records/maintenance.h"
#include "records/system_files.h"
#include "records/win_files.h"
#include "support/door_fixture.h"
#include "support/file_faults.h"
#include "support/test_players.h"

namespace qsotrak {
namespace {

using namespace testing_players;

// Starts each test from the same directory and globals. competition() has to be called by the test
// itself, since SetUp leaves no data files of its own, and it may be called again to begin afresh.
class SharedFilesTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    std::strcpy(door_config.begin_date, "01/01/26");
  }

  // Three players, the system files recomputed, the caller (Bo) signed on
  // and one state marked on 20 m.
  void competition() {
    // The faults go first: one left from the previous case would strike the writes made here, as
    // create_system_files and compute_standings use the same files as the operations under test.
    sim.disk.clear_faults();
    // Clears whatever the last case left, temporary files and the lock file included, so that a
    // later comparison sees nothing but this case's files.
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      std::filesystem::remove_all(entry.path());
    }
    // The system files are made before the players exist; compute_standings below then brings them
    // into line with the three records.
    create_system_files();
    PlayerRecord al = make_player("Al", "One", "K1A");
    mark(al, 7, 0x10, 0x80);
    PlayerRecord bo = make_player("Bo", "Two", "K2B");
    mark(bo, 3, 0x40, 0);
    // The order fixes the indexes: Al is 0, Bo 1 and Cy 2. current_index = 1 below therefore
    // points at Bo, and deleting Al would move him.
    write_bytes(PLAYER_FILE, images({al, bo, make_player("Cy", "Three", "K3C")}));
    write_bytes(LOCKOUT_LIST_FILE, "BAD GUY\r\n");
    compute_standings();
    current_index = 1;
    signed_on_player = bo;
    current_player = bo;
    // signed_on_player keeps Bo as he stands in the file, while current_player gains one mark. The
    // difference gives a save something to write.
    current_player.band_marks[20] |= 0x10;
    // What the setup itself printed and did is dropped last, because the tests compare the errors
    // whole and count the lock events.
    sim.errors.clear();
    sim.console.clear();
    sim.disk.events.clear();
  }
};

// Runs each operation once per failure point: set up afresh, photograph the files, arm one fault,
// run, then check the exit code, the message and the files that were allowed to change.
TEST_F(SharedFilesTest, EachFailurePointKeepsTheOldFileAndReportsTheFileError) {
  const auto compute = [] { compute_standings(); };
  const auto save = [] { save_player(current_index); };
  const auto remove_al = [] { delete_player("Al", "One"); };
  const auto reset = [] { reset_category(0x10, 0); };
  const auto create = [] { create_system_files(); };
  const auto save_both = [] { save_system_files(); };
  struct Case {
    const char* what;
    std::function<void()> operation;
    FileOp op;
    const char* file;
    int error;
    const char* message;
    std::set<std::string> changed;  // the files that may have changed before the failure
    // Stays -1 where a case gives no room, which includes one ENOSPC case, the recompute's write
    // in a delete. With 0 nothing fits at all; with 100 the write breaks off partway.
    int64_t room = -1;              // a full disk: the bytes that still fit
  };
  // The two spellings of the message tell the operations apart: a creation reports the lower-case
  // one, the others in this table the upper-case one.
  const char* U = COULDNT_OPEN_UPPER;
  const char* L = COULDNT_OPEN_LOWER;
  const std::vector<Case> cases = {
      {"recompute: lock file", compute, FileOp::open, LOCK_FILE, EACCES, U, {}},
      {"recompute: lock", compute, FileOp::lock, LOCK_FILE, EAGAIN, U, {}},
      {"recompute: open", compute, FileOp::open, STANDINGS_TEMP_FILE, EACCES, U, {}},
      {"recompute: full disk", compute, FileOp::write, STANDINGS_TEMP_FILE, ENOSPC, U, {}, 100},
      {"recompute: flush", compute, FileOp::sync, STANDINGS_TEMP_FILE, EIO, U, {}},
      {"recompute: close", compute, FileOp::close, STANDINGS_TEMP_FILE, EIO, U, {}},
      {"recompute: rename", compute, FileOp::rename, STANDINGS_TEMP_FILE, EXDEV, U, {}},
      {"recompute: reading the players", compute, FileOp::read, PLAYER_FILE, EIO, U, {}},
      {"save: lock", save, FileOp::lock, LOCK_FILE, EAGAIN, U, {}},
      {"save: open", save, FileOp::open, PLAYER_FILE, EACCES, U, {}},
      {"save: write", save, FileOp::write, PLAYER_FILE, EIO, U, {}},
      {"save: reading", save, FileOp::read, PLAYER_FILE, EIO, U, {}},
      {"save: the recompute's rename", save, FileOp::rename, STANDINGS_TEMP_FILE, EXDEV, U,
       {PLAYER_FILE}},
      {"delete: lock", remove_al, FileOp::lock, LOCK_FILE, EAGAIN, U, {}},
      {"delete: full disk", remove_al, FileOp::copy, SCRATCH_FILE, ENOSPC, U, {}, 0},
      {"delete: reading", remove_al, FileOp::read, PLAYER_FILE, EIO, U, {}},
      {"delete: flush", remove_al, FileOp::sync, SCRATCH_FILE, EIO, U, {}},
      {"delete: close", remove_al, FileOp::close, SCRATCH_FILE, EIO, U, {}},
      {"delete: rename", remove_al, FileOp::rename, SCRATCH_FILE, EXDEV, U, {}},
      {"delete: the recompute's write", remove_al, FileOp::write, STANDINGS_TEMP_FILE, ENOSPC, U,
       {PLAYER_FILE}},
      {"reset: lock", reset, FileOp::lock, LOCK_FILE, EAGAIN, U, {}},
      {"reset: open", reset, FileOp::open, SCRATCH_FILE, EACCES, U, {}},
      {"reset: full disk", reset, FileOp::write, SCRATCH_FILE, ENOSPC, U, {}, 2 * 287},
      {"reset: flush", reset, FileOp::sync, SCRATCH_FILE, EIO, U, {}},
      {"reset: rename", reset, FileOp::rename, SCRATCH_FILE, EXDEV, U, {}},
      {"create: lock", create, FileOp::lock, LOCK_FILE, EAGAIN, L, {}},
      {"create: open", create, FileOp::open, STANDINGS_TEMP_FILE, EACCES, L, {}},
      {"create: WINNERS.DAT's rename", create, FileOp::rename, WINNER_TEMP_FILE, EXDEV, L,
       {STANDINGS_FILE}},
      {"save both: lock", save_both, FileOp::lock, LOCK_FILE, EAGAIN, U, {}},
      {"save both: full disk", save_both, FileOp::write, STANDINGS_TEMP_FILE, ENOSPC, U, {}, 0},
      {"save both: WINNERS.DAT's flush", save_both, FileOp::sync, WINNER_TEMP_FILE, EIO, U,
       {STANDINGS_FILE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    competition();
    // Blocks in memory that differ from the files, so that a save or a
    // creation that went through would show.
    std::strcpy(standings.overall_leader, "Changed In Memory");
    std::strcpy(winner.winner_name, "Changed In Memory");
    // Taken after the memory blocks are altered but before the fault is armed, so it holds the
    // files as the operation finds them.
    const auto before = files_now();
    const FileFault fault{c.op, c.file, c.error, c.room};
    make_fault(sim.disk, fault);

    EXPECT_EQ(exit_code_of(c.operation), 1);
    // Exit code 1 alone could come from some other file error; this ties the exit to the fault the
    // case names.
    EXPECT_GE(failures_of(sim.disk, fault), 1) << "the failure asked for happened";
    // A creation says so first.
    EXPECT_TRUE(sim.errors == c.message ||
                sim.errors == std::string("\n\nCreating necessary System files...\n\n") + c.message)
        << sim.errors;
    // An operation of two steps may have finished the first. When a save fails at the recompute's
    // rename, the player file is already written and may differ, but the standings must still be
    // the old ones.
    expect_kept(before, files_now(), c.changed);
    EXPECT_EQ(sim.console.find("Adding user"), std::string::npos);
  }
}

// Follows the recorded disk events of successful operations. They run one after another on the
// same files, without a new setup in between, so their order matters: the delete takes Cy, whose
// record comes after Bo's and leaves index 1 valid.
TEST_F(SharedFilesTest, EveryChangeToTheFilesIsMadeUnderTheLockTakenOncePerOperation) {
  competition();
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"save", [] { save_player(current_index); }},
      {"win", [] {
         // Bo gets the mark in every state and is saved before the win is recorded. The save and
         // the win are separate operations, each with its own lock, hence the 2 expected below.
         for (int s = 0; s < STATE_COUNT; ++s) current_player.band_marks[s] |= 0x10;
         save_player(current_index);
         EXPECT_TRUE(record_category_win(4, "12/24/26"));
       }},
      {"delete", [] { delete_player("Cy", "Three"); }},
      {"reset", [] { reset_category(0, 0x80); }},
      {"create", [] { create_system_files(); }},
  };
  for (const auto& [what, operation] : operations) {
    SCOPED_TRACE(what);
    // Emptied for each operation, or the lock count would include those before it.
    sim.disk.events.clear();
    // Here -1 stands for an operation that returned without ending the program.
    EXPECT_EQ(exit_code_of(operation), -1);
    int locks = 0;
    for (const auto& e : sim.disk.events) {
      if (e.op == FileOp::lock) {
        ++locks;
        EXPECT_EQ(e.size, static_cast<uint64_t>(LOCK_WAIT_MS));  // 10 seconds at most
      }
      // Opening, reading, flushing and closing are not counted as changes, so a lookup outside the
      // lock is allowed.
      const bool changes = e.op == FileOp::write || e.op == FileOp::copy ||
                           e.op == FileOp::rename || e.op == FileOp::truncate ||
                           e.op == FileOp::remove;
      if (changes && e.name != LOCK_FILE) {
        EXPECT_TRUE(e.locked) << e.name;
      }
    }
    // One lock for the operation, however many operations it holds inside.
    EXPECT_EQ(locks, std::string(what) == "win" ? 2 : 1);
    // The last event has to lie outside the lock, which shows that it was released before the
    // operation returned and not kept for the rest of the visit.
    EXPECT_FALSE(sim.disk.events.back().locked);
  }
  // The lock file stays, empty, through all of it.
  EXPECT_EQ(read_bytes(LOCK_FILE), "");
}

}  // namespace
}  // namespace qsotrak
