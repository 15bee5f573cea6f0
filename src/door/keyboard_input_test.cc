#include "door/keyboard_input.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "support/door_line_fixture.h"
#include "door/door_config.h"
#include "door/serial_port.h"
#include "door/terminal_output.h"

namespace qsotrak {
namespace {

using KeyboardInputTest = DoorLineTest;

constexpr int16_t ENTER_KEY = 13;

int bells(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\a')); }

TEST_F(KeyboardInputTest, IdleCallerGetsOneBellAt120AndTimesOutAt180) {
  open_local(1);
  int bells_before = -1, bells_after = -1;
  sim.at(119.9, [&] { bells_before = bells(sim.console); });
  sim.at(120.1, [&] { bells_after = bells(sim.console); });
  EXPECT_EQ(get_key(), TIME_EXPIRED_KEY);
  EXPECT_EQ(bells_before, 0);
  EXPECT_EQ(bells_after, 1);
  EXPECT_EQ(sim.console, "\a");
  EXPECT_EQ(sim.now_ms(), 180'000);
  EXPECT_TRUE(session_over());
  EXPECT_GE(sim.waited_ms, 179'000);  // slept, did not spin
}

TEST_F(KeyboardInputTest, EachWaitAllowsAFullLimitAndItsOwnBell) {
  open_local(0);
  sim.at(119.0, [&] { sim.type_keys("a"); });
  EXPECT_EQ(get_key(), 'a');
  EXPECT_EQ(sim.console, "");
  sim.at(120.0, [&] { sim.type_keys("b"); });  // the bell rings in the key's own pass
  EXPECT_EQ(get_key(), 'b');
  EXPECT_EQ(sim.console, "\a");
  sim.at(170.0, [&] { sim.type_keys("c"); });
  EXPECT_EQ(get_key(), 'c');
  EXPECT_EQ(sim.console, "\a\a");
  EXPECT_FALSE(session_over());
}

TEST_F(KeyboardInputTest, ClosedWindowIsNoticedAfterTheNextKey) {
  struct Case {
    int minutes_left;
    int64_t idle_ms;  // before the key
  } cases[] = {{2, 0}, {0, 5'000}, {10, 480'000}};
  for (const auto& c : cases) {
    open_local(0, c.minutes_left);
    sim.advance_ms(c.idle_ms);
    sim.type_keys("ab");
    EXPECT_EQ(get_key(), 'a') << c.minutes_left;
    EXPECT_TRUE(session_over()) << c.minutes_left;
    int64_t before = sim.now_ms();
    EXPECT_EQ(get_key(), TIME_EXPIRED_KEY);
    EXPECT_EQ(sim.now_ms(), before);
    EXPECT_EQ(sim.keys_pending(), 0u);  // its one poll took 'b', which is lost
  }
  // A key before the window closes leaves the session running.
  open_local(0, 10);
  sim.advance_ms(479'000);
  sim.type_keys("a");
  EXPECT_EQ(get_key(), 'a');
  EXPECT_FALSE(session_over());
}

TEST_F(KeyboardInputTest, RemoteKeysComeFromTheLineOnly) {
  open_remote(0);
  sim.type_keys("k");  // the local keyboard is not read in remote mode
  sim.line_receive("\x11\x13" "A\x13\xff");
  EXPECT_EQ(get_key(), 'A');
  EXPECT_EQ(get_key(), 255);  // a 255 from the line reads as a key
  EXPECT_FALSE(session_over());
  EXPECT_EQ(sim.keys_pending(), 1u);
  EXPECT_EQ(sim.line_pending(), 0u);
  sim.line_receive(std::string(1, '\0'));
  EXPECT_EQ(get_key(), 0);
}

// Where the keys come decoded (a telnet socket, a UTF-8 line or console), a
// 255 is a character typed (IAC IAC, a no-break space), not the time-expired
// key; on a plain line and a code page 437 console it stays 255.
TEST_F(KeyboardInputTest, A255ThatWasDecodedIsNoKey) {
  struct Case {
    LineKind kind;
    Charset line;
    Charset console;
    bool remote;
    bool is_key;
  } cases[] = {{LineKind::telnet_socket, Charset::cp437, Charset::cp437, true, false},
               {LineKind::standard_io, Charset::utf8, Charset::utf8, true, false},
               {LineKind::standard_io, Charset::cp437, Charset::utf8, true, true},
               {LineKind::standard_io, Charset::cp437, Charset::utf8, false, false},
               {LineKind::standard_io, Charset::cp437, Charset::cp437, false, true}};
  for (const Case& c : cases) {
    reset_layers_under_test();
    drop_file.line_kind = c.kind;
    drop_file.line_handle = 5;
    sim.descriptors[5] = DescriptorKind::stream_socket;
    // The option sets both; without it the console goes by its locale.
    if (c.line == Charset::utf8) line_options.charset = Charset::utf8;
    sim.locale = c.console;
    ASSERT_EQ(set_up_line(), "");
    if (c.remote) {
      open_remote(0);
      sim.line_receive("\xff" "a");
    } else {
      open_local(0);
      sim.type_keys("\xff" "a");
    }
    EXPECT_EQ(get_key(), c.is_key ? TIME_EXPIRED_KEY : 'a') << c.remote << " " << c.is_key;
    EXPECT_FALSE(session_over());
    if (c.is_key) {
      EXPECT_EQ(get_key(), 'a');
    }
  }
}

TEST_F(KeyboardInputTest, ExtendedLocalKeyReadsAsZero) {
  open_local(0);
  sim.type_extended_key(72);
  sim.type_keys("x");
  EXPECT_EQ(get_key(), 0);
  EXPECT_EQ(get_key(), 'x');
}

TEST_F(KeyboardInputTest, CallerGoneEndsTheSessionAfterWhatWasTyped) {
  open_local(0);
  sim.type_keys("a");
  sim.set_caller_gone(true);
  EXPECT_EQ(get_key(), 'a');
  EXPECT_EQ(get_key(), TIME_EXPIRED_KEY);
  EXPECT_TRUE(session_over());

  open_remote(0);
  sim.set_caller_gone(false);
  sim.at(30.0, [&] { sim.set_caller_gone(true); });
  EXPECT_EQ(get_key(), TIME_EXPIRED_KEY);
  EXPECT_EQ(sim.now_ms(), 30'000);
  EXPECT_TRUE(session_over());
}

TEST_F(KeyboardInputTest, InputLineEditing) {
  struct Case {
    std::string keys, text, echo;
  } cases[] = {
      {"ab\bc\r", "ac", "ab\b \bc"},
      {"\b\bx\r", "x", "x"},
      {"\r", "", ""},
      {"a\b\b\r", "", "a\b \b"},
  };
  for (const auto& c : cases) {
    open_local(0);
    sim.console.clear();
    sim.type_keys(c.keys);
    char buffer[80];
    EXPECT_EQ(input_line(buffer), buffer);
    EXPECT_EQ(std::string(buffer), c.text) << c.keys;
    EXPECT_EQ(sim.console, c.echo) << c.keys;
    EXPECT_EQ(sim.keys_pending(), 0u);
  }
}

TEST_F(KeyboardInputTest, InputLineStopsAt79Characters) {
  open_local(0);
  char buffer[80];
  sim.type_keys(std::string(79, 'x') + "\r");
  input_line(buffer);
  EXPECT_EQ(std::string(buffer), std::string(79, 'x'));
  EXPECT_EQ(sim.keys_pending(), 0u);

  sim.type_keys(std::string(79, 'y') + "zq");  // the 80th key ends it, unstored
  input_line(buffer);
  EXPECT_EQ(std::string(buffer), std::string(79, 'y'));
  EXPECT_EQ(sim.keys_pending(), 1u);
}

TEST_F(KeyboardInputTest, InputLineEchoCarriesTheColourInAnsiMode) {
  open_local(1);
  sim.type_keys("a\r");
  char buffer[80];
  input_line(buffer);
  EXPECT_EQ(sim.console, std::string(PREFIX) + "a");
}

TEST_F(KeyboardInputTest, InputLineFillsWith255OnceTheSessionIsOver) {
  open_local(0);
  end_session(SessionEnd::HANG_UP);
  char buffer[80];
  input_line(buffer);
  EXPECT_EQ(std::string(buffer), std::string(79, '\xff'));
  EXPECT_EQ(sim.console, std::string(79, '\xff'));
  EXPECT_EQ(sim.now_ms(), 0);
}

// Bytes as a caller's terminal sends them on the line, read by input_line
// one line after another: what each line holds and what was echoed.
TEST_F(KeyboardInputTest, InputLineTakesTheLineAsTerminalsSendIt) {
  std::string controls;  // 1..31 but Backspace, LF and CR
  for (int b = 1; b < 32; ++b) {
    if (b != 8 && b != 10 && b != 13) controls += static_cast<char>(b);
  }
  std::string high_first, high_second;  // 128..254, in lines of up to 79
  for (int b = 128; b < 192; ++b) high_first += static_cast<char>(b);
  for (int b = 192; b < 255; ++b) high_second += static_cast<char>(b);
  using std::string_literals::operator""s;
  struct Case {
    const char* what;
    std::string received;
    std::vector<std::string> lines;
    std::string echo;
  } cases[] = {
      {"DEL is Backspace", "k9abc\x7f" "d\r", {"k9abd"}, "k9abc\b \bd"},
      {"DEL on an empty line", "\x7f\x7fx\x7f\x7f\r", {""}, "x\b \b"},
      {"CR LF is one Enter", "ab\r\ncd\r\n", {"ab", "cd"}, "abcd"},
      {"CR NUL is one Enter", "ab\r\0cd\r\0"s, {"ab", "cd"}, "abcd"},
      {"a lone LF is Enter", "ab\ncd\n\n", {"ab", "cd", ""}, "abcd"},
      {"only the LF right after a CR is dropped", "ab\r\r\n\n", {"ab", "", ""}, "ab"},
      {"XON and XOFF between CR and LF", "ab\r\x11\x13\ncd\r", {"ab", "cd"}, "abcd"},
      {"a cursor key", "a\x1b[Ab\r", {"ab"}, "ab"},
      {"sequences with parameters, ESC O and the Linux console's ESC [ [",
       "a\x1b[1;5Cb\x1b[[Ac\x1bOPd\x1b[2~e\r", {"abcde"}, "abcde"},
      {"ESC alone", "a\x1b" "b\x1b\r", {"ab"}, "ab"},
      {"Enter cuts a sequence short", "a\x1b[1\rb\x1bO\rc\r", {"a", "b", "c"}, "abc"},
      {"control bytes", controls + "x\r", {"x"}, "x"},
      {"128 to 191", high_first + "\r", {high_first}, high_first},
      {"192 to 254", high_second + "\r", {high_second}, high_second},
      {"NUL ends the text where it stands", "ab\0cd\r"s, {"ab\0cd"s}, "abcd"},
      {"255 is stored, also right after a CR", "a\xff\r\xff\r", {"a\xff", "\xff"}, "a\xff\xff"},
      {"no control byte ends a full line", std::string(79, 'y') + "\x01\x1b[A\n",
       {std::string(79, 'y')}, std::string(79, 'y')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open_remote(0);
    sim.line_out.clear();
    sim.line_receive(c.received);
    for (const std::string& line : c.lines) {
      char buffer[80];
      memset(buffer, 0x01, sizeof buffer);  // what input_line leaves alone stays 0x01
      input_line(buffer);
      // The line's text ends at its last NUL; a 0 key may stand before it.
      size_t end = std::string_view(buffer, sizeof buffer).rfind('\0');
      ASSERT_NE(end, std::string_view::npos);
      EXPECT_EQ(std::string(buffer, end), line);
    }
    EXPECT_EQ(sim.line_out, c.echo);
    // What is left of the last Enter is no key either.
    sim.line_receive("z");
    EXPECT_EQ(get_key(), 'z');
    EXPECT_EQ(sim.line_pending(), 0u);
    EXPECT_FALSE(session_over());
  }
}

// The local console's keys come as a PC keyboard gives them: Enter is CR
// alone. An LF ends no line, and the byte after a CR is a key of its own;
// a NUL there is an extended key, the byte after it its second code.
TEST_F(KeyboardInputTest, LocalConsoleTakesCrAloneForEnter) {
  using std::string_literals::operator""s;
  open_local(0);
  sim.type_keys("ab\ncd\r" "\n" "ef\r" "\0xgh\r"s);
  char buffer[80];
  input_line(buffer);
  EXPECT_EQ(std::string(buffer), "abcd");
  EXPECT_EQ(get_key(), '\n') << "a key at a key prompt";
  input_line(buffer);
  EXPECT_EQ(std::string(buffer), "ef");
  memset(buffer, 0x01, sizeof buffer);
  input_line(buffer);
  EXPECT_EQ(std::string(buffer, 4), "\0gh\0"s) << "NUL and x read as one extended key";
  EXPECT_EQ(sim.keys_pending(), 0u);
}

// The rest of an Enter or of a cursor key, in a later read of its own, is
// not the answer to the next key prompt.
TEST_F(KeyboardInputTest, RestOfAKeyAnswersNoPrompt) {
  using std::string_literals::operator""s;
  struct Case {
    std::string first;  // ends the line or answers a prompt
    int16_t key;
    std::string rest;   // 50 ms later
  } cases[] = {{"\r", ENTER_KEY, "\n"}, {"\r", ENTER_KEY, "\0"s}, {"\x1b", 27, "[A"},
               {"\x1b", 27, "OP"}, {"\x1b[1;", 27, "5C"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.first + c.rest));
    open_remote(0);
    sim.line_receive(c.first);
    EXPECT_EQ(get_key(), c.key);
    sim.at(0.05, [&] { sim.line_receive(c.rest); });
    sim.at(1.0, [&] { sim.line_receive("y"); });
    int64_t start = sim.now_ms();
    EXPECT_EQ(prompt_key(1, 1, "%s", "Any key"), 'y');
    EXPECT_EQ(sim.now_ms() - start, 1000);
  }
  // Any other key in between: the LF is an Enter of its own.
  open_remote(0);
  sim.line_receive("\ra\n");
  EXPECT_EQ(get_key(), ENTER_KEY);
  EXPECT_EQ(get_key(), 'a');
  EXPECT_EQ(get_key(), ENTER_KEY);
}

TEST_F(KeyboardInputTest, ExtendedLocalKeyEndsTheTextWhereItStands) {
  open_local(0);
  sim.type_keys("ab");
  sim.type_extended_key(72);
  sim.type_keys("c\r");
  char buffer[80];
  memset(buffer, 0x01, sizeof buffer);
  input_line(buffer);
  EXPECT_EQ(std::string(buffer, 5), std::string("ab\0c\0", 5));
  EXPECT_EQ(sim.keys_pending(), 0u);
}

TEST_F(KeyboardInputTest, PromptKeyErasesItsPrompt) {
  std::string erase_ansi, erase_plain;
  for (int i = 0; i < 10; ++i) {
    erase_ansi += std::string(PREFIX) + "\b \b";
    erase_plain += "\b \b";
  }
  open_local(1);
  sim.type_keys("q");
  EXPECT_EQ(prompt_key(20, 5, "Hit %s key", "a"), 'q');
  EXPECT_EQ(sim.console,
            "\x1b[20;5H" + std::string(PREFIX) + "Hit a key" + "\x1b[20;15H" + erase_ansi);

  sim.console.clear();
  open_local(0);
  end_session(SessionEnd::HANG_UP);
  EXPECT_EQ(prompt_key(20, 5, "Hit %s key", "a"), TIME_EXPIRED_KEY);
  EXPECT_EQ(sim.console, "Hit a key" + erase_plain);
}

TEST_F(KeyboardInputTest, PromptIsCutToItsBuffer) {
  open_local(0);
  sim.type_keys("q");
  prompt_key(1, 1, "%s", std::string(100, 'p').c_str());
  std::string erase;
  for (int i = 0; i < 82; ++i) erase += "\b \b";
  EXPECT_EQ(sim.console, std::string(81, 'p') + erase);
}

TEST_F(KeyboardInputTest, DelayTicksCountsTickChangesWithoutReadingKeys) {
  open_local(0);
  sim.type_keys("k");
  delay_ticks(0);
  delay_ticks(-5);
  EXPECT_EQ(sim.now_ms(), 0);
  delay_ticks(36);
  // 36 ticks of about 54.9 ms, the first one whole here.
  EXPECT_GE(sim.now_ms(), 1970);
  EXPECT_LE(sim.now_ms(), 1980);
  EXPECT_EQ(sim.keys_pending(), 1u);

  sim.advance_ms(30);  // now in the middle of a tick: the first change comes sooner
  int64_t start = sim.now_ms();
  delay_ticks(1);
  EXPECT_GT(sim.now_ms() - start, 0);
  EXPECT_LT(sim.now_ms() - start, 55);
}

TEST_F(KeyboardInputTest, DelayTicksEndsWhenTheCallerIsGone) {
  open_local(0);
  sim.at(0.5, [&] { sim.set_caller_gone(true); });
  delay_ticks(54);
  EXPECT_GE(sim.now_ms(), 500);
  EXPECT_LT(sim.now_ms(), 560);
  int64_t gone_at = sim.now_ms();
  delay_ticks(36);
  EXPECT_EQ(sim.now_ms(), gone_at);
}

// On the line a pause watches the carrier without sending or taking
// anything: a caller who stays gets the whole pause, and the loss of the
// carrier ends it within the tick and ends the session as a hang-up (a key
// that came before is lost with it, as after a text sent without carrier).
// A wait for a key watches the carrier too while he is idle.
TEST_F(KeyboardInputTest, PausesAndIdleWaitsOnTheLineWatchTheCarrier) {
  open_remote(0);
  sim.line_receive("k");
  delay_ticks(36);
  EXPECT_GE(sim.now_ms(), 1970);
  EXPECT_LE(sim.now_ms(), 1980);
  EXPECT_EQ(sim.line_out, "");
  EXPECT_EQ(sim.line_pending(), 1u);
  EXPECT_FALSE(session_over());

  const int64_t start = sim.now_ms();
  sim.at(0.5, [&] { sim.set_carrier(false); });
  delay_ticks(54);
  EXPECT_GE(sim.now_ms() - start, 500);
  EXPECT_LT(sim.now_ms() - start, 560);
  EXPECT_TRUE(session_over());
  EXPECT_EQ(door_state.end_reason, SessionEnd::HANG_UP);
  EXPECT_EQ(get_key(), TIME_EXPIRED_KEY);

  open_remote(0);
  sim.set_carrier(true);
  sim.at(30.0, [&] { sim.set_carrier(false); });
  EXPECT_EQ(get_key(), TIME_EXPIRED_KEY);
  EXPECT_GE(sim.now_ms() - start, 30'000);
  EXPECT_LE(sim.now_ms() - start, 31'100);
  EXPECT_EQ(door_state.end_reason, SessionEnd::HANG_UP);
  EXPECT_EQ(sim.line_out, "");
}

}  // namespace
}  // namespace qsotrak
