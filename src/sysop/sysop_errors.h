// The sysop's program's one way of ending on an error: a file it cannot
// read or write, a directory it cannot change to, or one that is no door's.
#pragma once

#include <string>

namespace qsotrak {

// The exit code of a command that finds no door directory (no QSOTRAK.CFG)
// where it runs; check's own CHECK_NO_DOOR is the same.
constexpr int NO_DOOR_DIRECTORY = 2;

// Writes `message` (one line, ended with its line end) on the standard error
// stream and ends the program with `exit_code`.
[[noreturn]] void sysop_fail(const std::string& message, int exit_code = 1);

}  // namespace qsotrak
