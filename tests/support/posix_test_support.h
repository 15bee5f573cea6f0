// Support for the Linux host's tests: forked children on real pseudo-
// terminals, pipes and sockets, each reporting what it found wrong through a
// pipe while the parent plays the other end.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"

namespace qsotrak::posix_test {

using Clock = std::chrono::steady_clock;

struct Failures {
  std::string text;
};
#define CHILD_CHECK(f, cond) \
  do {                       \
    if (!(cond)) (f).text += std::to_string(__LINE__) + ": " #cond "\n"; \
  } while (0)

inline int64_t ms_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

struct ChildRun {
  std::string failures;
  int status = 0;
};

// Forks; the child gets `in` and `out` as its standard input and output,
// closes `close_in_child`, runs `body` and reports; the parent runs `parent`
// with the child's pid meanwhile, then waits for the child.
inline ChildRun run_child(int in, int out, const std::vector<int>& close_in_child,
                   const std::function<void(Failures&)>& body,
                   const std::function<void(pid_t)>& parent = {}) {
  int report[2];
  if (pipe(report) != 0) return {"pipe failed", -1};
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    alarm(5);  // a child that hangs fails its test instead of stopping the run
    close(report[0]);
    dup2(in, 0);
    dup2(out, 1);
    for (int fd : close_in_child) close(fd);
    Failures f;
    body(f);
    if (!f.text.empty()) {
      ssize_t ignored = write(report[1], f.text.data(), f.text.size());
      (void)ignored;
    }
    _exit(0);
  }
  close(report[1]);
  if (parent) parent(pid);
  ChildRun run;
  char buf[512];
  ssize_t n;
  while ((n = read(report[0], buf, sizeof buf)) > 0) run.failures.append(buf, static_cast<size_t>(n));
  close(report[0]);
  waitpid(pid, &run.status, 0);
  return run;
}

inline void expect_clean_exit(const ChildRun& run) {
  EXPECT_EQ(run.failures, "");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status;
}

struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  void close_master() {
    close(master);
    master = -1;
  }
  void send(const std::string& bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Reads from the master until `want` has arrived in `seen` or `ms` passed.
  bool read_until(std::string& seen, const std::string& want, int ms = 1000) const {
    auto start = Clock::now();
    while (seen.find(want) == std::string::npos) {
      int left = ms - static_cast<int>(ms_since(start));
      if (left <= 0) return false;
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) continue;
      char buf[512];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) return false;
      seen.append(buf, static_cast<size_t>(n));
    }
    return true;
  }
  // Everything the master can read within `ms`.
  std::string drain(int ms = 50) const {
    std::string seen;
    read_until(seen, std::string(1, '\xff') + "never", ms);
    return seen;
  }
};

inline bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

inline termios settings_of(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  return t;
}

// A pseudo-terminal as a BBS starts one: echo, line editing and output
// translation on, at 38400 bit/s.
inline void bbs_settings(int fd) {
  termios t = settings_of(fd);
  t.c_lflag |= ECHO | ICANON | ISIG;
  t.c_iflag |= ICRNL | IXON;
  t.c_oflag |= OPOST | ONLCR;
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  tcsetattr(fd, TCSANOW, &t);
}

// The next key from the local keyboard, waiting up to a second; -1 if none.
inline int next_key(Host& h) {
  auto start = Clock::now();
  while (ms_since(start) < 1000) {
    if (h.key_ready()) return h.read_key();
    h.wait(WAKE_ON_INPUT, 100);
  }
  return -1;
}

// The next byte from the line through the UART registers; -1 if none came.
inline int next_line_byte(Host& h) {
  auto start = Clock::now();
  while (ms_since(start) < 1000) {
    if (h.port_read(0x3F8 + UART_LSR) & LSR_DATA_READY) return h.port_read(0x3F8 + UART_DATA);
    h.wait(WAKE_ON_INPUT, 100);
  }
  return -1;
}

inline void line_send(Host& h, const std::string& bytes) {
  for (char c : bytes) h.port_write(0x3F8 + UART_DATA, static_cast<uint8_t>(c));
}

}  // namespace qsotrak::posix_test
