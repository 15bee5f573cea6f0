#include "platform/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace qsotrak {
namespace {

// The C library's own code page 437 converter, as the reference.
std::string iconv_utf8(const std::string& cp437) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "(no CP437 converter)";
  std::string in = cp437;
  std::string out(in.size() * 4, '\0');
  char* from = in.data();
  char* to = out.data();
  size_t from_left = in.size();
  size_t to_left = out.size();
  const size_t done = iconv(cd, &from, &from_left, &to, &to_left);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) return "(conversion failed)";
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

}  // namespace
}  // namespace qsotrak
