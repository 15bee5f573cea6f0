/*
 * Runs tables of arguments through parse_command_line and compares the fields that come back. Each
 * row is given a program name in front, as a real argument array has, and is parsed afresh, so
 * rows do not depend on one another. The first two tests ask of a usage error only that it has
 * some message; the last compares the exact text.
 */
#include "session/command_line.h"

#include <gtest/gtest.h>

namespace qsotrak {
namespace {

using Action = CommandLine::Action;

// Covers how the number of names picks the action, and that options may stand before, between or
// after names without changing that number.
TEST(CommandLineTest, OptionsAndNames) {
  struct Case {
    std::vector<const char*> args;
    Action action;
    std::vector<std::string> names;
    std::string drop_file;
  };
  // In "-d -h" the -h stands where the path belongs, so the row expects an error and not the help.
  // "John -5" must fail too: taken as two names, it would be a deletion.
  const Case cases[] = {
      {{}, Action::door_visit, {}, ""},
      {{"John"}, Action::delete_player, {"John"}, ""},
      {{"John", "Smith"}, Action::delete_player, {"John", "Smith"}, ""},
      {{"John", "Smith", "extra"}, Action::door_visit, {"John", "Smith", "extra"}, ""},
      {{"-d", "/bbs/node2"}, Action::door_visit, {}, "/bbs/node2"},
      {{"--dropfile", "DORINFO2.DEF"}, Action::door_visit, {}, "DORINFO2.DEF"},
      {{"--dropfile=C:\\BBS\\NODE2"}, Action::door_visit, {}, "C:\\BBS\\NODE2"},
      {{"John", "-d", "x", "Smith"}, Action::delete_player, {"John", "Smith"}, "x"},
      {{"--help"}, Action::show_help, {}, ""},
      {{"-h", "John"}, Action::show_help, {"John"}, ""},
      {{"--version"}, Action::show_version, {}, ""},
      {{"-x"}, Action::usage_error, {}, ""},
      {{"--dropfile"}, Action::usage_error, {}, ""},
      {{"-d", "-h"}, Action::usage_error, {}, ""},
      {{"John", "-5"}, Action::usage_error, {}, ""},
      {{"-"}, Action::usage_error, {}, ""},
  };
  for (const Case& c : cases) {
    // The parser skips the first element, so without this one it would lose the first real
    // argument. No null pointer ends the array, as the parser goes by the count alone.
    std::vector<const char*> argv{"qsotrak"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string shown;
    // Names the failing row by its arguments, since the rows have no titles.
    for (const char* a : c.args) shown += std::string(a) + " ";
    SCOPED_TRACE(shown);
    const CommandLine line = parse_command_line(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(line.action, c.action);
    if (c.action == Action::usage_error) {
      EXPECT_FALSE(line.error.empty());
      // Skips the comparisons below, so the names and path written in a usage_error row are only
      // fillers.
      continue;
    }
    EXPECT_EQ(line.names, c.names);
    EXPECT_EQ(line.drop_file, c.drop_file);
  }
}

// Socket and charset are optionals, so the rows tell "not given" (nullopt) from a value,
// descriptor 0 included.
TEST(CommandLineTest, SocketAndCharset) {
  struct Case {
    std::vector<const char*> args;
    Action action;
    std::optional<int32_t> socket;
    std::optional<Charset> charset;
    // Defaults to false so that only the rows with --telnet-negotiate need to state it.
    bool negotiate = false;
  };
  // The bad sockets fail for different reasons: "-1" for its sign, "five" for its letters,
  // "9999999999" for having ten digits where nine are allowed. Charset names are accepted in
  // either case, and "UTF8" without its hyphen.
  const Case cases[] = {
      {{}, Action::door_visit, std::nullopt, std::nullopt},
      {{"--socket", "0", "--telnet-negotiate"}, Action::door_visit, 0, std::nullopt, true},
      {{"--telnet-negotiate", "-d", "door32.sys"}, Action::door_visit, std::nullopt, std::nullopt, true},
      {{"--socket", "5"}, Action::door_visit, 5, std::nullopt},
      {{"--socket=0"}, Action::door_visit, 0, std::nullopt},
      {{"-d", "door32.sys", "--socket", "12", "--charset", "utf-8"}, Action::door_visit, 12, Charset::utf8},
      {{"--charset", "UTF8"}, Action::door_visit, std::nullopt, Charset::utf8},
      {{"--charset", "CP437"}, Action::door_visit, std::nullopt, Charset::cp437},
      {{"--socket"}, Action::usage_error, std::nullopt, std::nullopt},
      {{"--socket", "-1"}, Action::usage_error, std::nullopt, std::nullopt},
      {{"--socket", "five"}, Action::usage_error, std::nullopt, std::nullopt},
      {{"--socket", "9999999999"}, Action::usage_error, std::nullopt, std::nullopt},
      {{"--charset"}, Action::usage_error, std::nullopt, std::nullopt},
      {{"--charset", "latin1"}, Action::usage_error, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"qsotrak"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    SCOPED_TRACE(shown);
    const CommandLine line = parse_command_line(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(line.action, c.action);
    if (c.action == Action::usage_error) {
      EXPECT_FALSE(line.error.empty());
      continue;
    }
    // Compares optional with optional: a parser that left out --socket 0 would fail here, because
    // nullopt is not equal to 0.
    EXPECT_EQ(line.socket, c.socket);
    EXPECT_EQ(line.charset, c.charset);
    EXPECT_EQ(line.telnet_negotiate, c.negotiate);
  }
}

// --rlogin is a door visit of its own kind: no drop file, no names.
TEST(CommandLineTest, Rlogin) {
  struct Case {
    std::vector<const char*> args;
    Action action;
    bool rlogin;
    std::string error;
  };
  // The refused rows still expect rlogin to be true, because the flag is set during parsing,
  // before the combination is checked. Three names would otherwise mean a door visit; beside
  // --rlogin they are an error. With --help the same flag is harmless and help is shown.
  const Case cases[] = {
      {{"--rlogin"}, Action::door_visit, true, ""},
      {{"--rlogin", "--socket", "3", "--charset", "utf-8"}, Action::door_visit, true, ""},
      {{"--socket", "3"}, Action::door_visit, false, ""},
      {{"--rlogin", "--help"}, Action::show_help, true, ""},
      {{"--rlogin", "-d", "DOOR32.SYS"}, Action::usage_error, true, "--rlogin reads no drop file: -d is not for it"},
      {{"--rlogin", "John", "Smith"}, Action::usage_error, true, "--rlogin takes no names"},
      {{"a", "b", "c", "--rlogin"}, Action::usage_error, true, "--rlogin takes no names"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"qsotrak"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandLine line = parse_command_line(static_cast<int>(argv.size()), argv.data());
    // There is no trace in this loop, so a failure here is marked by the row's number of
    // arguments.
    EXPECT_EQ(line.action, c.action) << c.args.size();
    EXPECT_EQ(line.rlogin, c.rlogin);
    // Checked for every row, so an accepted command line must also leave the error empty.
    EXPECT_EQ(line.error, c.error);
  }
}

}  // namespace
}  // namespace qsotrak
