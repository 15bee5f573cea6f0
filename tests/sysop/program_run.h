// Runs a program to its end with its standard output and error stream
// caught, for the tests of the real sysop's program and of the browser.
#pragma once

#include <string>
#include <vector>

namespace qsotrak::sysop_tests {

struct ProgramResult {
  int code;  // the exit code; 128 + the signal when a signal ended it
  std::string out;
  std::string err;
};

// Runs `argv` (argv[0] looked up on PATH) and waits for its end.
ProgramResult run_binary(const std::vector<std::string>& argv);

// The path of the program `name` on PATH; empty when there is none.
std::string find_on_path(const std::string& name);

}  // namespace qsotrak::sysop_tests
