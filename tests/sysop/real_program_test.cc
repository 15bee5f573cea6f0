// The installed program's own ways: its output through a pipe, its exit
// codes, -C, and the door's lock held by another process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "program_run.h"
#include "support/sysop_fixture.h"

namespace qsotrak {
namespace {

using sysop_tests::run_binary;

class RealProgramTest : public SysopTest {};

TEST_F(RealProgramTest, ResultsOnTheStandardOutputAndExitCodes) {
  write_competition(small_competition());
  sysop_tests::ProgramResult run =
      run_binary({QSOTRAK_SYSOP_BINARY, "-C", dir, "scores", "--format", "json"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out)["categories"][4]["leader_call"], "W1AW");

  run = run_binary({QSOTRAK_SYSOP_BINARY, "check", "-C", dir});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "The files are sound.\n");

  write_file(PLAYER_FILE, read_file(PLAYER_FILE) + "x");
  run = run_binary({QSOTRAK_SYSOP_BINARY, "-C", dir, "check"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("QSOTRAK.DAT: 1 byte after its 4 whole records is no record"), std::string::npos);

  run = run_binary({QSOTRAK_SYSOP_BINARY, "-C", dir, "lock", "Mary", "Jones"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(read_file(LOCKOUT_LIST_FILE), "Mary Jones\r\n");

  run = run_binary({QSOTRAK_SYSOP_BINARY, "frobnicate"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("qsotrak-sysop: "), std::string::npos);
}

// -o - is the standard output; a device, or a door's file by another path
// and letter case, is refused and stays as it was.
TEST_F(RealProgramTest, OutputOfDashIsTheStandardOutputAndDoorFilesAreRefused) {
  write_competition(small_competition());
  sysop_tests::ProgramResult run =
      run_binary({QSOTRAK_SYSOP_BINARY, "-C", dir, "scores", "--format", "json", "-o", "-"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out)["categories"][4]["leader_call"], "W1AW");
  EXPECT_FALSE(file_exists("-"));

  run = run_binary({QSOTRAK_SYSOP_BINARY, "-C", dir, "scores", "-o", "/dev/null"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "qsotrak-sysop: cannot write /dev/null: it is not a regular file\n");
  struct stat st{};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  const std::string players = read_file(PLAYER_FILE);
  const std::string path = "../" + std::filesystem::path(dir).filename().string() + "/qsotrak.dat";
  run = run_binary({QSOTRAK_SYSOP_BINARY, "-C", dir, "players", "-o", path});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "qsotrak-sysop: cannot write " + path + ": it is one of the door's files\n");
  EXPECT_EQ(read_file(PLAYER_FILE), players);
}

// Another process (a door on another node) holds the lock on QSOTRAK.LCK:
// lock waits for it, changing nothing meanwhile, and goes on once it is
// let go.
TEST_F(RealProgramTest, WaitsForTheLockThatAnotherProcessHolds) {
  write_competition(small_competition());
  const int lock_fd = ::open("QSOTRAK.LCK", O_RDWR | O_CREAT, 0666);
  ASSERT_GE(lock_fd, 0);
  struct flock whole{};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(lock_fd, F_SETLK, &whole), 0);

  sysop_tests::RunningProgram sysop({QSOTRAK_SYSOP_BINARY, "-C", dir, "lock", "Mary", "Jones"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(sysop.ended()) << "it waits for the lock";
  EXPECT_FALSE(file_exists(LOCKOUT_LIST_FILE));

  ::close(lock_fd);  // lets the lock go
  const sysop_tests::ProgramResult run = sysop.finish();
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(read_file(LOCKOUT_LIST_FILE), "Mary Jones\r\n");
}

// check's exit codes as a cron job sees them: 0 for sound files, standings
// that lag normal play included; 1 for damage; 2 for no door here.
TEST_F(RealProgramTest, CheckExitCodes) {
  struct Case {
    const char* what;
    std::function<void()> files;
    int code;
  };
  const Case cases[] = {
      {"sound", [&] { write_competition(small_competition()); }, 0},
      {"standings behind a registration",
       [&] {
         write_competition(small_competition());
         write_file(PLAYER_FILE, read_file(PLAYER_FILE) +
                                     testing_players::image(testing_players::make_player(
                                         "NEW", "COMER", "K1NEW")));
       },
       0},
      {"no QSOTRAK.CFG: no door directory", [] {}, 2},
      {"bytes in QSOTRAK.LCK that are no note",
       [&] {
         write_competition(small_competition());
         write_file("QSOTRAK.LCK", "QSOWIN01 cut short");
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::filesystem::remove_all(entry.path());
    }
    c.files();
    const sysop_tests::ProgramResult run = run_binary({QSOTRAK_SYSOP_BINARY, "-C", dir, "check"});
    EXPECT_EQ(run.code, c.code) << run.out << run.err;
  }
}

// A timer's command with a wrong -C: exit code 2 and its reason on the
// standard error stream, and the last bulletin left as it was; a mistyped
// option or command is named, with what was meant.
TEST_F(RealProgramTest, AWrongDirectoryAndMistypedWordsAreNamed) {
  write_competition(small_competition());
  write_file("BULLETIN.ANS", "the last bulletin");
  const std::string wrong = dir + "/web";
  std::filesystem::create_directory(wrong);
  sysop_tests::ProgramResult run =
      run_binary({QSOTRAK_SYSOP_BINARY, "-C", wrong, "scores", "--format", "ansi", "-o", dir + "/BULLETIN.ANS"});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "qsotrak-sysop: QSOTRAK.CFG: missing or unreadable (is this the door's directory?); nothing was done.\n");
  EXPECT_EQ(read_file("BULLETIN.ANS"), "the last bulletin");
  EXPECT_TRUE(std::filesystem::is_empty(wrong));

  run = run_binary({QSOTRAK_SYSOP_BINARY, "--versoin"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "qsotrak-sysop: unknown option --versoin; did you mean --version?\n"
                     "Run qsotrak-sysop --help for more.\n");
  run = run_binary({QSOTRAK_SYSOP_BINARY, "-C", dir, "imprt", "John", "Smith", "log.adi"});
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(run.err.starts_with("qsotrak-sysop: unknown command \"imprt\"; did you mean \"import\"?\n"
                                  "The commands are: scores, players, check, lock, unlock, import"))
      << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace qsotrak
