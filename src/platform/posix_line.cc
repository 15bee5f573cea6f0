#include "platform/posix_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>

#include <cstdio>
#include <vector>

#include "platform/posix_signals.h"

namespace qsotrak::posix {

namespace {

constexpr int STDIN = 0;
constexpr int STDOUT = 1;
constexpr int STDERR = 2;
constexpr size_t TX_LIMIT = 4096;       // line output is gathered up to this much, then sent
constexpr size_t TX_HARD_LIMIT = 65536; // beyond this a write waits for the line
constexpr size_t RX_LIMIT = 65536;      // input is not read ahead further than this
constexpr uint8_t LSR_HOLDING_EMPTY = 0x20;
constexpr uint8_t MCR_DTR = 0x01;

int64_t monotonic_us() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

bool same_file(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The caller's line in raw mode: nothing added, removed or acted on in
// either direction. The speed and the character format (c_cflag) are the
// line's own and stay as the BBS set them.
termios line_raw(termios t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                      ICRNL | IXON | IXOFF | IXANY);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return t;
}

// The descriptors whose terminal settings the line changes.
std::vector<int> terminal_fds(const LineSetup& setup) {
  if (setup.descriptor >= 0) return {setup.descriptor};
  return {STDIN, STDOUT};
}

}  // namespace

Line::Line() : mcr_(MCR_DTR | MCR_RTS | MCR_OUT2) {
  in_.open(STDIN);
  out_.open(STDOUT);
}

bool Line::set_up(const LineSetup& setup) {
  const int fd = setup.descriptor;
  if (fd >= 0 && fcntl(fd, F_GETFD) < 0) return false;
  setup_ = setup;
  codec_ = LineCodec(setup.telnet, setup.line_charset, setup.rlogin);
  in_.open(fd >= 0 ? fd : STDIN);
  out_.open(fd >= 0 ? fd : STDOUT);
  is_standard_output_ = fd < 0 || fd == STDOUT || same_file(fd, STDOUT);
  is_standard_error_ = same_file(fd >= 0 ? fd : STDIN, STDERR);
  if (fd > STDOUT && original_terminal(fd) == nullptr) snapshot_terminal(fd);
  return true;
}

void Line::claim() {
  claimed_ = true;
  ever_claimed_ = true;
  for (int fd : terminal_fds(setup_)) {
    if (const termios* original = original_terminal(fd)) set_terminal(fd, line_raw(*original));
  }
  int bits = 0;
  serial_ = !setup_.telnet && !setup_.rlogin && ioctl(in_.fd(), TIOCMGET, &bits) == 0;
  if (serial_) {
    mcr_ = MCR_OUT2 | ((bits & TIOCM_DTR) ? MCR_DTR : 0) | ((bits & TIOCM_RTS) ? MCR_RTS : 0);
  } else {
    mcr_ = MCR_DTR | MCR_RTS | MCR_OUT2;  // as a PC leaves a BBS line
  }
  ier_ = 0;
  if (setup_.telnet && setup_.telnet_negotiate && !negotiated_) {
    negotiated_ = true;
    codec_.ask_for_character_mode(tx_);  // before any byte of the door's
    if (!lost()) flush(false);
  }
}

void Line::release() {
  flush(true);
  std::vector<int> fds = terminal_fds(setup_);
  for (auto fd = fds.rbegin(); fd != fds.rend(); ++fd) restore_terminal(*fd);
  claimed_ = false;
}

void Line::finish() {
  flush(true);
  out_.close();
  if (setup_.descriptor > STDOUT) restore_terminal(setup_.descriptor);
}

uint8_t Line::read_register(uint16_t offset) {
  switch (offset & 7) {
    case UART_DATA:
      if (!has_input()) fill(0);
      return has_input() ? take_byte() : 0;
    case UART_IER: return ier_;
    case UART_IIR: return 0x01;  // no interrupt pending
    case UART_MCR: return mcr_;
    case UART_LSR: return line_status();
    case UART_MSR: return modem_status();
    default: return 0;
  }
}

void Line::write_register(uint16_t offset, uint8_t value) {
  switch (offset & 7) {
    case UART_DATA:
      if (lost()) return;
      if (codec_.plain()) {
        tx_.push_back(static_cast<char>(value));
      } else {
        codec_.encode(value, tx_);
      }
      if (tx_.size() >= TX_LIMIT) flush(tx_.size() >= TX_HARD_LIMIT);
      break;
    case UART_IER: ier_ = value; break;
    case UART_MCR: {
      bool rts_before = (mcr_ & MCR_RTS) != 0;
      mcr_ = value;
      bool rts = (mcr_ & MCR_RTS) != 0;
      if (serial_ && rts != rts_before) {
        int bit = TIOCM_RTS;
        ioctl(in_.fd(), rts ? TIOCMBIS : TIOCMBIC, &bit);
      }
      break;
    }
    default: break;
  }
}

bool Line::lost() const { return gone() || hangup_signalled(); }

int Line::raw_read() {
  if (in_.ended()) return LINE_ENDED;
  std::string byte;
  in_.read_into(byte, 0, 1);
  if (!byte.empty()) return static_cast<uint8_t>(byte[0]);
  return in_.ended() ? LINE_ENDED : LINE_NOTHING;
}

void Line::raw_write(std::string_view bytes) {
  if (lost()) return;
  tx_.append(bytes);
  flush(false);
}

std::string Line::peer() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getpeername(in_.fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return "";
  char text[INET6_ADDRSTRLEN] = {};
  char peer[INET6_ADDRSTRLEN + 16] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    std::snprintf(peer, sizeof peer, "%s:%u", text, static_cast<unsigned>(ntohs(v4.sin_port)));
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    std::snprintf(peer, sizeof peer, "[%s]:%u", text, static_cast<unsigned>(ntohs(v6.sin6_port)));
  }
  return peer;
}

