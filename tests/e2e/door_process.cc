#include "door_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "network.h"

#ifndef QSOTRAK_BINARY
#error "QSOTRAK_BINARY must name the door program"
#endif

namespace qsotrak::e2e {
namespace {

// Reads errno, so call it straight after the failing call, before anything else can change it.
void fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + std::strerror(errno)); }

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Rounds down and never goes negative, because poll() takes a negative timeout as forever. With
// 0.9 ms left the result is 0, which the callers treat as time up.
int remaining_ms(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

DoorProcess::DoorProcess(const std::string& dir, const std::vector<std::string>& args)
    : DoorProcess(dir, args, Launch{}) {}

DoorProcess::DoorProcess(const std::string& dir, const std::vector<std::string>& args,
                         const std::string& program)
    : DoorProcess(dir, args, Launch{program, {}, false, -1, -1}) {}

// A localhost TCP connection: the caller's end stays here, the door's end
// goes to the door.
void DoorProcess::connect_caller(int& door_end, bool tight) {
  int port = 0;
  const int listener = listen_localhost(port);
  if (listener < 0) fail("listen");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  caller_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  caller_socket_ = true;
  // The kernel takes the smallest buffer it allows for a size of 1; the
  // receive window is fixed at the connection's start.
  const int smallest = 1;
  if (tight && caller_ >= 0) setsockopt(caller_, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
  if (caller_ < 0 || connect(caller_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fail("connect");
  door_end = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (door_end < 0) fail("accept");
  if (tight) setsockopt(door_end, SOL_SOCKET, SO_SNDBUF, &smallest, sizeof smallest);
  close(listener);
  strip_telnet_ = true;
}

DoorProcess::DoorProcess(const std::string& dir, const std::vector<std::string>& args, const Launch& launch) {
  winsize size{};
  size.ws_row = SCREEN_ROWS;
  size.ws_col = SCREEN_COLS;
  // A new pseudo-terminal starts as a BBS line does: echo, line editing and
  // output translation on.
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) fail("openpty");
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  if (tcgetattr(slave_, &initial_settings_) != 0) fail("tcgetattr");
  final_settings_ = initial_settings_;
  screen_.set_utf8(launch.utf8_screen);
  caller_ = master_;
  int door_socket = launch.socket;
  int door_socket_as = launch.socket_as;
  if (launch.serial_as >= 0) {
    if (openpty(&line_master_, &door_socket, nullptr, nullptr, &size) != 0) fail("openpty");
    fcntl(line_master_, F_SETFD, FD_CLOEXEC);
    door_socket_as = launch.serial_as;
    caller_ = line_master_;
    console_ = master_;
  } else if (launch.socket_as >= 0 && door_socket < 0) {
    connect_caller(door_socket, launch.tight_connection);
    strip_telnet_ = !launch.raw_connection;
    console_ = master_;
  }

  int err_pipe[2];
  if (pipe2(err_pipe, O_CLOEXEC) != 0) fail("pipe");

  const std::string program = launch.program.empty() ? QSOTRAK_BINARY : launch.program;
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A clean environment, as a BBS gives its doors; the time zone is kept so
  // that the door's dates are the test's.
  std::vector<std::string> env_text{"TERM=ansi", "PATH=/usr/bin:/bin"};
  if (const char* tz_now = std::getenv("TZ")) env_text.push_back(std::string("TZ=") + tz_now);
  env_text.insert(env_text.end(), launch.env.begin(), launch.env.end());
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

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
    if (door_socket >= 0) {
      // The inherited socket or serial line, open across exec as a BBS
      // leaves it.
      if (door_socket != door_socket_as) dup2(door_socket, door_socket_as);
      fcntl(door_socket_as, F_SETFD, 0);
    }
    signal(SIGPIPE, SIG_DFL);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    // Said on the door's error stream, which the failure context shows.
    const char* why = strerror(errno);
    const ssize_t ignored [[maybe_unused]] = write(2, why, strlen(why));
    _exit(127);
  }
  close(err_pipe[1]);
  if (door_socket >= 0 && door_socket != launch.socket) close(door_socket);
  errors_fd_ = err_pipe[0];
  set_nonblocking(master_);
  if (caller_ != master_) set_nonblocking(caller_);
  set_nonblocking(errors_fd_);
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

DoorProcess::~DoorProcess() {
  // Still positive only if the child was never reaped. Waiting after the kill leaves no zombie
  // behind.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // When caller_ is the master, the loop below closes it, and closing it here too would close the
  // number twice.
  if (caller_ != master_ && caller_ >= 0) close(caller_);
  for (int fd : {master_, slave_, errors_fd_, pidfd_}) {
    if (fd >= 0) close(fd);
  }
}

void DoorProcess::send(std::string_view keys) {
  if (caller_ < 0) return;
  while (!keys.empty()) {
    ssize_t n = caller_socket_ ? ::send(caller_, keys.data(), keys.size(), MSG_NOSIGNAL)
                               : write(caller_, keys.data(), keys.size());
    if (n > 0) {
      keys.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      // The line is full: let the door read, and read what it sends.
      pollfd p{caller_, POLLOUT, 0};
      poll(&p, 1, 100);
      read_line();
    } else if (n < 0 && errno != EINTR) {
      return;  // the door is gone
    }
  }
}

void DoorProcess::hang_up() {
  if (caller_ != master_) {
    // The caller closes the connection, or his serial line's modem hangs
    // up; the console stays.
    if (caller_ >= 0) close(caller_);
    if (caller_ == line_master_) line_master_ = -1;
    caller_ = -1;
    return;
  }
  caller_ = -1;
  if (master_ >= 0) {
    close(master_);
    master_ = -1;
  }
  if (slave_ >= 0) {
    close(slave_);
    slave_ = -1;
  }
}

void DoorProcess::reset_connection() {
  if (caller_ < 0 || !caller_socket_) return;
  linger now{1, 0};
  setsockopt(caller_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
}

void DoorProcess::read_line() {
  read_console();
  if (caller_ < 0) return;
  char buf[4096];
  for (;;) {
    ssize_t n = read(caller_, buf, sizeof buf);
    if (n > 0) {
      take_caller_bytes(std::string_view(buf, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;  // EAGAIN, or EIO once the slave side is closed and drained
  }
}

// What the console gets beside a caller on a connection of his own.
void DoorProcess::read_console() {
  if (console_ < 0) return;
  char buf[4096];
  ssize_t n;
  while ((n = read(console_, buf, sizeof buf)) > 0) console_output_.append(buf, static_cast<size_t>(n));
}

// Bytes that reached the caller; on a connection, the telnet commands among
// them are kept apart and IAC IAC is shown as the byte 255.
void DoorProcess::take_caller_bytes(std::string_view bytes) {
  // The raw bytes are kept before any filtering, so output() includes the telnet commands.
  output_.append(bytes);
  if (!strip_telnet_) {
    screen_.feed(bytes);
    return;
  }
  constexpr unsigned char IAC = 255, SB = 250, SE = 240, WILL = 251;
  // telnet_ is a member because a command may be split between reads: if 255 251 ends one read,
  // the 1 that starts the next is still taken as its option byte.
  std::string data;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    switch (telnet_) {
      case Telnet::data:
        if (c == IAC) {
          telnet_ = Telnet::command;
        } else {
          data += ch;
        }
        break;
      case Telnet::command:
        if (c == IAC) {
          data += ch;
          telnet_ = Telnet::data;
          break;
        }
        telnet_commands_ += static_cast<char>(IAC);
        telnet_commands_ += ch;
        // 251 to 254 are followed by an option byte, while the other commands except SB are
        // complete here. So 255 251 1 goes whole to telnet_commands_, and 255 249 returns to data
        // after two bytes.
        telnet_ = c == SB ? Telnet::subnegotiation : (c >= WILL ? Telnet::option : Telnet::data);
        break;
      case Telnet::option:
        telnet_commands_ += ch;
        telnet_ = Telnet::data;
        break;
      case Telnet::subnegotiation:
      case Telnet::subnegotiation_command:
        telnet_commands_ += ch;
        if (telnet_ == Telnet::subnegotiation_command && c == SE) {
          telnet_ = Telnet::data;
        } else {
          // Only IAC followed by SE ends a subnegotiation. In 255 250 24 255 240 the last byte
          // ends it, but in 255 255 240 the second 255 leads back to the plain state and 240 is
          // ordinary content.
          telnet_ = c == IAC && telnet_ == Telnet::subnegotiation ? Telnet::subnegotiation_command
                                                                  : Telnet::subnegotiation;
        }
        break;
    }
  }
  screen_.feed(data);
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
    // End of file means that no process holds the write end any more. The descriptor is dropped
    // because poll() would keep reporting it as ready and the waits would spin.
    if (n == 0) {
      close(errors_fd_);
      errors_fd_ = -1;
    }
    return;
  }
}

// Takes the status of a child already collected by waitpid(), and clears pid_ first so the number
// is not signalled or waited for again. A death by SIGKILL, signal 9, is recorded as 137.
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
  read_console();
  if (caller_ >= 0) {
    // On a connection the door's end has closed with the door.
    for (;;) {
      pollfd p{caller_, POLLIN, 0};
      // A second of silence ends the draining, in case a process the door started still holds the
      // line open.
      if (poll(&p, 1, 1000) <= 0) break;
      char buf[4096];
      ssize_t n = read(caller_, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) break;
      take_caller_bytes(std::string_view(buf, static_cast<size_t>(n)));
    }
  }
  // read_errors() sets errors_fd_ to -1 at end of file, which ends this loop.
  while (errors_fd_ >= 0) {
    pollfd p{errors_fd_, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) break;
    read_errors();
  }
}

void DoorProcess::add_poll_fds(std::vector<pollfd>& fds) const {
  if (pid_ <= 0) return;
  if (caller_ >= 0) fds.push_back(pollfd{caller_, POLLIN, 0});
  if (console_ >= 0) fds.push_back(pollfd{console_, POLLIN, 0});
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
  // 1.5 seconds becomes tv_sec 1 and tv_nsec 500000000. tv_nsec has to stay below one second or
  // ppoll() refuses the time.
  wait.tv_sec = static_cast<time_t>(timeout.count() / 1'000'000'000);
  wait.tv_nsec = static_cast<long>(timeout.count() % 1'000'000'000);
  int ready = ppoll(fds.data(), fds.size(), &wait, nullptr);
  if (ready < 0 && errno != EINTR) fail("poll");
  // Everything is read whatever ppoll() reported, which is why a timeout of zero serves
  // take_ready().
  read_line();
  read_errors();
  int status = 0;
  // WNOHANG gives 0 while the child runs. Output written between the reads above and the end is
  // picked up by reap().
  if (waitpid(pid_, &status, WNOHANG) == pid_) reap(status);
}

bool DoorProcess::kill_at(std::chrono::steady_clock::time_point when) {
  while (pid_ > 0) {
    // Worked out afresh on each turn, since pump_for() returns as soon as something arrives.
    // Nanoseconds are kept so that the kill is not rounded to a whole millisecond.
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
    // Tested before the time and the child are looked at, so text already on the screen succeeds
    // even with a timeout of 0 or after the door has ended.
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
        // Text and cursor are tested together, because the text may be drawn before the cursor
        // reaches its place.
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
      // Replaces the 137 that reap() has just stored, so a timeout differs from a door killed by a
      // signal.
      exit_code_ = -1;
      break;
    }
    pump(left);
  }
  return exit_code_;
}

termios DoorProcess::line_settings() const {
  // Used once our slave descriptor is closed. After hang_up() on the pseudo-terminal these are
  // still the settings from the start, as reap() then has no slave to ask.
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
