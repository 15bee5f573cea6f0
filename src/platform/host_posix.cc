#include "platform/host_posix.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <deque>
#include <string>

#include "platform/file_failures.h"
#include "platform/files.h"
#include "platform/pc_ticks.h"
#include "platform/posix_keys.h"
#include "platform/posix_output.h"
#include "platform/posix_signals.h"
#include "platform/program_exit.h"

namespace qsotrak {

namespace {

constexpr int STDIN = 0;
constexpr int STDOUT = 1;
constexpr int STDERR = 2;
constexpr size_t TX_LIMIT = 4096;       // line output is gathered up to this much, then sent
constexpr size_t TX_HARD_LIMIT = 65536; // beyond this a write waits for the line
constexpr size_t RX_LIMIT = 65536;      // input is not read ahead further than this
constexpr uint8_t LSR_HOLDING_EMPTY = 0x20;
constexpr uint8_t MCR_DTR = 0x01;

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
    out_.open();
  }

  ~PosixHost() override {
    flush_output(true);
    out_.close();
    posix::restore_terminal(STDOUT);
    posix::restore_terminal(STDIN);
    posix::forget_terminals();
    posix::remove_signal_handlers();
  }

  void console_write(std::string_view bytes) override {
    // Once the door has had the caller's line, standard output is that line.
    if (ever_claimed_) return;
    out_.write_all(bytes.data(), bytes.size());
  }

  void error_write(std::string_view bytes) override {
    error_out(bytes.data(), bytes.size());
  }

