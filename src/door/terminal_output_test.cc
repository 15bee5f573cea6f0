/*
 * Checks the exact bytes that colour, cursor, screen and text output put on the caller's line and
 * on the local console. open_local and open_remote choose the mode, and their first argument says
 * whether ANSI is on. Some remote tests also change CTS or the carrier at a set time, to pin down
 * when output waits, goes on or is dropped.
 */
#include "door/terminal_output.h"

#include <string>

#include "support/door_line_fixture.h"
#include "door/keyboard_input.h"

namespace qsotrak {
namespace {

using TerminalOutputTest = DoorLineTest;

TEST_F(TerminalOutputTest, AnsiOutputCarriesTheColourEveryTime) {
  open_local(1);
  out_printf("N=%i", 5);
  set_color(33, 40, 1);
  // The argument's own %d comes out as text, since only the format is interpreted.
  out_printf("%s", "%d");
  goto_xy(5, 10);
  EXPECT_EQ(sim.console, std::string(PREFIX) + "N=5" + "\x1b[1;33;40m%d" + "\x1b[5;10H");
}

TEST_F(TerminalOutputTest, PlainOutputHasNoPrefixAndNoCursorMoves) {
  open_local(0);
  set_color(31, 40, 1);
  goto_xy(5, 10);
  out_printf("N=%i", 5);
  EXPECT_EQ(sim.console, "N=5");
  EXPECT_EQ(current_color.foreground, 31);
  EXPECT_EQ(current_color.attribute, 1);
}

TEST_F(TerminalOutputTest, ClearScreenInEachMode) {
  open_local(1);
  clear_screen();
  // The first prefix is out_printf's, the second the colour sequence clear_screen sends itself.
  EXPECT_EQ(sim.console, std::string(PREFIX) + PREFIX + "\x1b[2J");

  sim.console.clear();
  open_local(0);
  clear_screen();
  EXPECT_EQ(sim.console, "\f\x1b[2J");

  sim.console.clear();
  open_remote(0);
  clear_screen();
  EXPECT_EQ(sim.line_out, "\f");
  EXPECT_EQ(sim.console, "\f\x1b[2J");  // echo, then the local clear
}

TEST_F(TerminalOutputTest, OutPrintfCutsWhatDoesNotFit) {
  open_local(1);
  out_printf("%s", std::string(400, 'x').c_str());
  // The 286-byte buffer holds 285 characters and the NUL; the prefix takes 10, so 275 of the 400
  // remain.
  EXPECT_EQ(sim.console, std::string(PREFIX) + std::string(285 - 10, 'x'));
}

TEST_F(TerminalOutputTest, ShowScreenSendsLinesAsStoredUpToTheEmptyOne) {
  const char* const screen[] = {"AB", "\x1b[1;32mC", "", "NOT SENT", ""};
  const char* const empty[] = {"", "NOT SENT", ""};
  open_local(0);  // escapes go out even without ANSI
  show_screen(empty);
  EXPECT_EQ(sim.console, "");
  show_screen(screen);
  EXPECT_EQ(sim.console, "AB\r\n\x1b[1;32mC\r\n");

  sim.console.clear();
  open_remote(1);
  show_screen(screen);
  // The last CR of each line is the one send_text adds after LF. No colour prefix appears, because
  // show_screen does not go through out_printf.
  EXPECT_EQ(sim.line_out, "AB\r\n\r\x1b[1;32mC\r\n\r");
  EXPECT_EQ(sim.console, "AB\r\n\x1b[1;32mC\r\n");
}

TEST_F(TerminalOutputTest, ShowScreenCutsAnOverlongLineButKeepsItsLineEnd) {
  std::string long_line(140, 'L');
  const char* const screen[] = {long_line.c_str(), "X", ""};
  open_local(0);
  show_screen(screen);
  EXPECT_EQ(sim.console, std::string(125, 'L') + "\r\nX\r\n");
}

TEST_F(TerminalOutputTest, RemoteTextIsEchoedWithoutTheExtraCr) {
  open_remote(0);
  send_text("a\nb\n");
  EXPECT_EQ(sim.line_out, "a\n\rb\n\r");
  EXPECT_EQ(sim.console, "a\nb\n");
  // Each byte, the added CR included, waits for its own tx_ready.
  int lsr_reads = 0;
  for (const auto& a : sim.port_log) lsr_reads += !a.write && a.address == 0x2FD;
  // 'a', LF, CR, 'b', LF, CR make six, with one status read for each while the transmitter is
  // empty.
  EXPECT_EQ(lsr_reads, 6);
}

TEST_F(TerminalOutputTest, EmptyTextStillChecksTheCarrier) {
  open_remote(1);
  send_text("");
  ASSERT_EQ(sim.port_log.size(), 1u);
  EXPECT_FALSE(sim.port_log[0].write);
  EXPECT_EQ(sim.port_log[0].address, 0x2FE);
  EXPECT_EQ(sim.line_out, "");
  EXPECT_EQ(sim.console, "");
}

TEST_F(TerminalOutputTest, CarrierLostMidScreenStillSendsTheRest) {
  const char* const screen[] = {"ONE", "TWO", "THREE", ""};
  open_remote(0);
  // The modem holds the first byte back; meanwhile the carrier drops.
  sim.set_cts(false);
  // Runs during send_byte's wait. CTS comes back in the same event, so the next tx_ready succeeds
  // without caller_gone being asked again; an ended session alone does not stop output.
  sim.at(0.5, [&] {
    sim.set_carrier(false);
    sim.set_cts(true);
  });
  show_screen(screen);
  EXPECT_EQ(sim.line_out, "ONE\r\n\rTWO\r\n\rTHREE\r\n\r");
  EXPECT_TRUE(session_over());
  int64_t before = sim.now_ms();
  EXPECT_EQ(get_key(), TIME_EXPIRED_KEY);
  EXPECT_EQ(sim.now_ms(), before);
}

TEST_F(TerminalOutputTest, CtsHeldDownHoldsOutputBack) {
  open_remote(0);
  sim.set_cts(false);
  // Starts at a value other than 0, so the test fails if the event never runs.
  size_t sent_before_raise = 99;
  sim.at(1.99, [&] { sent_before_raise = sim.line_out.size(); });
  sim.at(2.0, [&] { sim.set_cts(true); });
  send_text("hi");
  EXPECT_EQ(sent_before_raise, 0u);
  EXPECT_EQ(sim.line_out, "hi");
  EXPECT_GE(sim.now_ms(), 2000);
  EXPECT_LT(sim.now_ms(), 2100);
  EXPECT_GE(sim.waited_ms, 2000);  // slept, did not spin
  EXPECT_FALSE(session_over());
}

TEST_F(TerminalOutputTest, CallerGoneWhileCtsIsDownDropsTheOutput) {
  open_remote(0);
  sim.set_cts(false);
  sim.at(1.0, [&] { sim.set_caller_gone(true); });
  send_text("hi");
  // 'h' is given up once the caller is gone, and 'i' after its first look at CTS.
  EXPECT_EQ(sim.line_out, "");
  EXPECT_EQ(get_key(), TIME_EXPIRED_KEY);
}

TEST_F(TerminalOutputTest, BeforeDoorOpenEverythingStaysLocal) {
  // DoorState starts out local, so text reaches the console before any port base is set.
  send_text("config error\n");
  EXPECT_EQ(sim.console, "config error\n");
  EXPECT_TRUE(sim.port_log.empty());
}

TEST(ShownText, EveryControlByteIsABlankAndNothingElseChanges) {
  std::string every_byte, expected;  // 1..255
  for (int b = 1; b < 256; ++b) {
    every_byte += static_cast<char>(b);
    bool control = b < 32 || b == 127 || b == 255;
    expected += control ? ' ' : static_cast<char>(b);
  }
  EXPECT_EQ(std::string(shown_text(every_byte).text), expected);
  EXPECT_EQ(std::string(shown_text("Joe\x1b[2J%s").text), "Joe [2J%s");
  EXPECT_EQ(std::string(shown_text("").text), "");
  EXPECT_EQ(std::string(shown_text(std::string(300, 'x')).text),
            std::string(SHOWN_TEXT_SIZE - 1, 'x'));

  // A field of a data block is read up to its first NUL, and never past
  // its width when it has none.
  struct Block {
    char call[4];
    // Lies directly behind call, which has no NUL, so reading past the width would add Zs.
    char next[4];
  } block = {{'W', '\a', 'X', 'Y'}, {'Z', 'Z', 'Z', '\0'}};
  EXPECT_EQ(std::string(shown_text(block.call).text), "W XY");
  // The literal is split because \x takes in the hex digits that follow, and B and C are such
  // digits.
  char short_field[8] = "A\x1b" "B\0\x1b" "C";
  EXPECT_EQ(std::string(shown_text(short_field).text), "A B");
}

}  // namespace
}  // namespace qsotrak
