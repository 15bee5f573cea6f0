/*
 * Turns the argument array into a CommandLine in two stages. CLI11 first sorts the arguments into
 * texts, flags and names. The checks after it then convert those texts and pick the action. The
 * first check that fails returns at once with usage_error and a message, so a caller must look at
 * the action before trusting the other fields, which may be only partly filled. Parse errors from
 * CLI11 are caught here and nothing is printed; the usage and version texts are returned as
 * strings.
 */
#include "session/command_line.h"

#include <CLI/CLI.hpp>

#include <cctype>

#include "session/session.h"

namespace qsotrak {

namespace {

// Shared by two cases: nothing follows -d at all, or what follows is itself an option.
constexpr const char* MISSING_PATH = "-d, --dropfile: PATH missing";

// An empty text is no option, so a drop file that was not given passes this test. A lone "-"
// counts as one.
bool is_option(const std::string& argument) { return !argument.empty() && argument[0] == '-'; }

// The cast to unsigned char matters: tolower is undefined for a negative char, which a byte above
// 127 can be.
std::string lower_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The descriptor number of --socket: digits only, within an int.
std::optional<int32_t> descriptor_number(const std::string& text) {
  // Nine digits reach at most 999999999, below the int32_t limit of 2147483647, so the sum below
  // cannot overflow. Leading zeros count towards the nine.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // For "12", n goes 0, 1, 12.
    n = n * 10 + (c - '0');
  }
  return n;
}

std::optional<Charset> charset_named(const std::string& text) {
  const std::string name = lower_case(text);
  if (name == "utf-8" || name == "utf8") return Charset::utf8;
  if (name == "cp437") return Charset::cp437;
  return std::nullopt;
}

}  // namespace

// CLI11 holds references to the variables bound below and fills them during parse, so they must
// outlive that call.
CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine line;
  bool help = false;
  bool version = false;
  CLI::App app;
  app.set_help_flag();  // help is ours, printed from usage_text()
  app.add_option("-d,--dropfile", line.drop_file);
  // Both values are taken as plain text, so that the helpers above decide what is valid and the
  // error can quote what was typed.
  std::string socket_text;
  std::string charset_text;
  app.add_option("--socket", socket_text);
  app.add_option("--charset", charset_text);
  app.add_flag("--telnet-negotiate", line.telnet_negotiate);
  app.add_flag("-h,--help", help);
  app.add_flag("--version", version);
  app.add_flag("--rlogin", line.rlogin);
  app.add_option("names", line.names);

  // CLI11 takes its arguments last first.
  std::vector<std::string> arguments;
  // Stops at 1 to leave out the program's name.
  for (int i = argc - 1; i >= 1; --i) arguments.emplace_back(argv[i]);
  try {
    app.parse(arguments);
  } catch (const CLI::ArgumentMismatch& e) {
    line.action = CommandLine::Action::usage_error;
    const std::string what = e.what();
    // ArgumentMismatch is a ParseError, so its handler has to come first. Only the drop file gets
    // its own wording; other options keep the library's message.
    line.error = what.find("dropfile") != std::string::npos ? MISSING_PATH : what;
    return line;
  } catch (const CLI::ParseError& e) {
    line.action = CommandLine::Action::usage_error;
    line.error = e.what();
    return line;
  }
  // A value that is itself an option means the option's value is missing;
  // a name that looks like an option ("-x", "-") is an unknown option.
  if (is_option(line.drop_file)) {
    line.action = CommandLine::Action::usage_error;
    line.error = MISSING_PATH;
    return line;
  }
  // Asks whether the option was given, not whether its text is empty: without --socket the field
  // stays nullopt, but once given it must convert.
  if (app.count("--socket")) {
    line.socket = descriptor_number(socket_text);
    if (!line.socket) {
      line.action = CommandLine::Action::usage_error;
      line.error = "--socket: N must be a descriptor number, not \"" + socket_text + "\"";
      return line;
    }
  }
  if (app.count("--charset")) {
    line.charset = charset_named(charset_text);
    if (!line.charset) {
      line.action = CommandLine::Action::usage_error;
      line.error = "--charset: utf-8 or cp437, not \"" + charset_text + "\"";
      return line;
    }
  }
  for (const std::string& name : line.names) {
    if (is_option(name)) {
      line.action = CommandLine::Action::usage_error;
      line.error = "unknown option: " + name;
      return line;
    }
  }
  // An rlogin caller is a door visit of its own kind: his name comes with
  // his connection, never from a drop file or the command line.
  if (line.rlogin && !help && !version && (app.count("--dropfile") || !line.names.empty())) {
    line.action = CommandLine::Action::usage_error;
    // With both a drop file and names, the drop file is the one reported.
    line.error = app.count("--dropfile") ? "--rlogin reads no drop file: -d is not for it"
                                         : "--rlogin takes no names";
    return line;
  }
  // Help wins over version, and both over names, so "-h John" deletes nobody. The checks above
  // still come first: "--help --charset latin1" is a usage error.
  if (help) {
    line.action = CommandLine::Action::show_help;
  } else if (version) {
    line.action = CommandLine::Action::show_version;
  } else if (line.names.size() == 1 || line.names.size() == 2) {
    line.action = CommandLine::Action::delete_player;
  }
  return line;
}

// Kept by hand, since CLI11's own help is switched off: an option added to the parser must be
// added here too.
std::string usage_text() {
  return "Usage: qsotrak [-d PATH]      a door visit for the caller the drop file names\n"
         "       qsotrak --rlogin       a door visit for a caller sent over rlogin\n"
         "       qsotrak FIRST [LAST]   deletes that player and adds him to WASNOT.TXT\n"
         "       qsotrak --help | --version\n"
         "\n"
         "Run in the door's directory: QSOTRAK.CFG and the data files are there.\n"
         "Three or more names also run a door visit; the names are then ignored.\n"
         "\n"
         "Options:\n"
         "  -d, --dropfile PATH  the drop file of this run, in place of QSOTRAK.CFG's\n"
         "                       second line: a file of any name, or a directory\n"
         "      --socket N       the caller is on telnet socket N, a descriptor inherited\n"
         "      --telnet-negotiate  ask the client on a telnet socket for character mode\n"
         "      --rlogin         the caller is on rlogin, raw 8-bit: standard input and\n"
         "                       output, or --socket N; no drop file is read\n"
         "      --charset CS     utf-8 or cp437: what the caller's terminal and the local\n"
         "                       console speak (else cp437, and the console's locale's)\n"
         "  -h, --help           this text\n"
         "      --version        the program's version\n"
         "\n"
         "Exit codes:\n"
         "  0   the visit ended normally, or the deletion finished\n"
         "  1   a configuration or file error, a wrong command line, or a refused start\n"
         "  99  the caller's time ran out, he was idle too long, or the line was lost\n";
}

// The two constants are joined with nothing between them, so any blank has to be part of one of
// them.
std::string version_text() { return std::string(PROGRAM_NAME) + VERSION_TEXT + "\n"; }

}  // namespace qsotrak