uint8_t Line::take_byte() {
  auto b = static_cast<uint8_t>(rx_[rx_pos_++]);
  if (rx_pos_ >= rx_.size()) {
    rx_.clear();
    rx_pos_ = 0;
  }
  return b;
}

bool Line::room_to_read() const { return rx_.size() - rx_pos_ < RX_LIMIT; }

void Line::fill(int timeout_ms) {
  if (!room_to_read()) return;
  raw_.clear();
  in_.read_into(raw_, timeout_ms);
  if (!raw_.empty()) add_input(raw_);
}

void Line::add_input(const std::string& raw) {
  if (rx_pos_ > 0 && rx_pos_ == rx_.size()) {
    rx_.clear();
    rx_pos_ = 0;
  }
  if (codec_.plain()) {
    rx_.append(raw);
    return;
  }
  std::string replies;
  codec_.decode(raw, rx_, replies);
  if (!replies.empty() && !lost()) {
    tx_.append(replies);
    flush(false);
  }
}

// The status registers look at the line's input at most once a
// millisecond, so that sending a screen byte by byte costs no system call
// per byte.
void Line::glance_at_input() {
  if (has_input()) return;
  int64_t us = monotonic_us();
  if (us - last_glance_us_ < 1000) return;
  last_glance_us_ = us;
  fill(0);
}

uint8_t Line::line_status() {
  glance_at_input();
  uint8_t status = has_input() ? LSR_DATA_READY : 0;
  if (tx_.size() >= TX_LIMIT && !lost()) flush(false);
  if (lost() || tx_.size() < TX_LIMIT) status |= LSR_TX_EMPTY | LSR_HOLDING_EMPTY;
  return status;
}

uint8_t Line::modem_status() {
  glance_at_input();  // notices a hang-up of an idle line
  bool carrier = !lost();
  bool cts = true;
  if (serial_ && carrier) {
    int bits = 0;
    if (ioctl(in_.fd(), TIOCMGET, &bits) == 0) {
      carrier = (bits & TIOCM_CAR) != 0;
      cts = !carrier || (bits & TIOCM_CTS) != 0;  // no holding back a dead line
    }
  }
  return static_cast<uint8_t>((cts ? MSR_CTS : 0) | (carrier ? MSR_CARRIER : 0));
}

bool Line::takes_output() {
  return lost() || (tx_.size() < TX_LIMIT && (modem_status() & MSR_CTS) != 0);
}

// Sends buffered line output. With `all`, sleeps until the line has taken
// everything; otherwise sends only what the line takes now. After a stop
// signal nothing waits any more: what the line does not take is dropped.
void Line::flush(bool all) {
  while (tx_pos_ < tx_.size() && !down_) {
    ssize_t sent = out_.write_now(tx_.data() + tx_pos_, tx_.size() - tx_pos_);
    if (sent < 0) {
      down_ = true;
    } else if (sent > 0) {
      tx_pos_ += static_cast<size_t>(sent);
    } else if (stop_signalled()) {
      tx_pos_ = tx_.size();
    } else if (!all) {
      break;
    } else {
      Output::Ready ready = out_.wait_writable();
      if (ready == Output::Ready::gone) down_ = true;
      if (ready == Output::Ready::stopped) tx_pos_ = tx_.size();
    }
  }
  if (down_ || tx_pos_ >= tx_.size()) {
    tx_.clear();
    tx_pos_ = 0;
  } else if (tx_pos_ > 0) {
    tx_.erase(0, tx_pos_);
    tx_pos_ = 0;
  }
}

}  // namespace qsotrak::posix
