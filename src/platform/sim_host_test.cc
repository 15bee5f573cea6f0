/*
 * Checks the simulated clock and UART on a fresh SimHost per test: ticks follow the milliseconds,
 * a wait ends at the first thing it was asked to wake for, and the registers show what the test
 * put on the line.
 */
#include "platform/sim_host.h"

#include <gtest/gtest.h>

namespace qsotrak {
namespace {

TEST(SimHostTest, TicksAdvanceAboutEighteenTimesASecond) {
  SimHost sim;
  uint16_t start = sim.tick_count();
  sim.advance_ms(10'000);
  EXPECT_EQ(sim.tick_count() - start, 182);  // 10 s at 18.2065 ticks a second
}

TEST(SimHostTest, WaitForATickSleepsUntilTheCounterMoves) {
  SimHost sim;
  uint16_t start = sim.tick_count();
  sim.wait(WAKE_ON_TICK, 1000);
  EXPECT_EQ(sim.tick_count(), start + 1);
  // A tick lasts 1000 / 18.2065, about 54.9 ms, so the first one falls within 55.
  EXPECT_LE(sim.waited_ms, 55);
}

TEST(SimHostTest, WaitForInputReturnsAtOnceWhenSomethingIsPending) {
  SimHost sim;
  sim.line_receive("x");
  sim.wait(WAKE_ON_INPUT, 1000);
  EXPECT_EQ(sim.now_ms(), 0);
}

TEST(SimHostTest, WaitWakesForAScheduledAction) {
  SimHost sim;
  // The loop wakes at 1000 and 2000, then at 2500 rather than 3000, because a wait is cut short by
  // the next action.
  sim.at(2.5, [&] { sim.type_keys("a"); });
  while (!sim.key_ready()) sim.wait(WAKE_ON_INPUT, 1000);
  EXPECT_EQ(sim.now_ms(), 2500);
  EXPECT_EQ(sim.read_key(), 'a');
}

TEST(SimHostTest, UartReflectsLineAndModemStatus) {
  SimHost sim;
  EXPECT_EQ(sim.port_read(0x3F8 + UART_LSR) & LSR_DATA_READY, 0);
  sim.line_receive("\xFF");
  EXPECT_NE(sim.port_read(0x3F8 + UART_LSR) & LSR_DATA_READY, 0);
  // The top bit survives the trip through char: the byte comes back as 255, not as a negative
  // number.
  EXPECT_EQ(sim.port_read(0x3F8 + UART_DATA), 0xFF);
  sim.set_carrier(false);
  EXPECT_EQ(sim.port_read(0x3F8 + UART_MSR) & MSR_CARRIER, 0);
  sim.port_write(0x3F8 + UART_DATA, 'A');
  EXPECT_EQ(sim.line_out, "A");
}

}  // namespace
}  // namespace qsotrak
