// The program's options through the real binary: help and version on
// standard output, a wrong command line on standard error, and a drop file
// named for one run, as a BBS running several nodes gives it. Help, version
// and a wrong command line touch no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

class OptionsTest : public VisitTest {
 protected:
  // Every file of the door's directory with its bytes.
  std::map<std::string, std::string> directory() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      files[name] = read_file(name);
    }
    return files;
  }

  // A door directory in use: configuration, drop file, player file.
  void write_door_directory() {
    write_setup();
    write_players({make_player("JOHN", "SMITH", "John", "Smith", "W1AW")});
  }

  // Writes a new caller's drop file at `drop_file` (a path in the door's
  // directory), runs a visit with `args` in which he registers and leaves,
  // and returns the first name of the one record it stored.
  std::string registered_by(const std::string& first, const std::string& drop_file,
                            const std::vector<std::string>& args) {
    write_setup();  // QSOTRAK.CFG points at DORINFO1.DEF for John Smith
    std::filesystem::create_directories(std::filesystem::path(path(drop_file)).parent_path());
    Caller caller;
    caller.first = first;
    caller.last = "JONES";
    write_drop_file(caller, drop_file);
    start(args);
    new_caller_registers_and_quits("kb9xyz");
    auto players = read_players();
    EXPECT_EQ(players.size(), 1u);
    return players.empty() ? "" : field(players[0].first_name);
  }
};

TEST_F(OptionsTest, HelpAndVersionPrintOnStandardOutputAndTouchNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string shown;
  };
  const Case cases[] = {
      {{"--help"}, "Usage: qsotrak [-d PATH]"},
      {{"-h"}, "-d, --dropfile PATH"},
      {{"--help", "John", "Smith"}, "99  the caller's time ran out"},
      {{"--version"}, "QSOTRAK v. 1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    write_door_directory();
    const auto before = directory();
    DoorProcess& door = start(c.args);
    EXPECT_EQ(door.wait_for_exit(), 0) << door.failure_context();
    EXPECT_TRUE(screen().find(c.shown)) << screen().dump();
    EXPECT_EQ(door.error_output(), "");
    EXPECT_EQ(directory(), before);
  }
}

TEST_F(OptionsTest, WrongCommandLineShowsTheUsageOnStandardErrorAndTouchesNothing) {
  const std::vector<std::string> cases[] = {
      {"-x"}, {"--frobnicate"}, {"-d"}, {"--dropfile"}, {"-d", "--help"}, {"John", "-x"}, {"-"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    write_door_directory();
    const auto before = directory();
    DoorProcess& door = start(args);
    EXPECT_EQ(door.wait_for_exit(), 1) << door.failure_context();
    EXPECT_NE(door.error_output().find("Usage: qsotrak [-d PATH]"), std::string::npos)
        << door.error_output();
    EXPECT_FALSE(screen().find("Usage")) << "nothing on standard output\n" << screen().dump();
    EXPECT_EQ(directory(), before);
  }
}

// QSOTRAK.CFG names the door's own directory, where DORINFO1.DEF is John's;
// -d names this run's drop file instead: a file of any name, or a directory
// per node holding its DORINFO1.DEF, found in any letter case and written
// with DOS separators, as the configuration's directory is.
TEST_F(OptionsTest, DropFileOfAnyName) {
  EXPECT_EQ(registered_by("MARY", "nodes/DORINFO2.DEF", {"-d", path("nodes/DORINFO2.DEF")}), "MARY");
}

TEST_F(OptionsTest, DropFileDirectoryOfANode) {
  EXPECT_EQ(registered_by("ANN", "Node2/dorinfo1.def", {"--dropfile", dir_ + "\\node2\\"}), "ANN");
}

// A DOOR32.SYS of a local call, in lower case as Linux BBSes write it: the
// caller is the real name on line 6, split at its first blank, and his
// terminal has ANSI (emulation 1).
TEST_F(OptionsTest, Door32SysOfALocalCall) {
  write_setup();  // QSOTRAK.CFG points at DORINFO1.DEF for John Smith
  std::filesystem::create_directories(path("node3"));
  write_file("node3/door32.sys",
             "0\r\n0\r\n38400\r\nMystic BBS\r\n17\r\nMary Ann Jones\r\nSparky\r\n30\r\n58\r\n1\r\n3\r\n");
  start({"-d", path("node3/door32.sys")});
  new_caller_registers_and_quits("kb9xyz");
  const auto players = read_players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(field(players[0].first_name), "Mary");
  EXPECT_EQ(field(players[0].last_name), "Ann Jones");
  EXPECT_EQ(field(players[0].call_sign), "KB9XYZ");
  const std::string log = read_file("QSOTRAK.LOG");
  EXPECT_NE(log.find("start: drop file " + path("node3/door32.sys") +
                     ", caller Mary Ann Jones, local console"),
            std::string::npos)
      << log;
}

// A drop file that is not there is the configuration error, as when
// QSOTRAK.CFG names one that is not there.
TEST_F(OptionsTest, MissingDropFileIsTheConfigurationError) {
  write_setup();
  DoorProcess& door = start({"-d", path("no-such-node")});
  EXPECT_EQ(door.wait_for_exit(), 1);
  EXPECT_EQ(door.error_output(), "SysOp: There is a configuration error!Returning to BBS......");
  EXPECT_FALSE(file_exists(STANDINGS_FILE));
}

// Options do not count as names: -d with two names deletes that player.
TEST_F(OptionsTest, NamesBesideAnOptionKeepTheirMeaning) {
  write_players({make_player("JOHN", "SMITH", "John", "Smith", "W1AW"),
                 make_player("MARY", "JONES", "Mary", "Jones", "KB9XYZ")});
  write_file(STANDINGS_FILE, SystemFile().bytes());
  write_file(WINNER_FILE, std::string(WINNER_BLOCK_SIZE, '\0'));
  DoorProcess& door = start({"-d", path("nodes"), "John", "Smith"});
  EXPECT_EQ(door.wait_for_exit(), 0) << door.failure_context();
  ASSERT_EQ(read_players().size(), 1u);
  EXPECT_EQ(field(read_players()[0].first_name), "MARY");
  EXPECT_EQ(read_file(LOCKOUT_LIST_FILE), "John Smith\r\n");
}

}  // namespace
}  // namespace qsotrak::e2e
