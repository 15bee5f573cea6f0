/*
 * Gives the sysop's program whole command lines through the fixture's sysop() and checks the exit
 * code, both output streams and the files left on disk. Many tests take a listing of the door's
 * directory before the command and compare it afterwards, so a stray scratch file or a changed
 * file shows up. The simulated host, sim, puts faults on the disk and keeps the log lines for
 * reading back. Wrong command lines and their hints are rows of one table, run by a single
 * parameterized test.
 */
#include "sysop/sysop_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/sim_files.h"
#include "support/sysop_fixture.h"

namespace qsotrak {
namespace {

using namespace testing_players;

class SysopCommandTest : public SysopTest {
 protected:
  // Names only, without contents. Hidden names are in it too, so a scratch file that begins with a
  // dot is seen.
  std::vector<std::string> directory_entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      names.push_back(e.path().filename().string());
    }
    // The directory gives its entries in no fixed order; unsorted, two listings of the same files
    // could differ.
    std::sort(names.begin(), names.end());
    return names;
  }
  // The permission bits without the file type. A file that stat cannot find gives 0, which fails a
  // comparison with 0644.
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
  // Taken while scores.html is already there, so replacing it must leave the list of names the
  // same; players.csv is made only after the comparison.
  const std::vector<std::string> before = directory_entries();

  // The umask belongs to the whole process, so it is set to a known value here and put back below.
  // A new file then gets 0666 without 022, which is 0644, while the old page had 0600.
  const mode_t mask = ::umask(022);
  const Run run = sysop({"scores", "--format", "html", "-o", "scores.html"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "") << "nothing on the standard output";
  // A second run without -o prints the same page, which holds the file to its exact bytes.
  EXPECT_EQ(read_file("scores.html"), sysop({"scores", "--format", "html"}).out);
  EXPECT_EQ(mode_of("scores.html"), 0644u);
  EXPECT_EQ(directory_entries(), before) << "no scratch file left behind";
  EXPECT_EQ(sysop({"players", "--format", "csv", "-o", "players.csv"}).code, 0);
  ::umask(mask);
  // Still 0644 after the umask is put back, as the mode was settled when the file was made.
  EXPECT_EQ(mode_of("players.csv"), 0644u);
}

// Renaming a new file over an old one needs write permission on the directory, not on the old
// file. The refusal must therefore come from a look at the file's own mode, or a protected
// bulletin would be replaced.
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

// The player list is written as the player file is read. A write that
// fails part way, or a read of the player file that fails part way, ends
// the program with its file error: an output file keeps its old bytes and
// no scratch file is left; on the standard output, the rows written before
// stay there.
TEST_F(SysopCommandTest, PlayerListThatStopsPartWay) {
  std::vector<PlayerRecord> players;
  // Enough players that the list outgrows the disk room set below and the player file takes more
  // than one read.
  for (int i = 0; i < 15'000; ++i) {
    players.push_back(make_player("P", std::to_string(i).c_str(), "K1A"));
  }
  write_competition(players, false);
  write_file("players.csv", "the old list");
  const std::vector<std::string> before = directory_entries();
  const std::vector<std::string> csv = {"players", "--format", "csv", "-o", "players.csv"};

  // Room for the first pieces of the list but not for all of it: 200,000 over 15,000 rows is about
  // 13 for each row.
  sim.disk.set_disk_room(200'000);
  Run run = sysop(csv);
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "qsotrak-sysop: cannot write players.csv: No space left on device\n");
  EXPECT_GE(sim.disk.count(FileOp::write), 3) << "pieces written before the disk was full";
  EXPECT_EQ(read_file("players.csv"), "the old list");
  EXPECT_EQ(directory_entries(), before);
  sim.disk.clear_faults();

  // The second view of the player file fails.
  const std::string read_error = "qsotrak-sysop: cannot read QSOTRAK.DAT: Input/output error\n";
  // Forgets the writes of the first run, so that the count below speaks for the second run alone.
  sim.disk.events.clear();
  sim.disk.fail(FileOp::read, 2, EIO, PLAYER_FILE);
  run = sysop(csv);
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, read_error);
  EXPECT_GE(sim.disk.count(FileOp::write), 1) << "pieces written before the read failed";
  EXPECT_EQ(read_file("players.csv"), "the old list");
  EXPECT_EQ(directory_entries(), before);

