// What the tests that call the door over the network share: localhost
// ports, a shell command run to its end, a small rlogin client of the
// tests' own, and a program that serves beside the test (systemd-socket-activate, sshd, stunnel, an ssh client)
// in a process group of its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "terminal.h"

namespace qsotrak::e2e {

// A localhost port that nothing listens on now.
int free_port();
// As many such ports, all different.
std::vector<int> free_ports(size_t count);
// A listening localhost TCP socket on `port`, or on a port of its own when
// `port` is 0; -1 on failure.
int listen_localhost(int& port);

// A shell command line run to its end: its exit code (-1 when it did not
// exit) and its standard output and error together.
struct CommandRun {
  int code;
  std::string out;
};
CommandRun run_command(const std::string& line);

// A small rlogin client on a TCP connection to a localhost port: what it
// is sent is rendered on its screen.
class RloginClient {
 public:
  explicit RloginClient(int port);
  ~RloginClient();
  RloginClient(const RloginClient&) = delete;
  RloginClient& operator=(const RloginClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  void send(const std::string& bytes);
  // Reads until `done` holds or the other end closes the connection.
  ::testing::AssertionResult wait_until(const std::function<bool()>& done, const std::string& what);
  // Waits until `text` is on `row` with the cursor at (row, col).
  ::testing::AssertionResult wait_for_prompt(const std::string& text, int row, int col);
  // Waits until the other end closes the connection.
  ::testing::AssertionResult wait_for_close();
  const Terminal& screen() const { return screen_; }
  const std::string& output() const { return output_; }
  bool closed() const { return closed_; }

 private:
  int fd_ = -1;
  Terminal screen_;
  std::string output_;
  bool closed_ = false;
};

// A program in a process group of its own, started in `dir` (or where the
// test runs), with standard input and output on /dev/null, as systemd's
// StandardInput=null and StandardOutput=null have it, and standard error
// on a pipe that the test reads. Its process group is killed when it goes.
class Server {
 public:
  Server(const std::string& program, const std::vector<std::string>& args, const std::string& dir = "");
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Waits until its standard error (and its children's) holds `text`, or
  // holds it `times` times.
  ::testing::AssertionResult wait_for(const std::string& text, int times = 1);
  // Everything it wrote on standard error that has been read so far.
  const std::string& errors() const { return errors_; }
  // Reads what it wrote meanwhile, without waiting.
  void take_ready();

 private:
  std::string program_;
  pid_t pid_ = -1;
  int errors_fd_ = -1;
  std::string errors_;
};

}  // namespace qsotrak::e2e
