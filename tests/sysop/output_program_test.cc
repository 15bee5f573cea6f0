// The installed program's -o against the door's files reached in other
// ways than by their names (a bind mount, a symbolic link, a hard link), a
// directory swapped while outputs are written, and runs ended by a signal
// part way through an output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"
#include "support/sysop_fixture.h"

namespace qsotrak {
namespace {

using sysop_tests::ProgramResult;
using sysop_tests::run_binary;
using sysop_tests::RunningProgram;

std::string refused(const std::string& path) {
  return "qsotrak-sysop: cannot write " + path + ": it is one of the door's files\n";
}

std::string machine_name() {
  char name[256] = {};
  return gethostname(name, sizeof name - 1) == 0 && name[0] != '\0' ? name : "localhost";
}

class OutputProgramTest : public SysopTest {
 protected:
  void SetUp() override {
    SysopTest::SetUp();
    write_competition(small_competition());
    door_files_ = door_files();
  }

  // Every file of the door's directory, by the hash of its bytes.
  std::map<std::string, size_t> door_files() const {
    std::map<std::string, size_t> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      if (e.is_regular_file()) {
        const std::string bytes = read_file(e.path().string());
        files[e.path().filename().string()] = std::hash<std::string>{}(bytes);
      }
    }
    return files;
  }

  std::string bulletin() { return run_binary({QSOTRAK_SYSOP_BINARY, "-C", dir, "scores"}).out; }

  ProgramResult scores_to(const std::string& path) {
    return run_binary({QSOTRAK_SYSOP_BINARY, "-C", dir, "scores", "-o", path});
  }

  std::map<std::string, size_t> door_files_;
};

// The door's directory mounted a second time elsewhere: its files there
// are the door's.
TEST_F(OutputProgramTest, DoorsDirectoryThroughABindMountIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  // A mount namespace of this process's own, so that nothing of it is seen
  // outside or outlives the test process.
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    GTEST_SKIP() << "no mount namespace here: " << std::strerror(errno);
  }
  const std::string bound = dir + "/../" + std::filesystem::path(dir).filename().string() + ".B";
  std::filesystem::create_directory(bound);
  if (mount(dir.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    std::filesystem::remove(bound);
    GTEST_SKIP() << "bind mount refused: " << std::strerror(errno);
  }
  struct Unmount {
    std::string path;
    ~Unmount() {
      umount2(path.c_str(), MNT_DETACH);
      std::filesystem::remove(path);
    }
  } unmount{bound};
  ASSERT_TRUE(std::filesystem::exists(bound + "/" + PLAYER_FILE));

  for (const char* name :
       {"QSOTRAK.DAT", "WINNERS.DAT", "qsotrak.dat", "SYSTEM.TMP", "WASNOT.TXT"}) {
    const std::string path = bound + "/" + name;
    SCOPED_TRACE(path);
    const ProgramResult run = scores_to(path);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, refused(path));
  }
  EXPECT_EQ(door_files(), door_files_);
  const ProgramResult run = scores_to(bound + "/bulletin.txt");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(read_file("bulletin.txt"), bulletin());
}

// A symbolic link to the door's directory leads to the door's files; a
// hard link to the player file elsewhere is only another name, which the
// output replaces, the door's file as it was.
TEST_F(OutputProgramTest, LinksToTheDoorsDirectoryAndToItsFiles) {
  std::filesystem::create_directory("web");
  ASSERT_EQ(::symlink(dir.c_str(), "web/door"), 0);
  for (const std::string path : {"web/door/QSOTRAK.DAT", "web/door/Winners.Dat"}) {
    const ProgramResult run = scores_to(path);
    EXPECT_EQ(run.code, 1) << path;
    EXPECT_EQ(run.err, refused(path));
  }
  EXPECT_EQ(door_files(), door_files_);

  ASSERT_EQ(::link(PLAYER_FILE, "web/players.dat"), 0);
  const ProgramResult run = scores_to("web/players.dat");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(read_file("web/players.dat"), bulletin());
  EXPECT_EQ(door_files(), door_files_);
}

