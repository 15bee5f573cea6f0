// The program's entry and the fixed order of a door visit.
#pragma once

#include <string>

namespace qsotrak {

constexpr const char* PROGRAM_NAME = "QSOTRAK";
constexpr const char* VERSION_TEXT = " v. " QSOTRAK_VERSION;  // " v. 1.0"

// Runs the program for its command-line arguments (argv[0] is the program's
// name) and ends it through end_program with 0, 1 or 99. Never returns.
// --help and --version end with 0, a wrong command line with 1, touching
// no file.
[[noreturn]] void program_main(int argc, const char* const* argv);

// The door mode: one caller's visit, title to goodbye. A key that says the
// time is up throws TimeExpired out of it. `drop_file_path`, when not
// empty, names the drop file in place of QSOTRAK.CFG's second line. With
// --rlogin there is no drop file: the caller comes from the rlogin start.
// Returns why the visit ended, for the log: "quit", "win" or "refused".
const char* run_session(const std::string& drop_file_path = "");

// Time-expired screen, standings recomputed, line given back, banner, exit
// code 99.
[[noreturn]] void time_expired_exit();

// The sign-off banner on the local standard output.
void print_signoff_banner();

}  // namespace qsotrak
