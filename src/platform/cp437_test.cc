/*
 * Checks the conversion table against the C library's converter, and the rest by fixed examples
 * and a round trip. In the round trip, utf8_char_at and cp437_byte_of have to undo what
 * cp437_to_utf8 made of each byte. The decoder tests cover both answers for a sequence cut short,
 * and pieces fed to one Utf8ToCp437, which carries unfinished bytes from call to call.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

namespace qsotrak {
namespace {

// The C library's own code page 437 converter, as the reference.
std::string iconv_utf8(const std::string& cp437) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "(no CP437 converter)";
  std::string in = cp437;
  // Four bytes for each input byte is room enough, as one byte becomes one character and UTF-8
  // takes four bytes at most.
  std::string out(in.size() * 4, '\0');
  char* from = in.data();
  char* to = out.data();
  size_t from_left = in.size();
  size_t to_left = out.size();
  const size_t done = iconv(cd, &from, &from_left, &to, &to_left);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) return "(conversion failed)";
  // iconv lowers to_left by what it wrote, so this cuts off the unused tail of NULs.
  out.resize(out.size() - to_left);
  return out;
}

TEST(Cp437Test, EveryHighByteAsTheCLibraryConvertsIt) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(cp437_to_utf8(one), iconv_utf8(one)) << "byte " << std::hex << b;
  }
}

TEST(Cp437Test, AsciiStaysAndNamesConvertWhole) {
  EXPECT_EQ(cp437_to_utf8("W1AW <b> & 100%"), "W1AW <b> & 100%");
  EXPECT_EQ(cp437_to_utf8("M\x81ller \x9A\x84"), "Müller Üä");
  EXPECT_EQ(cp437_to_utf8("\xC9\xCD\xBB"), "╔═╗");
  std::string beyond;
  append_utf8(beyond, U'\U0001F4FB');  // a code point of four bytes
  EXPECT_EQ(beyond, "📻");
}

TEST(Cp437Test, ControlBytesBecomeBlanksForTerminals) {
  EXPECT_EQ(shown_cp437("A\x1b[2JB\x07\x7F\r\n\xFF"), "A [2JB     ");
  EXPECT_EQ(shown_cp437("M\x81ller \xCD"), "M\x81ller \xCD");
}

TEST(Cp437Test, EveryCharacterOfTheUpperHalfComesBackAsItsByte) {
  // Starts at 0, so the control codes are covered as well; byte 0xFF goes out as U+00A0 and must
  // come back.
  for (int b = 0; b <= 0xFF; ++b) {
    const std::string utf8 = cp437_to_utf8(std::string(1, static_cast<char>(b)));
    const Utf8Char c = utf8_char_at(utf8, false);
    ASSERT_EQ(c.used, utf8.size()) << "byte " << b;
    EXPECT_EQ(cp437_byte_of(static_cast<char32_t>(c.code)), b) << "byte " << b;
  }
  EXPECT_EQ(cp437_byte_of(U'\u263A'), -1) << "the picture of byte 1 stays out";
  EXPECT_EQ(cp437_byte_of(U'\u20AC'), -1) << "no euro sign in code page 437";
  EXPECT_EQ(cp437_byte_of(U'\u0080'), -1);
}

TEST(Cp437Test, Utf8CharactersAndWhatIsNoCharacter) {
  struct Case {
    std::string bytes;
    bool more_may_come;
    size_t used;
    int32_t code;
  };
  // The literal with 0xC3 before an A is split because A is a hex digit and would be read into the
  // escape.
  const std::vector<Case> cases = {
      {"A", true, 1, 'A'},
      {"\x1b[", true, 1, 27},
      {"\xc3\xa9" "x", true, 2, 0xE9},
      {"\xe2\x94\x8c", true, 3, 0x250C},
      {"\xf0\x9f\x93\xbb", true, 4, 0x1F4FB},
      {"\xc3", true, 0, -1},           // the rest may still come
      {"\xe2\x94", true, 0, -1},
      {"\xc3", false, 1, -1},          // it will not
      {"\xe2\x94", false, 2, -1},
      {"\xa9", true, 1, -1},           // a continuation byte alone
      {"\xc3" "A", true, 1, -1},      // broken off: the A is read anew
      {"\xc0\x80", true, 1, -1},      // overlong forms
      {"\xe0\x80\x80", true, 1, -1},
      {"\xed\xa0\x80", true, 1, -1}, // a surrogate
      {"\xf4\x90\x80\x80", true, 1, -1},  // beyond U+10FFFF
      {"\xff", true, 1, -1},
  };
  for (const Case& c : cases) {
    const Utf8Char got = utf8_char_at(c.bytes, c.more_may_come);
    EXPECT_EQ(got.used, c.used) << testing::PrintToString(c.bytes) << " " << c.more_may_come;
    // With used 0 no character was decided yet, so there is no code to compare.
    if (got.used > 0) {
      EXPECT_EQ(got.code, c.code) << testing::PrintToString(c.bytes);
    }
  }
}

TEST(Cp437Test, Utf8InPiecesBecomesCodePage437) {
  Utf8ToCp437 d;
  std::string out;
  // é split across two pieces; a character without a byte; bad bytes; box drawing.
  for (const char* piece : {"M\xc3", "\xa9" "l\xe2\x98\xba\xff\xa9\xe2", "\x94\x8c\xe2\x95\x90\r"}) d.decode(piece, out);
  // Piece one gives M and keeps 0xC3; piece two completes 0x82, gives l, drops U+263A, 0xFF and
  // 0xA9, and keeps 0xE2; piece three completes 0xDA, then gives 0xCD and the CR.
  EXPECT_EQ(out, "M\x82" "l\xda\xcd\r");
  EXPECT_EQ(cp437_to_utf8(out), "Mél┌═\r");
}

}  // namespace
}  // namespace qsotrak
