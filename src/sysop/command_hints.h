// What the sysop's program says of a command line that its parser refused:
// the first word that is wrong, judged by the commands and options that the
// command line defines (the program's, and each command's own), with the
// nearest right word as a suggestion and the list of the commands.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace qsotrak {

// The message for a command line of `app` that did not parse, each line
// ended with its line end and begun with `program`'s name; empty when none
// of these is what is wrong (the parser's own message is then the one):
//  - no command: "A subcommand is required", then the commands;
//  - a word where the command belongs that is none: "unknown command", the
//    nearest command when one is near, then the commands;
//  - an option that the program (before the command) or the command and
//    the program (after it) do not have: "unknown option", the nearest
//    option there when one is near.
std::string command_line_hint(const CLI::App& app, const std::string& program, int argc,
                              const char* const* argv);

}  // namespace qsotrak