  bool key_ready() override {
    if (claimed_) return false;  // standard input is the line, not a keyboard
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

  uint8_t port_read(uint16_t address) override {
    switch (address & 7) {
      case UART_DATA:
        if (rx_empty()) fill_input(0);
        return rx_empty() ? 0 : take_byte();
      case UART_IER: return ier_;
      case UART_IIR: return 0x01;  // no interrupt pending
      case UART_MCR: return mcr_;
      case UART_LSR: return line_status();
      case UART_MSR: return modem_status();
      default: return 0;
    }
  }

  void port_write(uint16_t address, uint8_t value) override {
    switch (address & 7) {
      case UART_DATA:
        if (line_lost()) return;
        tx_.push_back(static_cast<char>(value));
        if (tx_.size() >= TX_LIMIT) flush_output(tx_.size() >= TX_HARD_LIMIT);
        break;
      case UART_IER: ier_ = value; break;
      case UART_MCR: {
        bool rts_before = (mcr_ & MCR_RTS) != 0;
        mcr_ = value;
        bool rts = (mcr_ & MCR_RTS) != 0;
        if (serial_ && rts != rts_before) {
          int bit = TIOCM_RTS;
          ioctl(STDIN, rts ? TIOCMBIS : TIOCMBIC, &bit);
        }
        break;
      }
      default: break;
    }
  }

  void claim_line(uint16_t) override {
    claimed_ = true;
    ever_claimed_ = true;
    keyboard_raw_ = false;
    keys_.clear();
    for (int fd : {STDIN, STDOUT}) {
      if (const termios* original = posix::original_terminal(fd)) {
        posix::set_terminal(fd, line_raw(*original));
      }
    }
    int bits = 0;
    serial_ = ioctl(STDIN, TIOCMGET, &bits) == 0;
    if (serial_) {
      mcr_ = MCR_OUT2 | ((bits & TIOCM_DTR) ? MCR_DTR : 0) | ((bits & TIOCM_RTS) ? MCR_RTS : 0);
    } else {
      mcr_ = MCR_DTR | MCR_RTS | MCR_OUT2;  // as a PC leaves a BBS line
    }
    ier_ = 0;
  }

  void release_line() override {
    flush_output(true);
    posix::restore_terminal(STDOUT);
    posix::restore_terminal(STDIN);
    claimed_ = false;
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
    flush_output(false);
    // A wait for input ends at once when the caller is gone; a wait for the
    // tick still sleeps, so that a pause after a hang-up does not spin.
    bool want_input = (wake & WAKE_ON_INPUT) != 0;
    if (want_input && (caller_gone() || !keys_.empty() || !rx_empty())) return;
    // The line takes another byte when there is room and the modem's CTS is
    // up; a modem that holds CTS down is looked at again after max_ms.
    if ((wake & WAKE_ON_OUTPUT) && claimed_ &&
        (line_lost() || (tx_.size() < TX_LIMIT && (modem_status() & MSR_CTS) != 0))) {
      return;
    }
    if (want_input) keyboard_raw_mode();

    int timeout = std::max(max_ms, 0);
    if (wake & WAKE_ON_TICK) timeout = std::min(timeout, ms_to_next_tick());
    pollfd fds[3];
    int n = 0;
    int wake_index = -1, in_index = -1, out_index = -1;
    if (posix::wake_fd() >= 0) {
      wake_index = n;
      fds[n++] = {posix::wake_fd(), POLLIN, 0};
    }
    if (want_input && !input_ended_) {
      in_index = n;
      fds[n++] = {STDIN, POLLIN, 0};
    }
    if (!tx_.empty() && !line_lost()) {
      out_index = n;
      fds[n++] = {out_.poll_fd(), POLLOUT, 0};
    }
    if (poll(fds, static_cast<nfds_t>(n), timeout) <= 0) return;
    if (wake_index >= 0 && fds[wake_index].revents) posix::drain_wake_fd();
    if (in_index >= 0 && fds[in_index].revents) fill_input(0);
    if (out_index >= 0 && fds[out_index].revents) flush_output(false);
  }

  bool caller_gone() override {
    return posix::stop_signalled() || input_ended_ || (ever_claimed_ && line_down_);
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

 private:
  // --- local keyboard ------------------------------------------------------
  // A terminal on standard input is put in raw mode at its first use as the
  // keyboard: no echo, no line editing, no signals or flow control from keys,
  // Enter as CR. Output processing stays, so the console's "\n" still works.
  void keyboard_raw_mode() {
    if (!stdin_tty_ || keyboard_raw_ || claimed_) return;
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

  // The caller's line in raw mode: nothing added, removed or acted on in
  // either direction. The speed and the character format (c_cflag) are the
  // line's own and stay as the BBS set them.
  static termios line_raw(termios t) {
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                        ICRNL | IXON | IXOFF | IXANY);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return t;
  }

  // Turns the next keystroke in the input into key codes, waiting a moment
  // for the rest of an escape sequence.
  void decode_key() {
    if (rx_empty()) fill_input(0);
    if (rx_empty()) return;
    timespec start = monotonic_now();
    bool more_may_come = true;
    while (true) {
      std::string_view pending(rx_.data() + rx_pos_, rx_.size() - rx_pos_);
      size_t used = posix::decode_keystroke(pending, more_may_come, keys_);
      if (used > 0) {
        for (size_t i = 0; i < used; ++i) take_byte();
        return;
      }
      timespec now = monotonic_now();
      int64_t spent = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
      int left = posix::ESCAPE_WAIT_MS - static_cast<int>(spent);
      if (left <= 0 || input_ended_ || posix::stop_signalled()) {
        more_may_come = false;
      } else {
        fill_input(left);
      }
    }
  }

  // --- input from standard input ---------------------------------------------
  bool rx_empty() const { return rx_pos_ >= rx_.size(); }

  int take_byte() {
    int b = static_cast<unsigned char>(rx_[rx_pos_++]);
    if (rx_pos_ >= rx_.size()) {
      rx_.clear();
      rx_pos_ = 0;
    }
    return b;
  }

  // Reads what standard input holds, waiting up to `timeout_ms` for it. The
  // end of the input, a read error or a hang-up means the caller is gone.
  void fill_input(int timeout_ms) {
    if (input_ended_ || rx_.size() - rx_pos_ >= RX_LIMIT) return;
    pollfd fds[2] = {{STDIN, POLLIN, 0}, {posix::wake_fd(), POLLIN, 0}};
    nfds_t n = (timeout_ms > 0 && posix::wake_fd() >= 0) ? 2 : 1;
    if (poll(fds, n, timeout_ms) <= 0) return;
    if (n == 2 && fds[1].revents) posix::drain_wake_fd();
    short ev = fds[0].revents;
    if (ev & POLLNVAL) {
      input_ended_ = true;
      return;
    }
    if (!(ev & (POLLIN | POLLHUP | POLLERR))) return;
    char buf[4096];
    ssize_t got = read(STDIN, buf, sizeof buf);
    if (got > 0) {
      if (rx_pos_ > 0 && rx_pos_ == rx_.size()) {
        rx_.clear();
        rx_pos_ = 0;
      }
      rx_.append(buf, static_cast<size_t>(got));
    } else if (got == 0) {
      // A terminal in raw mode may read nothing without having hung up.
      if (!stdin_tty_ || (ev & (POLLHUP | POLLERR))) input_ended_ = true;
    } else if (errno != EINTR && errno != EAGAIN) {
      input_ended_ = true;
    }
  }

  // --- the caller's line ---------------------------------------------------
  // The line hangs up with the end of its input, a write error, or SIGHUP.
  bool line_lost() const { return input_ended_ || line_down_ || posix::hangup_signalled(); }

  // The status registers look at standard input at most once a millisecond,
  // so that sending a screen byte by byte costs no system call per byte.
  void glance_at_input() {
    if (!rx_empty()) return;
    timespec now = monotonic_now();
    int64_t us = static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    if (us - last_glance_us_ < 1000) return;
    last_glance_us_ = us;
    fill_input(0);
  }

  uint8_t line_status() {
    glance_at_input();
    uint8_t status = rx_empty() ? 0 : LSR_DATA_READY;
    if (tx_.size() >= TX_LIMIT && !line_lost()) flush_output(false);
    if (line_lost() || tx_.size() < TX_LIMIT) status |= LSR_TX_EMPTY | LSR_HOLDING_EMPTY;
    return status;
  }

  uint8_t modem_status() {
    glance_at_input();  // notices a hang-up of an idle line
    bool carrier = !line_lost();
    bool cts = true;
    if (serial_ && carrier) {
      int bits = 0;
      if (ioctl(STDIN, TIOCMGET, &bits) == 0) {
        carrier = (bits & TIOCM_CAR) != 0;
        cts = !carrier || (bits & TIOCM_CTS) != 0;  // no holding back a dead line
      }
    }
    return static_cast<uint8_t>((cts ? MSR_CTS : 0) | (carrier ? MSR_CARRIER : 0));
  }

  // Sends buffered line output. With `all`, sleeps until the line has taken
  // everything; otherwise sends only what the line takes now. After a stop
  // signal nothing waits any more: what the line does not take is dropped.
  void flush_output(bool all) {
    while (tx_pos_ < tx_.size() && !line_down_) {
      ssize_t sent = out_.write_now(tx_.data() + tx_pos_, tx_.size() - tx_pos_);
      if (sent < 0) {
        line_down_ = true;
      } else if (sent > 0) {
        tx_pos_ += static_cast<size_t>(sent);
      } else if (posix::stop_signalled()) {
        tx_pos_ = tx_.size();
      } else if (!all) {
        break;
      } else {
        posix::Output::Ready ready = out_.wait_writable();
        if (ready == posix::Output::Ready::gone) line_down_ = true;
        if (ready == posix::Output::Ready::stopped) tx_pos_ = tx_.size();
      }
    }
    if (line_down_ || tx_pos_ >= tx_.size()) {
      tx_.clear();
      tx_pos_ = 0;
    } else if (tx_pos_ > 0) {
      tx_.erase(0, tx_pos_);
      tx_pos_ = 0;
    }
  }

  bool stdin_tty_ = false;
  bool keyboard_raw_ = false;
  bool claimed_ = false;
  bool ever_claimed_ = false;
  bool serial_ = false;
  bool input_ended_ = false;
  bool line_down_ = false;
  uint8_t ier_ = 0;
  uint8_t mcr_ = MCR_DTR | MCR_RTS | MCR_OUT2;
  std::string rx_;
  size_t rx_pos_ = 0;
  std::deque<int> keys_;
  std::string tx_;
  size_t tx_pos_ = 0;
  int64_t last_glance_us_ = 0;
  posix::Output out_;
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
