// The one way the program ends: end_program() throws ProgramExit, which main
// catches and turns into the process's exit code. Nothing else in the
// program calls exit(), and nothing catches ProgramExit but main and the
// tests.
#pragma once

#include <string>

namespace qsotrak {

struct ProgramExit {
  int code;            // the process's exit code
  std::string reason;  // why, in a few words, for a log; may be empty
};

// Ends the program with `code`. Never returns.
[[noreturn]] void end_program(int code, std::string reason = "");

}  // namespace qsotrak
