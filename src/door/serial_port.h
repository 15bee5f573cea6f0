// The caller's serial line and the session clock. In remote mode the door
// drives the UART of the caller's port through its registers, by polling,
// with its interrupts off; in local mode no port is touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/host.h"

namespace qsotrak {

// The session window closes this many minutes before the caller's time
// from the drop file (or a door server's member) runs out.
constexpr int32_t MINUTES_KEPT_FOR_BBS = 2;

// How far an escape sequence from the line has come: ESC, ESC [ (where one
// more '[' may follow), ESC [ with parameters, ESC O.
enum class EscapeStage : uint8_t { NONE, ESC, CSI_START, CSI, SS3 };

// Why the session ended, for the log: the first cause noticed.
enum class SessionEnd : uint8_t { NOT_ENDED, TIME_LIMIT, IDLE, HANG_UP };

struct DoorState {
  bool local = true;          // local until door_open decides
  uint16_t port_base = 0;     // 0x3F8, 0x2F8, 0x3E8, 0x2E8 or 0
  bool local_echo = false;    // on from door_open
  int32_t session_end_time = 0;  // system-clock seconds; 0 or less: over
  bool saved_out2 = false;    // OUT2 as door_open found it
  uint8_t saved_ier = 0;      // interrupt enable as door_open found it
  // Where the caller's keys on the line stand between two bytes: the last
  // key was a CR (an LF or NUL now is the rest of that Enter), and how much
  // of an escape sequence has come.
  bool line_after_cr = false;
  EscapeStage line_escape = EscapeStage::NONE;
  SessionEnd end_reason = SessionEnd::NOT_ENDED;
  // Where the caller's line is and what it and the console speak, as
  // set_up_line told the host.
  LineSetup line{};
  // The keys come decoded, out of the telnet or rlogin protocol or out of
  // UTF-8: a 255 among them is a character typed (IAC IAC, a no-break
  // space), never the time-expired key, and is no key at all.
  bool keys_decoded = false;
};

extern DoorState door_state;

// What the command line says of the caller's line: --socket N, a telnet
// socket on descriptor N in place of what the drop file says,
// --telnet-negotiate, the door asking the client on a telnet socket for
// character mode itself, --rlogin, the rlogin protocol on that socket or on
// standard input and output in place of a drop file and telnet, and
// --charset for the line and the local console (none: code page 437 on the
// line, the locale's character set on the console).
struct LineOptions {
  std::optional<int32_t> socket;
  bool telnet_negotiate = false;
  std::optional<Charset> charset;
  bool rlogin = false;
};
extern LineOptions line_options;

// Once the drop file is read: applies --socket to the drop file's record
// and tells the host where the caller's line is and which character sets
// it and the local console speak. A telnet socket must be a connected
// stream socket, a serial line a terminal (a serial device or a
// pseudo-terminal). Empty when the line is set up; otherwise why its
// descriptor was refused, for the log (a configuration error), and
// nothing is set up.
std::string set_up_line();

// The UART base address of COM port `com_port` (1..4), 0 for any other.
uint16_t port_base_of(int com_port);

// Decides local or remote mode, sets the session window (at most
// session_time_cap minutes, ending 2 minutes before the caller's BBS time),
// resets the current colour and, in remote mode, takes the UART over. A
// line handed over on a descriptor (a serial line or a telnet socket) is
// remote whatever the COM port and rate, on the drop file's port or COM1's.
void door_open();

// Gives the UART back as door_open found it (interrupt enable, OUT2).
// Nothing in local mode.
void door_close();

// Remote mode only: waits until the transmitter is empty, raises RTS and
// returns CTS (16 when up, 0 when down).
int tx_ready();

// Remote mode only: whether a received byte is waiting, and taking it.
bool rx_ready();
uint8_t rx_byte();

// Reads the carrier; in remote mode a missing carrier ends the session.
// True while the carrier is there (always in local mode).
bool carrier_check();

// Whether the session is over (end time 0 or less), and ending it (the end
// time becomes 0 and stays 0; the first reason given is kept).
bool session_over();
void end_session(SessionEnd reason);

}  // namespace qsotrak
