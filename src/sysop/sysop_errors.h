// What the sysop's program says: its words on the standard output, and its
// one way of ending on an error (a file it cannot read or write, or a
// directory it cannot change to).
#pragma once

#include <string>

#include "platform/file_failures.h"

namespace qsotrak {

// Writes `text` on the standard output.
void say(const std::string& text);

// Writes `message` (one line, ended with its line end) on the standard error
// stream and ends the program with exit code 1.
[[noreturn]] void sysop_fail(const std::string& message);

// Ends the program on a file error that the door's shared work reported
// (the competition lock, the recompute of the standings, ...): a message of
// the sysop's program's own is written as it is; the door's message for the
// caller's BBS ("Couldn't open file") becomes a line that names the file
// operation that failed and why.
[[noreturn]] void sysop_fail(const FileError& error);

}  // namespace qsotrak
