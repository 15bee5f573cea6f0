#include "door/keyboard_input.h"

#include <algorithm>
#include <string>

#include "support/door_line_fixture.h"
#include "door/terminal_output.h"

namespace qsotrak {
namespace {

using KeyboardInputTest = DoorLineTest;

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
  end_session();
  char buffer[80];
  input_line(buffer);
  EXPECT_EQ(std::string(buffer), std::string(79, '\xff'));
  EXPECT_EQ(sim.console, std::string(79, '\xff'));
  EXPECT_EQ(sim.now_ms(), 0);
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
  end_session();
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

}  // namespace
}  // namespace qsotrak
