// Code page 437, the door's character set: its screens draw with it, and
// the texts of its files hold names in it as the BBS and the callers typed
// them. Here turned into UTF-8 and back, or made safe to show on a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qsotrak {

// The character sets a terminal may speak: code page 437 bytes as they are,
// or UTF-8.
enum class Charset : uint8_t { cp437, utf8 };

// Appends the UTF-8 form of the code point `c` to `out`.
void append_utf8(std::string& out, char32_t c);

// The text in UTF-8: bytes 0x80 to 0xFF become the characters code page 437
// gives them; ASCII stays as it is, control codes included.
std::string cp437_to_utf8(std::string_view text);
// The same for one byte, appended to `out`.
void append_cp437_as_utf8(std::string& out, uint8_t byte);

// The code page 437 byte of the character `c`: ASCII as it is, a character
// of the upper half by the table; -1 when code page 437 has none for it.
// The pictures that code page 437 shows for the control codes 1 to 31 are
// not taken: those bytes stay control codes.
int cp437_byte_of(char32_t c);

// The UTF-8 character at the start of `bytes` (not empty): how many bytes it
// takes and its code point, or -1 for bytes that are no character (a byte
// that cannot begin one, a sequence broken off by a byte that does not
// belong to it, an overlong form or a surrogate), which are `used` all the
// same, the breaking byte excepted. When `bytes` ends inside a character
// that may still be completed and `more_may_come`, used is 0.
struct Utf8Char {
  size_t used;
  int32_t code;
};
Utf8Char utf8_char_at(std::string_view bytes, bool more_may_come);

// UTF-8 text that comes in pieces, turned into code page 437 bytes.
class Utf8ToCp437 {
 public:
  // Appends to `out` the code page 437 byte of each character that `utf8`
  // completes; a character without one, and bytes that are no UTF-8, give
  // nothing. A character may begin in one call and end in the next.
  void decode(std::string_view utf8, std::string& out);

 private:
  std::string pending_;  // the start of a character not yet complete
};

// The bytes that could move a terminal's cursor or start an escape
// sequence when a stored text is shown: below 32, 127 and 255.
constexpr bool is_control_byte(uint8_t b) { return b < 0x20 || b == 0x7F || b == 0xFF; }

// The text for a terminal or a bulletin in code page 437, as the door shows
// stored texts: every control byte becomes a blank; every other byte stays.
std::string shown_cp437(std::string_view text);

}  // namespace qsotrak
