// The sysop's program among the doors on the same files: the commands that
// write hold the competition lock from their first read to their last
// write, carry out a win that a run left noted first, and keep the old
// file at every failure point, saying which file failed and why; the
// commands that only read take no lock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/sim_files.h"
#include "records/shared_files.h"
#include "records/win_files.h"
#include "support/file_faults.h"
#include "support/sysop_fixture.h"
#include "sysop/check.h"
#include "sysop/file_writes.h"

namespace qsotrak {
namespace {

using namespace testing_players;

// Runs the sysop's commands against real files through a simulated disk that logs each operation
// as an event and can make a chosen one fail. Two fixtures set the scene: one with a damaged
// competition, one with a win noted in the lock file and stopped before its first file was
// replaced. A case rebuilds its files, which also empties the event log, arms a failure where it
// needs one, runs the command, then compares exit code, output and file bytes with what it
// expects. Order matters throughout: events recorded while the files are being built must be gone
// before the command runs, or they would count as the command's own.
constexpr const char* LOCKOUT_TEMP_FILE = "WASNOT.TMP";

class LockedWritesTest : public SysopTest {
 protected:
  // The small competition, with both faults that check --repair mends: a
  // trailing piece after the last record and standings that a recompute
  // changes. Mary is on the lock-out list.
  void damaged_competition() {
    // A table test runs many cases on one fixture, so the failure armed for the previous case must
    // be dropped before the next one starts.
    sim.disk.clear_faults();
    // Backups and pages left by the previous case go too; otherwise they would be part of the next
    // case's starting state.
    for (const auto& [name, bytes] : files_now()) std::remove(name.c_str());
    write_competition(small_competition());
    // Four records of 287 bytes are 1148; with these 4 bytes the length is 1152, no multiple of
    // 287, so the repair has a piece to cut.
    write_bytes(PLAYER_FILE, read_bytes(PLAYER_FILE) + "torn");
    StandingsBlock b = standings_on_disk();
    // The player file holds 4 records, so a recompute gives 4 and the 9 marks the standings as out
    // of date.
    b.player_count = 9;
    write_bytes(STANDINGS_FILE, standings_image(b));
    write_bytes(LOCKOUT_LIST_FILE, "MARY JONES\r\nBAD GUY\r\n");
    // An empty lock file means that no win is noted, so the commands have only their own work to
    // do.
    write_bytes(LOCK_FILE, "");
    sim.disk.events.clear();
  }
};

// The expected error line, with the reason taken from strerror so that it follows the errno a case
// injects.
std::string cannot(const char* what, const char* name, int error) {
  return std::string("qsotrak-sysop: cannot ") + what + " " + name + ": " + std::strerror(error) +
         "\n";
}

TEST_F(LockedWritesTest, EachFailurePointKeepsTheOldFileAndSaysWhy) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    FileOp op;
    const char* file;
    int error;
    // Names the file the sysop knows, not the temporary one: a failed open of LOCKOUT_TEMP_FILE is
    // reported as a failure to write LOCKOUT_LIST_FILE.
    std::string message;
    std::set<std::string> changed;  // files that may have changed, or been made, before it
    int64_t room = -1;              // a full disk: the bytes that still fit
  };
  const std::vector<std::string> lock = {"lock", "John", "Smith"};
  const std::vector<std::string> unlock = {"unlock", "Mary", "Jones"};
  const std::vector<std::string> repair = {"check", "--repair"};
  const std::vector<std::string> page = {"scores", "--format", "html", "-o", "page.html"};
  // One message serves both a lock held elsewhere (EAGAIN) and a lock file that cannot be opened
  // (EACCES).
  const std::string LOCKED = SYSOP_LOCK_FAILURE;
  // The sets of changed files in the repair cases follow the order of its steps: player backup,
  // standings backup, cut, standings. A failure at the cut may thus leave both backups behind, but
  // not a changed player file. Moving a step in the repair means changing these sets.
  const std::vector<Case> cases = {
      {"lock: held elsewhere", lock, FileOp::lock, LOCK_FILE, EAGAIN, LOCKED, {}},
      {"lock: lock file", lock, FileOp::open, LOCK_FILE, EACCES, LOCKED, {}},
      {"lock: reading", lock, FileOp::read, LOCKOUT_LIST_FILE, EIO,
       cannot("read", LOCKOUT_LIST_FILE, EIO), {}},
      {"lock: new file", lock, FileOp::open, LOCKOUT_TEMP_FILE, EACCES,
       cannot("write", LOCKOUT_LIST_FILE, EACCES), {}},
      {"lock: full disk", lock, FileOp::write, LOCKOUT_TEMP_FILE, ENOSPC,
       cannot("write", LOCKOUT_LIST_FILE, ENOSPC), {}, 10},
      {"lock: flush", lock, FileOp::sync, LOCKOUT_TEMP_FILE, EIO,
       cannot("write", LOCKOUT_LIST_FILE, EIO), {}},
      {"lock: rename", lock, FileOp::rename, LOCKOUT_TEMP_FILE, EXDEV,
       cannot("write", LOCKOUT_LIST_FILE, EXDEV), {}},
      {"unlock: held elsewhere", unlock, FileOp::lock, LOCK_FILE, EAGAIN, LOCKED, {}},
      {"unlock: close", unlock, FileOp::close, LOCKOUT_TEMP_FILE, EIO,
       cannot("write", LOCKOUT_LIST_FILE, EIO), {}},
      {"unlock: rename", unlock, FileOp::rename, LOCKOUT_TEMP_FILE, EXDEV,
       cannot("write", LOCKOUT_LIST_FILE, EXDEV), {}},
      {"repair: held elsewhere", repair, FileOp::lock, LOCK_FILE, EAGAIN, LOCKED, {}},
      {"repair: reading", repair, FileOp::read, PLAYER_FILE, EIO,
       cannot("read", PLAYER_FILE, EIO), {}},
      {"repair: the player file's backup", repair, FileOp::open, SCRATCH_FILE, EACCES,
       cannot("write", PLAYER_BACKUP, EACCES), {}},
      {"repair: the standings' backup", repair, FileOp::rename, STANDINGS_BACKUP, EXDEV,
       cannot("write", STANDINGS_BACKUP, EXDEV), {PLAYER_BACKUP}},
      {"repair: the cut", repair, FileOp::truncate, PLAYER_FILE, EIO,
       cannot("write", PLAYER_FILE, EIO), {PLAYER_BACKUP, STANDINGS_BACKUP}},
      {"repair: the standings", repair, FileOp::rename, STANDINGS_FILE, EXDEV,
       cannot("write", STANDINGS_FILE, EXDEV), {PLAYER_BACKUP, STANDINGS_BACKUP, PLAYER_FILE}},
      {"output: full disk", page, FileOp::write, "", ENOSPC, cannot("write", "page.html", ENOSPC),
       {}, 100},
      {"output: rename", page, FileOp::rename, "page.html", EXDEV,
       cannot("write", "page.html", EXDEV), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    damaged_competition();
    // Gives the output cases an old file to lose. It has to come after the rebuild, which removes
    // every file, and before the snapshot that the result is compared with.
    write_bytes("page.html", "the old page");
    const auto before = files_now();
    const FileFault fault{c.op, c.file, c.error, c.room};
    make_fault(sim.disk, fault);

    const Run run = sysop(c.args);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, c.message);
    // Shows that the injected failure was really reached, so that an error from some other cause
    // cannot pass for it.
    EXPECT_GE(failures_of(sim.disk, fault), 1) << "the failure asked for happened";
    expect_kept(before, files_now(), c.changed);
    // A command that fails must not leave anything in the lock file, since text there is taken as
    // a noted win.
    EXPECT_EQ(read_bytes(LOCK_FILE), "");
  }
}

