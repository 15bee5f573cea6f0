// Keyboard input and the session's time limits: every key comes through
// get_key, which ends the session after 180 seconds without a key, when the
// session window has closed, when the carrier is gone or when the caller is.
#include "door/keyboard_input.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "door/serial_port.h"
#include "door/terminal_output.h"
#include "platform/host.h"

namespace qsotrak {

namespace {

constexpr int16_t ENTER = 13;
constexpr int16_t BACKSPACE = 8;
constexpr uint8_t XON = 17;
constexpr uint8_t XOFF = 19;
constexpr int LINE_MAX = 79;
constexpr int PROMPT_BUFFER_SIZE = 82;
// Longest sleep between two looks for a key, and the finer step used in the
// last second before a moment that matters (the clock reads whole seconds).
constexpr int MAX_SLEEP_MS = 1000;
constexpr int LAST_SECOND_STEP_MS = 50;
constexpr int TICK_WAIT_MS = 60;

// One look for a key. Returns true and sets `key` when one was taken.
bool poll_key(int16_t& key) {
  if (door_state.local) {
    if (!host().key_ready()) return false;
    int code = host().read_key();
    if (code == 0) {
      // An extended key: its second code is taken too, and it reads as 0.
      if (host().key_ready()) host().read_key();
      code = 0;
    }
    key = static_cast<int16_t>(code & 0xFF);
    return true;
  }
  // Remote: the local keyboard is not read.
  if (!rx_ready()) return false;
  uint8_t byte = rx_byte();
  if (byte == XON || byte == XOFF) return false;  // neither a key nor a pause
  key = byte;
  return true;
}

// Milliseconds to sleep before looking again, so that `moment` (seconds on
// the system clock) is not overslept.
int sleep_before(int64_t moment, int64_t now) {
  int64_t seconds_left = moment - now;
  if (seconds_left <= 1) return LAST_SECOND_STEP_MS;
  return static_cast<int>(std::min<int64_t>(MAX_SLEEP_MS, (seconds_left - 1) * 1000));
}

}  // namespace

int16_t get_key() {
  bool warned = false;
  int16_t key = 0;
  int64_t deadline = static_cast<int64_t>(host().now_seconds()) + INACTIVITY_LIMIT_SECONDS;
  for (;;) {
    bool got_key = poll_key(key);
    // A caller who is gone ends the session as a lost carrier does; keys
    // that came before are still taken first.
    if (!got_key && host().caller_gone()) {
      end_session();
      return TIME_EXPIRED_KEY;
    }
    int64_t now = host().now_seconds();
    if (deadline - now <= 0) {
      end_session();
      return TIME_EXPIRED_KEY;
    }
    if (session_over()) {
      end_session();
      return TIME_EXPIRED_KEY;
    }
    if (!warned && deadline - now <= INACTIVITY_WARNING_SECONDS) {
      send_text("\a");
      warned = true;
    }
    if (got_key) {
      // The session window is noticed after a key; the key is still given.
      if (static_cast<int64_t>(door_state.session_end_time) - host().now_seconds() <= 0) {
        end_session();
      }
      return key;
    }
    int64_t next_moment = warned ? deadline : deadline - INACTIVITY_WARNING_SECONDS;
    host().wait(WAKE_ON_INPUT, sleep_before(next_moment, host().now_seconds()));
  }
}

char* input_line(char* buffer) {
  int n = 0;
  for (;;) {
    int16_t key = get_key();
    if (key == ENTER) break;
    if (n == LINE_MAX) break;  // the key, whatever it is, is dropped
    if (key == BACKSPACE) {
      if (n > 0) {
        out_printf("%c%c%c", 8, 32, 8);
        --n;
        buffer[n] = '\0';
      }
      continue;
    }
    buffer[n++] = static_cast<char>(key);
    out_printf("%c", key);
  }
  buffer[n] = '\0';
  return buffer;
}

int16_t prompt_key(int row, int column, const char* format, ...) {
  char prompt[PROMPT_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  std::vsnprintf(prompt, sizeof prompt, format, args);
  va_end(args);
  goto_xy(row, column);
  out_printf("%s", prompt);
  int len = static_cast<int>(std::strlen(prompt));
  int16_t key = get_key();
  goto_xy(row, column + len + 1);
  for (int i = 0; i < len + 1; ++i) out_printf("\b \b");
  return key;
}

int16_t unless_time_expired(int16_t key) {
  if (key == TIME_EXPIRED_KEY) throw TimeExpired{};
  return key;
}

void wait_for_any_key() {
  set_bright_color(WHITE);
  unless_time_expired(prompt_key(24, 1, "%s", ANY_KEY_PROMPT));
}

void read_typed_line(char (&line)[TYPED_LINE_SIZE]) {
  std::memset(line, 0, sizeof line);
  input_line(line);
  line[TYPED_LINE_SIZE - 1] = '\0';
  for (char c : line) unless_time_expired(static_cast<unsigned char>(c));
}

void delay_ticks(int16_t count) {
  // A pause is for the caller to read the screen; once he has hung up (or
  // the door was told to stop) nobody is there to read it, and the door
  // returns to the BBS at once instead.
  for (int16_t i = 0; i < count && !host().caller_gone(); ++i) {
    uint16_t start = host().tick_count();
    while (host().tick_count() == start) host().wait(WAKE_ON_TICK, TICK_WAIT_MS);
  }
}

}  // namespace qsotrak
