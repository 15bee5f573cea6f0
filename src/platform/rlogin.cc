#include "platform/rlogin.h"

namespace qsotrak::rlogin {

namespace {

constexpr uint8_t MAGIC[4] = {0xFF, 0xFF, 's', 's'};
constexpr int WINDOW_SIZES = 8;  // rows, columns, x pixels, y pixels: 16 bits each

}  // namespace

size_t StartReader::feed(std::string_view bytes) {
  size_t used = 0;
  while (state_ == State::reading && used < bytes.size()) {
    const char c = bytes[used++];
    if (field_ < 0) {
      if (c != '\0') {
        state_ = State::malformed;
        break;
      }
      field_ = 0;
      continue;
    }
    std::string& field =
        field_ == 0 ? start_.client_user : field_ == 1 ? start_.server_user : start_.terminal;
    const size_t limit = field_ == 0 ? CLIENT_USER_MAX : field_ == 1 ? SERVER_USER_MAX : TERMINAL_MAX;
    if (c == '\0') {
      if (++field_ == 3) state_ = State::done;
      continue;
    }
    if (field.size() == limit) {
      state_ = State::too_long;
      break;
    }
    field.push_back(c);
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

void WindowFilter::filter(std::string_view bytes, std::string& out) {
  for (const char c : bytes) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (skip_ > 0) {
      --skip_;
      continue;
    }
    if (b == MAGIC[held_count_]) {
      held_[held_count_++] = b;
      if (held_count_ == sizeof MAGIC) {
        held_count_ = 0;
        skip_ = WINDOW_SIZES;
      }
      continue;
    }
    // Not the message after all: what was held is data. The byte may
    // begin a message of its own (0xFF 0xFF 0xFF 's' 's').
    size_t keep = 0;
    if (held_count_ == 2 && b == 0xFF) keep = 1;  // the last two 0xFF may still start one
    for (size_t i = 0; i + keep < held_count_; ++i) out.push_back(static_cast<char>(held_[i]));
    held_count_ -= held_count_ - keep;
    if (b == MAGIC[held_count_]) {
      held_[held_count_++] = b;
    } else {
      out.push_back(c);
    }
  }
}

}  // namespace qsotrak::rlogin
