// Every key the door reads comes through get_key, which also enforces the
// inactivity limit and the session window: once the session is over every
// read returns TIME_EXPIRED_KEY.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qsotrak {

constexpr int16_t TIME_EXPIRED_KEY = 255;
constexpr int32_t INACTIVITY_LIMIT_SECONDS = 180;
constexpr int32_t INACTIVITY_WARNING_SECONDS = 60;  // bell when this much is left
constexpr const char* ANY_KEY_PROMPT = "Any key to continue . . .";
// A typed line: at most 79 characters and its terminator.
constexpr size_t TYPED_LINE_SIZE = 80;
// The door's pauses, in ticks of about 1/18.2 second: the short one after
// an error on the board and at the goodbye, the longer one at the end of
// the caller's time.
constexpr int16_t PAUSE_TICKS = 36;
constexpr int16_t TIME_EXPIRED_PAUSE_TICKS = 54;

// Thrown where a key read is TIME_EXPIRED_KEY: the visit ends at once by the
// time-expired exit, which the program's entry runs when it catches this.
struct TimeExpired {};

// One key, 0..255, from the line (remote) or the local keyboard (local);
// 255 when the session is over. Sleeps while it waits. On the line, DEL
// reads as Backspace (8), a lone LF as Enter (13), an LF or NUL right after
// a CR is dropped, and of an escape sequence only its ESC (27) is a key.
// Where the keys come decoded (telnet, UTF-8), a 255 typed is no key.
int16_t get_key();

// Reads a typed line of at most 79 characters into `buffer` (80 bytes or
// more), echoing it, and returns `buffer`. Only printable bytes (32..126,
// 128..254) are stored, and 0 and 255 as before: a 0 ends the text where it
// stands, and once the session is over the line fills with TIME_EXPIRED_KEY
// characters. Other control bytes are neither stored nor echoed.
char* input_line(char* buffer);

// Writes the prompt at row and column, waits for one key (not echoed),
// erases the prompt and returns the key.
int16_t prompt_key(int row, int column, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Returns `key`; ends the visit by the time-expired exit (TimeExpired) when
// it is TIME_EXPIRED_KEY.
int16_t unless_time_expired(int16_t key);

// The "Any key to continue . . ." prompt in bold white at the foot of the
// screen; ends the visit when the time has run out.
void wait_for_any_key();

// Clears `line`, reads a typed line into it and ends the visit when the
// session is over. The whole buffer is searched, so a TIME_EXPIRED_KEY that
// input_line stored behind a NUL (an extended key) is seen too.
void read_typed_line(char (&line)[TYPED_LINE_SIZE]);

// Drops every key typed so far and not yet read: the bytes waiting on the
// line (remote) or the keys waiting on the local keyboard (local), so that
// the next key read is one typed from now on.
void discard_typed_ahead();

// Returns after `count` changes of the tick counter; at once for 0 or less.
void delay_ticks(int16_t count);

}  // namespace qsotrak
