// The telnet stream from the other end, taken apart byte by byte: data,
// IAC and the command after it, option negotiation, subnegotiation.
#include "platform/telnet.h"

namespace qsotrak::telnet {

namespace {

// The options this end supports, on its own side and on the other end's.
bool supported_here(uint8_t option) {
  return option == OPTION_BINARY || option == OPTION_ECHO || option == OPTION_SUPPRESS_GO_AHEAD;
}
bool supported_there(uint8_t option) { return option == OPTION_BINARY || option == OPTION_SUPPRESS_GO_AHEAD; }

void reply(std::string& replies, uint8_t verb, uint8_t option) {
  replies += static_cast<char>(IAC);
  replies += static_cast<char>(verb);
  replies += static_cast<char>(option);
}

}  // namespace

Decoder::Decoder() {
  for (int option = 0; option < 256; ++option) {
    mine_[option].on = supported_here(static_cast<uint8_t>(option));
    theirs_[option].on = supported_there(static_cast<uint8_t>(option));
  }
}

void Decoder::ask_for_character_mode(std::string& out) {
  ask(WILL, OPTION_ECHO, out);
  ask(WILL, OPTION_SUPPRESS_GO_AHEAD, out);
  ask(DO, OPTION_SUPPRESS_GO_AHEAD, out);
}

// A request of this end's own for an option that it takes as on: said, and
// waiting for its answer.
void Decoder::ask(uint8_t verb, uint8_t option, std::string& out) {
  Option& state = verb == WILL ? mine_[option] : theirs_[option];
  state.on = true;
  state.answered = true;
  state.asked = true;
  reply(out, verb, option);
}

void Decoder::feed(std::string_view bytes, std::string& data, std::string& replies) {
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    switch (state_) {
      case State::data:
        if (byte == IAC) {
          state_ = State::command;
        } else {
          data += c;
        }
        break;
      case State::command:
        if (byte == IAC) {
          data += c;
          state_ = State::data;
        } else {
          command(byte);
        }
        break;
      case State::option:
        negotiate(verb_, byte, replies);
        state_ = State::data;
        break;
      case State::subnegotiation:
        if (byte == IAC) state_ = State::subnegotiation_command;
        break;
      case State::subnegotiation_command:
        if (byte == SE) {
          state_ = State::data;
        } else if (byte == IAC) {
          state_ = State::subnegotiation;  // a 255 inside the subnegotiation
        } else {
          // A subnegotiation that never ended: the command after IAC is read
          // as one.
          command(byte);
        }
        break;
    }
  }
}

// The byte after IAC (not IAC itself).
void Decoder::command(uint8_t byte) {
  if (byte == WILL || byte == WONT || byte == DO || byte == DONT) {
    verb_ = byte;
    state_ = State::option;
  } else if (byte == SB) {
    state_ = State::subnegotiation;
  } else {
    state_ = State::data;  // a two-byte command, or a stray SE: nothing to do
  }
}

void Decoder::negotiate(uint8_t verb, uint8_t option, std::string& replies) {
  const bool here = verb == DO || verb == DONT;
  const bool wants_on = verb == DO || verb == WILL;
  Option& state = here ? mine_[option] : theirs_[option];
  const bool supported = here ? supported_here(option) : supported_there(option);
  const uint8_t yes = here ? WILL : DO;
  const uint8_t no = here ? WONT : DONT;
  const bool answers_request = state.asked;
  state.asked = false;
  if (wants_on) {
    if (state.on && state.answered) return;  // only a confirmation
    if (supported) {
      state.on = true;
      reply(replies, yes, option);
    } else {
      if (state.answered) return;  // refused once already
      reply(replies, no, option);
    }
    state.answered = true;
  } else if (answers_request) {
    state.on = false;  // a refusal of this end's request: nothing to answer
  } else if (state.on) {
    state.on = false;
    state.answered = true;
    reply(replies, no, option);
  }
}

}  // namespace qsotrak::telnet
