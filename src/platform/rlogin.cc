/*
 * Parses byte by byte with the place kept in members, so that a call may end anywhere and the next
 * one goes on from there. StartReader::feed stops right after the byte that completes or breaks
 * the start and returns the count it used, which lets the caller treat the rest as session data.
 * WindowFilter keeps state of its own and works on the bytes after that.
 */
#include "platform/rlogin.h"

namespace qsotrak::rlogin {

namespace {

constexpr uint8_t MAGIC[4] = {0xFF, 0xFF, 's', 's'};
constexpr int WINDOW_SIZES = 8;  // rows, columns, x pixels, y pixels: 16 bits each
constexpr uint32_t SPEED_MAX = 4'000'000;

size_t limit_of(Field field) {
  switch (field) {
    case Field::client_user: return CLIENT_USER_MAX;
    case Field::server_user: return SERVER_USER_MAX;
    case Field::terminal: break;
  }
  return TERMINAL_MAX;
}

bool is_control(char c) {
  const auto b = static_cast<uint8_t>(c);
  return b < 0x20 || b == 0x7F;
}

}  // namespace

size_t StartReader::feed(std::string_view bytes) {
  size_t used = 0;
  while (state_ == State::reading && used < bytes.size()) {
    const char c = bytes[used++];
    ++taken_;
    if (!began_) {
      began_ = c == '\0';
      if (!began_) state_ = State::malformed;
      continue;
    }
    std::string& text = field_ == Field::client_user   ? start_.client_user
                        : field_ == Field::server_user ? start_.server_user
                                                       : start_.terminal;
    if (c == '\0') {
      if (field_ == Field::terminal) {
        state_ = State::done;
      } else {
        // Steps to the next field by number, so Field's values must stay in the order the fields
        // are sent.
        field_ = static_cast<Field>(static_cast<uint8_t>(field_) + 1);
      }
    } else if (is_control(c)) {
      state_ = State::malformed;
    } else if (text.size() == limit_of(field_)) {
      // The 65th byte of a client user lands here: it counts as taken but is not stored.
      state_ = State::too_long;
    } else {
      text.push_back(c);
    }
  }
  return used;
}

std::string terminal_type(std::string_view terminal) {
  std::string type(terminal.substr(0, terminal.find('/')));
  for (char& c : type) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return type;
}

uint32_t terminal_speed(std::string_view terminal) {
  const size_t slash = terminal.find('/');
  if (slash == std::string_view::npos || slash + 1 == terminal.size()) return 0;
  uint32_t speed = 0;
  for (char c : terminal.substr(slash + 1)) {
    if (c < '0' || c > '9') return 0;
    speed = speed * 10 + static_cast<uint32_t>(c - '0');
    // Checked after each digit, so the multiplication above starts from at most 4,000,000 and
    // cannot overflow 32 bits.
    if (speed > SPEED_MAX) return 0;
  }
  return speed;
}

void WindowFilter::filter(std::string_view bytes, std::string& out) {
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (skip_ > 0) {
      --skip_;
      continue;
    }
    if (b == MAGIC[matched_]) {
      if (++matched_ == sizeof MAGIC) {
        matched_ = 0;
        skip_ = WINDOW_SIZES;
      }
      continue;
    }
    // Not a message after all: what was held is data. After 0xFF 0xFF a
    // third 0xFF leaves the last two as the start of one (0xFF 0xFF 0xFF
    // 's' 's'); after any other held bytes only this byte can start one.
    const size_t still_held = (matched_ == 2 && b == 0xFF) ? 2 : (b == MAGIC[0] ? 1 : 0);
    // With 0xFF 0xFF 's' held and 'x' next, all four go out; with 0xFF 0xFF held and a third 0xFF,
    // 2 + 1 - 2 = 1 goes out.
    const size_t released = matched_ + 1 - still_held;
    for (size_t i = 0; i < released; ++i) {
      // Held bytes are equal to the magic's, so they are written from MAGIC and need no buffer.
      out.push_back(static_cast<char>(i < matched_ ? MAGIC[i] : b));
    }
    matched_ = still_held;
  }
}

}  // namespace qsotrak::rlogin
