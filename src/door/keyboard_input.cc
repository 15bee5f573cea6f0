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
constexpr uint8_t NUL = 0;
constexpr uint8_t LF = 10;
constexpr uint8_t CR = 13;
constexpr uint8_t XON = 17;
constexpr uint8_t XOFF = 19;
constexpr uint8_t ESC = 27;
constexpr uint8_t DEL = 127;
constexpr int LINE_MAX = 79;
constexpr int PROMPT_BUFFER_SIZE = 82;
// Longest sleep between two looks for a key, and the finer step used in the
// last second before a moment that matters (the clock reads whole seconds).
constexpr int MAX_SLEEP_MS = 1000;
constexpr int LAST_SECOND_STEP_MS = 50;
constexpr int TICK_WAIT_MS = 60;

// Takes `byte` as the next part of an escape sequence from the line, when
// one has begun: ESC [ parameters and intermediates up to the final byte
// (the Linux console's function keys put one more '[' first), or ESC O and
// one more byte. False when no sequence is under way or the byte does not
// belong to it; the sequence is over then and the byte is a key of its own.
bool escape_goes_on(uint8_t byte) {
  EscapeStage stage = door_state.line_escape;
  door_state.line_escape = EscapeStage::NONE;
  bool in_sequence = byte >= 0x20 && byte <= 0x7E;
  switch (stage) {
    case EscapeStage::NONE:
      return false;
    case EscapeStage::ESC:
      if (byte == '[') door_state.line_escape = EscapeStage::CSI_START;
      if (byte == 'O') door_state.line_escape = EscapeStage::SS3;
      return byte == '[' || byte == 'O';
    case EscapeStage::CSI_START:
    case EscapeStage::CSI: {
      if (!in_sequence) return false;
      bool final_byte = byte >= 0x40 && !(stage == EscapeStage::CSI_START && byte == '[');
      if (!final_byte) door_state.line_escape = EscapeStage::CSI;
      return true;
    }
    case EscapeStage::SS3:
      return in_sequence;
  }
  return false;
}

// The key that a byte from the line stands for, or -1 when it is none.
// Terminals send Backspace as DEL, Enter as CR, CR LF, CR NUL or a lone LF,
// and cursor and function keys as escape sequences, of which only the ESC
// reaches the door. The LF or NUL after a CR may come in a later read, so
// the CR is remembered rather than waited behind. XON and XOFF are neither
// keys nor pauses, and leave all of this as it was; so does a 255 from a
// line whose keys come decoded (telnet, UTF-8), which is no key.
int line_key(uint8_t byte) {
  if (byte == XON || byte == XOFF) return -1;
  if (byte == TIME_EXPIRED_KEY && door_state.keys_decoded) return -1;
  bool after_cr = door_state.line_after_cr;
  door_state.line_after_cr = false;
  if (escape_goes_on(byte)) return -1;
  switch (byte) {
    case CR:
      door_state.line_after_cr = true;
      return ENTER;
    case LF:
      return after_cr ? -1 : ENTER;
    case NUL:
      return after_cr ? -1 : 0;
    case DEL:
      return BACKSPACE;
    case ESC:
      door_state.line_escape = EscapeStage::ESC;
      return ESC;
    default:
      return byte;
  }
}

// Whether input_line keeps a key in the text: the printable bytes, and the
// two values that its callers look for, 0 (an extended local key, which
// ends the text where it stands) and TIME_EXPIRED_KEY.
bool kept_in_line(int16_t key) {
  if (key == 0 || key == TIME_EXPIRED_KEY) return true;
  return (key >= 32 && key <= 126) || (key >= 128 && key <= 254);
}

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
    // A no-break space typed on a console that speaks UTF-8.
    if (code == TIME_EXPIRED_KEY && door_state.keys_decoded) return false;
    key = static_cast<int16_t>(code & 0xFF);
    return true;
  }
  // Remote: the local keyboard is not read.
  if (!rx_ready()) return false;
  int line = line_key(rx_byte());
  if (line < 0) return false;
  key = static_cast<int16_t>(line);
  return true;
}

// Milliseconds to sleep before looking again, so that `moment` (seconds on
// the system clock) is not overslept.
int sleep_before(int64_t moment, int64_t now) {
  int64_t seconds_left = moment - now;
  if (seconds_left <= 1) return LAST_SECOND_STEP_MS;
  return static_cast<int>(std::min<int64_t>(MAX_SLEEP_MS, (seconds_left - 1) * 1000));
}

// Whether the caller has hung up: he is gone (a hang-up signal, the end of
// his line or of the local console's input), or in remote mode his line
// has lost its carrier, which ends the session there and then.
bool caller_hung_up() { return host().caller_gone() || !carrier_check(); }

}  // namespace

int16_t get_key() {
  bool warned = false;
  int16_t key = 0;
  int64_t deadline = static_cast<int64_t>(host().now_seconds()) + INACTIVITY_LIMIT_SECONDS;
  for (;;) {
    bool got_key = poll_key(key);
    // A caller who is gone ends the session as a lost carrier does, and
    // the carrier is watched while he is idle too; keys that came before
    // are still taken first.
    if (!got_key && caller_hung_up()) {
      end_session(SessionEnd::HANG_UP);
      return TIME_EXPIRED_KEY;
    }
    int64_t now = host().now_seconds();
    if (deadline - now <= 0) {
      end_session(SessionEnd::IDLE);
      return TIME_EXPIRED_KEY;
    }
    if (session_over()) {
      end_session(SessionEnd::TIME_LIMIT);
      return TIME_EXPIRED_KEY;
    }
    if (!warned && deadline - now <= INACTIVITY_WARNING_SECONDS) {
      send_text("\a");
      warned = true;
    }
    if (got_key) {
      // The session window is noticed after a key; the key is still given.
      if (static_cast<int64_t>(door_state.session_end_time) - host().now_seconds() <= 0) {
        end_session(SessionEnd::TIME_LIMIT);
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
    // Other control bytes do nothing at all, so nothing a caller types can
    // drive the terminal of whoever is shown the text later.
    if (key != BACKSPACE && !kept_in_line(key)) continue;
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

void discard_typed_ahead() {
  if (door_state.local) {
    while (host().key_ready()) host().read_key();
    return;
  }
  // Through line_key, so that an LF still to come after a CR dropped here
  // is dropped too, as it would have been after the CR read as a key.
  while (rx_ready()) line_key(rx_byte());
}

void delay_ticks(int16_t count) {
  // A pause is for the caller to read the screen; once he has hung up (or
  // the door was told to stop) nobody is there to read it, and the door
  // returns to the BBS at once instead. Every tick's wait watches his line,
  // so a hang-up ends the pause within the tick it comes in.
  for (int16_t i = 0; i < count; ++i) {
    uint16_t start = host().tick_count();
    while (host().tick_count() == start) {
      if (caller_hung_up()) return;
      host().wait(WAKE_ON_TICK, TICK_WAIT_MS);
    }
  }
}

}  // namespace qsotrak
