/*
 * Sorts a keystroke by its first byte, and after ESC by its second, then queues the key codes. One
 * call takes one keystroke, so the rest of the bytes need further calls. A return of 0 means no
 * progress: the same bytes must come again, either with more behind them or with more_may_come
 * false.
 */
#include "platform/posix_keys.h"

#include "platform/cp437.h"

namespace qsotrak::posix {

namespace {

constexpr int ESC = 27;
constexpr int DEL = 127;
constexpr int BACKSPACE = 8;

int byte_at(std::string_view bytes, size_t i) { return static_cast<unsigned char>(bytes[i]); }

size_t extended(std::deque<int>& keys, int second, size_t used) {
  keys.push_back(0);
  keys.push_back(second);
  return used;
}

}  // namespace

size_t decode_keystroke(std::string_view bytes, bool more_may_come, std::deque<int>& keys,
                        bool utf8) {
  int c = byte_at(bytes, 0);
  if (utf8 && c >= 0x80) {
    const Utf8Char typed = utf8_char_at(bytes, more_may_come);
    const int key = typed.code < 0 ? -1 : cp437_byte_of(static_cast<char32_t>(typed.code));
    if (typed.used > 0 && key >= 0) keys.push_back(key);
    return typed.used;
  }
  if (c == DEL) {
    keys.push_back(BACKSPACE);
    return 1;
  }
  if (c != ESC) {
    keys.push_back(c);
    return 1;
  }
  if (bytes.size() < 2) {
    if (more_may_come) return 0;
    keys.push_back(ESC);
    return 1;
  }
  int kind = byte_at(bytes, 1);
  if (kind == 'O') {
    if (bytes.size() < 3) return more_may_come ? 0 : extended(keys, kind, 2);
    int b = byte_at(bytes, 2);
    // A third byte outside printable ASCII is left for the next call: ESC O CR gives 0 and 'O' and
    // takes 2 bytes.
    return b >= 0x20 && b <= 0x7E ? extended(keys, b, 3) : extended(keys, kind, 2);
  }
  if (kind != '[') {
    keys.push_back(ESC);  // the next byte is a key of its own
    return 1;
  }
  // Parameters and intermediates up to the final byte; the Linux console's
  // function keys put one more '[' first.
  for (size_t i = 2;; ++i) {
    if (i >= bytes.size()) return more_may_come ? 0 : extended(keys, byte_at(bytes, i - 1), i);
    int b = byte_at(bytes, i);
    if (b < 0x20 || b > 0x7E) return extended(keys, byte_at(bytes, i - 1), i);
    // In ESC [ [ B the '[' at index 2 would count as a final byte, so it is passed over; 'B' at
    // index 3 ends the sequence and 4 bytes are taken.
    if (b >= 0x40 && !(i == 2 && b == '[')) return extended(keys, b, i + 1);
  }
}

}  // namespace qsotrak::posix
