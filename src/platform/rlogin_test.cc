#include "platform/rlogin.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qsotrak::rlogin {
namespace {

using State = StartReader::State;
using namespace std::string_literals;

// The pieces a line may bring `bytes` in: whole, byte by byte, and cut in
// two and in three at every place.
std::vector<std::vector<std::string>> splits_of(const std::string& bytes) {
  std::vector<std::vector<std::string>> splits{{bytes}, {}};
  for (char c : bytes) splits[1].emplace_back(1, c);
  for (size_t i = 0; i <= bytes.size(); ++i) {
    for (size_t j = i; j <= bytes.size(); ++j) {
      splits.push_back({bytes.substr(0, i), bytes.substr(i, j - i), bytes.substr(j)});
    }
  }
  return splits;
}

std::string printable(const std::string& bytes) { return testing::PrintToString(bytes); }

TEST(RloginStartTest, ReadsTheStartInAnyPiecesAndLeavesWhatFollows) {
  struct Case {
    std::string bytes;
    State state;
    size_t taken;  // bytes that belong to the start
    Start start;
    Field field;
  };
  const std::string limits = "\0"s + std::string(CLIENT_USER_MAX, 'c') + '\0' +
                             std::string(SERVER_USER_MAX, 's') + '\0' + std::string(TERMINAL_MAX, 't') + '\0';
  const Case cases[] = {
      {"\0John Smith\0W1AW:secret\0ansi/38400\0"s, State::done, 35, {"John Smith", "W1AW:secret", "ansi/38400"},
       Field::terminal},
      // The data after the start is the session's: keys typed ahead, a
      // window-size message.
      {"\0john\0T:x\0xterm\0hi\xff\xffss"s, State::done, 16, {"john", "T:x", "xterm"}, Field::terminal},
      // Empty fields are whole fields; code page 437 and 8-bit bytes are text.
      {"\0\0\0\0"s, State::done, 4, {"", "", ""}, Field::terminal},
      {"\0Ren\x82\0T:\xff\0ansi\0"s, State::done, 15, {"Ren\x82", "T:\xff", "ansi"}, Field::terminal},
      // Every field at its limit.
      {limits, State::done, START_MAX, {std::string(CLIENT_USER_MAX, 'c'), std::string(SERVER_USER_MAX, 's'),
                                        std::string(TERMINAL_MAX, 't')}, Field::terminal},
      // Not whole yet.
      {""s, State::reading, 0, {}, Field::client_user},
      {"\0John\0W1AW"s, State::reading, 10, {"John", "W1AW", ""}, Field::server_user},
      {"\0John\0W1AW:s\0ansi"s, State::reading, 17, {"John", "W1AW:s", "ansi"}, Field::terminal},
      // One byte past a field's limit, and no further byte taken.
      {"\0"s + std::string(CLIENT_USER_MAX + 1, 'c') + "\0T\0a\0"s, State::too_long, CLIENT_USER_MAX + 2,
       {std::string(CLIENT_USER_MAX, 'c'), "", ""}, Field::client_user},
      {"\0c\0"s + std::string(SERVER_USER_MAX + 1, 's') + "\0a\0"s, State::too_long, SERVER_USER_MAX + 4,
       {"c", std::string(SERVER_USER_MAX, 's'), ""}, Field::server_user},
      {"\0c\0s\0"s + std::string(TERMINAL_MAX + 1, 't') + "\0"s, State::too_long, TERMINAL_MAX + 6,
       {"c", "s", std::string(TERMINAL_MAX, 't')}, Field::terminal},
      // Not the protocol: no leading NUL; a control byte in a field.
      {"John\0"s, State::malformed, 1, {}, Field::client_user},
      {"\xff\xfb\x01"s, State::malformed, 1, {}, Field::client_user},
      {"\0Jo\x1b[2J\0T\0a\0"s, State::malformed, 4, {"Jo", "", ""}, Field::client_user},
      {"\0Jo\0T\r\n\0a\0"s, State::malformed, 6, {"Jo", "T", ""}, Field::server_user},
      {"\0Jo\0T\0ansi\x7f\0"s, State::malformed, 11, {"Jo", "T", "ansi"}, Field::terminal},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& pieces : splits_of(c.bytes)) {
      StartReader reader;
      size_t taken = 0;
      for (const std::string& piece : pieces) taken += reader.feed(piece);
      SCOPED_TRACE(printable(c.bytes) + " in " + std::to_string(pieces.size()) + " pieces");
      ASSERT_EQ(reader.state(), c.state);
      ASSERT_EQ(taken, c.taken);
      ASSERT_EQ(reader.taken(), c.taken);
      ASSERT_EQ(reader.start().client_user, c.start.client_user);
      ASSERT_EQ(reader.start().server_user, c.start.server_user);
      ASSERT_EQ(reader.start().terminal, c.start.terminal);
      ASSERT_EQ(reader.field(), c.field);
    }
  }
}

