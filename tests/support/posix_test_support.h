// Support for the Linux host's tests: forked children on real pseudo-
// terminals, pipes and sockets, each reporting what it found wrong through a
// pipe while the parent plays the other end.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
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

// Reads from `fd` until `want` has arrived in `seen` or `ms` passed.
inline bool read_until(int fd, std::string& seen, const std::string& want, int ms = 1000) {
  auto start = Clock::now();
  while (seen.find(want) == std::string::npos) {
    const int left = ms - static_cast<int>(ms_since(start));
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char buf[512];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    seen.append(buf, static_cast<size_t>(n));
  }
  return true;
}

// The two ends of a TCP connection on the loopback, the connecting one
// first. A TCP socket whose peer has closed only says so when asked
// (POLLRDHUP); a local socket says it unasked.
inline bool tcp_pair(int (&ends)[2]) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bool ok = listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(listener, 1) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ends[0] = ok ? socket(AF_INET, SOCK_STREAM, 0) : -1;
  ok = ok && ends[0] >= 0 && connect(ends[0], reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ends[1] = ok ? accept(listener, nullptr, nullptr) : -1;
  if (listener >= 0) close(listener);
  return ok && ends[1] >= 0;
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
    return posix_test::read_until(master, seen, want, ms);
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
