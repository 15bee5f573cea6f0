// How a run of the door ends, as the BBS reads it from the exit code, and the
// one way a configuration or file error ends it.
#pragma once

#include "platform/file_failures.h"

namespace qsotrak {

// A door visit finished, or delete-player mode finished whatever it found.
constexpr int EXIT_NORMAL = 0;
// A configuration or file error: the door's files were not as it needs them.
constexpr int EXIT_ERROR = 1;
// The caller's time ran out, he was idle too long, or the carrier was lost.
constexpr int EXIT_TIME_EXPIRED = 99;

// Ends the program on a file error that a piece of the door's work
// reported: the error's message on the local standard error stream, and
// EXIT_ERROR. No screen follows and the line is not given back. The reason
// given for the log names the file operation that failed.
[[noreturn]] void end_on_file_error(const FileError& error);

}  // namespace qsotrak
