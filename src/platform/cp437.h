// Code page 437, the door's character set: its screens draw with it, and
// the texts of its files hold names in it as the BBS and the callers typed
// them. Here turned into UTF-8, or made safe to show on a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qsotrak {

// Appends the UTF-8 form of the code point `c` to `out`.
void append_utf8(std::string& out, char32_t c);

// The text in UTF-8: bytes 0x80 to 0xFF become the characters code page 437
// gives them; ASCII stays as it is.
std::string cp437_to_utf8(std::string_view text);

// The bytes that could move a terminal's cursor or start an escape
// sequence when a stored text is shown: below 32, 127 and 255.
constexpr bool is_control_byte(uint8_t b) { return b < 0x20 || b == 0x7F || b == 0xFF; }

// The text for a terminal or a bulletin in code page 437, as the door shows
// stored texts: every control byte becomes a blank; every other byte stays.
std::string shown_cp437(std::string_view text);

}  // namespace qsotrak
