#include "platform/posix_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qsotrak::posix {
namespace {

TEST(PosixKeysTest, KeystrokesReadAsDosKeys) {
  struct Case {
    std::string bytes;
    bool more_may_come;
    size_t used;
    std::vector<int> keys;
  };
  const std::vector<Case> cases = {
      {"a", true, 1, {'a'}},
      {"\r\n", true, 1, {13}},
      {"\x7f", true, 1, {8}},
      {"\xff", true, 1, {255}},
      {"\x1b[A", true, 3, {0, 'A'}},            // cursor up
      {"\x1b[1;5C", true, 6, {0, 'C'}},         // with modifiers
      {"\x1b[15~x", true, 5, {0, '~'}},         // function key; the x is next
      {"\x1b[[B", true, 4, {0, 'B'}},           // Linux console F2
      {"\x1bOP", true, 3, {0, 'P'}},            // F1
      {"\x1bx", true, 1, {27}},                 // ESC, then x on its own
      {"\x1b\x1b[A", true, 1, {27}},
      {"\x1b[1\r", true, 3, {0, '1'}},          // a control byte cuts it short
      // Nothing more after a part of a sequence: wait, or take what is there.
      {"\x1b", true, 0, {}},
      {"\x1b[", true, 0, {}},
      {"\x1b[12", true, 0, {}},
      {"\x1bO", true, 0, {}},
      {"\x1b", false, 1, {27}},
      {"\x1b[", false, 2, {0, '['}},
      {"\x1b[12", false, 4, {0, '2'}},
      {"\x1bO", false, 2, {0, 'O'}},
  };
  for (const Case& c : cases) {
    std::deque<int> keys;
    EXPECT_EQ(decode_keystroke(c.bytes, c.more_may_come, keys), c.used) << c.bytes.substr(1);
    EXPECT_EQ(std::vector<int>(keys.begin(), keys.end()), c.keys) << c.bytes.substr(1);
  }
}

TEST(PosixKeysTest, AUtf8KeyboardTypesCodePage437) {
  struct Case {
    std::string bytes;
    bool more_may_come;
    size_t used;
    std::vector<int> keys;
  };
  const std::vector<Case> cases = {
      {"\xc3\xa9", true, 2, {0x82}},              // é
      {"\xc3\xa9" "a", true, 2, {0x82}},
      {"\xe2\x94\x8c", true, 3, {0xDA}},          // ┌
      {"\xc2\xa0", true, 2, {0xFF}},              // a no-break space is code page 437's 255
      {"\xe2\x82\xac", true, 3, {}},              // € has no byte: no key
      {"\xe2\x98\xba", true, 3, {}},              // nor has ☺: byte 1 stays a control code
      {"\xc3", true, 0, {}},                      // the rest may still come
      {"\xc3", false, 1, {}},
      {"\xff", true, 1, {}},                      // no UTF-8 at all
      {"a", true, 1, {'a'}},
      {"\x1b[A", true, 3, {0, 'A'}},
  };
  for (const Case& c : cases) {
    std::deque<int> keys;
    EXPECT_EQ(decode_keystroke(c.bytes, c.more_may_come, keys, true), c.used) << testing::PrintToString(c.bytes);
    EXPECT_EQ(std::vector<int>(keys.begin(), keys.end()), c.keys) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace qsotrak::posix