// Tells operations that alter or flush files from those that only open, read, close or lock, so
// that merely opening a file does not count as having written.
bool changes_disk(const SimFileSystem::Event& e) {
  return e.op == FileOp::write || e.op == FileOp::copy || e.op == FileOp::rename ||
         e.op == FileOp::truncate || e.op == FileOp::remove || e.op == FileOp::sync;
}

TEST_F(LockedWritesTest, WritingCommandsHoldTheLockFromTheirFirstReadToTheirLastWrite) {
  const std::vector<std::vector<std::string>> commands = {
      {"lock", "John", "Smith"}, {"unlock", "Mary", "Jones"}, {"check", "--repair"}};
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    damaged_competition();
    const Run run = sysop(args);
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    int locks = 0;
    int changes = 0;
    for (const auto& e : sim.disk.events) {
      if (e.op == FileOp::lock) {
        ++locks;
        // For a lock event, size carries the longest wait in milliseconds, not a number of bytes.
        EXPECT_EQ(e.size, static_cast<uint64_t>(LOCK_WAIT_MS));  // 10 seconds at most
      }
      // The lock file must be opened before its lock can be held, so its own events are exempt.
      // The test stands after the count above, which needs to see the lock event.
      if (e.name == LOCK_FILE) continue;
      // Every read of the files that the write is made from, too.
      EXPECT_TRUE(e.locked) << static_cast<int>(e.op) << " " << e.name;
      if (changes_disk(e)) ++changes;
    }
    // Exactly one, because a command that let the lock go between reading and writing and then
    // took it again could show every event as locked and still lose another program's change.
    EXPECT_EQ(locks, 1);
    EXPECT_GT(changes, 0) << "the command wrote";
    // The loop requires every event on another file to be locked, so this last, unlocked one can
    // only concern the lock file.
    EXPECT_FALSE(sim.disk.events.back().locked) << "and let the lock go";
  }
}

