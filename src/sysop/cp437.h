// Texts of the door's files, which hold names in code page 437 as the BBS
// and the callers typed them, turned into what each output needs.
#pragma once

#include <string>
#include <string_view>

namespace qsotrak {

// The text in UTF-8: bytes 0x80 to 0xFF become the characters code page 437
// gives them; ASCII stays as it is.
std::string cp437_to_utf8(std::string_view text);

// The text for a terminal or a bulletin in code page 437, as the door shows
// stored texts: every control byte (below 32, 127 and 255), which could move
// the cursor or start an escape sequence, becomes a blank; every other byte
// stays.
std::string shown_cp437(std::string_view text);

}  // namespace qsotrak
