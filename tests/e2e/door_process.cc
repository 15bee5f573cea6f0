#include "door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#ifndef QSOTRAK_BINARY
#error "QSOTRAK_BINARY must name the door program"
#endif

namespace qsotrak::e2e {
namespace {

void fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + std::strerror(errno)); }

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

int remaining_ms(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

DoorProcess::DoorProcess(const std::string& dir, const std::vector<std::string>& args)
    : DoorProcess(dir, args, QSOTRAK_BINARY) {}

DoorProcess::DoorProcess(const std::string& dir, const std::vector<std::string>& args,
                         const std::string& program) {
  winsize size{};
  size.ws_row = SCREEN_ROWS;
  size.ws_col = SCREEN_COLS;
  // A new pseudo-terminal starts as a BBS line does: echo, line editing and
  // output translation on.
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) fail("openpty");
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  if (tcgetattr(slave_, &initial_settings_) != 0) fail("tcgetattr");
  final_settings_ = initial_settings_;

  int err_pipe[2];
  if (pipe2(err_pipe, O_CLOEXEC) != 0) fail("pipe");

  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A clean environment, as a BBS gives its doors; the time zone is kept so
  // that the door's dates are the test's.
  std::string term = "TERM=ansi";
  std::string path = "PATH=/usr/bin:/bin";
  const char* tz_now = std::getenv("TZ");
  std::string tz = std::string("TZ=") + (tz_now ? tz_now : "");
  char* envp[] = {term.data(), path.data(), tz_now ? tz.data() : nullptr, nullptr};

  pid_ = fork();
  if (pid_ < 0) fail("fork");
  if (pid_ == 0) {
    // The child: a session of its own with the line as controlling terminal,
    // so that a hang-up reaches it as SIGHUP.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    dup2(err_pipe[1], 2);
    if (slave_ > 2) close(slave_);
    signal(SIGPIPE, SIG_DFL);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp);
    _exit(127);
  }
  close(err_pipe[1]);
  errors_fd_ = err_pipe[0];
  set_nonblocking(master_);
  set_nonblocking(errors_fd_);
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

DoorProcess::~DoorProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {master_, slave_, errors_fd_, pidfd_}) {
    if (fd >= 0) close(fd);
  }
}

void DoorProcess::send(std::string_view keys) {
  if (master_ < 0) return;
  while (!keys.empty()) {
    ssize_t n = write(master_, keys.data(), keys.size());
    if (n > 0) {
      keys.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      // The line is full: let the door read, and read what it sends.
      pollfd p{master_, POLLOUT, 0};
      poll(&p, 1, 100);
      read_line();
    } else if (n < 0 && errno != EINTR) {
      return;  // the door is gone
    }
  }
}

void DoorProcess::hang_up() {
  if (master_ >= 0) {
    close(master_);
    master_ = -1;
  }
  if (slave_ >= 0) {
    close(slave_);
    slave_ = -1;
  }
}

void DoorProcess::read_line() {
  if (master_ < 0) return;
  char buf[4096];
  for (;;) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      output_.append(buf, static_cast<size_t>(n));
      screen_.feed(std::string_view(buf, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;  // EAGAIN, or EIO once the slave side is closed and drained
  }
}

void DoorProcess::read_errors() {
  if (errors_fd_ < 0) return;
  char buf[1024];
  for (;;) {
    ssize_t n = read(errors_fd_, buf, sizeof buf);
    if (n > 0) {
      errors_.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {
      close(errors_fd_);
      errors_fd_ = -1;
    }
    return;
  }
}

void DoorProcess::reap(int status) {
  pid_ = -1;
  if (WIFEXITED(status)) {
    exit_code_ = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    exit_code_ = 128 + WTERMSIG(status);
  }
  // Keep the line's settings as the door left them, then close our side of
  // the slave so that the master reads everything that is left and then EIO.
  if (slave_ >= 0) {
    tcgetattr(slave_, &final_settings_);
    close(slave_);
    slave_ = -1;
  }
  if (master_ >= 0) {
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) break;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      output_.append(buf, static_cast<size_t>(n));
      screen_.feed(std::string_view(buf, static_cast<size_t>(n)));
    }
  }
  while (errors_fd_ >= 0) {
    pollfd p{errors_fd_, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) break;
    read_errors();
  }
}

