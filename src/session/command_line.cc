#include "session/command_line.h"

#include <CLI/CLI.hpp>

#include "session/session.h"

namespace qsotrak {

namespace {

constexpr const char* MISSING_PATH = "-d, --dropfile: PATH missing";

bool is_option(const std::string& argument) { return !argument.empty() && argument[0] == '-'; }

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine line;
  bool help = false;
  bool version = false;
  CLI::App app;
  app.set_help_flag();  // help is ours, printed from usage_text()
  app.add_option("-d,--dropfile", line.drop_file);
  app.add_flag("-h,--help", help);
  app.add_flag("--version", version);
  app.add_option("names", line.names);

  // CLI11 takes its arguments last first.
  std::vector<std::string> arguments;
  for (int i = argc - 1; i >= 1; --i) arguments.emplace_back(argv[i]);
  try {
    app.parse(arguments);
  } catch (const CLI::ArgumentMismatch&) {
    line.action = CommandLine::Action::usage_error;
    line.error = MISSING_PATH;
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
  for (const std::string& name : line.names) {
    if (is_option(name)) {
      line.action = CommandLine::Action::usage_error;
      line.error = "unknown option: " + name;
      return line;
    }
  }
  if (help) {
    line.action = CommandLine::Action::show_help;
  } else if (version) {
    line.action = CommandLine::Action::show_version;
  } else if (line.names.size() == 1 || line.names.size() == 2) {
    line.action = CommandLine::Action::delete_player;
  }
  return line;
}

std::string usage_text() {
  return "Usage: qsotrak [-d PATH]      a door visit for the caller the drop file names\n"
         "       qsotrak FIRST [LAST]   deletes that player and adds him to WASNOT.TXT\n"
         "       qsotrak --help | --version\n"
         "\n"
         "Run in the door's directory: QSOTRAK.CFG and the data files are there.\n"
         "Three or more names also run a door visit; the names are then ignored.\n"
         "\n"
         "Options:\n"
         "  -d, --dropfile PATH  the drop file of this run, in place of QSOTRAK.CFG's\n"
         "                       second line: a file of any name (DORINFO2.DEF), or a\n"
         "                       directory holding DORINFO1.DEF\n"
         "  -h, --help           this text\n"
         "      --version        the program's version\n"
         "\n"
         "Exit codes:\n"
         "  0   the visit ended normally, or the deletion finished\n"
         "  1   a configuration or file error, or a wrong command line\n"
         "  99  the caller's time ran out, he was idle too long, or the line was lost\n";
}

std::string version_text() { return std::string(PROGRAM_NAME) + VERSION_TEXT + "\n"; }

}  // namespace qsotrak
