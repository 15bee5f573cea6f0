// The PC's time-of-day tick: 1,193,182 Hz divided by 65,536, about 18.2065
// ticks a second, counted from a clock in milliseconds.
#pragma once

#include <cstdint>

namespace qsotrak {

constexpr int64_t TICK_NUMERATOR = 1193182;
constexpr int64_t TICK_DENOMINATOR = 65536 * 1000;  // per millisecond

// Ticks counted by the moment `ms`.
constexpr int64_t ticks_at_ms(int64_t ms) { return ms * TICK_NUMERATOR / TICK_DENOMINATOR; }

// The first millisecond at which the tick count is above that of `ms`.
constexpr int64_t next_tick_ms(int64_t ms) {
  int64_t next = ticks_at_ms(ms) + 1;
  return (next * TICK_DENOMINATOR + TICK_NUMERATOR - 1) / TICK_NUMERATOR;
}

}  // namespace qsotrak
