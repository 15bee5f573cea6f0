// The program's command line. Arguments that begin with "-" are options;
// the others are names, which keep the meaning they have always had: one
// or two of them (first and last name) delete that player, none or three
// or more run a door visit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace qsotrak {

struct CommandLine {
  enum class Action {
    door_visit,     // no names, or three or more
    delete_player,  // one or two names
    show_help,      // -h, --help
    show_version,   // --version
    usage_error,    // an unknown option, an option without its value
  };
  Action action = Action::door_visit;
  std::vector<std::string> names;
  std::string drop_file;  // -d PATH; empty when not given
  std::optional<int32_t> socket;    // --socket N: the caller's telnet socket
  bool telnet_negotiate = false;    // --telnet-negotiate: the door asks for character mode
  std::optional<Charset> charset;   // --charset utf-8|cp437
  bool rlogin = false;              // --rlogin: the caller comes over rlogin, with no drop file
  std::string error;      // what was wrong, for usage_error
};

// Reads the arguments after the program's name. Touches no file.
CommandLine parse_command_line(int argc, const char* const* argv);

// What --help prints: the forms of the command, the options, the exit codes.
std::string usage_text();

// The version line: the program's name and version.
std::string version_text();

}  // namespace qsotrak
