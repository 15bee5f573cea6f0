#include "session/session.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "door/door_log.h"
#include "door/keyboard_input.h"
#include "door/screens.h"
#include "door/terminal_output.h"
#include "platform/program_exit.h"
#include "platform/sim_files.h"
#include "records/data_files.h"
#include "records/shared_files.h"
#include "records/system_files.h"
#include "support/program_fixture.h"
#include "support/test_players.h"

namespace qsotrak {
namespace {

constexpr size_t npos = std::string::npos;
constexpr const char* CONFIG_ERROR = "SysOp: There is a configuration error!Returning to BBS......";

// A fixed screen as show_screen sends it to the local console.
std::string screen_text(ScreenTable screen) {
  std::string text;
  for (int i = 0; screen[i][0] != '\0'; ++i) text += std::string(screen[i]) + "\r\n";
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

// A player with one state worked on 20 m, as stored.
std::string player_bytes(const char* first, const char* last, const char* call) {
  PlayerRecord p = testing_players::make_player(first, last, call);
  return testing_players::image(testing_players::mark(p, 1, 0x10, 0));
}

class SessionTest : public ProgramTest {
 protected:
  // The door's directory with its configuration, a caller and fresh system
  // files, as after a first visit.
  void door_directory(const std::string& first = "JOHN", const std::string& last = "SMITH",
                      int com_port = 0, int baud = 0) {
    write_config();
    write_drop_file(first, last, com_port, baud);
    create_system_files();
    standings = StandingsBlock{};
    winner = WinnerBlock{};
    sim.errors.clear();
  }
  void name_winner(const char* name) {
    load_system_files();
    store_text(winner.winner_name, name);
    store_text(winner.winner_call, "KB9XYZ");
    save_system_files();
    winner = WinnerBlock{};
  }
  size_t at(ScreenTable screen) const { return sim.console.find(screen_text(screen)); }
  bool ends_with_banner() const {
    const std::vector<std::string> lines = lines_of(sim.console);
    return lines.size() >= 7 && lines[lines.size() - 5] == "QSOTRAK v. 1.0" &&
           sim.console.ends_with("\n\n");
  }
};

TEST_F(SessionTest, SignOffBannerIsNameVersionAndCredits) {
  print_signoff_banner();
  const std::vector<std::string> lines = lines_of(sim.console);
  ASSERT_EQ(lines.size(), 7u) << sim.console;
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "QSOTRAK v. 1.0");
  EXPECT_NE(lines[3].find(' '), npos);  // the first two credit texts, joined by a blank
  EXPECT_FALSE(lines[4].empty());
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(sim.errors, "");
  EXPECT_TRUE(sim.line_out.empty());
}

TEST_F(SessionTest, OneOrTwoArgumentsDeleteAPlayer) {
  struct Case {
    std::vector<std::string> args;
    bool player_file;
    size_t records_left;
  } cases[] = {
      {{"John", "Smith"}, true, 1},
      {{"JOHN"}, true, 2},  // first name alone: the empty last name matches nobody here
      {{"John", "Smith"}, false, 0},
      {{"John"}, false, 0},
  };
  for (const Case& c : cases) {
    std::remove(PLAYER_FILE);
    std::remove(LOCKOUT_LIST_FILE);
    create_system_files();
    if (c.player_file) {
      write_file(PLAYER_FILE, player_bytes("JOHN", "SMITH", "KB9XYZ") +
                                  player_bytes("MARY", "JONES", "N0AAA"));
    }
    sim.console.clear();
    sim.errors.clear();
    // No QSOTRAK.CFG: door mode would end in the configuration error.
    EXPECT_EQ(run_program(c.args), 0) << c.args[0] << " " << c.args.size();
    EXPECT_TRUE(ends_with_banner()) << sim.console;
    EXPECT_EQ(sim.errors.find("configuration"), npos);
    if (c.player_file) {
      EXPECT_EQ(read_file(PLAYER_FILE).size(), c.records_left * PLAYER_RECORD_SIZE);
      EXPECT_TRUE(read_file(LOCKOUT_LIST_FILE).starts_with(c.args[0] + " "));
    }
    EXPECT_EQ(sim.claim_count, 0);
    EXPECT_TRUE(sim.port_log.empty());
  }
}

TEST_F(SessionTest, ConfigurationErrorEndsWithOneLocalMessage) {
  struct Case {
    std::vector<std::string> args;
    bool config;  // QSOTRAK.CFG present, the drop file missing
  } cases[] = {{{}, false}, {{"a", "b", "c"}, false}, {{}, true}};
  for (const Case& c : cases) {
    std::remove("QSOTRAK.CFG");
    if (c.config) write_config();
    sim.errors.clear();
    sim.console.clear();
    EXPECT_EQ(run_program(c.args), 1);
    EXPECT_EQ(sim.errors, CONFIG_ERROR);
    EXPECT_FALSE(file_exists(STANDINGS_FILE));
    EXPECT_FALSE(file_exists(WINNER_FILE));
    EXPECT_FALSE(ends_with_banner());
    EXPECT_TRUE(sim.line_out.empty());
    EXPECT_EQ(sim.claim_count, 0);
    EXPECT_TRUE(sim.port_log.empty());
  }
}

// The host is told where the line is and what it and the console speak,
// before the visit; a socket named with --socket makes a local drop file's
// caller a remote one, whose 255s (IAC IAC) are no keys.
TEST_F(SessionTest, TheLineAndTheCharacterSetsComeFromTheDropFileAndTheOptions) {
  struct Case {
    std::vector<std::string> args;
    Charset locale;
    LineSetup expected;
    bool remote;
  };
  const Case cases[] = {
      {{}, Charset::cp437, LineSetup{-1, false, Charset::cp437, Charset::cp437}, false},
      {{}, Charset::utf8, LineSetup{-1, false, Charset::cp437, Charset::utf8}, false},
      {{"--charset", "cp437"}, Charset::utf8, LineSetup{-1, false, Charset::cp437, Charset::cp437}, false},
      {{"--charset", "UTF-8"}, Charset::cp437, LineSetup{-1, false, Charset::utf8, Charset::utf8}, false},
      {{"--socket", "5"}, Charset::utf8, LineSetup{5, true, Charset::cp437, Charset::utf8}, true},
      // Asking the client for character mode is for a telnet socket only.
      {{"--socket", "5", "--telnet-negotiate"}, Charset::cp437,
       LineSetup{5, true, Charset::cp437, Charset::cp437, true}, true},
      {{"--telnet-negotiate"}, Charset::cp437, LineSetup{-1, false, Charset::cp437, Charset::cp437}, false},
  };
  for (const Case& c : cases) {
    std::string shown = "options:";
    for (const std::string& a : c.args) shown += " " + a;
    SCOPED_TRACE(shown);
    reset_layers_under_test();
    door_directory();
    write_file(ALLOW_LIST_FILE, "");  // a refused caller: any key to the goodbye
    sim.locale = c.locale;
    sim.descriptors[5] = DescriptorKind::stream_socket;
    const int claims_before = sim.claim_count;
    const int setups_before = sim.set_line_count;
    if (c.remote) {
      sim.line_receive("\xff" "a\xff" "b\xff" "c");
    } else {
      sim.type_keys("abc");
    }
    EXPECT_EQ(run_program(c.args), 0);
    EXPECT_EQ(sim.set_line_count - setups_before, 1);
    EXPECT_EQ(sim.line_setup.descriptor, c.expected.descriptor);
    EXPECT_EQ(sim.line_setup.telnet, c.expected.telnet);
    EXPECT_EQ(sim.line_setup.telnet_negotiate, c.expected.telnet_negotiate);
    EXPECT_EQ(sim.line_setup.line_charset, c.expected.line_charset);
    EXPECT_EQ(sim.line_setup.console_charset, c.expected.console_charset);
    EXPECT_EQ(sim.claim_count - claims_before, c.remote ? 1 : 0);
    EXPECT_EQ(sim.line_pending(), 0u);
    EXPECT_EQ(sim.keys_pending(), 0u);
  }
}

TEST_F(SessionTest, RefusedCallerSeesTheHonorRollAndGoodbye) {
  door_directory("JOHN", "SMITH", 1, 38400);
  write_file(ALLOW_LIST_FILE, "");
  // Title, access denied, honor roll: typed once the door waits for them.
  sim.at(1, [this] { sim.line_receive("xyz"); });
  EXPECT_EQ(run_program({}), 0);
  EXPECT_EQ(sim.line_pending(), 0u);
  EXPECT_NE(sim.line_out.find("Any key to continue . . ."), npos);
  // The local console has a copy of what the caller was sent.
  const std::string& out = sim.console;
  size_t title = out.find(screen_text(TITLE_SCREEN));
  size_t version = out.find(VERSION_TEXT, title);
  size_t denied = out.find(screen_text(ACCESS_DENIED_SCREEN), version);
  size_t honor = out.find(screen_text(HONOR_ROLL_SCREEN), denied);
  size_t goodbye = out.find(screen_text(GOODBYE_SCREEN), honor);
  EXPECT_NE(goodbye, npos);
  EXPECT_EQ(out.find(screen_text(RULES_SCREEN)), npos);
  EXPECT_EQ(out.find(screen_text(TIME_EXPIRED_SCREEN)), npos);
  EXPECT_FALSE(file_exists(PLAYER_FILE));
  EXPECT_EQ(sim.claim_count, 1);
  EXPECT_EQ(sim.release_count, 1);
  EXPECT_FALSE(sim.line_claimed);
  EXPECT_TRUE(ends_with_banner()) << sim.console;
  EXPECT_EQ(sim.line_out.find("QSOTRAK v. 1.0\n"), npos);  // the banner never goes to the caller
  EXPECT_EQ(sim.errors, "");
}

TEST_F(SessionTest, NewCallerRegistersAndLeavesByTheHonorRoll) {
  write_config();
  write_drop_file("JOHN", "SMITH");
  // Title, call sign, the board's Q, the honor roll.
  type_visit("x" "kb9xyz\r" "Q\r" "x");
  EXPECT_EQ(run_program({}), 0);
  EXPECT_EQ(sim.keys_pending(), 0u);
  // SYSTEM.DAT was missing: created, reported, before the visit.
  EXPECT_EQ(sim.errors, "\n\nCreating necessary System files...\n\n");
  EXPECT_TRUE(file_exists(WINNER_FILE));
  EXPECT_EQ(read_file(PLAYER_FILE).size(), PLAYER_RECORD_SIZE);
  EXPECT_EQ(testing_players::standings_on_disk().player_count, 1);
  size_t title = at(TITLE_SCREEN);
  size_t rules = sim.console.find(screen_text(RULES_SCREEN), title);
  size_t honor = sim.console.find(screen_text(HONOR_ROLL_SCREEN), rules);
  size_t goodbye = sim.console.find(screen_text(GOODBYE_SCREEN), honor);
  EXPECT_NE(goodbye, npos);
  EXPECT_EQ(at(WINNER_SCREEN), npos);  // nobody has won yet
  EXPECT_TRUE(ends_with_banner());
}

// Each layer's reset puts back everything that a visit leaves in memory: a
// whole visit of a remote caller, run again after the resets on the same
// files, sends him the same bytes and leaves the same files as the first.
TEST_F(SessionTest, AVisitAfterTheResetsIsAFirstVisit) {
  struct Visit {
    int code;
    std::string line;
    std::string console;
    std::string players;
    std::string standings;
  };
  const auto visit = [&] {
    std::remove(PLAYER_FILE);
    std::remove(STANDINGS_FILE);
    std::remove(WINNER_FILE);
    sim.line_out.clear();
    sim.console.clear();
    sim.errors.clear();
    write_config();
    write_drop_file("JOHN", "SMITH", 1, 2400);
    // Title; call sign; 20 m from the band menu, Texas, a bad state, quit;
    // the honor roll.
    sim.line_receive_once_shown(ANY_KEY_PROMPT, "x");
    sim.line_receive_once_shown("Enter your CALLSIGN", "kb9xyz\r" "B\r4" "TX\r" "ZZ\r" "Q\r" "x");
    const int code = run_program({});
    return Visit{code, sim.line_out, sim.console, read_file(PLAYER_FILE),
                 read_file(STANDINGS_FILE)};
  };
  const Visit first = visit();
  ASSERT_EQ(first.code, 0);
  ASSERT_EQ(first.players.size(), PLAYER_RECORD_SIZE);  // registered, and his board saved
  ASSERT_NE(first.line.find("Not a valid"), npos);      // the bad state's message
  reset_layers_under_test();
  const Visit second = visit();
  EXPECT_EQ(second.code, first.code);
  EXPECT_EQ(second.line, first.line);
  EXPECT_EQ(second.console, first.console);
  EXPECT_EQ(second.players, first.players);
  EXPECT_EQ(second.standings, first.standings);
}

TEST_F(SessionTest, LatestWinnerIsShownToEveryCaller) {
  door_directory();
  name_winner("Mary Jones");
  write_file(ALLOW_LIST_FILE, "");
  sim.type_keys("wxyz");  // title, winner, access denied, honor roll
  EXPECT_EQ(run_program({}), 0);
  EXPECT_EQ(sim.keys_pending(), 0u);
  size_t win = at(WINNER_SCREEN);
  EXPECT_NE(win, npos);
  EXPECT_NE(sim.console.find("Mary Jones", win), npos);
  EXPECT_LT(win, at(ACCESS_DENIED_SCREEN));
}

TEST_F(SessionTest, TimeRunningOutAtAnyPromptEndsWith99) {
  struct Case {
    const char* name;
    const char* keys;  // then nothing until the inactivity limit
    bool winner;
    bool refused;
  } cases[] = {
      {"title", "", false, false},
      {"title, 255 typed", "\xff", false, false},
      {"winner", "x", true, false},
      {"access denied", "x", false, true},
      {"honor roll", "xy", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_layers_under_test();
    sim.console.clear();
    std::remove(ALLOW_LIST_FILE);
    door_directory();
    // A registered player with a mark, whom the stale SYSTEM.DAT does not count yet.
    write_file(PLAYER_FILE, player_bytes("MARY", "JONES", "N0AAA"));
    if (c.winner) name_winner("Mary Jones");
    if (c.refused) write_file(ALLOW_LIST_FILE, "");
    type_visit(c.keys);
    EXPECT_EQ(run_program({}), 99);
    size_t expired = at(TIME_EXPIRED_SCREEN);
    EXPECT_NE(expired, npos);
    EXPECT_EQ(at(GOODBYE_SCREEN), npos);
    EXPECT_TRUE(ends_with_banner());
    StandingsBlock recomputed = testing_players::standings_on_disk();
    EXPECT_EQ(recomputed.player_count, 1);
    EXPECT_EQ(recomputed.competitors[0], 1);
  }
}

TEST_F(SessionTest, DataFileErrorsEndWith1BeforeOrAfterTheLineIsOpened) {
  // SYSTEM.DAT read-only: it cannot be created anew, and the line is never opened.
  door_directory("JOHN", "SMITH", 1, 38400);
  chmod(STANDINGS_FILE, 0444);
  EXPECT_EQ(run_program({}), 1);
  EXPECT_EQ(sim.errors, std::string("\n\nCreating necessary System files...\n\n") + COULDNT_OPEN_LOWER);
  EXPECT_EQ(sim.claim_count, 0);
  EXPECT_TRUE(sim.port_log.empty());
  EXPECT_TRUE(sim.line_out.empty());
  EXPECT_FALSE(ends_with_banner());

  // WINNERS.DAT missing: the title is shown, then the run ends without
  // giving the line back.
  chmod(STANDINGS_FILE, 0644);
  std::remove(WINNER_FILE);
  sim.errors.clear();
  sim.line_out.clear();
  EXPECT_EQ(run_program({}), 1);
  EXPECT_EQ(sim.errors, COULDNT_OPEN_LOWER);
  EXPECT_NE(at(TITLE_SCREEN), npos);
  EXPECT_FALSE(file_exists(WINNER_FILE));
  EXPECT_TRUE(sim.line_claimed);
  EXPECT_FALSE(ends_with_banner());
}

// The log through whole runs: what each kind of run writes, from its start
// to its end with the exit code and why.
constexpr const char* LOG_STAMP = "12/22/26 00:00:00 [4242] ";

class SessionLogTest : public ProgramTest {
 protected:
  // The events logged, without the stamp that begins every line.
  std::vector<std::string> events() const {
    std::vector<std::string> texts;
    if (!sim.log.empty()) {
      EXPECT_EQ(sim.log_name, "QSOTRAK.LOG");
    }
    for (const std::string& line : sim.log) {
      EXPECT_TRUE(line.starts_with(LOG_STAMP)) << line;
      texts.push_back(line.substr(std::string(LOG_STAMP).size()));
    }
    return texts;
  }
  std::string start_line(const char* caller = "JOHN SMITH") const {
    return "start: drop file " + dir + "/DORINFO1.DEF, caller " + caller + ", local console";
  }
};

TEST_F(SessionLogTest, EachRunLogsItsStartItsEventsAndItsEnd) {
  struct Case {
    const char* name;
    int minutes_left;
    bool refused;
    const char* keys;  // then nothing: the inactivity limit, when it comes to that
    bool caller_gone;
    int exit_code;
    std::vector<std::string> middle;  // between the start and the end
    std::string end;
  };
  const Case cases[] = {
      {"quit", 60, false, "x" "kb9xyz\r" "Q\r" "x", false, 0,
       {"registered JOHN SMITH as KB9XYZ"}, "end: exit 0, quit"},
      {"refused", 60, true, "xyz", false, 0, {}, "end: exit 0, refused"},
      {"idle", 60, false, "x", false, 99, {}, "end: exit 99, idle"},
      {"time limit", 2, false, "x", false, 99, {}, "end: exit 99, time limit"},
      {"hang-up", 60, false, "", true, 99, {}, "end: exit 99, hang-up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(PLAYER_FILE);
    std::remove(ALLOW_LIST_FILE);
    reset_layers_under_test();
    sim.log.clear();
    write_config();
    write_drop_file("JOHN", "SMITH", 0, 0, 1, c.minutes_left);
    if (c.refused) write_file(ALLOW_LIST_FILE, "");
    sim.set_caller_gone(c.caller_gone);
    type_visit(c.keys);
    EXPECT_EQ(run_program({}), c.exit_code);
    std::vector<std::string> expected{start_line()};
    expected.insert(expected.end(), c.middle.begin(), c.middle.end());
    expected.push_back(c.end);
    EXPECT_EQ(events(), expected);
  }
}

TEST_F(SessionLogTest, ConfigurationErrorNamesTheFileThatCouldNotBeRead) {
  EXPECT_EQ(run_program({}), 1);
  write_config();
  EXPECT_EQ(run_program({"-d", "NODE7.DEF"}), 1);
  EXPECT_EQ(events(), (std::vector<std::string>{
                          "end: exit 1, configuration error: cannot read QSOTRAK.CFG",
                          "end: exit 1, configuration error: cannot read the drop file NODE7.DEF",
                      }));
}

// A drop file that is there but cannot be taken is the configuration error
// too, and the log says why; so is a line it hands over that is not what it
// says. Nothing is written to the data files.
TEST_F(SessionLogTest, ConfigurationErrorSaysWhyTheDropFileWasRefused) {
  write_config();
  write_file("NODE7.TXT", "Hello,\r\nthis is no drop file.\r\n");
  write_file("DOOR32.SYS", "2\r\n-1\r\n38400\r\nBBS\r\n1\r\nJOHN SMITH\r\n");
  write_file("SERIAL.SYS", "1\r\n6\r\n38400\r\nBBS\r\n1\r\nJOHN SMITH\r\n");
  sim.descriptors[6] = DescriptorKind::pipe;
  EXPECT_EQ(run_program({"-d", "NODE7.TXT"}), 1);
  EXPECT_EQ(run_program({"-d", "DOOR32.SYS"}), 1);
  EXPECT_EQ(run_program({"-d", "SERIAL.SYS"}), 1);
  const std::string message = "SysOp: There is a configuration error!Returning to BBS......";
  EXPECT_EQ(sim.errors, message + message + message);
  EXPECT_EQ(events(), (std::vector<std::string>{
                          "end: exit 1, configuration error: cannot read the drop file NODE7.TXT: "
                          "not a DORINFO, DOOR32.SYS or DOOR.SYS drop file",
                          "end: exit 1, configuration error: cannot read the drop file DOOR32.SYS: "
                          "the handle of the serial line or socket that it hands over is not a descriptor number",
                          "end: exit 1, configuration error: "
                          "the caller's line, descriptor 6, is a pipe, not a terminal",
                      }));
  EXPECT_FALSE(file_exists(STANDINGS_FILE));
  EXPECT_FALSE(file_exists(WINNER_FILE));
}

// A file error names the operation and the file that failed, and why.
TEST_F(SessionLogTest, FileErrorNamesTheOperationAndTheFile) {
  write_config();
  write_drop_file("JOHN", "SMITH");
  create_system_files();
  sim.disk.fail(FileOp::rename, 1, ENOSPC, STANDINGS_FILE);
  type_visit("x" "kb9xyz\r" "Q\r" "x");
  EXPECT_EQ(run_program({}), 1);
  ASSERT_FALSE(events().empty());
  EXPECT_EQ(events().back(),
            "end: exit 1, file error: rename SYSTEM.TMP to SYSTEM.DAT: No space left on device");
}

TEST_F(SessionLogTest, DeletionIsARunOfItsOwn) {
  write_file(PLAYER_FILE, testing_players::image(testing_players::make_player("John", "Smith", "W1AW")));
  create_system_files();
  EXPECT_EQ(run_program({"John", "Smith"}), 0);
  EXPECT_EQ(events(), (std::vector<std::string>{
                          "start: delete player John Smith",
                          "removed 1 record of John Smith from the player file",
                          "locked out John Smith",
                          "end: exit 0, deletion finished",
                      }));
}

// The count is the truth of what happened, nobody removed included; the
// terminal's lines stay the same either way.
TEST_F(SessionLogTest, DeletionSaysHowManyRecordsItRemoved) {
  using testing_players::make_player;
  const std::string records[] = {
      testing_players::images({make_player("Mary", "Jones", "KB9XYZ")}),
      testing_players::images({make_player("John", "Smith", "W1AW"),
                               make_player("Mary", "Jones", "KB9XYZ"),
                               make_player("JOHN", "SMITH", "W1AW")}),
  };
  const char* removed[] = {"removed 0 records of John Smith from the player file",
                           "removed 2 records of John Smith from the player file"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(removed[i]);
    sim.log.clear();
    write_file(PLAYER_FILE, records[i]);
    create_system_files();
    EXPECT_EQ(run_program({"John", "Smith"}), 0);
    ASSERT_EQ(events().size(), 4u);
    EXPECT_EQ(events()[1], removed[i]);
    EXPECT_NE(sim.console.find("\nDeleting user : John Smith\nUpdating files\n"
                               "Adding user to lockout file\n"),
              std::string::npos);
    sim.console.clear();
  }
}

// Nothing is written to the log while the competition lock is held, for a
// log that makes the door wait would keep every other node from the files:
// what happens under the lock is logged, in its order and with its time,
// once the lock is let go.
TEST_F(SessionLogTest, NothingIsLoggedWhileTheLockIsHeld) {
  {
    CompetitionLock outer(COULDNT_OPEN_UPPER);
    log_event("first");
    {
      CompetitionLock inner(COULDNT_OPEN_UPPER);
      sim.set_today(Date{12, 22, 2026, 1, 2, 3});
      log_event("second");
    }
    EXPECT_TRUE(sim.log.empty()) << "the outer lock is still held";
  }
  EXPECT_EQ(sim.log, (std::vector<std::string>{std::string(LOG_STAMP) + "first",
                                               "12/22/26 01:02:03 [4242] second"}));

  struct Run {
    const char* name;
    std::vector<std::string> args;
    const char* keys;
    std::string logged;  // among the events
  };
  const Run runs[] = {
      {"registration", {}, "x" "kb9xyz\r" "Q\r" "x", "registered JOHN SMITH as KB9XYZ"},
      {"refusal without a call sign", {}, "x" "\r" "xx", "no call sign given: locked out"},
      {"deletion", {"John", "Smith"}, "", "locked out John Smith"},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.name);
    std::remove(PLAYER_FILE);
    reset_layers_under_test();
    sim.log.clear();
    sim.log_writes_under_lock = 0;
    sim.set_today(Date{12, 22, 2026});
    write_config();
    write_drop_file("JOHN", "SMITH");
    create_system_files();
    write_file(PLAYER_FILE, testing_players::image(testing_players::make_player("John", "Smith", "W1AW")));
    if (r.args.empty()) std::remove(PLAYER_FILE);
    type_visit(r.keys);
    EXPECT_EQ(run_program(r.args), 0);
    const std::vector<std::string> logged = events();
    EXPECT_NE(std::find(logged.begin(), logged.end(), r.logged), logged.end());
    EXPECT_GT(sim.disk.count(FileOp::lock), 0) << "the run took the lock";
    EXPECT_EQ(sim.log_writes_under_lock, 0);
  }
}

// A socket named on the command line is the caller's line whatever the
// drop file says; one that is not open, or not a connected stream socket,
// is the configuration error.
TEST_F(SessionLogTest, TheLogNamesASocketHandedOverAndOneThatIsRefused) {
  write_config();
  write_drop_file("JOHN", "SMITH");
  sim.set_caller_gone(true);
  sim.descriptors[7] = DescriptorKind::stream_socket;
  sim.descriptors[0] = DescriptorKind::terminal;
  EXPECT_EQ(run_program({"--socket", "7"}), 99);
  EXPECT_EQ(run_program({"--socket", "9"}), 1);
  EXPECT_EQ(run_program({"--socket", "0"}), 1);
  EXPECT_EQ(events(), (std::vector<std::string>{
                          "start: drop file " + dir + "/DORINFO1.DEF, caller JOHN SMITH, telnet socket 7",
                          "end: exit 99, hang-up",
                          "end: exit 1, configuration error: the caller's line, descriptor 9, is not open",
                          "end: exit 1, configuration error: the caller's line, descriptor 0, is a terminal, "
                          "not a connected stream socket",
                      }));
}

TEST_F(SessionLogTest, ALogThatCannotBeWrittenDoesNotStopTheDoor) {
  sim.log_fails = true;
  write_config();
  write_drop_file("JOHN", "SMITH");
  type_visit("x" "kb9xyz\r" "Q\r" "x");
  EXPECT_EQ(run_program({}), 0);
  EXPECT_EQ(read_file(PLAYER_FILE).size(), PLAYER_RECORD_SIZE);
}

}  // namespace
}  // namespace qsotrak
