// The one way the program ends: end_program() throws ProgramExit, which main
// catches and turns into the process's exit code. Nothing else in the door
// calls exit(), and nothing catches ProgramExit but main and the tests.
#pragma once

#include <string>

namespace qsotrak {

struct ProgramExit {
  int code;            // 0 normal end, 1 configuration or file error, 99 time expired
  std::string reason;  // why, in a few words, for the log; may be empty
};

// Ends the program with `code`. Never returns.
[[noreturn]] void end_program(int code, std::string reason = "");

// The file-error messages, each used at its own fixed places.
inline constexpr const char* COULDNT_OPEN_LOWER = "\n\acouldn't open file\n\a";
inline constexpr const char* COULDNT_OPEN_UPPER = "\n\aCouldn't open file\n\a";

// Writes `message` on the local standard error stream and ends the program
// with exit code 1. No screen follows and the line is not given back. The
// reason given for the log names the file operation that failed last.
[[noreturn]] void fail_with_message(const char* message);

}  // namespace qsotrak
