// What the sysop's program says: its words on the standard output, and its
// one way of ending on an error (a file it cannot read or write, a
// directory it cannot change to, or one that is no door's).
#pragma once

#include <string>

#include "platform/file_failures.h"

namespace qsotrak {

// Writes `text` on the standard output.
void say(const std::string& text);

// The exit code of a command that finds no door directory (no QSOTRAK.CFG)
// where it runs; check's own CHECK_NO_DOOR is the same.
constexpr int NO_DOOR_DIRECTORY = 2;

// Writes `message` (one line, ended with its line end) on the standard error
// stream and ends the program with `exit_code`.
[[noreturn]] void sysop_fail(const std::string& message, int exit_code = 1);

// Ends the program on a file error that the door's shared work reported
// (the competition lock, the recompute of the standings, ...): a message of
// the sysop's program's own is written as it is; the door's message for the
// caller's BBS ("Couldn't open file") becomes a line that names the file
// operation that failed and why.
[[noreturn]] void sysop_fail(const FileError& error);

}  // namespace qsotrak
