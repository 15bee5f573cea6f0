// Terminal output: colour and cursor control in ANSI mode, fixed screens,
// and the byte router that sends a text to the caller's line (with a copy
// on the local console) or to the local console alone.
#include "door/terminal_output.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "door/door_config.h"
#include "door/serial_port.h"
#include "platform/cp437.h"
#include "platform/host.h"

namespace qsotrak {

namespace {

constexpr char ESC = 27;
constexpr int FORMAT_BUFFER_SIZE = 286;  // colour prefix, text and NUL
constexpr int SCREEN_LINE_SIZE = 128;    // one screen line, CR, LF and NUL
constexpr int SCREEN_LINE_MAX = SCREEN_LINE_SIZE - 3;
constexpr size_t SEND_TEXT_MAX = 767;    // the longest text sent at once
constexpr int CTS_POLL_MS = 10;

// One byte on the line: wait until the transmitter is empty and the modem
// lets us send, then hand it over. The wait for CTS has no time limit while
// the caller is there; once he is gone (hang-up or termination signal) the
// byte is dropped, so that the door gets to its exit instead of waiting on
// a modem that holds CTS down forever.
void send_byte(uint8_t byte) {
  while (tx_ready() == 0) {
    if (host().caller_gone()) return;
    host().wait(WAKE_ON_OUTPUT, CTS_POLL_MS);
  }
  host().port_write(static_cast<uint16_t>(door_state.port_base + UART_DATA), byte);
}

}  // namespace

bool ansi_mode() { return drop_file.graphics >= 1; }

void set_color(int16_t foreground, int16_t background, int16_t attribute) {
  current_color = Color{foreground, background, attribute};
}

void set_bright_color(int16_t foreground) { set_color(foreground, BLACK_BACKGROUND, BRIGHT); }

void goto_xy(int row, int column) {
  if (!ansi_mode()) return;
  char text[32];
  std::snprintf(text, sizeof text, "%c[%i;%iH", ESC, row, column);
  send_text(text);
}

void clear_screen() {
  if (ansi_mode()) {
    // out_printf puts the colour in front once more; the screen is cleared
    // in the current background.
    out_printf("%c[%i;%i;%im%c[2J", ESC, current_color.attribute, current_color.foreground,
               current_color.background, ESC);
    return;
  }
  out_printf("%c", 12);
  // The local screen is cleared in any mode.
  char text[8];
  std::snprintf(text, sizeof text, "%c[2J", ESC);
  host().console_write(text);
}

void out_printf(const char* format, ...) {
  char buffer[FORMAT_BUFFER_SIZE];
  int used = 0;
  buffer[0] = '\0';
  if (ansi_mode()) {
    used = std::snprintf(buffer, sizeof buffer, "%c[%i;%i;%im", ESC, current_color.attribute,
                         current_color.foreground, current_color.background);
    if (used < 0) used = 0;
    if (used > FORMAT_BUFFER_SIZE - 1) used = FORMAT_BUFFER_SIZE - 1;
  }
  va_list args;
  va_start(args, format);
  // Whatever does not fit the buffer is cut.
  std::vsnprintf(buffer + used, sizeof buffer - static_cast<size_t>(used), format, args);
  va_end(args);
  send_text(buffer);
}

void show_screen(ScreenTable screen) {
  if (screen == nullptr) return;
  for (ScreenTable line = screen; *line != nullptr && (*line)[0] != '\0'; ++line) {
    char buffer[SCREEN_LINE_SIZE];
    // A line too long for the buffer is cut; its CR LF is kept.
    std::snprintf(buffer, sizeof buffer, "%.*s\r\n", SCREEN_LINE_MAX, *line);
    send_text(buffer);
  }
}

ShownText shown_text(std::string_view text) {
  ShownText shown{};
  size_t length = std::min(text.size(), SHOWN_TEXT_SIZE - 1);
  for (size_t i = 0; i < length; ++i) {
    shown.text[i] = is_control_byte(static_cast<uint8_t>(text[i])) ? ' ' : text[i];
  }
  shown.text[length] = '\0';
  return shown;
}

void send_text(const char* text) {
  size_t length = std::strlen(text);
  if (length > SEND_TEXT_MAX) length = SEND_TEXT_MAX;
  if (door_state.local) {
    if (length > 0) host().console_write(std::string_view(text, length));
    return;
  }
  for (size_t i = 0; i < length; ++i) {
    uint8_t byte = static_cast<uint8_t>(text[i]);
    if (door_state.local_echo) host().console_write(std::string_view(text + i, 1));
    send_byte(byte);
    // The extra CR goes to the line only.
    if (byte == '\n') send_byte('\r');
  }
  carrier_check();
}

}  // namespace qsotrak
