/*
 * Runs a child process with its output going to two temporary files, read back once it has ended.
 * Unlike a pipe, they need no reader while it runs. ended() and finish() share ended_, so a reaped
 * child is not waited for again.
 */
#include "program_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qsotrak::sysop_tests {

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

RunningProgram::RunningProgram(const std::vector<std::string>& argv) {
  // Fills in the X's in the member, so slurp() and unlink() later use the real name.
  const int out_fd = mkstemp(out_name_);
  const int err_fd = mkstemp(err_name_);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  close(out_fd);
  close(err_fd);
}

RunningProgram::~RunningProgram() {
  if (!ended_) finish();
  unlink(out_name_);
  unlink(err_name_);
}

bool RunningProgram::ended() {
  // WNOHANG gives 0 while the child still runs.
  if (!ended_) ended_ = waitpid(pid_, &status_, WNOHANG) == pid_;
  return ended_;
}

ProgramResult RunningProgram::finish() {
  if (!ended_) ended_ = waitpid(pid_, &status_, 0) == pid_;
  // Signal 9, for example, gives 137.
  return {WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_), slurp(out_name_),
          slurp(err_name_)};
}

ProgramResult run_binary(const std::vector<std::string>& argv) {
  return RunningProgram(argv).finish();
}

std::string find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path == nullptr ? "/usr/bin:/bin" : path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry means the current directory.
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

}  // namespace qsotrak::sysop_tests
