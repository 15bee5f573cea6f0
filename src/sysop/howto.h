// qsotrak-sysop howto: how to play, for the callers, as a bulletin that a
// BBS shows from its menus (ANSI) or as plain text. It says how to choose a
// band or a mode, how to mark a state and clear its mark, how a category is
// won and how to leave, in the board's own keys.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace qsotrak {

struct HowtoRequest {
  std::string format = "text";
  std::string output;
};

// The text, with the eighth mode named `eighth_mode` (empty: the sysop's
// own mode, unnamed). Plain text: ASCII lines of at most 79 characters,
// each ended by LF. ANSI: the same lines in colour, the screen cleared
// first, each ended by CR LF.
std::string howto_text(const std::string& eighth_mode);
std::string howto_ansi(const std::string& eighth_mode);

// The command, added to the sysop's program.
CLI::App* add_howto_command(CLI::App& app, HowtoRequest& request);

// Writes the text to the standard output or to the file of -o. The eighth
// mode is named as QSOTRAK.CFG names it, when the door's directory has one.
void run_howto(const HowtoRequest& request);

}  // namespace qsotrak