  sim.disk.clear_faults();
  sim.disk.fail(FileOp::read, 2, EIO, PLAYER_FILE);
  // Without -o there is no scratch file to drop: what has reached the standard output cannot be
  // taken back, so the rows of the first view stay there and only the exit code and the message
  // tell of the failure.
  run = sysop({"players", "--format", "csv"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, read_error);
  EXPECT_TRUE(run.out.starts_with("record,first_name,")) << run.out.substr(0, 80);
  EXPECT_GT(run.out.size(), 64u * 1024) << "the rows of the first view";
  EXPECT_EQ(directory_entries(), before);
}

// A directory under the standings file's name makes the read fail whatever the user's permissions
// are. The configuration is written first, so the place counts as a door directory and the exit
// code is 1, not 2.
TEST_F(SysopCommandTest, DataFileThatCannotBeReadIsAFileError) {
  write_config();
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
  // The program changes directory before it opens the output, so out.json lands beside the door's
  // files and not in the directory the test moved to.
  Run run = sysop({"-C", door_dir, "scores", "--format", "json", "-o", "out.json"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(door_dir + "/out.json")) << "relative to the door's directory";

  // Here -C follows the command, which is allowed too. A directory that cannot be entered is a
  // file error with code 1; code 2 is for one that can be entered but holds no door.
  run = sysop({"check", "-C", door_dir + "/missing"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "qsotrak-sysop: cannot change to " + door_dir +
                         "/missing: No such file or directory\n");
}

// Every name and what is there, as a listing that shows any change: the
// kind of each entry, and the bytes of each regular file.
std::map<std::string, std::string> tree_of(const std::string& root) {
  std::map<std::string, std::string> tree;
  // The iterator does not go into directories through symbolic links, so a link to "." cannot make
  // it run in circles.
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = e.path().lexically_relative(root).string();
    // Asked first, because is_regular_file follows links: a link to a data file would otherwise be
    // listed as that file's bytes, and its replacement by a copy would go unnoticed.
    if (e.is_symlink()) {
      tree[name] = "link to " + std::filesystem::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      std::ifstream in(e.path(), std::ios::binary);
      tree[name] = std::string(std::istreambuf_iterator<char>(in), {});
    } else {
      // Other kinds are told by name only. Opening a FIFO to read it would wait for a writer.
      tree[name] = e.is_directory() ? "directory" : "special";
    }
  }
  return tree;
}

// Outputs of -o never replace the door's own files, whatever the letter
// case and the path that leads to them, nor a drop file, nor anything that
// is not a regular file: each is refused before anything is written.
TEST_F(SysopCommandTest, OutputRefusesTheDoorsFilesAndWhatIsNoRegularFile) {
  write_competition(small_competition());
  write_file(LOCKOUT_LIST_FILE, "MARY JONES\r\n");
  write_file("QSOTRAK.LOG", "12/22/26 00:00:00 [1] start\r\n");
  write_file("QSOTRAK.LCK", "");
  // The last part of the door's path, for building names that leave the directory and come back,
  // as in "../" + door + "/QSOTRAK.DAT".
  const std::string door = std::filesystem::path(dir).filename().string();
  std::filesystem::create_directory("node1");
  std::filesystem::create_directory("web");
  write_file("elsewhere.txt", "not ours");
  ASSERT_EQ(::symlink("QSOTRAK.DAT", "players.lnk"), 0);
  // This link leads to a file that is not the door's, yet it is refused as well: being a link is
  // reason enough.
  ASSERT_EQ(::symlink("elsewhere.txt", "bulletin.lnk"), 0);
  ASSERT_EQ(::symlink(".", "alias"), 0);
  ASSERT_EQ(::mkfifo("bulletin.fifo", 0666), 0);

  const std::string DOOR_FILE = "it is one of the door's files";
  const std::string LINK = "it is a symbolic link";
  const std::string NOT_A_FILE = "it is not a regular file";
  const std::string DROP_FILE = "it is named as a BBS drop file";
  std::vector<std::pair<std::string, std::string>> refused;
  // Five stems with two extensions give 10 names; the nine listed next make 19.
  for (const char* stem : {"QSOTRAK", "SYSTEM", "WINNERS", "WASSO", "WASNOT"}) {
    for (const char* extension : {".TMP", ".BAK"}) refused.push_back({stem + std::string(extension), DOOR_FILE});
  }
  for (const char* name : {"QSOTRAK.CFG", "QSOTRAK.DAT", "SYSTEM.DAT", "WINNERS.DAT", "WASSO.TXT",
                           "WASNOT.TXT", "QSOTRAK.LCK", "QSOTRAK.LOG", "WINNOTE.BAK"}) {
    refused.push_back({name, DOOR_FILE});
  }
  // Kept before the loop, which adds to the same vector; its growing size as the limit would take
  // in the new entries and never end. Each of the 19 names adds seven more (three paths in each of
  // two cases, and the bare lower case), so 152 stand here afterwards.
  const size_t door_files = refused.size();
  for (size_t i = 0; i < door_files; ++i) {
    std::string lower = refused[i].first;
    // Through unsigned char, as tolower is undefined for negative values other than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The braces hold copies of both names, so they stay good when push_back moves the vector's
    // elements.
    for (const std::string& name : {refused[i].first, lower}) {
      refused.push_back({"./" + name, DOOR_FILE});
      refused.push_back({"../" + door + "/" + name, DOOR_FILE});
      refused.push_back({dir + "/web/../" + name, DOOR_FILE});
    }
    refused.push_back({lower, DOOR_FILE});
  }
  // The links come out as links even where the target is a door file. The drop files named here do
  // not exist, so their names alone, in either letter case and in any directory, must bring the
  // refusal.
  refused.insert(refused.end(), {
      {"alias/Qsotrak.Dat", DOOR_FILE},
      {"players.lnk", LINK},
      {"bulletin.lnk", LINK},
      {"bulletin.fifo", NOT_A_FILE},
      {"/dev/null", NOT_A_FILE},
      {"web", NOT_A_FILE},
      {".", NOT_A_FILE},
      {"DORINFO1.DEF", DROP_FILE},
      {"node1/dorinfo3.def", DROP_FILE},
      {"node1/DOOR.SYS", DROP_FILE},
      {"/tmp/door32.sys", DROP_FILE},
  });

  const auto before = tree_of(dir);
  for (const auto& [path, reason] : refused) {
    SCOPED_TRACE(path);
    const Run run = sysop({"scores", "--format", "html", "-o", path});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    // The message gives the path as it was typed, not in a resolved form.
    EXPECT_EQ(run.err, "qsotrak-sysop: cannot write " + path + ": " + reason + "\n");
  }
  EXPECT_EQ(tree_of(dir), before) << "nothing changed";

  // The same for players, and through -C from another directory.
  std::filesystem::current_path("web");
  // The name is taken from the directory that -C names. In web, where the test stands, wasnot.txt
  // would be an ordinary file.
  Run run = sysop({"-C", dir, "players", "--format", "csv", "-o", "wasnot.txt"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "qsotrak-sysop: cannot write wasnot.txt: " + DOOR_FILE + "\n");
  EXPECT_EQ(tree_of(dir), before);

  // A door file's name elsewhere is any other name, and - is the standard
  // output.
  run = sysop({"-C", dir, "players", "--format", "csv", "-o", "web/QSOTRAK.DAT"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(read_file("web/QSOTRAK.DAT"), sysop({"players", "--format", "csv"}).out);
  run = sysop({"scores", "--format", "json", "-o", "-"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, sysop({"scores", "--format", "json"}).out);
  EXPECT_FALSE(file_exists("-"));
}

// scores, players and import in a directory without QSOTRAK.CFG (a wrong
// -C, say) refuse it with exit code 2, as check does, and write nothing:
// no empty bulletin takes the place of the last one. A QSOTRAK.CFG that
// cannot be read is none, as for check.
TEST_F(SysopCommandTest, CommandsThatReadTheCompetitionRefuseANonDoorDirectory) {
  write_competition(small_competition());
  write_file("BULLETIN.ANS", "the last bulletin");
  std::filesystem::create_directory("elsewhere");
  // The log is really there, so import has only the missing QSOTRAK.CFG to complain of.
  write_file("elsewhere/log.adi", "<CALL:4>K1AB<STATE:2>OH<BAND:3>20m<MODE:2>CW<QSO_DATE:8>20260301<EOR>");
  const std::string refused =
      "qsotrak-sysop: QSOTRAK.CFG: missing or unreadable (is this the door's directory?); nothing was done.\n";
  // The outputs point back into the real door directory by full path. A command that went on with
  // no players would replace the good bulletin there, so the directory must be checked before the
  // output is touched.
  const std::vector<std::vector<std::string>> commands = {
      {"scores", "--format", "ansi", "-o", dir + "/BULLETIN.ANS"},
      {"scores", "--format", "json"},
      {"players", "--format", "csv", "-o", dir + "/players.csv"},
      {"import", "John", "Smith", "log.adi"},
      {"import", "--dry-run", "John", "Smith", "log.adi"},
  };
  const auto before = tree_of(dir);
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0] + " " + command[1]);
    std::vector<std::string> args{"-C", dir + "/elsewhere"};
    args.insert(args.end(), command.begin(), command.end());
    const Run run = sysop(args);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, refused);
    EXPECT_EQ(sysop({"-C", dir + "/elsewhere", "check"}).code, 2) << "check says the same";
  }
  EXPECT_EQ(tree_of(dir), before) << "nothing written, here or there";

  // The file exists but its first open fails, which must count the same as no file.
  sim.disk.fail(FileOp::open, 1, EACCES, "QSOTRAK.CFG");
  Run run = sysop({"-C", dir, "scores"});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.err, refused);
  sim.disk.clear_faults();
  // The same command without the fault succeeds, so the refusal above came from the unreadable
  // file and from nothing else.
  run = sysop({"-C", dir, "scores"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("W1AW"), std::string::npos);
}

// The output's scratch file is made new: a symbolic link put in its place
// beforehand is taken away, never written through.
TEST_F(SysopCommandTest, OutputScratchFileIsNeverWrittenThroughALink) {
  write_competition(small_competition());
  write_file("victim.txt", "kept");
  // Must follow the program's own naming of scratch files, or the link stands in nobody's way and
  // the test proves nothing. A process id of 4242 gives .scores.txt.node1.4242.tmp.
  const std::string scratch = ".scores.txt.node1." + std::to_string(sim.process_id()) + ".tmp";
  ASSERT_EQ(::symlink("victim.txt", scratch.c_str()), 0);
  const Run run = sysop({"scores", "-o", "scores.txt"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(read_file("victim.txt"), "kept");
  EXPECT_EQ(read_file("scores.txt"), sysop({"scores"}).out);
  EXPECT_FALSE(std::filesystem::is_symlink(scratch) || file_exists(scratch));
}

// One command line and what must come of it. The two texts are parts to be found in the streams,
// not the whole output.
struct Usage {
  // Becomes part of the test's name in GoogleTest, so it must be unique and made of letters and
  // digits.
  const char* name;
  std::vector<std::string> args;
  int code;
  std::string out_has;  // in the standard output
  std::string err_has;  // in the standard error stream
  // GoogleTest finds this by the argument's type and prints the row's name in place of its raw
  // bytes.
  friend void PrintTo(const Usage& u, std::ostream* os) { *os << u.name; }
};

class SysopUsageTest : public SysopTest, public ::testing::WithParamInterface<Usage> {};

TEST_P(SysopUsageTest, HelpAndWrongCommandLines) {
  const Usage& u = GetParam();
  // A list that some rows could change if they ran: a lock or unlock with the wrong arguments must
  // stop before it gets to the file.
  write_file(LOCKOUT_LIST_FILE, "MARY JONES\r\n");
  const Run run = sysop(u.args);
  EXPECT_EQ(run.code, u.code);
  EXPECT_NE(run.out.find(u.out_has), std::string::npos) << run.out;
  EXPECT_NE(run.err.find(u.err_has), std::string::npos) << run.err;
  // On an error the standard output stays empty, so that a caller who sends it to a file does not
  // get the message in his bulletin.
  if (u.code != 0) {
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(read_file(LOCKOUT_LIST_FILE), "MARY JONES\r\n") << "touches no file";
  EXPECT_FALSE(file_exists(STANDINGS_FILE));
}

// A name close to a known one brings a suggestion ("score" gives "scores"), a distant one such as
// "delete" only the list. For one-letter options only the other letter case counts as close: -c
// suggests -C, -x nothing. Where an option and the command are both unknown, the option is
// reported.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, SysopUsageTest,
    ::testing::Values(
        Usage{"Help", {"--help"}, 0, "Usage: qsotrak-sysop [OPTIONS] SUBCOMMAND", ""},
        Usage{"HelpListsEveryCommand", {"--help"}, 0, "unlock", ""},
        Usage{"HelpGivesTheExitCodeOfNoDoorDirectory", {"--help"}, 0,
              "  2  no door directory here (no QSOTRAK.CFG): scores, players, import,\n"
              "     needs and check;",
              ""},
        Usage{"CommandHelp", {"scores", "--help"}, 0, "--format", ""},
        Usage{"NoCommand", {}, 1, "", "qsotrak-sysop: A subcommand is required\n"},
        Usage{"UnknownCommand", {"delete", "John"}, 1, "",
              "qsotrak-sysop: unknown command \"delete\"\nThe commands are: "},
        Usage{"MisspeltCommand", {"score"}, 1, "",
              "qsotrak-sysop: unknown command \"score\"; did you mean \"scores\"?\n"
              "The commands are: scores, players, check, lock, unlock, import"},
        Usage{"MisspeltImport", {"imprt", "John", "Smith", "log.adi"}, 1, "",
              "qsotrak-sysop: unknown command \"imprt\"; did you mean \"import\"?\n"},
        Usage{"MisspeltNeeds", {"need", "John", "Smith"}, 1, "",
              "qsotrak-sysop: unknown command \"need\"; did you mean \"needs\"?\n"},
        Usage{"CommandInCapitals", {"-C", ".", "UNLOCK", "John", "Smith"}, 1, "",
              "unknown command \"UNLOCK\"; did you mean \"unlock\"?\n"},
        Usage{"NoCommandListsThem", {"-C", "."}, 1, "", "A subcommand is required\nThe commands are: "},
        Usage{"CommandAfterTheEndOfOptions", {"--", "lok"}, 1, "",
              "unknown command \"lok\"; did you mean \"lock\"?\n"},
        // Options: the program's before the command, the command's and the
        // program's after it; a value never read as an option.
        Usage{"MisspeltVersion", {"--versoin"}, 1, "",
              "qsotrak-sysop: unknown option --versoin; did you mean --version?\n"
              "Run qsotrak-sysop --help for more.\n"},
        Usage{"OptionInTheWrongCase", {"-c", ".", "check"}, 1, "",
              "qsotrak-sysop: unknown option -c; did you mean -C?\n"},
        Usage{"OneShortOptionNeverStandsForAnother", {"-x", "scores"}, 1, "",
              "qsotrak-sysop: unknown option -x\nRun"},
        Usage{"MisspeltOptionOfACommand", {"scores", "--formt", "html"}, 1, "",
              "qsotrak-sysop: unknown option --formt; did you mean --format?\n"},
        Usage{"MisspeltOptionWithItsValue", {"players", "--ouptut=list.txt"}, 1, "",
              "unknown option --ouptut; did you mean --output?\n"},
        Usage{"OptionOfAnotherCommand", {"check", "--dry-run"}, 1, "", "unknown option --dry-run\nRun"},
        Usage{"OptionOfACommandBeforeIt", {"--format", "json", "scores"}, 1, "", "unknown option --format\n"},
        Usage{"UnknownOptionBeforeAnUnknownCommand", {"--dry", "imprt"}, 1, "", "unknown option --dry\n"},
        Usage{"ValueAttachedToItsOption", {"-C.", "imprt"}, 1, "", "unknown command \"imprt\""},
        Usage{"UnknownOptionOfLock", {"lock", "--force", "John", "Smith"}, 1, "", "unknown option --force\n"},
        Usage{"Version", {"--version"}, 0, "qsotrak-sysop 1.0\n", ""},
        Usage{"UnknownFormat", {"scores", "--format", "pdf"}, 1, "", "pdf not in"},
        Usage{"CsvIsNoScoresFormat", {"scores", "--format", "csv"}, 1, "", "csv not in"},
        Usage{"LockWithoutLastName", {"lock", "John"}, 1, "", "LAST is required"},
        Usage{"UnlockWithThreeNames", {"unlock", "John", "Smith", "Jr"}, 1, "", "qsotrak-sysop: "}),
    [](const auto& p) { return std::string(p.param.name); });

// The commands that the hints list are those that --help lists, all of
// them and in its order: both come from the commands of the command line.
TEST_F(SysopCommandTest, TheHintsListEveryCommandThatHelpLists) {
  const std::string help = sysop({"--help"}).out;
  const size_t from = help.find("\nSubcommands:\n");
  ASSERT_NE(from, std::string::npos) << help;
  std::string list;
  // The heading with its two line ends is 14 characters long, so the search goes on at the first
  // command's line.
  for (const std::string& line : split_lines(help.substr(from + 14), "\n")) {
    if (line.empty()) break;
    // Each line starts with two blanks, then the name up to the next blank. In "  scores  ..."
    // that blank is at 8, and 8 - 2 = 6 characters are taken.
    list += (list.empty() ? "" : ", ") + line.substr(2, line.find(' ', 2) - 2);
  }
  // Only the beginning is fixed, so a new command may be added after import without a change here.
  EXPECT_TRUE(list.starts_with("scores, players, check, lock, unlock, import")) << list;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"-C", "."}, {"frobnicate"}, {"imprt"}}) {
    const Run run = sysop(args);
    EXPECT_EQ(run.code, 1);
    // The line end before and the full stop after hold the hint to the whole list, with nothing
    // missing or added.
    EXPECT_NE(run.err.find("\nThe commands are: " + list + ".\n"), std::string::npos) << run.err;
  }
}

// The sysop's program and the door are one release: the version the
// door's title screen shows.
TEST_F(SysopCommandTest, VersionIsTheDoorsVersion) {
  // The table's Version row spells the number out, so a new QSOTRAK_VERSION needs a change there
  // too.
  const Run run = sysop({"--version"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, std::string("qsotrak-sysop ") + QSOTRAK_VERSION + "\n");
}

// What lock and unlock change is logged, after the lock is let go; what
// they leave as it was is not.
TEST_F(SysopCommandTest, LockAndUnlockLogWhatTheyChanged) {
  // Four commands, two changes: the second finds John Smith there already in another letter case,
  // and Mary Jones was never on the list. Hence two log lines.
  sysop({"lock", "John", "Smith"});
  sysop({"lock", "JOHN", "SMITH"});
  sysop({"unlock", "Mary", "Jones"});
  sysop({"unlock", "john", "smith"});
  EXPECT_EQ(sim.log, (std::vector<std::string>{
                         "12/22/26 00:00:00 [4242] qsotrak-sysop lock: Added John Smith to WASNOT.TXT",
                         "12/22/26 00:00:00 [4242] qsotrak-sysop unlock: Took 1 line naming john "
                         "smith off WASNOT.TXT",
                     }));
  EXPECT_EQ(sim.log_name, "QSOTRAK.LOG");
  // Counts log lines written while the lock was held; there must be none.
  EXPECT_EQ(sim.log_writes_under_lock, 0);
}

TEST_F(SysopCommandTest, LockAndUnlockThroughTheCommand) {
  // With no list file yet, unlock succeeds and does not make an empty one.
  Run run = sysop({"unlock", "John", "Smith"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "John Smith is not on WASNOT.TXT; nothing was changed.\n");
  EXPECT_FALSE(file_exists(LOCKOUT_LIST_FILE));

  run = sysop({"lock", "John", "Smith"});
  EXPECT_EQ(run.out, "Added John Smith to WASNOT.TXT.\n");
  run = sysop({"lock", "Mary", "Jones"});
  // Names go at the end as they were typed, each line ended with CR LF.
  EXPECT_EQ(read_file(LOCKOUT_LIST_FILE), "John Smith\r\nMary Jones\r\n");

  run = sysop({"lock", "JOHN", "SMITH"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "JOHN SMITH is on WASNOT.TXT already; nothing was changed.\n");

  // The name matches in any letter case, and the message repeats it as typed here, not as it stood
  // in the file.
  run = sysop({"unlock", "john", "smith"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "Took 1 line naming john smith off WASNOT.TXT.\n");
  EXPECT_EQ(read_file(LOCKOUT_LIST_FILE), "Mary Jones\r\n");
}

}  // namespace
}  // namespace qsotrak
