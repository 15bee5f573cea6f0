// The telnet protocol on a socket that this end takes over, after the other
// side of the connection and a server before it have agreed the options, or
// with nobody before it, asking for character mode itself: the commands in
// the stream from the other end are taken out of the data and answered
// where the protocol wants an answer, and the data byte 255 is doubled on
// the way out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qsotrak::telnet {

constexpr uint8_t IAC = 255;   // interpret as command
constexpr uint8_t DONT = 254;
constexpr uint8_t DO = 253;
constexpr uint8_t WONT = 252;
constexpr uint8_t WILL = 251;
constexpr uint8_t SB = 250;    // subnegotiation begins
constexpr uint8_t SE = 240;    // subnegotiation ends

constexpr uint8_t OPTION_BINARY = 0;  // TRANSMIT-BINARY
constexpr uint8_t OPTION_ECHO = 1;
constexpr uint8_t OPTION_SUPPRESS_GO_AHEAD = 3;

// Reads the stream from the other end. This end starts no negotiation
// unless told to (ask_for_character_mode): the options were agreed before
// it took the connection over. It takes as on
// its own ECHO, SUPPRESS-GO-AHEAD and BINARY (it echoes what is typed, never
// sends a go-ahead and sends 8-bit bytes) and the other end's
// SUPPRESS-GO-AHEAD and BINARY; every other option as off. It answers:
//  - DO for one of its own three, and WILL for one of the other end's two,
//    with WILL or DO the first time, and never again while the option stays
//    on: a request that only confirms what this end has already said gets
//    no answer, so that a peer which answers every answer cannot start a
//    loop;
//  - DO or WILL for any other option with WONT or DONT, once per option;
//  - DONT or WONT for an option that is on with WONT or DONT, as the
//    protocol requires, and the option is off from then on (asked for again,
//    it is agreed again); DONT or WONT for an option that is off with
//    nothing.
// A subnegotiation (SB ... SE) and the two-byte commands (NOP, AYT, BRK, IP
// and the others) are taken out without an answer. IAC IAC is the data byte
// 255. The stream may be cut into pieces anywhere.
class Decoder {
 public:
  Decoder();

  // Asks the other end for character mode, on a connection that nobody has
  // negotiated before: appends IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD and
  // IAC DO SUPPRESS-GO-AHEAD to `out`. The answers are read by the rules
  // above: an agreement only confirms what this end has said and gets no
  // answer. A refusal (DONT or WONT as the answer to one of these) gets
  // none either, as it changes nothing that was agreed; the option is off
  // from then on, and asked for again it is agreed again.
  void ask_for_character_mode(std::string& out);

  // Takes the next piece of the stream: appends the data in it to `data`
  // and the answers to send back to `replies`.
  void feed(std::string_view bytes, std::string& data, std::string& replies);

 private:
  enum class State : uint8_t { data, command, option, subnegotiation, subnegotiation_command };
  // One side's view of an option: whether it is on, whether this end has
  // told the other end so since it last changed, and whether this end has
  // asked for it and has not had the other end's answer yet.
  struct Option {
    bool on = false;
    bool answered = false;
    bool asked = false;
  };

  void command(uint8_t byte);
  void ask(uint8_t verb, uint8_t option, std::string& out);
  void negotiate(uint8_t verb, uint8_t option, std::string& replies);

  State state_ = State::data;
  uint8_t verb_ = 0;
  std::array<Option, 256> mine_{};    // this end's options (DO, DONT from the peer)
  std::array<Option, 256> theirs_{};  // the other end's (WILL, WONT from the peer)
};

// Appends `byte` to `out` as telnet data: 255 goes as IAC IAC.
inline void append_data(std::string& out, uint8_t byte) {
  if (byte == IAC) out += static_cast<char>(IAC);
  out += static_cast<char>(byte);
}

}  // namespace qsotrak::telnet
