/*
 * Checks the rlogin start against a simulated host whose input, clock and output the tests control
 * and inspect. The fixture sets up a socket line before each test; a test that needs another line
 * changes line_options and calls set_up_line again. Since line_options and drop_file are globals,
 * they have to be in place before the code under test runs.
 */
#include "door/rlogin_caller.h"

#include <string>

#include "door/serial_port.h"
#include "platform/fixed_text.h"
#include "support/door_fixture.h"

namespace qsotrak {
namespace {

using namespace std::string_literals;

class RloginCallerTest : public DoorTest {
 protected:
  // The line as --rlogin --socket 5 sets it up.
  void SetUp() override {
    DoorTest::SetUp();
    line_options.rlogin = true;
    line_options.socket = 5;
    sim.descriptors[5] = DescriptorKind::stream_socket;
    ASSERT_EQ(set_up_line(), "");
  }
};

// The start is read byte by byte through the host, and nothing after it:
// the keys typed ahead stay the line's.
TEST_F(RloginCallerTest, TheStartByteByByteAndNothingAfterIt) {
  // The s suffix keeps the NULs inside the text; as a plain C string it would end at its first
  // byte.
  const std::string start = "\0John Smith\0W1AW:secret\0ansi/38400\0"s;
  sim.line_receive(start + "ab");
  const RloginStartRead read = read_rlogin_start();
  ASSERT_TRUE(read.whole) << read.failure;
  EXPECT_EQ(read.start.client_user, "John Smith");
  EXPECT_EQ(read.start.server_user, "W1AW:secret");
  EXPECT_EQ(read.start.terminal, "ansi/38400");
  // Equal counts show that reading stops at the NUL closing the terminal field, with no extra read
  // to swallow the "a".
  EXPECT_EQ(sim.raw_reads, static_cast<int>(start.size()));
  EXPECT_EQ(sim.line_pending(), 2u);
  EXPECT_EQ(sim.line_out, "") << "the answer comes only once the caller is admitted";
  EXPECT_EQ(sim.now_ms(), 0);
}

// A start that comes slowly, a few bytes at a time, is whole as long as its
// last byte comes within 10 seconds; the door sleeps meanwhile.
TEST_F(RloginCallerTest, ASlowStartWithinTheTimeLimit) {
  const std::string start = "\0Jo\0T:s\0ansi\0"s;
  // The 13 bytes are spread evenly from 0 to 9.9 seconds, 0.825 seconds apart.
  for (size_t i = 0; i < start.size(); ++i) {
    sim.at(9.9 * static_cast<double>(i) / static_cast<double>(start.size() - 1),
           [this, c = start[i]] { sim.line_receive(std::string(1, c)); });
  }
  const RloginStartRead read = read_rlogin_start();
  ASSERT_TRUE(read.whole) << read.failure;
  EXPECT_EQ(read.start.server_user, "T:s");
  EXPECT_EQ(sim.now_ms(), 9900);
}

// Rows that run out of time end at 10000 ms, while a bad byte, an overlong field or a blank name
// ends the read at 0. The first row's count is 1 + 4 + 1 + 4 = 10 bytes.
TEST_F(RloginCallerTest, AStartThatIsNotWhole) {
  struct Case {
    std::string bytes;
    bool hang_up;           // the connection ends after the bytes
    int64_t ended_ms;       // when the reading gave up, on the simulated clock
    std::string failure;
  } cases[] = {
      {"\0John\0W1AW"s, false, 10000, "the start was not whole within 10 seconds (10 bytes came)"},
      {""s, false, 10000, "the start was not whole within 10 seconds (0 bytes came)"},
      {"\0John"s, true, 0, "the connection ended after 5 bytes of the start"},
      {"\0"s + std::string(65, 'J') + "\0T\0a\0"s, false, 0, "the client user name is longer than 64 bytes"},
      {"\0J\0"s + std::string(97, 'T') + "\0a\0"s, false, 0, "the server user name is longer than 96 bytes"},
      {"\0J\0T\0"s + std::string(65, 'a') + "\0"s, false, 0, "the terminal type is longer than 64 bytes"},
      {"John\0T\0a\0"s, false, 0, "it does not begin with a NUL"},
      {"\xff\xfd\x18"s, false, 0, "it does not begin with a NUL"},
      {"\0J\x1b[2J\0T\0a\0"s, false, 0, "the client user name holds a control byte"},
      {"\0J\0T\0ansi\r\0"s, false, 0, "the terminal type holds a control byte"},
      {"\0\0T:s\0ansi\0"s, false, 0, "the start names no caller"},
      {"\0   \0T:s\0ansi\0"s, false, 0, "the start names no caller"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    // Each row gets its own host, so the clock and unread bytes of the row before do not carry
    // over.
    SimHost fresh;
    set_host(&fresh);
    fresh.line_receive(c.bytes);
    // The bytes are queued before the hang-up and stay readable, so the failure counts all 5.
    if (c.hang_up) fresh.set_caller_gone(true);
    const RloginStartRead read = read_rlogin_start();
    EXPECT_FALSE(read.whole);
    EXPECT_EQ(read.failure, c.failure);
    EXPECT_EQ(fresh.line_out, "") << "nothing is sent";
    // The time limit is kept to the tick: past 10 seconds, by less than one.
    EXPECT_GE(fresh.now_ms(), c.ended_ms);
    EXPECT_LT(fresh.now_ms(), c.ended_ms + 60);
    // `fresh` dies at the end of this pass, so the host must point back to `sim`. The checks above
    // are EXPECTs, which do not return early and skip this.
    set_host(&sim);
  }
}

// The caller's record, as a drop file would give it.
TEST_F(RloginCallerTest, TheCallerComesFromTheStart) {
  // DUMB gives no graphics although the comparison is with lower case, so terminal_type lowers it.
  // A speed of 0 or none becomes 38400, and a 64-letter word is cut to 40.
  struct Case {
    std::string client_user;
    std::string terminal;
    bool utf8;
    std::string first, last;
    int graphics;
    uint32_t baud;
  } cases[] = {
      {"John Smith", "ansi/38400", false, "John", "Smith", 1, 38400},
      {"  John   van  Dyke ", "xterm-256color/9600", false, "John", "van Dyke", 1, 9600},
      {"KB9XYZ", "vt100", false, "KB9XYZ", "", 1, 38400},  // a single word is a player too
      {"Ren\xc3\xa9 Dupont", "linux/115200", true, "Ren\x82", "Dupont", 1, 115200},
      {"Ren\x82 Dupont", "screen.xterm/2400", false, "Ren\x82", "Dupont", 1, 2400},
      {"John Smith", "DUMB/300", false, "John", "Smith", 0, 300},
      {"John Smith", "glasstty/0", false, "John", "Smith", 0, 38400},
      {"John Smith", "network", false, "John", "Smith", 1, 38400},  // unknown: ANSI
      {std::string(64, 'x'), "", false, std::string(40, 'x'), "", 1, 38400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client_user + " " + c.terminal);
    // This clears the line kind and handle too, which is why set_up_line runs again before the
    // caller is stored.
    drop_file = DropFileInfo{};
    line_options.charset = c.utf8 ? std::optional(Charset::utf8) : std::nullopt;
    ASSERT_EQ(set_up_line(), "");
    set_rlogin_caller(rlogin::Start{c.client_user, "T:s", c.terminal});
    EXPECT_EQ(field_text(drop_file.user_first), c.first);
    EXPECT_EQ(field_text(drop_file.user_last), c.last);
    EXPECT_EQ(drop_file.graphics, c.graphics);
    EXPECT_EQ(drop_file.baud_rate, c.baud);
    EXPECT_EQ(drop_file.line_kind, LineKind::rlogin_socket);
    EXPECT_EQ(drop_file.line_handle, 5);
    EXPECT_EQ(drop_file.minutes_left, 0) << "the member's admission gives the minutes";
  }
}

TEST_F(RloginCallerTest, OnStandardInputAndOutputTheCallerIsOnCom1) {
  drop_file = DropFileInfo{};
  // Without a socket the line falls back to standard input and output, seen below as descriptor
  // -1.
  line_options.socket.reset();
  ASSERT_EQ(set_up_line(), "");
  EXPECT_EQ(sim.line_setup.descriptor, -1);
  EXPECT_TRUE(sim.line_setup.rlogin);
  EXPECT_FALSE(sim.line_setup.telnet);
  set_rlogin_caller(rlogin::Start{"John Smith", "T:s", "ansi/38400"});
  drop_file.minutes_left = 60;
  session_time_cap = 15;
  door_open();
  EXPECT_FALSE(door_state.local);
  EXPECT_EQ(door_state.port_base, 0x3F8);
  EXPECT_TRUE(door_state.keys_decoded) << "a 255 typed is no time-expired key";
  EXPECT_EQ(sim.claim_count, 1);
}

// The cut is at the first colon, so a secret may contain another; a leading colon gives an empty
// tag.
TEST_F(RloginCallerTest, TheMembersTagIsTheServerUserUpToItsColon) {
  EXPECT_EQ(member_tag("W1AW:secret"), "W1AW");
  EXPECT_EQ(member_tag("W1AW:se:cret"), "W1AW");
  EXPECT_EQ(member_tag("W1AW"), "W1AW");
  EXPECT_EQ(member_tag(":secret"), "");
}

TEST_F(RloginCallerTest, TheAnswerAndTheRefusal) {
  answer_rlogin_start();
  EXPECT_EQ(sim.line_out, "\0"s);
  sim.line_out.clear();
  // The inner CR and LF become one blank each, so only the closing pair ends the line.
  refuse_rlogin_caller("Your BBS is not\r\na member \x82");
  EXPECT_EQ(sim.line_out, "\0Your BBS is not  a member \x82\r\n"s) << "one line";
  sim.line_out.clear();
  line_options.charset = Charset::utf8;
  // The code page 437 byte 82 goes out as the UTF-8 pair C3 A9.
  refuse_rlogin_caller("Not a member \x82");
  EXPECT_EQ(sim.line_out, "\0Not a member \xc3\xa9\r\n"s);
}

}  // namespace
}  // namespace qsotrak
