// The sysop's program's one way of ending on an error: a file it cannot
// read or write, or a directory it cannot change to.
#pragma once

#include <string>

namespace qsotrak {

// Writes `message` (one line, ended with its line end) on the standard error
// stream and ends the program with exit code 1.
[[noreturn]] void sysop_fail(const std::string& message);

}  // namespace qsotrak
