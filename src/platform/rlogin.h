// The rlogin protocol (RFC 1282) on a connection that a member BBS opens
// for one of its callers: the start that the client sends before anything
// else, and the window-size messages that it may send later in the data.
// Both are read in pieces split anywhere, in bounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qsotrak::rlogin {

// The longest each field of the start may be, its terminator not counted.
// The client user is the caller's name; the server user the member BBS's
// TAG:SECRET; the terminal its type, a slash and the line's speed.
constexpr size_t CLIENT_USER_MAX = 64;
constexpr size_t SERVER_USER_MAX = 96;
constexpr size_t TERMINAL_MAX = 64;
// The longest start there can be: the leading NUL and three fields with
// their terminators.
constexpr size_t START_MAX = 1 + CLIENT_USER_MAX + 1 + SERVER_USER_MAX + 1 + TERMINAL_MAX + 1;

struct Start {
  std::string client_user;
  std::string server_user;
  std::string terminal;  // "ansi/38400"
};

// The fields of the start, in the order they come.
enum class Field : uint8_t { client_user, server_user, terminal };

// Reads the start: a NUL, the client user name, a NUL, the server user
// name, a NUL, the terminal type and speed, a NUL.
class StartReader {
 public:
  enum class State {
    reading,   // not whole yet
    done,      // start() holds it; what follows is the session's data
    too_long,  // a field ran past its limit (field() says which)
    malformed  // the first byte is not the NUL, or a field holds a control byte
  };

  // Takes bytes from the line; returns how many of them belong to the
  // start (the rest are the session's). Takes none once it is not reading.
  size_t feed(std::string_view bytes);

  State state() const { return state_; }
  const Start& start() const { return start_; }
  // The field being read, or that was too long or malformed; client_user
  // also before the leading NUL.
  Field field() const { return field_; }
  // How many bytes of the start have been taken.
  size_t taken() const { return taken_; }

 private:
  State state_ = State::reading;
  bool began_ = false;  // the leading NUL has come
  Field field_ = Field::client_user;
  size_t taken_ = 0;
  Start start_;
};

// The terminal type of the start's terminal field, without its speed, in
// lower case: "ansi" of "ANSI/38400".
std::string terminal_type(std::string_view terminal);

// The speed after the terminal field's slash: 38400 of "ansi/38400"; 0
// when there is none, it is no number, or it is above 4,000,000.
uint32_t terminal_speed(std::string_view terminal);

// Takes the client's window-size messages out of the session's data: the
// magic bytes 0xFF 0xFF 's' 's' and the eight bytes of rows, columns and
// pixels after them. Bytes that begin a message and then turn out not to be
// one are data after all; until that is known they are held back.
class WindowFilter {
 public:
  // Appends the data of `bytes` to `out`.
  void filter(std::string_view bytes, std::string& out);

 private:
  size_t matched_ = 0;  // bytes of the magic seen so far
  int skip_ = 0;        // bytes of a message's sizes still to drop
};

}  // namespace qsotrak::rlogin
