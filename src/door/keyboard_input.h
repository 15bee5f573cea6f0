// Every key the door reads comes through get_key, which also enforces the
// inactivity limit and the session window: once the session is over every
// read returns TIME_EXPIRED_KEY.
#pragma once

#include <cstdint>

namespace qsotrak {

constexpr int16_t TIME_EXPIRED_KEY = 255;
constexpr int32_t INACTIVITY_LIMIT_SECONDS = 180;
constexpr int32_t INACTIVITY_WARNING_SECONDS = 60;  // bell when this much is left

// One key, 0..255, from the line (remote) or the local keyboard (local);
// 255 when the session is over. Sleeps while it waits.
int16_t get_key();

// Reads a typed line of at most 79 characters into `buffer` (80 bytes or
// more), echoing it, and returns `buffer`. Once the session is over the
// line fills with TIME_EXPIRED_KEY characters.
char* input_line(char* buffer);

// Writes the prompt at row and column, waits for one key (not echoed),
// erases the prompt and returns the key.
int16_t prompt_key(int row, int column, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Returns after `count` changes of the tick counter; at once for 0 or less.
void delay_ticks(int16_t count);

}  // namespace qsotrak
