// The real qsotrak program run as a BBS runs it: in a directory of its own,
// with a pseudo-terminal as its standard input and output (the caller's line,
// or the sysop's console in a local visit) and its standard error on a pipe.
// Everything it prints is rendered in a Terminal; the test types on the
// pseudo-terminal's master side as the caller would. Or, as a BBS hands a
// telnet caller over: the caller on a localhost TCP connection whose door
// end the door inherits as a descriptor of its own, the pseudo-terminal
// being the sysop's console; the test then types on the caller's end of the
// connection, and the screen is what reaches it there.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal.h"

namespace qsotrak::e2e {

// How long any wait may take before the test gives up. Generous, because a
// loaded CI machine may be slow; a passing test never waits this long.
constexpr int WAIT_LIMIT_MS = 10000;

// How a program is started, beyond its directory and arguments.
struct Launch {
  std::string program;            // empty: the door
  std::vector<std::string> env;   // more of the environment, such as "LANG=C.UTF-8"
  bool utf8_screen = false;       // the screen reads UTF-8 rather than code page 437
  // The door inherits a socket as this descriptor (-1: none). Without
  // `socket`, the harness connects one for the caller over localhost TCP:
  // send(), hang_up(), output() and screen() are then the caller's end of
  // it, with the telnet commands that the door sends taken out of the
  // screen (telnet_commands() keeps them).
  int socket_as = -1;
  // A socket of the test's own for the door to inherit; the screen is then
  // the sysop's console.
  int socket = -1;
  // The door inherits the slave side of a pseudo-terminal of its own as
  // this descriptor (-1: none), a serial line as a DOOR32.SYS of comm type 1
  // hands one over: send(), hang_up(), output() and screen() are then its
  // master side, and the first pseudo-terminal is the sysop's console.
  int serial_as = -1;
  // The connection that the harness makes has the smallest buffers the
  // system allows, so that a screen that the caller does not read holds
  // the door in the middle of sending it.
  bool tight_connection = false;
  // The harness's connection carries no telnet (rlogin): every byte that
  // reaches the caller goes to the screen.
  bool raw_connection = false;
};

class DoorProcess {
 public:
  // Starts the door in `dir` with these command-line arguments.
  explicit DoorProcess(const std::string& dir, const std::vector<std::string>& args = {});
  // Starts another program the same way (the harness's own tests).
  DoorProcess(const std::string& dir, const std::vector<std::string>& args, const std::string& program);
  DoorProcess(const std::string& dir, const std::vector<std::string>& args, const Launch& launch);
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  // Types bytes on the line.
  void send(std::string_view keys);
  // Closes the line from the caller's side, as a modem hangs up: the door
  // reads end of file or EIO and gets SIGHUP. On a connection, closes it.
  void hang_up();
  // On a connection: makes hang_up() reset it rather than close it.
  void reset_connection();

  // Waits until `done` holds, reading what the door sends meanwhile. On
  // failure the result carries `what` and the screen as it stands.
  ::testing::AssertionResult wait_until(const std::function<bool()>& done, const std::string& what,
                                        int timeout_ms = WAIT_LIMIT_MS);
  // Waits until `text` is on the screen (on `row` when it is not 0).
  ::testing::AssertionResult wait_for_text(std::string_view text, int row = 0);
  // Waits until `text` is on `row` and the cursor stands at (cursor_row,
  // cursor_col): the door is waiting at that prompt.
  ::testing::AssertionResult wait_for_prompt(std::string_view text, int row, int cursor_row,
                                             int cursor_col);
  // Waits for the program to end; its exit code, or -1 when it did not end
  // in time (it is then killed). A death by signal gives 128 + the signal.
  int wait_for_exit(int timeout_ms = WAIT_LIMIT_MS);
  bool running() const { return pid_ > 0; }
  // Lets the program run until `when` and kills it with SIGKILL if it is
  // still running then. True when it was killed, false when it had ended.
  bool kill_at(std::chrono::steady_clock::time_point when);

  // Waiting on several programs at once: add_poll_fds() adds what poll()
  // should watch for this one (nothing once it has ended); take_ready()
  // reads whatever has come, without waiting, and notices the end.
  void add_poll_fds(std::vector<pollfd>& fds) const;
  void take_ready() { pump_for(std::chrono::nanoseconds(0)); }

  const Terminal& screen() const { return screen_; }
  // Every byte the door sent on the line so far, exactly as it came.
  const std::string& output() const { return output_; }
  // On a connection the harness made: the telnet commands among them, and
  // what the console (standard output) received meanwhile.
  const std::string& telnet_commands() const { return telnet_commands_; }
  const std::string& console_output() const { return console_output_; }
  // Everything the door wrote on standard error so far.
  const std::string& error_output() const { return errors_; }
  // The line's settings as the slave side shows them: now while the door
  // runs, as they were when it ended afterwards.
  termios line_settings() const;
  // The line's settings right after it was opened, before the door started.
  const termios& initial_line_settings() const { return initial_settings_; }

  std::string failure_context() const;

 private:
  // Reads whatever is ready within the time given; notices the program's end.
  void pump(int timeout_ms) { pump_for(std::chrono::milliseconds(timeout_ms)); }
  void pump_for(std::chrono::nanoseconds timeout);
  void read_line();
  void read_console();
  void take_caller_bytes(std::string_view bytes);
  void read_errors();
  void reap(int status);
  void connect_caller(int& door_end, bool tight);

  pid_t pid_ = -1;
  int master_ = -1;
  int caller_ = -1;   // where the caller's bytes come and go: master_, a socket or line_master_
  bool caller_socket_ = false;
  int line_master_ = -1;  // a serial line's master side
  int console_ = -1;  // the console's side, when the caller is not on it
  int slave_ = -1;
  int errors_fd_ = -1;
  int pidfd_ = -1;
  int exit_code_ = -1;
  termios initial_settings_{};
  termios final_settings_{};
  Terminal screen_;
  std::string output_;
  std::string errors_;
  std::string telnet_commands_;
  std::string console_output_;
  enum class Telnet : uint8_t { data, command, option, subnegotiation, subnegotiation_command };
  Telnet telnet_ = Telnet::data;
  bool strip_telnet_ = false;
};

}  // namespace qsotrak::e2e
