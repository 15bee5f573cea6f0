#include "sysop/sysop_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/sysop_fixture.h"

namespace qsotrak {
namespace {

using namespace testing_players;

class SysopCommandTest : public SysopTest {
 protected:
  std::vector<std::string> directory_entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static mode_t mode_of(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
};

// The door's own replacement writes a new file: it has the permissions of
// any new file for the umask, whatever the old one had.
TEST_F(SysopCommandTest, OutputFileIsReplacedWholeAsANewFile) {
  write_competition(small_competition());
  write_file("scores.html", "an old page");
  ::chmod("scores.html", 0600);
  const std::vector<std::string> before = directory_entries();

  const mode_t mask = ::umask(022);
  const Run run = sysop({"scores", "--format", "html", "-o", "scores.html"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "") << "nothing on the standard output";
  EXPECT_EQ(read_file("scores.html"), sysop({"scores", "--format", "html"}).out);
  EXPECT_EQ(mode_of("scores.html"), 0644u);
  EXPECT_EQ(directory_entries(), before) << "no scratch file left behind";
  EXPECT_EQ(sysop({"players", "--format", "csv", "-o", "players.csv"}).code, 0);
  ::umask(mask);
  EXPECT_EQ(mode_of("players.csv"), 0644u);
}

TEST_F(SysopCommandTest, WriteProtectedOutputStaysAsItWas) {
  write_competition(small_competition());
  write_file("BULLETIN.ANS", "kept");
  ::chmod("BULLETIN.ANS", 0444);
  const std::vector<std::string> before = directory_entries();
  const Run run = sysop({"scores", "--format", "ansi", "-o", "BULLETIN.ANS"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "qsotrak-sysop: cannot write BULLETIN.ANS: Permission denied\n");
  EXPECT_EQ(read_file("BULLETIN.ANS"), "kept");
  EXPECT_EQ(directory_entries(), before);
}

TEST_F(SysopCommandTest, DataFileThatCannotBeReadIsAFileError) {
  std::filesystem::create_directory(STANDINGS_FILE);
  for (const char* command : {"scores", "players", "check"}) {
    const Run run = sysop({command});
    EXPECT_EQ(run.code, 1) << command;
    EXPECT_EQ(run.err, "qsotrak-sysop: cannot read SYSTEM.DAT: Is a directory\n") << command;
  }
}

TEST_F(SysopCommandTest, DirectoryOption) {
  write_competition(small_competition());
  const std::string door_dir = dir;
  std::filesystem::create_directory("elsewhere");
  std::filesystem::current_path("elsewhere");
  Run run = sysop({"-C", door_dir, "scores", "--format", "json", "-o", "out.json"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(door_dir + "/out.json")) << "relative to the door's directory";

  run = sysop({"check", "-C", door_dir + "/missing"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "qsotrak-sysop: cannot change to " + door_dir +
                         "/missing: No such file or directory\n");
}

struct Usage {
  const char* name;
  std::vector<std::string> args;
  int code;
  std::string out_has;  // in the standard output
  std::string err_has;  // in the standard error stream
  friend void PrintTo(const Usage& u, std::ostream* os) { *os << u.name; }
};

class SysopUsageTest : public SysopTest, public ::testing::WithParamInterface<Usage> {};

TEST_P(SysopUsageTest, HelpAndWrongCommandLines) {
  const Usage& u = GetParam();
  write_file(LOCKOUT_LIST_FILE, "MARY JONES\r\n");
  const Run run = sysop(u.args);
  EXPECT_EQ(run.code, u.code);
  EXPECT_NE(run.out.find(u.out_has), std::string::npos) << run.out;
  EXPECT_NE(run.err.find(u.err_has), std::string::npos) << run.err;
  if (u.code != 0) {
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(read_file(LOCKOUT_LIST_FILE), "MARY JONES\r\n") << "touches no file";
  EXPECT_FALSE(file_exists(STANDINGS_FILE));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, SysopUsageTest,
    ::testing::Values(
        Usage{"Help", {"--help"}, 0, "Usage: qsotrak-sysop [OPTIONS] SUBCOMMAND", ""},
        Usage{"HelpListsEveryCommand", {"--help"}, 0, "unlock", ""},
        Usage{"HelpGivesChecksOwnExitCode", {"--help"}, 0,
              "  2  check: no door directory here (no QSOTRAK.CFG)", ""},
        Usage{"CommandHelp", {"scores", "--help"}, 0, "--format", ""},
        Usage{"NoCommand", {}, 1, "", "qsotrak-sysop: A subcommand is required\n"},
        Usage{"UnknownCommand", {"delete", "John"}, 1, "", "qsotrak-sysop: "},
        Usage{"UnknownFormat", {"scores", "--format", "pdf"}, 1, "", "pdf not in"},
        Usage{"CsvIsNoScoresFormat", {"scores", "--format", "csv"}, 1, "", "csv not in"},
        Usage{"LockWithoutLastName", {"lock", "John"}, 1, "", "LAST is required"},
        Usage{"UnlockWithThreeNames", {"unlock", "John", "Smith", "Jr"}, 1, "", "qsotrak-sysop: "}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SysopCommandTest, LockAndUnlockThroughTheCommand) {
  Run run = sysop({"unlock", "John", "Smith"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "John Smith is not on WASNOT.TXT; nothing was changed.\n");
  EXPECT_FALSE(file_exists(LOCKOUT_LIST_FILE));

  run = sysop({"lock", "John", "Smith"});
  EXPECT_EQ(run.out, "Added John Smith to WASNOT.TXT.\n");
  run = sysop({"lock", "Mary", "Jones"});
  EXPECT_EQ(read_file(LOCKOUT_LIST_FILE), "John Smith\r\nMary Jones\r\n");

  run = sysop({"lock", "JOHN", "SMITH"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "JOHN SMITH is on WASNOT.TXT already; nothing was changed.\n");

  run = sysop({"unlock", "john", "smith"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "Took 1 line naming john smith off WASNOT.TXT.\n");
  EXPECT_EQ(read_file(LOCKOUT_LIST_FILE), "Mary Jones\r\n");
}

}  // namespace
}  // namespace qsotrak
