// The caller's line on the Linux host, with the UART's registers mapped
// onto it: standard input and output (a pseudo-terminal, a socket, a pipe or
// a serial device handed over by the BBS), or a serial device or socket
// handed over on a descriptor of its own. The bytes of the door are turned
// into the line's form on the way out and back on the way in (line_codec.h):
// UTF-8 in place of code page 437, the telnet protocol on a socket.
// Only host_posix.cc uses this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/line_codec.h"
#include "platform/posix_input.h"
#include "platform/posix_output.h"

namespace qsotrak::posix {

class Line {
 public:
  // Standard input and output, code page 437, until set_up says otherwise.
  Line();

  // Where the line is and what it speaks (Host::set_line). False, with
  // nothing changed, when the descriptor named is not open.
  bool set_up(const LineSetup& setup);
  // Whether the line is on a descriptor of its own, and whether that is the
  // same file as standard output, which is then no local console.
  bool own_descriptor() const { return setup_.descriptor >= 0; }
  bool is_standard_output() const { return is_standard_output_; }
  // Whether standard error is the line's file too (inetd hands a
  // connection over as all three).
  bool is_standard_error() const { return is_standard_error_; }

  // Raw mode and the modem lines (Host::claim_line), and the line's own
  // settings given back (Host::release_line). The first claim of a telnet
  // line that is to be negotiated sends the requests for character mode.
  void claim();
  void release();
  bool claimed() const { return claimed_; }
  bool ever_claimed() const { return ever_claimed_; }

  uint8_t read_register(uint16_t offset);
  void write_register(uint16_t offset, uint8_t value);

  // The caller is gone: the line's input has ended or a write failed.
  bool gone() const { return in_.ended() || down_; }
  // Gone, or a hang-up signal came: no carrier.
  bool lost() const;

  // Line input: whether a byte of the door's waits, and reading what the
  // line holds, waiting up to `timeout_ms` for it.
  bool has_input() const { return rx_pos_ < rx_.size(); }
  void fill(int timeout_ms);
  int in_fd() const { return in_.fd(); }
  bool input_ended() const { return in_.ended(); }
  // Whether more of the line may be read ahead of the door (a wait reads
  // what the caller types meanwhile); once enough waits unread, a wait
  // watches only for the line's hang-up, which take_hang_up() then ends
  // the input with.
  bool room_to_read() const;
  void take_hang_up() { in_.end(); }

  // The line's bytes before decoding and after encoding (Host::line_raw_read,
  // line_raw_write): one byte read without waiting, or LINE_NOTHING or
  // LINE_ENDED; bytes sent as they are. Reading takes one byte from the
  // descriptor at a time, so that what follows stays there for the line's
  // decoding.
  int raw_read();
  void raw_write(std::string_view bytes);
  // The other end's address when the line is a network connection.
  std::string peer() const;
  bool rlogin() const { return setup_.rlogin; }

  // Line output: whether the line takes another byte now (or takes nothing
  // any more, being lost); whether bytes wait to be sent and on which
  // descriptor to poll for room; sending them (see flush_output).
  bool takes_output();
  bool output_pending() const { return !tx_.empty(); }
  int out_poll_fd() const { return out_.poll_fd(); }
  void flush(bool all);

  // The end of the run: everything sent that the line takes, the line's
  // terminal settings given back.
  void finish();

 private:
  uint8_t take_byte();
  void glance_at_input();
  uint8_t line_status();
  uint8_t modem_status();
  void add_input(const std::string& raw);

  LineSetup setup_;
  LineCodec codec_;
  Input in_;
  Output out_;
  bool is_standard_output_ = true;
  bool is_standard_error_ = false;
  bool claimed_ = false;
  bool ever_claimed_ = false;
  bool negotiated_ = false;
  bool serial_ = false;
  bool down_ = false;
  uint8_t ier_ = 0;
  uint8_t mcr_;
  std::string rx_;  // the door's bytes, decoded, not yet taken
  size_t rx_pos_ = 0;
  std::string raw_;  // bytes as read from the line
  std::string tx_;  // the line's bytes, encoded, not yet sent
  size_t tx_pos_ = 0;
  int64_t last_glance_us_ = 0;
};

}  // namespace qsotrak::posix
