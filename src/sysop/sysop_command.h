// The sysop's program, qsotrak-sysop: its command line and its commands
// (scores, players, check, lock, unlock, import and any added since), run
// in the door's directory or in the one -C names.
#pragma once

namespace qsotrak {

// Runs the command that the arguments name and ends the program through
// end_program: 0 when it did its work (for check: the files are sound), 1
// for a wrong command line, a file error, or files that check found wrong,
// 2 for no door directory (scores, players, import and check) or, for
// check, a file missing that no door makes.
[[noreturn]] void sysop_main(int argc, const char* const* argv);

}  // namespace qsotrak
