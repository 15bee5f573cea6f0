/*
 * Input is unwrapped from telnet or rlogin first and converted from UTF-8 second. The decoders
 * remember sequences cut between calls, so a codec belongs to one connection.
 */
#include "platform/line_codec.h"

namespace qsotrak {

void LineCodec::decode(std::string_view bytes, std::string& data, std::string& replies) {
  if (telnet_) {
    unwrapped_.clear();
    telnet_in_.feed(bytes, unwrapped_, replies);
    // The view now points into unwrapped_, which must stay unaltered until the charset step has
    // read it.
    bytes = unwrapped_;
  } else if (rlogin_) {
    unwrapped_.clear();
    windows_.filter(bytes, unwrapped_);
    bytes = unwrapped_;
  }
  if (charset_ == Charset::utf8) {
    utf8_in_.decode(bytes, data);
  } else {
    data.append(bytes);
  }
}

void LineCodec::ask_for_character_mode(std::string& out) {
  if (telnet_) telnet_in_.ask_for_character_mode(out);
}

void LineCodec::encode(uint8_t byte, std::string& out) const {
  if (charset_ == Charset::utf8) {
    // UTF-8 never holds a byte 255, so there is nothing to double.
    append_cp437_as_utf8(out, byte);
  } else if (telnet_) {
    telnet::append_data(out, byte);
  } else {
    out += static_cast<char>(byte);
  }
}

}  // namespace qsotrak
