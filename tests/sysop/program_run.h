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

// A program started and not yet waited for.
class RunningProgram {
 public:
  // Starts `argv` (argv[0] looked up on PATH).
  explicit RunningProgram(const std::vector<std::string>& argv);
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;
  ~RunningProgram();

  int pid() const { return pid_; }
  // Whether it has ended by now, without waiting.
  bool ended();
  // Waits for its end.
  ProgramResult finish();

 private:
  char out_name_[32] = "/tmp/qsotrak-run-out-XXXXXX";
  char err_name_[32] = "/tmp/qsotrak-run-err-XXXXXX";
  int pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

// Runs `argv` (argv[0] looked up on PATH) and waits for its end.
ProgramResult run_binary(const std::vector<std::string>& argv);

// The path of the program `name` on PATH; empty when there is none.
std::string find_on_path(const std::string& name);

}  // namespace qsotrak::sysop_tests
