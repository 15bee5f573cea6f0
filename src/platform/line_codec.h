// The bytes of a caller's line as the door sends and reads them, and as
// they go on the line. The door's bytes are code page 437; on the line they
// go as they are or as UTF-8, and either way inside the telnet protocol
// when it runs there. On an rlogin connection the data is 8-bit as it is,
// less the client's window-size messages. Control codes and escape
// sequences pass unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/rlogin.h"
#include "platform/telnet.h"

namespace qsotrak {

class LineCodec {
 public:
  LineCodec() = default;
  // `rlogin`: the client's window-size messages come among the data and
  // are taken out of it (there is no telnet then).
  LineCodec(bool telnet, Charset charset, bool rlogin = false)
      : telnet_(telnet), rlogin_(rlogin), charset_(charset) {}

  // Nothing to do: the line carries the door's bytes as they are.
  bool plain() const { return !telnet_ && !rlogin_ && charset_ == Charset::cp437; }

  // Bytes that came from the line, in pieces split anywhere: appends the
  // door's bytes in them to `data`, and what must go back to the other end
  // (the telnet answers) to `replies`. A UTF-8 character that code page 437
  // has no byte for gives nothing.
  void decode(std::string_view bytes, std::string& data, std::string& replies);

  // With the telnet protocol on the line: appends to `out` the requests for
  // character mode that open a connection nobody has negotiated
  // (telnet::Decoder::ask_for_character_mode). Without it: nothing.
  void ask_for_character_mode(std::string& out);

  // Appends the line's form of one byte of the door's to `out`.
  void encode(uint8_t byte, std::string& out) const;

 private:
  bool telnet_ = false;
  bool rlogin_ = false;
  Charset charset_ = Charset::cp437;
  telnet::Decoder telnet_in_;
  rlogin::WindowFilter windows_;
  Utf8ToCp437 utf8_in_;
  std::string unwrapped_;  // data out of the telnet or rlogin stream, before UTF-8 decoding
};

}  // namespace qsotrak
