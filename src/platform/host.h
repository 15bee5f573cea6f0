// What the host machine provides to the door: the local console, the UART of
// the caller's line, the system clock, the tick counter and the files. The door reaches
// all of them through the one Host installed with set_host(); main installs
// the POSIX host, tests install the simulated one (sim_host.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace qsotrak {

// UART register offsets from the port base, and the bits the door uses.
constexpr uint16_t UART_DATA = 0;        // receive buffer (read) / transmit holding (write)
constexpr uint16_t UART_IER = 1;         // interrupt enable
constexpr uint16_t UART_IIR = 2;         // interrupt identification (read)
constexpr uint16_t UART_MCR = 4;         // modem control
constexpr uint16_t UART_LSR = 5;         // line status
constexpr uint16_t UART_MSR = 6;         // modem status
constexpr uint8_t MCR_RTS = 0x02;
constexpr uint8_t MCR_OUT2 = 0x08;
constexpr uint8_t LSR_DATA_READY = 0x01;
constexpr uint8_t LSR_TX_EMPTY = 0x40;
constexpr uint8_t MSR_CTS = 0x10;
constexpr uint8_t MSR_CARRIER = 0x80;

// Bits for Host::wait().
constexpr unsigned WAKE_ON_INPUT = 1;    // a key or a line byte may be waiting
constexpr unsigned WAKE_ON_OUTPUT = 2;   // the line may take another byte
constexpr unsigned WAKE_ON_TICK = 4;     // the tick counter may have moved on
constexpr unsigned WAKE_ON_LINE = 8;     // a byte may wait on the line, read raw (line_raw_read)

// What Host::line_raw_read() gives besides a byte.
constexpr int LINE_NOTHING = -1;  // no byte waits now
constexpr int LINE_ENDED = -2;    // the line's input has ended: the caller is gone

class FileSystem;

// Where the caller's line is and what it speaks, and what the local console
// speaks. The door's bytes are code page 437 both ways; the host turns them
// into the line's and the console's forms and back.
struct LineSetup {
  int descriptor = -1;    // an open descriptor handed over; -1: standard input and output
  bool telnet = false;    // the telnet protocol runs on the line
  Charset line_charset = Charset::cp437;
  Charset console_charset = Charset::cp437;
  // With telnet: the line's first bytes, when the door first takes it over,
  // ask the other end for character mode (nobody has negotiated the
  // connection before); without it this end sends no command of its own.
  bool telnet_negotiate = false;
  bool rlogin = false;    // the rlogin protocol runs on the line (and telnet does not)
};

// What an open descriptor that the process inherited is: enough to tell a
// connected stream socket and a terminal from everything else that a
// number handed over might name.
enum class DescriptorKind {
  not_open,
  terminal,            // a serial line or a pseudo-terminal
  stream_socket,       // a connected stream socket (TCP, or a local one)
  listening_socket,    // a stream socket that waits for connections
  unconnected_socket,  // a stream socket without a peer
  other_socket,        // a socket of another type (datagrams, UDP)
  regular_file,
  directory,
  pipe,                // a pipe or a FIFO
  device,              // a character device that is no terminal, such as /dev/null
  other,
};

struct Date {
  int month;  // 1..12
  int day;    // 1..31
  int year;   // full year, such as 2026
  int hour = 0;    // the local time of day, for the log
  int minute = 0;
  int second = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // Local console. console_write goes to the sysop's screen (standard output);
  // error_write to the standard error stream. Neither fails. Neither writes
  // on an rlogin connection: standard output or error that is the
  // connection gets nothing of them.
  virtual void console_write(std::string_view bytes) = 0;
  virtual void error_write(std::string_view bytes) = 0;

  // Local keyboard, as DOS gives it: key_ready() tests without waiting;
  // read_key() takes one code without echo (0..255). An extended key (arrow,
  // function key) arrives as two codes, 0 and then a second one; Enter is 13
  // and Backspace 8. read_key() is only called after key_ready() said yes.
  virtual bool key_ready() = 0;
  virtual int read_key() = 0;

  // UART registers at an I/O address (port base + offset). Only the door's
  // serial code calls these, and only in remote mode, between claim_line()
  // and release_line().
  virtual uint8_t port_read(uint16_t address) = 0;
  virtual void port_write(uint16_t address, uint8_t value) = 0;

  // Where the caller's line is and which character sets it and the local
  // console speak; once, before the visit's screens and before claim_line.
  // Until then the line is standard input and output and both speak code
  // page 437. False, with nothing changed, when the descriptor named is not
  // open.
  virtual bool set_line(const LineSetup& setup) = 0;
  // What descriptor `fd` is; looked at without changing it.
  virtual DescriptorKind descriptor_kind(int fd) = 0;
  // The line's bytes as they come and go, before the line's decoding and
  // after its encoding, for a protocol's start that comes before the
  // visit's data (the rlogin start and its answer), whether or not the
  // line is claimed. line_raw_read takes one byte, without waiting: 0..255,
  // LINE_NOTHING or LINE_ENDED; what it does not take stays the line's
  // data. line_raw_write sends what the line takes now and the rest as the
  // line takes it.
  virtual int line_raw_read() = 0;
  virtual void line_raw_write(std::string_view bytes) = 0;
  // The address of the other end of the line when it is a network
  // connection ("192.0.2.7:1023", "[2001:db8::7]:1023"); empty when it is
  // none.
  virtual std::string line_peer() = 0;
  // The local console's character set by its locale: UTF-8 when the
  // locale's is, code page 437 otherwise.
  virtual Charset locale_charset() = 0;

  // The door takes the caller's line over (remote mode, door_open) and gives
  // it back (door_close). The host saves and restores whatever line settings
  // of its own it must change; it restores them also on any other way out.
  virtual void claim_line(uint16_t port_base) = 0;
  virtual void release_line() = 0;

  // System clock in whole seconds; the tick counter's low 16 bits, advancing
  // about 18.2 times a second; today's date and the time of day.
  virtual int32_t now_seconds() = 0;
  virtual uint16_t tick_count() = 0;
  virtual Date today() = 0;

  // Sleeps until one of the events in `wake` may have happened, the caller
  // may be gone, or max_ms milliseconds have passed, whichever comes first.
  // May return early; callers test again. This is how every wait of the door
  // sleeps instead of spinning. Whatever `wake` says, every wait watches the
  // caller's line (the local console's input before claim_line) for his
  // hang-up: what he types meanwhile is kept for the reads after it.
  virtual void wait(unsigned wake, int max_ms) = 0;

  // True once the caller is gone for reasons outside the line's carrier: a
  // hang-up or termination signal, or the end of the local console's input.
  virtual bool caller_gone() = 0;

  // The files of the door and of the BBS (files.h).
  virtual FileSystem& files() = 0;

  // A log: appends one line (given without its line end) to the text file
  // `name`, ended with CR LF, in one write so that the lines of other
  // processes appending to the same file never mix with it. A log that
  // cannot be written is passed over: it never stops the program, nor makes
  // it wait (a FIFO, device or directory by that name is not written).
  virtual void log_write(const std::string& name, std::string_view line) = 0;
  // This run's process number.
  virtual int process_id() = 0;
  // Whether no process numbered `pid` runs on this machine any more.
  virtual bool process_gone(int pid) = 0;
  // This machine's name (its host name), to tell apart runs on machines
  // that share a directory; never empty.
  virtual std::string machine_name() = 0;
};

// The installed host. host() must not be called before set_host().
Host& host();
void set_host(Host* h);

}  // namespace qsotrak
