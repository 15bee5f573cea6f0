#include "platform/line_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qsotrak {
namespace {

std::string encoded(const LineCodec& codec, const std::string& door_bytes) {
  std::string out;
  for (char c : door_bytes) codec.encode(static_cast<uint8_t>(c), out);
  return out;
}

// Box drawing, a name with an accent, the bell, an escape sequence, and the
// 255 that a line filled after the session's end echoes.
const std::string DOOR_BYTES = "\xda\xc4\xbf M\x81ller\a\x1b[2J\r\n\xff";

TEST(LineCodecTest, WhatGoesOnTheLine) {
  struct Case {
    bool telnet;
    Charset charset;
    std::string line;
  };
  const std::vector<Case> cases = {
      {false, Charset::cp437, DOOR_BYTES},
      {true, Charset::cp437, "\xda\xc4\xbf M\x81ller\a\x1b[2J\r\n\xff\xff"},
      {false, Charset::utf8, "┌─┐ Müller\a\x1b[2J\r\n\u00a0"},
      {true, Charset::utf8, "┌─┐ Müller\a\x1b[2J\r\n\u00a0"},
  };
  for (const Case& c : cases) {
    LineCodec codec(c.telnet, c.charset);
    EXPECT_EQ(codec.plain(), !c.telnet && c.charset == Charset::cp437);
    EXPECT_EQ(encoded(codec, DOOR_BYTES), c.line) << c.telnet << " " << static_cast<int>(c.charset);
  }
  // rlogin sends the data as it is, 255 too, or as UTF-8.
  EXPECT_FALSE(LineCodec(false, Charset::cp437, true).plain());
  EXPECT_EQ(encoded(LineCodec(false, Charset::cp437, true), DOOR_BYTES), DOOR_BYTES);
  EXPECT_EQ(encoded(LineCodec(false, Charset::utf8, true), DOOR_BYTES), "┌─┐ Müller\a\x1b[2J\r\n\u00a0");
}

// On an rlogin line a window-size message, in pieces anywhere, is no data;
// a telnet command is data; in UTF-8 a character may be cut by a message.
TEST(LineCodecTest, WhatTheDoorReadsOnAnRloginLine) {
  using namespace std::string_literals;
  const std::string window = "\xff\xffss\x00\x19\x00\x50\x00\x00\x00\x00"s;
  struct Case {
    Charset charset;
    std::string line;
    std::string door;
  } cases[] = {
      {Charset::cp437, "T" + window + "X\r", "TX\r"},
      {Charset::cp437, "a\xff\xfb\x01\xff\xff" "b", "a\xff\xfb\x01\xff\xff" "b"},
      {Charset::utf8, "Andr\xc3" + window + "\xa9\r", "Andr\x82\r"},
  };
  for (const Case& c : cases) {
    for (size_t cut = 0; cut <= c.line.size(); ++cut) {
      LineCodec codec(false, c.charset, true);
      std::string door, replies;
      codec.decode(c.line.substr(0, cut), door, replies);
      codec.decode(c.line.substr(cut), door, replies);
      EXPECT_EQ(door, c.door) << testing::PrintToString(c.line) << " cut at " << cut;
      EXPECT_EQ(replies, "");
    }
  }
}

TEST(LineCodecTest, WhatTheDoorReads) {
  struct Case {
    bool telnet;
    Charset charset;
    std::string line;
    std::string door;
    std::string replies;
  };
  const std::vector<Case> cases = {
      // UTF-8 out of telnet, a character cut by a command in the middle.
      {true, Charset::utf8, "T\xc3\xff\xfd\x18\xa9x\xff\xff\xe2\x98\xba\r\n", "T\x82x\r\n", "\xff\xfc\x18"},
      // IAC IAC stays the byte 255 on a code page 437 telnet line.
      {true, Charset::cp437, "a\xff\xff\xc3\xa9", "a\xff\xc3\xa9", ""},
      // Without telnet, 255 is no command; in UTF-8 no character.
      {false, Charset::cp437, "a\xff\xfd\x18", "a\xff\xfd\x18", ""},
      {false, Charset::utf8, "a\xff\xfd\x18\xc3\xa9", "a\x18\x82", ""},
  };
  for (const Case& c : cases) {
    LineCodec codec(c.telnet, c.charset);
    std::string door, replies;
    // Byte by byte, as a slow line brings it.
    for (char b : c.line) codec.decode(std::string(1, b), door, replies);
    EXPECT_EQ(door, c.door) << testing::PrintToString(c.line);
    EXPECT_EQ(replies, c.replies) << testing::PrintToString(c.line);
  }
}

}  // namespace
}  // namespace qsotrak