TEST(RloginStartTest, TerminalTypeAndSpeed) {
  struct Case {
    std::string terminal;
    std::string type;
    uint32_t speed;
  } cases[] = {
      {"ansi/38400", "ansi", 38400},
      {"ANSI-BBS/115200", "ansi-bbs", 115200},
      {"xterm-256color/4000000", "xterm-256color", 4000000},
      {"vt100/4000001", "vt100", 0},       // beyond any line
      {"vt100/99999999999999999999", "vt100", 0},
      {"dumb", "dumb", 0},
      {"linux/", "linux", 0},
      {"screen/96OO", "screen", 0},
      {"/9600", "", 9600},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminal_type(c.terminal), c.type) << c.terminal;
    EXPECT_EQ(terminal_speed(c.terminal), c.speed) << c.terminal;
  }
}

// The window-size filter on a whole stream, written the plain way: at each
// place, a message is four magic bytes and eight more; a piece of the magic
// at the very end may still become one and is held back.
std::string without_windows(const std::string& in) {
  const std::string magic = "\xff\xffss";
  std::string out;
  size_t i = 0;
  while (i < in.size()) {
    const std::string rest = in.substr(i, 4);
    if (rest == magic) {
      i += 12;
    } else if (rest.size() < 4 && magic.starts_with(rest)) {
      break;
    } else {
      out += in[i++];
    }
  }
  return out;
}

std::string filtered(const std::vector<std::string>& pieces) {
  WindowFilter filter;
  std::string out;
  for (const std::string& piece : pieces) filter.filter(piece, out);
  return out;
}

TEST(RloginWindowTest, TakesTheMessagesOutOfTheDataInAnyPieces) {
  const std::string window = "\xff\xffss\x00\x19\x00\x50\x01\xe0\x02\x80"s;  // 25 rows, 80 columns
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"abc", "abc"},
      {window, ""},
      {"T" + window + "X\r", "TX\r"},
      {window + window + "q", "q"},
      // Sizes that hold the magic's bytes are sizes all the same.
      {"\xff\xffss\xff\xffss\xff\xffss"s + "x", "x"},
      // False starts: the held bytes are data once they cannot be a message.
      {"\xff" "a", "\xff" "a"},
      {"\xff\xff" "a", "\xff\xff" "a"},
      {"\xff\xffs" "a", "\xff\xffs" "a"},
      {"\xffss", "\xffss"},
      {"\xff" "s\xff\xffss" "12345678" "b", "\xff" "sb"},
      {"\xff\xff\xffss" "12345678" "b", "\xff" "b"},
      {"\xff\xff\xff\xffss" "12345678" "b", "\xff\xff" "b"},
      {"\xff\xffs\xff\xffss" "12345678" "b", "\xff\xffs" "b"},
      {"\xff\xffsx\xff\xffss" "12345678", "\xff\xffsx"},
      // A telnet command is data here.
      {"\xff\xfb\x01\xff\xfd\x18", "\xff\xfb\x01\xff\xfd\x18"},
      // A message not yet whole is held back; so is a piece of the magic.
      {"ab\xff\xffss\x00\x19"s, "ab"},
      {"ab\xff\xffs", "ab"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(without_windows(c.in), c.out) << "the plain filter: " << printable(c.in);
    for (const std::vector<std::string>& pieces : splits_of(c.in)) {
      ASSERT_EQ(printable(filtered(pieces)), printable(c.out))
          << printable(c.in) << " in " << pieces.size() << " pieces";
    }
  }
}

// Every stream of the magic's bytes and one other, up to nine bytes, byte
// by byte and cut in two at every place; and long random streams in random
// pieces: the same as the plain filter.
TEST(RloginWindowTest, AgreesWithThePlainFilterOnEveryShortStream) {
  const char alphabet[] = {'\xff', 's', 'x'};
  for (size_t length = 0; length <= 9; ++length) {
    size_t count = 1;
    for (size_t i = 0; i < length; ++i) count *= 3;
    for (size_t n = 0; n < count; ++n) {
      std::string in;
      for (size_t k = 0, v = n; k < length; ++k, v /= 3) in += alphabet[v % 3];
      const std::string want = without_windows(in);
      std::vector<std::string> bytes;
      for (char c : in) bytes.emplace_back(1, c);
      ASSERT_EQ(filtered(bytes), want) << printable(in);
      for (size_t cut = 0; cut <= in.size(); ++cut) {
        ASSERT_EQ(filtered({in.substr(0, cut), in.substr(cut)}), want) << printable(in) << " cut at " << cut;
      }
    }
  }
  std::mt19937 rng(1282);
  for (int round = 0; round < 2000; ++round) {
    std::string in;
    const size_t length = rng() % 200;
    for (size_t i = 0; i < length; ++i) {
      in += rng() % 8 == 0 ? "\xff\xffss" : std::string(1, alphabet[rng() % 3]);
    }
    std::vector<std::string> pieces;
    for (size_t at = 0; at < in.size();) {
      const size_t size = 1 + rng() % 16;
      pieces.push_back(in.substr(at, size));
      at += size;
    }
    ASSERT_EQ(filtered(pieces), without_windows(in)) << printable(in);
  }
}

}  // namespace
}  // namespace qsotrak::rlogin
