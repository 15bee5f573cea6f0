// The output file of -o judged by what it is, the left scratch files of
// killed runs, and every step of its writing failed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/sim_files.h"
#include "support/sysop_fixture.h"

namespace qsotrak {
namespace {

constexpr const char* DOOR_FILE = "it is one of the door's files";

class OutputFileTest : public SysopTest {
 protected:
  void SetUp() override {
    SysopTest::SetUp();
    write_competition(small_competition());
    std::filesystem::create_directory("web");
    players_ = read_file(PLAYER_FILE);
    bulletin_ = sysop({"scores"}).out;
  }

  static ino_t inode_of(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }

  std::vector<std::string> names_in(const std::string& path) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string players_;
  std::string bulletin_;
};

// A hard link to one of the door's files elsewhere is another name only:
// the output replaces that name and the door's file stays as it was. The
// same file under another name in the door's directory, and the file that
// a door's name leads to through a symbolic link, are the door's.
TEST_F(OutputFileTest, TheDoorsFilesAreKnownByWhatTheyAreNotByTheirNames) {
  ASSERT_EQ(::link(PLAYER_FILE, "web/players.dat"), 0);
  Run run = sysop({"scores", "-o", "web/players.dat"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(read_file("web/players.dat"), bulletin_);
  EXPECT_EQ(read_file(PLAYER_FILE), players_);
  EXPECT_NE(inode_of("web/players.dat"), inode_of(PLAYER_FILE));

  ASSERT_EQ(::link(PLAYER_FILE, "ALIAS.DAT"), 0);
  ASSERT_EQ(::link(WINNER_FILE, "web/../Winners.Old"), 0);
  // WINNERS.DAT kept in another directory, the door reaching it by a link.
  std::filesystem::create_directory("data");
  std::filesystem::rename(WINNER_FILE, "data/WINNERS.DAT");
  ASSERT_EQ(::symlink("data/WINNERS.DAT", WINNER_FILE), 0);
  const std::string winners = read_file("data/WINNERS.DAT");
  const std::vector<std::string> refused = {"ALIAS.DAT", "web/../Winners.Old", "data/WINNERS.DAT",
                                            dir + "/data/../data/WINNERS.DAT"};
  for (const std::string& path : refused) {
    SCOPED_TRACE(path);
    run = sysop({"scores", "-o", path});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "qsotrak-sysop: cannot write " + path + ": " + DOOR_FILE + "\n");
  }
  EXPECT_EQ(read_file("data/WINNERS.DAT"), winners);
  EXPECT_EQ(read_file("ALIAS.DAT"), players_);
  run = sysop({"scores", "-o", "data/bulletin.txt"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(read_file("data/bulletin.txt"), bulletin_);
}

// Scratch files of this output that killed runs on this machine left are
// taken away; those of a run still going, of another machine, of another
// output and names that only look alike stay.
TEST_F(OutputFileTest, ScratchFilesOfKilledRunsAreTakenAway) {
  sim.live_processes = {1000};
  const std::vector<std::string> kept = {
      ".scores.txt.node1.1000.tmp", ".scores.txt.node2.999.tmp", ".other.txt.node1.999.tmp",
      ".scores.txt.node1.99x.tmp",  ".scores.txt.node1..tmp",    "scores.txt.node1.999.tmp",
      ".scores.txt.node1.999.TMP"};
  for (const std::string& name : kept) write_file("web/" + name, "kept");
  write_file("web/.scores.txt.node1.999.tmp", "left by a killed run");
  write_file("web/.scores.txt.node1.31337.tmp", "left by another");

  const Run run = sysop({"scores", "-o", "web/scores.txt"});
  EXPECT_EQ(run.code, 0) << run.err;
  std::vector<std::string> expected = kept;
  expected.push_back("scores.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in("web"), expected);
  EXPECT_EQ(read_file("web/scores.txt"), bulletin_);
}

// Each step of the writing that fails ends the program with its reason,
// the old file as it was and no scratch file left, nothing marked for a
// stop signal any more. A listing or a tidying up that fails is passed
// over.
TEST_F(OutputFileTest, AStepThatFailsLeavesTheOldFile) {
  const std::string scratch = "web/.scores.txt.node1.4242.tmp";
  write_file("web/scores.txt", "the old bulletin");
  struct Case {
    const char* what;
    FileOp op;
    std::string name;
    int error;
  };
  const Case cases[] = {
      {"the door's directory opened", FileOp::open_dir, ".", EACCES},
      {"the output's directory opened", FileOp::open_dir, "web/", EACCES},
      {"the output looked at", FileOp::status, "web/scores.txt", EIO},
      {"the door's file looked at", FileOp::status, "QSOTRAK.DAT", EIO},
      {"the scratch marked", FileOp::on_stop, scratch, ENAMETOOLONG},
      {"the scratch made", FileOp::open, scratch, ENOSPC},
      {"its bytes written", FileOp::write, scratch, ENOSPC},
      {"its flush", FileOp::sync, scratch, EIO},
      {"its close", FileOp::close, scratch, EIO},
      {"the rename", FileOp::rename, scratch, EXDEV},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim.disk.clear_faults();
    sim.disk.fail(c.op, 1, c.error, c.name);
    const Run run = sysop({"scores", "-o", "web/scores.txt"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, std::string("qsotrak-sysop: cannot write web/scores.txt: ") +
                           std::strerror(c.error) + "\n");
    EXPECT_EQ(read_file("web/scores.txt"), "the old bulletin");
    EXPECT_EQ(names_in("web"), std::vector<std::string>{"scores.txt"});
    EXPECT_EQ(sim.disk.stop_removal(), "");
  }

  write_file("web/.scores.txt.node1.999.tmp", "left by a killed run");
  for (FileOp op : {FileOp::list, FileOp::remove}) {
    sim.disk.clear_faults();
    sim.disk.fail(op, 0, EACCES);
    const Run run = sysop({"scores", "-o", "web/scores.txt"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(read_file("web/scores.txt"), bulletin_);
  }
}

// The scratch file is marked for a stop signal before it is made, so that
// it never lies there unmarked, and unmarked once it is in place.
TEST_F(OutputFileTest, TheScratchFileIsMarkedForAStopSignalWhileItIsWritten) {
  const std::string scratch = "web/.scores.txt.node1.4242.tmp";
  sim.disk.events.clear();
  const Run run = sysop({"scores", "-o", "web/scores.txt"});
  EXPECT_EQ(run.code, 0) << run.err;
  std::vector<FileOp> ops;
  for (const auto& e : sim.disk.events) {
    if (e.name == scratch) ops.push_back(e.op);
  }
  EXPECT_EQ(ops, (std::vector<FileOp>{FileOp::on_stop, FileOp::open, FileOp::write, FileOp::sync,
                                      FileOp::close, FileOp::rename}));
  EXPECT_EQ(sim.disk.stop_removal(), "");
}

}  // namespace
}  // namespace qsotrak