void DoorProcess::add_poll_fds(std::vector<pollfd>& fds) const {
  if (pid_ <= 0) return;
  if (master_ >= 0) fds.push_back(pollfd{master_, POLLIN, 0});
  if (errors_fd_ >= 0) fds.push_back(pollfd{errors_fd_, POLLIN, 0});
  if (pidfd_ >= 0) fds.push_back(pollfd{pidfd_, POLLIN, 0});
}

void DoorProcess::pump_for(std::chrono::nanoseconds timeout) {
  if (pid_ <= 0) return;
  std::vector<pollfd> fds;
  add_poll_fds(fds);
  // Without a process descriptor the end is looked for in short slices.
  if (pidfd_ < 0) timeout = std::min<std::chrono::nanoseconds>(timeout, std::chrono::milliseconds(20));
  timespec wait{};
  wait.tv_sec = static_cast<time_t>(timeout.count() / 1'000'000'000);
  wait.tv_nsec = static_cast<long>(timeout.count() % 1'000'000'000);
  int ready = ppoll(fds.data(), fds.size(), &wait, nullptr);
  if (ready < 0 && errno != EINTR) fail("poll");
  read_line();
  read_errors();
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) reap(status);
}

bool DoorProcess::kill_at(std::chrono::steady_clock::time_point when) {
  while (pid_ > 0) {
    auto left = when - std::chrono::steady_clock::now();
    if (left <= std::chrono::nanoseconds(0)) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      reap(status);
      return true;
    }
    pump_for(left);
  }
  return false;
}

::testing::AssertionResult DoorProcess::wait_until(const std::function<bool()>& done,
                                                   const std::string& what, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (done()) return ::testing::AssertionSuccess();
    if (pid_ <= 0) break;  // the door has ended: nothing more will come
    int left = remaining_ms(deadline);
    if (left == 0) break;
    pump(left);
  }
  if (done()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "waited for " << what << (pid_ <= 0 ? " (the door has ended)" : "")
                                       << "\n" << failure_context();
}

::testing::AssertionResult DoorProcess::wait_for_text(std::string_view text, int row) {
  std::string want(text);
  std::string what = "\"" + want + "\"" + (row ? " on row " + std::to_string(row) : std::string());
  return wait_until(
      [&] {
        return row ? screen_.row_contains(row, want) : screen_.find(want);
      },
      what);
}

::testing::AssertionResult DoorProcess::wait_for_prompt(std::string_view text, int row, int cursor_row,
                                                        int cursor_col) {
  std::string want(text);
  std::string what = "\"" + want + "\" on row " + std::to_string(row) + " with the cursor at " +
                     std::to_string(cursor_row) + "," + std::to_string(cursor_col);
  return wait_until(
      [&] {
        return screen_.row_contains(row, want) && screen_.cursor_row() == cursor_row &&
               screen_.cursor_col() == cursor_col;
      },
      what);
}

int DoorProcess::wait_for_exit(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (pid_ > 0) {
    int left = remaining_ms(deadline);
    if (left == 0) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      reap(status);
      exit_code_ = -1;
      break;
    }
    pump(left);
  }
  return exit_code_;
}

termios DoorProcess::line_settings() const {
  termios now = final_settings_;
  if (slave_ >= 0) tcgetattr(slave_, &now);
  return now;
}

std::string DoorProcess::failure_context() const {
  std::string out = "screen:\n" + screen_.dump();
  if (!errors_.empty()) out += "standard error: " + errors_ + "\n";
  if (pid_ <= 0) out += "exit code: " + std::to_string(exit_code_) + "\n";
  return out;
}

}  // namespace qsotrak::e2e
