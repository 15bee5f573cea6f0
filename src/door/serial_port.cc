// The caller's UART, driven through its registers by polling with its
// interrupts off, and the session clock.
#include "door/serial_port.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "door/door_config.h"
#include "door/terminal_output.h"
#include "platform/host.h"

namespace qsotrak {

namespace {

// How long a wait for the transmitter sleeps before the status is read again.
constexpr int TX_POLL_MS = 10;

uint8_t read_register(uint16_t offset) {
  return host().port_read(static_cast<uint16_t>(door_state.port_base + offset));
}

void write_register(uint16_t offset, uint8_t value) {
  host().port_write(static_cast<uint16_t>(door_state.port_base + offset), value);
}

// A time in seconds held in the session clock's 32 bits. Values beyond them
// (only from an absurd minutes-left figure) stay at the nearest end, so a
// huge negative figure still gives a window that is over, never a long one.
int32_t clamp_to_clock(int64_t seconds) {
  return static_cast<int32_t>(std::clamp<int64_t>(seconds, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// What the log calls a descriptor of each kind.
const char* kind_name(DescriptorKind kind) {
  switch (kind) {
    case DescriptorKind::not_open: return "not open";
    case DescriptorKind::terminal: return "a terminal";
    case DescriptorKind::stream_socket: return "a connected stream socket";
    case DescriptorKind::listening_socket: return "a listening socket";
    case DescriptorKind::unconnected_socket: return "a stream socket without a peer";
    case DescriptorKind::other_socket: return "a socket that is no stream (a datagram socket)";
    case DescriptorKind::regular_file: return "a regular file";
    case DescriptorKind::directory: return "a directory";
    case DescriptorKind::pipe: return "a pipe";
    case DescriptorKind::device: return "a device that is no terminal";
    case DescriptorKind::other: break;
  }
  return "neither a terminal nor a socket";
}

std::string describe_line(int32_t handle, const std::string& what) {
  return "the caller's line, descriptor " + std::to_string(handle) + ", is " + what;
}

// Why the descriptor `handle` cannot be a line of `kind`; empty when it
// can. A telnet (or rlogin) socket is a connected stream socket, and only that: a
// BBS's socket handed over by number is never a terminal, a file or a
// listening socket, whatever the number. A serial line is a terminal.
std::string line_refusal(LineKind kind, int32_t handle) {
  const DescriptorKind found = host().descriptor_kind(handle);
  const DescriptorKind wanted = kind == LineKind::telnet_socket || kind == LineKind::rlogin_socket
                                     ? DescriptorKind::stream_socket
                                     : DescriptorKind::terminal;
  if (found == wanted) return {};
  if (found == DescriptorKind::not_open) return describe_line(handle, kind_name(found));
  return describe_line(handle, std::string(kind_name(found)) + ", not " + kind_name(wanted));
}

}  // namespace

uint16_t port_base_of(int com_port) {
  switch (com_port) {
    case 1: return 0x3F8;
    case 2: return 0x2F8;
    case 3: return 0x3E8;
    case 4: return 0x2E8;
    default: return 0;
  }
}

std::string set_up_line() {
  if (line_options.socket) {
    drop_file.line_kind = line_options.rlogin ? LineKind::rlogin_socket : LineKind::telnet_socket;
    drop_file.line_handle = *line_options.socket;
  }
  LineSetup line;
  if (drop_file.line_kind != LineKind::standard_io) {
    line.descriptor = drop_file.line_handle;
    const std::string refusal = line_refusal(drop_file.line_kind, drop_file.line_handle);
    if (!refusal.empty()) return refusal;
  }
  line.telnet = drop_file.line_kind == LineKind::telnet_socket;
  line.telnet_negotiate = line.telnet && line_options.telnet_negotiate;
  line.rlogin = line_options.rlogin;
  line.line_charset = line_options.charset.value_or(Charset::cp437);
  line.console_charset = line_options.charset.value_or(host().locale_charset());
  if (!host().set_line(line)) return describe_line(line.descriptor, "not open");
  door_state.line = line;
  return {};
}

void door_open() {
  const bool handed_over = drop_file.line_kind != LineKind::standard_io;
  door_state.port_base = port_base_of(drop_file.com_port);
  if (handed_over && door_state.port_base == 0) door_state.port_base = port_base_of(1);
  door_state.local_echo = true;
  // A port number that names no known port runs locally too: no port is
  // touched then.
  door_state.local = !handed_over && (drop_file.com_port == 0 || drop_file.baud_rate == 0 ||
                                      door_state.port_base == 0);
  door_state.keys_decoded = door_state.local
                                ? door_state.line.console_charset == Charset::utf8
                                : door_state.line.telnet || door_state.line.rlogin ||
                                      door_state.line.line_charset == Charset::utf8;
  current_color = Color{37, 40, 0};
  door_state.line_after_cr = false;
  door_state.line_escape = EscapeStage::NONE;

  int64_t start = host().now_seconds();
  int64_t minutes = static_cast<int64_t>(drop_file.minutes_left) - MINUTES_KEPT_FOR_BBS;
  if (minutes >= session_time_cap) minutes = session_time_cap;
  door_state.session_end_time = clamp_to_clock(start + 60 * minutes);

  if (door_state.local) return;

  host().claim_line(door_state.port_base);
  uint8_t mcr = read_register(UART_MCR);
  door_state.saved_out2 = (mcr & MCR_OUT2) != 0;
  write_register(UART_MCR, static_cast<uint8_t>(mcr & ~MCR_OUT2));
  door_state.saved_ier = read_register(UART_IER);
  write_register(UART_IER, 0);
  // Clears a pending interrupt indication and a byte left in the receiver.
  read_register(UART_IIR);
  read_register(UART_DATA);
}

void door_close() {
  if (door_state.local) return;
  write_register(UART_IER, door_state.saved_ier);
  if (door_state.saved_out2) {
    uint8_t mcr = read_register(UART_MCR);
    write_register(UART_MCR, static_cast<uint8_t>(mcr | MCR_OUT2));
  }
  host().release_line();
}

int tx_ready() {
  // Transmitter empty means holding and shift register both empty: each
  // byte waits until the one before it has left completely.
  while ((read_register(UART_LSR) & LSR_TX_EMPTY) == 0) {
    host().wait(WAKE_ON_OUTPUT, TX_POLL_MS);
  }
  uint8_t mcr = read_register(UART_MCR);
  write_register(UART_MCR, static_cast<uint8_t>(mcr | MCR_RTS));
  return (read_register(UART_MSR) & MSR_CTS) ? 16 : 0;
}

bool rx_ready() { return (read_register(UART_LSR) & LSR_DATA_READY) != 0; }

uint8_t rx_byte() { return read_register(UART_DATA); }

bool carrier_check() {
  if (door_state.local) return true;
  if ((read_register(UART_MSR) & MSR_CARRIER) != 0) return true;
  end_session(SessionEnd::HANG_UP);
  return false;
}

bool session_over() { return door_state.session_end_time <= 0; }

void end_session(SessionEnd reason) {
  door_state.session_end_time = 0;
  if (door_state.end_reason == SessionEnd::NOT_ENDED) door_state.end_reason = reason;
}

}  // namespace qsotrak