// swdir is swapped, as fast as it goes, between a directory of its own and
// a symbolic link to the door's directory while outputs are written to
// swdir/QSOTRAK.DAT and swdir/WINNERS.DAT: each run writes into the
// directory of its own or is refused; the door's files never change.
TEST_F(OutputProgramTest, DirectorySwappedWhileOutputsAreWritten) {
  std::filesystem::create_directory("swdir");
  ASSERT_EQ(::symlink(dir.c_str(), "swlink"), 0);
  std::atomic<bool> done{false};
  std::atomic<int> swaps{0};
  std::atomic<int> swap_error{0};
  std::thread swapper([&] {
    while (!done) {
      if (renameat2(AT_FDCWD, "swdir", AT_FDCWD, "swlink", RENAME_EXCHANGE) == 0) {
        ++swaps;
      } else {
        swap_error = errno;
      }
    }
  });
  int written = 0, refusals = 0;
  std::string other;
  for (int i = 0; i < 300; ++i) {
    const std::string path = i % 2 == 0 ? "swdir/QSOTRAK.DAT" : "swdir/WINNERS.DAT";
    const ProgramResult run = scores_to(path);
    if (run.code == 0) {
      ++written;
    } else if (run.code == 1 && run.err == refused(path)) {
      ++refusals;
    } else {
      other += std::to_string(run.code) + " " + run.err;
    }
  }
  done = true;
  swapper.join();
  ASSERT_GT(swaps, 0) << "renameat2 with RENAME_EXCHANGE: " << std::strerror(swap_error);
  EXPECT_EQ(other, "");
  EXPECT_GT(written, 0);
  EXPECT_GT(refusals, 0);
  EXPECT_EQ(door_files(), door_files_);
}

// Players enough for a list that takes a while to write.
std::vector<PlayerRecord> many_players() {
  std::vector<PlayerRecord> players;
  for (int i = 0; i < 100'000; ++i) {
    players.push_back(testing_players::make_player("P", std::to_string(i).c_str(), "K1A"));
  }
  return players;
}

// Starts `args`, which write an output in `out_dir`, and sends it `sig` as
// soon as its scratch file is made there. The program's end, and whether
// the signal came while the output was written (not after its end).
struct Stopped {
  ProgramResult result;
  std::string scratch;
};
Stopped stop_mid_write(const std::vector<std::string>& args, const std::string& out_dir, int sig) {
  const int watch = inotify_init1(IN_CLOEXEC);
  EXPECT_GE(watch, 0);
  EXPECT_GE(inotify_add_watch(watch, out_dir.c_str(), IN_CREATE), 0);
  RunningProgram program(args);
  Stopped stopped;
  alignas(inotify_event) char events[4096];
  pollfd p{watch, POLLIN, 0};
  while (stopped.scratch.empty() && poll(&p, 1, 10'000) == 1) {
    const ssize_t n = read(watch, events, sizeof events);
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(events + at);
      const std::string name = e->len > 0 ? e->name : "";
      if (name.starts_with(".") && name.ends_with(".tmp")) {
        kill(program.pid(), sig);
        stopped.scratch = name;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  close(watch);
  stopped.result = program.finish();
  return stopped;
}

// Killed part way through, a run leaves its scratch file, which the next
// run into that directory takes away; ended by a termination, hang-up or
// interrupt signal, a run takes it away itself. The old file stays as it
// was either way.
TEST_F(OutputProgramTest, ScratchFileOfARunEndedBySignalIsTakenAway) {
  write_competition(many_players(), false);
  std::filesystem::create_directory("web");
  write_file("web/players.csv", "the old list");
  const std::vector<std::string> args = {QSOTRAK_SYSOP_BINARY, "-C", dir, "players",
                                         "--format",           "csv", "-o",  "web/players.csv"};
  std::string killed;  // the scratch file that the killed run left
  for (int sig : {SIGKILL, SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sig);
    // A run that finished before the signal came is tried again.
    Stopped stopped;
    for (int tries = 0; tries < 5; ++tries) {
      stopped = stop_mid_write(args, dir + "/web", sig);
      if (stopped.result.code != 0) break;
    }
    EXPECT_EQ(stopped.result.code, 128 + sig) << stopped.result.err;
    EXPECT_EQ(stopped.result.err, "");
    EXPECT_EQ(read_file("web/players.csv"), "the old list");
    const std::string left = "web/" + stopped.scratch;
    if (sig == SIGKILL) {
      EXPECT_TRUE(file_exists(left)) << "a killed run can take nothing away";
      killed = left;
    } else {
      EXPECT_FALSE(file_exists(left));
    }
  }
  EXPECT_FALSE(killed.empty() || file_exists(killed)) << "the next run took it away";
  // So is one of another output of a dead run, by the next run of it.
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string stale = ".scores.txt." + machine_name() + "." + std::to_string(dead) + ".tmp";
  write_file("web/" + stale, "left by a killed run");
  ProgramResult run = scores_to("web/scores.txt");
  EXPECT_EQ(run.code, 0) << run.err;
  run = run_binary(args);
  EXPECT_EQ(run.code, 0) << run.err;
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("web")) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"players.csv", "scores.txt"}));
}

}  // namespace
}  // namespace qsotrak
