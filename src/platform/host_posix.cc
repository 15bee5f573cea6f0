#include "platform/host_posix.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <ctime>
#include <deque>
#include <string>

#include "platform/cp437.h"
#include "platform/file_failures.h"
#include "platform/files.h"
#include "platform/pc_ticks.h"
#include "platform/posix_descriptors.h"
#include "platform/posix_input.h"
#include "platform/posix_keys.h"
#include "platform/posix_line.h"
#include "platform/posix_output.h"
#include "platform/posix_signals.h"
#include "platform/program_exit.h"

namespace qsotrak {

namespace {

constexpr int STDIN = 0;
constexpr int STDOUT = 1;
constexpr int STDERR = 2;
// Beside a line of its own, console output that the console does not take
// at once waits up to this much; more is dropped.
constexpr size_t CONSOLE_LIMIT = 65536;
// The local keyboard is not read further ahead of the door than this.
constexpr size_t KEYBOARD_READ_AHEAD = 65536;

// Writes all of `bytes` to standard error; gives up on an error, and after
// a stop signal when the stream would make it wait.
void error_out(const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(STDERR, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR && !posix::stop_signalled()) {
      continue;
    } else {
      return;
    }
  }
}

timespec monotonic_now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}

int64_t monotonic_ms() {
  timespec t = monotonic_now();
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Where the session clock starts: any moment well above 0, since a session
// end time of 0 or less means the session is over.
constexpr int32_t CLOCK_BASE_SECONDS = 1'000'000'000;

// Milliseconds until the tick count is above that of now; at least 1.
int ms_to_next_tick() {
  int64_t now = monotonic_ms();
  return static_cast<int>(std::clamp<int64_t>(next_tick_ms(now) - now, 1, 60));
}

class PosixHost : public Host {
 public:
  PosixHost() {
    posix::forget_terminals();
    stdin_tty_ = posix::snapshot_terminal(STDIN);
    posix::snapshot_terminal(STDOUT);
    posix::install_signal_handlers();
    keyboard_.open(STDIN);
    console_.open(STDOUT);
  }

  ~PosixHost() override {
    line_.finish();
    flush_console();
    console_.close();
    posix::restore_terminal(STDOUT);
    posix::restore_terminal(STDIN);
    posix::forget_terminals();
    posix::remove_signal_handlers();
  }

  void console_write(std::string_view bytes) override {
    // Once the door has had the caller's line, a line on standard output
    // leaves no local console there; an rlogin connection there leaves
    // none from the start, whose answer must be the first byte it gets.
    if ((line_.ever_claimed() || line_.rlogin()) && line_.is_standard_output()) return;
    std::string utf8;
    if (console_utf8_) {
      utf8 = cp437_to_utf8(bytes);
      bytes = utf8;
    }
    if (!line_.own_descriptor()) {
      console_.write_all(bytes.data(), bytes.size());
      return;
    }
    // Beside a line of its own the console never holds the door back: a
    // console that nobody reads loses what it cannot take.
    if (console_tx_.size() + bytes.size() <= CONSOLE_LIMIT) console_tx_.append(bytes);
    if (console_tx_.size() >= CONSOLE_LIMIT / 16) flush_console();
  }

  void error_write(std::string_view bytes) override {
    // Nothing but the protocol may reach an rlogin connection: when
    // standard error is the connection (inetd), the messages are left to
    // the log.
    if (line_.rlogin() && line_.is_standard_error()) return;
    error_out(bytes.data(), bytes.size());
  }

  bool key_ready() override {
    if (line_.claimed()) return false;  // standard input is the line, or not read
    keyboard_raw_mode();
    if (keys_.empty()) decode_key();
    return !keys_.empty();
  }

  int read_key() override {
    if (!key_ready()) return 0;
    int k = keys_.front();
    keys_.pop_front();
    return k;
  }

  uint8_t port_read(uint16_t address) override { return line_.read_register(address & 7); }

  void port_write(uint16_t address, uint8_t value) override {
    line_.write_register(address & 7, value);
  }

  bool set_line(const LineSetup& setup) override {
    if (!line_.set_up(setup)) return false;
    console_utf8_ = setup.console_charset == Charset::utf8;
    return true;
  }

  DescriptorKind descriptor_kind(int fd) override { return posix::inspect_descriptor(fd); }
  int line_raw_read() override { return line_.raw_read(); }
  void line_raw_write(std::string_view bytes) override { line_.raw_write(bytes); }
  std::string line_peer() override { return line_.peer(); }

  // The locale is looked at and put back as it was, so that nothing else
  // of the program (letter case above all) reads bytes by it.
  Charset locale_charset() override {
    const char* now = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = now ? now : "C";
    std::string codeset;
    if (std::setlocale(LC_CTYPE, "") != nullptr) codeset = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, saved.c_str());
    return codeset == "UTF-8" ? Charset::utf8 : Charset::cp437;
  }

  void claim_line(uint16_t) override {
    keyboard_raw_ = false;
    keys_.clear();
    line_.claim();
  }

  void release_line() override {
    line_.release();
    keyboard_raw_ = false;
  }

  // The session clock counts on the monotonic clock from a fixed base, so
  // neither a change of the system date nor the year 2038 moves the
  // session window; only the date shown and stored comes from the system.
  int32_t now_seconds() override {
    return CLOCK_BASE_SECONDS + static_cast<int32_t>(monotonic_now().tv_sec - clock_start_.tv_sec);
  }

  uint16_t tick_count() override { return static_cast<uint16_t>(ticks_at_ms(monotonic_ms())); }

  Date today() override {
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    return Date{local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                local.tm_hour,   local.tm_min,   local.tm_sec};
  }

  void wait(unsigned wake, int max_ms) override {
    line_.flush(false);
    flush_console();
    // A wait for input ends at once when the caller is gone; a wait for the
    // tick still sleeps, so that a pause after a hang-up does not spin.
    const bool want_input = (wake & WAKE_ON_INPUT) != 0;
    const bool on_line = line_.claimed();
    bool input_waiting = on_line ? line_.has_input() : (!keys_.empty() || keyboard_pending());
    if (want_input && (caller_gone() || input_waiting)) return;
    bool want_line = (wake & WAKE_ON_LINE) != 0;
    if (want_line && (caller_gone() || line_.input_ended())) return;
    // The line takes another byte when there is room and the modem's CTS is
    // up; a modem that holds CTS down is looked at again after max_ms.
    if ((wake & WAKE_ON_OUTPUT) && on_line && line_.takes_output()) return;
    if (!on_line) keyboard_raw_mode();

    int timeout = std::max(max_ms, 0);
    if (wake & WAKE_ON_TICK) timeout = std::min(timeout, ms_to_next_tick());
    pollfd fds[5];
    int n = 0;
    int wake_index = -1, in_index = -1, out_index = -1, console_index = -1;
    if (posix::wake_fd() >= 0) {
      wake_index = n;
      fds[n++] = {posix::wake_fd(), POLLIN, 0};
    }
    // Every wait watches the caller's input, whatever it waits for, so that
    // his hang-up ends a pause or a wait for the line as it ends a wait for
    // a key: what he types meanwhile is read ahead for the reads after it.
    // With no room left to read more, only the hang-up is watched for
    // (poll reports a hang-up or an error unasked; a socket's end of input
    // is asked for).
    if (!(on_line ? line_.input_ended() : keyboard_.ended())) {
      in_index = n;
      const bool room = on_line ? line_.room_to_read() : keyboard_room();
      fds[n++] = {on_line ? line_.in_fd() : keyboard_.fd(), static_cast<short>(room ? POLLIN : POLLRDHUP), 0};
    }
    // A byte for line_raw_read is left where it is, for it to take.
    if (want_line) fds[n++] = {line_.in_fd(), POLLIN, 0};
    if (line_.output_pending() && !line_.lost()) {
      out_index = n;
      fds[n++] = {line_.out_poll_fd(), POLLOUT, 0};
    }
    if (!console_tx_.empty()) {
      console_index = n;
      fds[n++] = {console_.poll_fd(), POLLOUT, 0};
    }
    if (poll(fds, static_cast<nfds_t>(n), timeout) <= 0) return;
    if (wake_index >= 0 && fds[wake_index].revents) posix::drain_wake_fd();
    if (in_index >= 0 && fds[in_index].revents) {
      if (!(fds[in_index].events & POLLIN)) {
        if (on_line) {
          line_.take_hang_up();
        } else {
          keyboard_.end();
        }
      } else if (on_line) {
        line_.fill(0);
      } else {
        keyboard_.read_into(keyboard_bytes_, 0);
      }
    }
    if (out_index >= 0 && fds[out_index].revents) line_.flush(false);
    if (console_index >= 0 && fds[console_index].revents) flush_console();
  }

  // A caller on a descriptor of his own (a socket handed over) is on it
  // from the start, before the line is taken over: the end of standard
  // input (/dev/null under a service manager) says nothing of him.
  bool caller_gone() override {
    const bool on_line = line_.ever_claimed() || line_.own_descriptor();
    return posix::stop_signalled() || (on_line ? line_.gone() : keyboard_.ended());
  }

  FileSystem& files() override { return *noted_files_; }

  void log_write(const std::string& name, std::string_view line) override {
    // Straight on the file system underneath, so that a log that cannot be
    // written does not take the place of the failure being logged.
    // Opened without waiting and only as a regular file: a FIFO, device or
    // directory in its place is passed over, so the log never holds up
    // the door.
    std::unique_ptr<File> f = files_->open(name, OpenMode::append_regular);
    if (f == nullptr) return;
    std::string text(line);
    text += "\r\n";
    f->append(text.data(), text.size());
    f->close();
  }

  int process_id() override { return static_cast<int>(getpid()); }

  // kill with no signal only asks; a process of another user answers EPERM.
  bool process_gone(int pid) override { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

  std::string machine_name() override {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    return name;
  }

 private:
  // --- local keyboard ------------------------------------------------------
  // A terminal on standard input is put in raw mode at its first use as the
  // keyboard: no echo, no line editing, no signals or flow control from keys,
  // Enter as CR. Output processing stays, so the console's "\n" still works.
  void keyboard_raw_mode() {
    if (!stdin_tty_ || keyboard_raw_ || line_.claimed()) return;
    const termios* original = posix::original_terminal(STDIN);
    if (original == nullptr) return;
    termios t = *original;
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    posix::set_terminal(STDIN, t);
    keyboard_raw_ = true;
  }

  bool keyboard_pending() const { return keyboard_pos_ < keyboard_bytes_.size(); }
  bool keyboard_room() const { return keyboard_bytes_.size() - keyboard_pos_ < KEYBOARD_READ_AHEAD; }

  // Turns the next keystroke in the input into key codes, waiting a moment
  // for the rest of an escape sequence or of a UTF-8 character.
  void decode_key() {
    if (!keyboard_pending()) keyboard_.read_into(keyboard_bytes_, 0);
    if (!keyboard_pending()) return;
    timespec start = monotonic_now();
    bool more_may_come = true;
    while (true) {
      std::string_view pending(keyboard_bytes_.data() + keyboard_pos_,
                               keyboard_bytes_.size() - keyboard_pos_);
      size_t used = posix::decode_keystroke(pending, more_may_come, keys_, console_utf8_);
      if (used > 0) {
        keyboard_pos_ += used;
        if (keyboard_pos_ >= keyboard_bytes_.size()) {
          keyboard_bytes_.clear();
          keyboard_pos_ = 0;
        }
        return;
      }
      timespec now = monotonic_now();
      int64_t spent = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
      int left = posix::ESCAPE_WAIT_MS - static_cast<int>(spent);
      if (left <= 0 || keyboard_.ended() || posix::stop_signalled()) {
        more_may_come = false;
      } else {
        keyboard_.read_into(keyboard_bytes_, left);
      }
    }
  }

  // --- the console beside a line of its own ------------------------------
  // Writes what the console takes now; a console that is gone takes nothing
  // more.
  void flush_console() {
    if (console_tx_.empty()) return;
    ssize_t n = console_gone_ ? -1 : console_.write_now(console_tx_.data(), console_tx_.size());
    if (n < 0) {
      console_gone_ = true;
      console_tx_.clear();
    } else {
      console_tx_.erase(0, static_cast<size_t>(n));
    }
  }

  bool stdin_tty_ = false;
  bool keyboard_raw_ = false;
  bool console_utf8_ = false;
  bool console_gone_ = false;
  posix::Input keyboard_;
  std::string keyboard_bytes_;  // read from the keyboard, not yet keys
  size_t keyboard_pos_ = 0;
  std::deque<int> keys_;
  posix::Output console_;
  std::string console_tx_;
  posix::Line line_;
  timespec clock_start_ = monotonic_now();
  std::unique_ptr<FileSystem> files_ = make_posix_file_system();
  std::unique_ptr<FileSystem> noted_files_ = noting_failures(*files_);
};

}  // namespace

std::unique_ptr<Host> make_posix_host() { return std::make_unique<PosixHost>(); }

int run_on_posix_host(void (*program)(int argc, const char* const* argv), int argc,
                      const char* const* argv) {
  std::unique_ptr<Host> posix = make_posix_host();
  set_host(posix.get());
  int code = 0;
  try {
    program(argc, argv);
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  posix.reset();
  set_host(nullptr);
  return code;
}

}  // namespace qsotrak
