// Code page 437 to UTF-8 and back, by a table of the 128 characters above
// ASCII, and stored texts made safe for a terminal.
#include "platform/cp437.h"

#include <cstdint>

namespace qsotrak {

namespace {

// Indexed by the byte minus 0x80, so the order is the encoding: byte 0x81 is entry 1, 0x00FC. Each
// value occurs once and none is below 0x80, so the reverse search in cp437_byte_of has one answer
// at most.
constexpr char16_t HIGH_HALF[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // For 0x250C the three bytes are 0xE2 (top four bits, 2), 0x94 (middle six, 0x14) and 0x8C
    // (low six, 0x0C).
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void append_cp437_as_utf8(std::string& out, uint8_t byte) {
  if (byte < 0x80) {
    out += static_cast<char>(byte);
  } else {
    append_utf8(out, HIGH_HALF[byte - 0x80]);
  }
}

std::string cp437_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char byte : text) append_cp437_as_utf8(out, static_cast<uint8_t>(byte));
  return out;
}

int cp437_byte_of(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  // The search also turns away 0x80 to 0x9F: a code point there is not the byte of the same
  // number.
  for (int i = 0; i < 128; ++i) {
    if (HIGH_HALF[i] == c) return 0x80 + i;
  }
  return -1;
}

Utf8Char utf8_char_at(std::string_view bytes, bool more_may_come) {
  // Taken as unsigned, since a signed char holding 0xC3 would be negative and pass for ASCII
  // below.
  const auto lead = static_cast<uint8_t>(bytes[0]);
  if (lead < 0x80) return {1, lead};
  size_t length = 0;
  int32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return {1, -1};  // a continuation byte, an overlong lead, or beyond U+10FFFF
  }
  for (size_t i = 1; i < length; ++i) {
    // Here i bytes have matched so far. Used 0 tells the caller to keep them and wait; otherwise
    // they are given up together, so 0xE2 0x94 at the very end counts as two used.
    if (i >= bytes.size()) return more_may_come ? Utf8Char{0, -1} : Utf8Char{i, -1};
    const auto b = static_cast<uint8_t>(bytes[i]);
    // The second byte's range rules out overlong forms, surrogates and
    // code points beyond U+10FFFF.
    uint8_t low = 0x80, high = 0xBF;
    if (i == 1 && lead == 0xE0) low = 0xA0;
    if (i == 1 && lead == 0xED) high = 0x9F;
    if (i == 1 && lead == 0xF0) low = 0x90;
    if (i == 1 && lead == 0xF4) high = 0x8F;
    // The breaking byte is left out of the count because it may begin a character itself: 0xC3
    // before an A gives used 1, and the next call reads the A.
    if (b < low || b > high) return {i, -1};
    // With 0xC3 0xA9, 3 shifted left by six is 0xC0, and 0x29 from the second byte makes it 0xE9.
    code = (code << 6) | (b & 0x3F);
  }
  return {length, code};
}

void Utf8ToCp437::decode(std::string_view utf8, std::string& out) {
  pending_.append(utf8);
  size_t at = 0;
  while (at < pending_.size()) {
    const Utf8Char c = utf8_char_at(std::string_view(pending_).substr(at), true);
    // Only an unfinished sequence stops the loop early; its bytes, three at most, stay in pending_
    // for the next call to complete.
    if (c.used == 0) break;
    at += c.used;
    const int byte = c.code < 0 ? -1 : cp437_byte_of(static_cast<char32_t>(c.code));
    if (byte >= 0) out += static_cast<char>(byte);
  }
  pending_.erase(0, at);
}

std::string shown_cp437(std::string_view text) {
  std::string out(text);
  // One byte replaces one byte, so the length and the place of every other character stay the
  // same.
  for (char& c : out) {
    if (is_control_byte(static_cast<uint8_t>(c))) c = ' ';
  }
  return out;
}

}  // namespace qsotrak