TEST_F(LockedWritesTest, ReadingCommandsTakeNoLockAndChangeNothing) {
  damaged_competition();
  // A sysop's account that may read the door's files but not write them.
  ::chmod(LOCK_FILE, 0444);
  const auto before = files_now();
  // Code 1 from check stands for the damage it found, not for a failed run; its findings go to
  // standard output, and the error output stays empty.
  const std::vector<std::pair<std::vector<std::string>, int>> commands = {
      {{"scores"}, 0}, {{"scores", "--format", "json"}, 0}, {{"players", "--format", "csv"}, 0},
      {{"check"}, 1}};
  for (const auto& [args, code] : commands) {
    SCOPED_TRACE(args[0]);
    sim.disk.events.clear();
    // Compared before and after the run rather than with zero, so that changes counted earlier do
    // not matter.
    const int changes_before = sim.disk.mutations();
    const Run run = sysop(args);
    EXPECT_EQ(run.code, code) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(sim.disk.count(FileOp::lock), 0);
    EXPECT_EQ(sim.disk.mutations(), changes_before);
  }
  EXPECT_EQ(files_now(), before);

  // A command that writes needs the lock, and so write access to its file.
  const Run run = sysop({"lock", "John", "Smith"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, SYSOP_LOCK_FAILURE);
  EXPECT_EQ(files_now(), before);
}

// A repair that stops part way says what it changed, what it did not and
// where the copies of the files as they were are, and logs what it did.
TEST_F(LockedWritesTest, RepairThatStopsSaysWhatItChangedAndWhereTheCopiesAre) {
  // Two findings but one problem: the trailing piece counts, while standings that are merely out
  // of date do not.
  const std::string found =
      "QSOTRAK.DAT: 4 bytes after its 4 whole records are no record (its length is not a "
      "multiple of 287)\n"
      "SYSTEM.DAT is out of date (the door's next save refreshes it; check --repair does now):\n"
      "  player count 9, a recompute gives 4\n"
      "1 problem found.\n";
  const std::string copied_players = "Copied QSOTRAK.DAT to QSOTRAK.BAK\n";
  const std::string copied_standings = "Copied SYSTEM.DAT to SYSTEM.BAK\n";
  const std::string cut = "Cut QSOTRAK.DAT to its 4 whole records\n";
  struct Case {
    const char* what;
    FileFault fault;
    std::string out;                // after the findings
    std::vector<std::string> log;   // after the stamp
  };
  // Each case stops one stage later: before any copy, after both copies, and after the cut. The
  // output grows accordingly, as a "Copied" or "Cut" line appears only for a step that was
  // finished. The reasons are spelled out as the C library words them, so here the text does not
  // follow strerror.
  const Case cases[] = {
      {"the first copy", {FileOp::open, SCRATCH_FILE, EACCES},
       "The repair stopped: cannot write QSOTRAK.BAK: Permission denied\n"
       "Changed:\n  none\n"
       "Not changed:\n"
       "  QSOTRAK.DAT: not cut; the piece after its last record is there\n"
       "  SYSTEM.DAT: the standings as they were, not recomputed\n"
       "Copies from before the repair:\n  none\n",
       {"check --repair stopped: cannot write QSOTRAK.BAK: Permission denied"}},
      {"the cut", {FileOp::truncate, PLAYER_FILE, EIO},
       copied_players + copied_standings +
           "The repair stopped: cannot write QSOTRAK.DAT: Input/output error\n"
           "Changed:\n  none\n"
           "Not changed:\n"
           "  QSOTRAK.DAT: not cut; the piece after its last record is there\n"
           "  SYSTEM.DAT: the standings as they were, not recomputed\n"
           "Copies from before the repair:\n"
           "  QSOTRAK.BAK: QSOTRAK.DAT as it was\n"
           "  SYSTEM.BAK: SYSTEM.DAT as it was\n",
       {"check --repair: copied QSOTRAK.DAT to QSOTRAK.BAK",
        "check --repair: copied SYSTEM.DAT to SYSTEM.BAK",
        "check --repair stopped: cannot write QSOTRAK.DAT: Input/output error"}},
      {"the standings", {FileOp::rename, STANDINGS_FILE, EXDEV},
       copied_players + copied_standings + cut +
           "The repair stopped: cannot write SYSTEM.DAT: Invalid cross-device link\n"
           "Changed:\n"
           "  QSOTRAK.DAT: cut to its 4 whole records\n"
           "Not changed:\n"
           "  SYSTEM.DAT: the standings as they were, not recomputed\n"
           "Copies from before the repair:\n"
           "  QSOTRAK.BAK: QSOTRAK.DAT as it was\n"
           "  SYSTEM.BAK: SYSTEM.DAT as it was\n",
       {"check --repair: copied QSOTRAK.DAT to QSOTRAK.BAK",
        "check --repair: copied SYSTEM.DAT to SYSTEM.BAK",
        "check --repair: cut QSOTRAK.DAT to its 4 whole records",
        "check --repair stopped: cannot write SYSTEM.DAT: Invalid cross-device link"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    damaged_competition();
    // The rebuild empties the disk's events but not this log, which would otherwise still hold the
    // previous case's lines.
    sim.log.clear();
    make_fault(sim.disk, c.fault);
    const Run run = sysop({"check", "--repair"});
    EXPECT_EQ(run.code, 1);
    // The findings come first in every case, even when the very first copy fails, so checking is
    // complete before the repair writes.
    EXPECT_EQ(run.out, found + c.out);
    std::vector<std::string> log;
    for (const std::string& line : c.log) log.push_back("12/22/26 00:00:00 [4242] " + line);
    // Compares the whole log, so an extra line or a different order fails as well as a missing
    // line.
    EXPECT_EQ(sim.log, log);
  }
}

// Starts its tests from a win that is noted but not carried out, and tells from the files
// themselves whether a command has finished it.
class UnfinishedWinTest : public SysopTest {
 protected:
  // Serves as the win's category, as the index into begin_date and as the bit number of the band
  // mark.
  static constexpr int TWENTY_METERS = 4;

  // Win Ner has all 50 states on 20 m; his win was noted in the lock file,
  // and then WINNERS.DAT could not be written, so nothing else changed.
  void note_a_win() {
    for (const auto& [name, bytes] : files_now()) std::remove(name.c_str());
    write_competition_before_a_win();
    write_bytes(LOCKOUT_LIST_FILE, "MARY JONES\r\n");
    // Makes the run stop after the note is written but before the winner file is replaced.
    sim.disk.fail(FileOp::open, 0, ENOSPC, WINNER_TEMP_FILE);
    ASSERT_EQ(exit_code_of([] { record_category_win(TWENTY_METERS, "12/24/26"); }), 1);
    // Left armed, this failure would also stop the command under test from carrying out the win.
    sim.disk.clear_faults();
    // The stopped run ended inside this same process, so the next command must not start from the
    // state it left in memory.
    reset_layers_under_test();
    ASSERT_NE(read_bytes(LOCK_FILE), "") << "the win is noted";
    sim.disk.events.clear();
  }

  // Besides returning the answer, this checks that the note and the files agree: the lock file
  // must be empty when the win is done and must still hold the note when it is not. A call that
  // expects false therefore also proves that the note survived.
  bool win_carried_out() const {
    WinnerBlock w{};
    std::string bytes = read_bytes(WINNER_FILE);
    // Pads a short file with zero bytes, so that the decoder does not read past the end of the
    // string.
    bytes.resize(WINNER_BLOCK_SIZE);
    decode_winner(reinterpret_cast<const uint8_t*>(bytes.data()), w);
    const std::string players = read_bytes(PLAYER_FILE);
    bool marks_left = false;
    // Takes whole records only: a piece shorter than a record at the end of the file is passed
    // over instead of being read beyond the string.
    for (size_t at = 0; at + PLAYER_RECORD_SIZE <= players.size(); at += PLAYER_RECORD_SIZE) {
      PlayerRecord r;
      // Copied rather than cast, since bytes inside a string need not be aligned for a record.
      std::memcpy(&r, players.data() + at, PLAYER_RECORD_SIZE);
      // 0x10 is 1 << 4, the bit of TWENTY_METERS. One mark left in any state of any player means
      // that the restart is not complete.
      for (int s = 0; s < STATE_COUNT; ++s) marks_left |= (r.band_marks[s] & 0x10) != 0;
    }
    const bool carried_out = std::string(w.winner_name) == "WIN NER" &&
                             w.win_category == TWENTY_METERS && !marks_left &&
                             standings_on_disk().begin_date[TWENTY_METERS] == std::string("12/24/26");
    EXPECT_EQ(carried_out, read_bytes(LOCK_FILE).empty()) << "the note goes with the win done";
    return carried_out;
  }

  // Where in the operations since SetUp the rename onto `name` came.
  int rename_onto(const char* name) const {
    // Positions count from the last clearing of the events, which note_a_win does as its final
    // step; the first matching rename is the one returned, and -1 means there was none.
    for (size_t i = 0; i < sim.disk.events.size(); ++i) {
      const auto& e = sim.disk.events[i];
      if (e.op == FileOp::rename && e.to == name) return static_cast<int>(i);
    }
    return -1;
  }
};

constexpr const char* NOTED =
    "QSOTRAK.LCK: the win of 20 Meter by WIN NER (W1WIN) on 12/24/26 is noted there but not yet "
    "carried out in every file\n";

// A win noted and not yet carried out is no damage: the next door to take
// the lock carries it out (and one may be doing so right now).
TEST_F(UnfinishedWinTest, ReadingCommandsLeaveItToTheDoorAndCheckReportsIt) {
  note_a_win();
  const auto before = files_now();
  const Run check = sysop({"check"});
  EXPECT_EQ(check.code, 0);
  // Searching backwards from position 0 can match only at the very start, so the note has to be
  // the first thing reported.
  EXPECT_EQ(check.out.rfind(NOTED, 0), 0u) << check.out;
  EXPECT_EQ(sysop({"scores", "--format", "json"}).code, 0);
  EXPECT_EQ(sysop({"players"}).code, 0);
  EXPECT_FALSE(win_carried_out());
  EXPECT_EQ(files_now(), before);
}

TEST_F(UnfinishedWinTest, WritingCommandsCarryItOutBeforeTheirOwnWrite) {
  struct Case {
    std::vector<std::string> args;
    std::string lockout_list;  // WASNOT.TXT afterwards
  };
  // Adding appends the name as it was typed, while removing finds its line whatever the case of
  // the letters; taking out the only line leaves an empty list.
  const std::vector<Case> cases = {{{"lock", "Bad", "Guy"}, "MARY JONES\r\nBad Guy\r\n"},
                                   {{"unlock", "Mary", "Jones"}, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    note_a_win();
    const Run run = sysop(c.args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(win_carried_out());
    EXPECT_EQ(read_bytes(LOCKOUT_LIST_FILE), c.lockout_list);
    // Needed before the comparison below: a winner file that was never renamed gives -1, which
    // would count as earlier than any real position.
    EXPECT_GE(rename_onto(WINNER_FILE), 0);
    EXPECT_LT(rename_onto(WINNER_FILE), rename_onto(LOCKOUT_LIST_FILE));
  }
}

TEST_F(UnfinishedWinTest, RepairReportsItAndChecksTheFilesAsTheWinLeavesThem) {
  note_a_win();
  const Run run = sysop({"check", "--repair"});
  EXPECT_TRUE(win_carried_out());
  // The restart cleared the 20 m marks; the standings still count them.
  EXPECT_EQ(run.out.rfind(NOTED, 0), 0u) << run.out;
  // The line breaks at both ends pin the whole line. It shows that the recompute ran on the player
  // file after the restart: 50 states in the old standings against none now.
  EXPECT_NE(run.out.find("\n  20 Meter leader W1WIN [50], a recompute gives ----- [0]\n"),
            std::string::npos)
      << run.out;
  // The two lines must be adjacent, so no copy of the player file comes between them: it has no
  // trailing piece here, and only the standings need mending.
  EXPECT_NE(run.out.find("The win noted in QSOTRAK.LCK is carried out in every file now\n"
                         "Copied SYSTEM.DAT to SYSTEM.BAK\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.code, 0) << run.out;
  // A second check finds neither the note nor outdated standings, so the one repair dealt with
  // both.
  EXPECT_EQ(sysop({"check"}).out, "The files are sound.\n");
}

}  // namespace
}  // namespace qsotrak
