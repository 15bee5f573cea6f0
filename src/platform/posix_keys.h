// The local keyboard's bytes as DOS keys. A terminal sends some keys as
// several bytes; the door expects what a PC keyboard gives: one code, or an
// extended key as 0 and a second code.
#pragma once

#include <cstddef>
#include <deque>
#include <string_view>

namespace qsotrak::posix {

// How long a lone ESC waits for the rest of an escape sequence.
constexpr int ESCAPE_WAIT_MS = 50;

// Decodes the keystroke at the start of `bytes` (not empty) into `keys` and
// returns how many bytes it took. DEL (127) reads as Backspace (8); an escape
// sequence (ESC [ parameters final, or ESC O x) reads as 0 and its final
// byte; ESC followed by anything else is 27 alone. On a keyboard that speaks
// UTF-8 (`utf8`), a character beyond ASCII is its code page 437 byte, and one
// that code page 437 has none for, or bytes that are no UTF-8, add no key.
// Returns 0, adding nothing, when `bytes` ends inside an escape sequence or
// a UTF-8 character and more may still come (`more_may_come`); without that,
// the part present is taken: a lone ESC as 27, a cut-off sequence as 0 and
// its last byte, a cut-off character as no key.
size_t decode_keystroke(std::string_view bytes, bool more_may_come, std::deque<int>& keys,
                        bool utf8 = false);

}  // namespace qsotrak::posix
