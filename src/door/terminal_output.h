// Everything the caller sees goes out through these operations: to the
// caller's line in remote mode (with a copy on the local console), to the
// local console alone in local mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/fixed_text.h"

namespace qsotrak {

// A fixed screen: stored lines, ended by an empty text that is not sent.
using ScreenTable = const char* const*;

struct Color {
  int16_t foreground = 0;  // 30..37
  int16_t background = 0;  // 40
  int16_t attribute = 0;   // 0 normal, 1 bold
};

extern Color current_color;

// The foregrounds the door uses, always bright on black.
constexpr int16_t RED = 31;
constexpr int16_t GREEN = 32;
constexpr int16_t YELLOW = 33;
constexpr int16_t CYAN = 36;
constexpr int16_t WHITE = 37;
constexpr int16_t BLACK_BACKGROUND = 40;
constexpr int16_t BRIGHT = 1;

// Whether the caller's terminal takes ANSI sequences (graphics value 1 or
// more in the drop file).
bool ansi_mode();

// Stores the colour that the next out_printf or clear_screen sends.
void set_color(int16_t foreground, int16_t background, int16_t attribute);

// set_color(foreground, BLACK_BACKGROUND, BRIGHT).
void set_bright_color(int16_t foreground);

// Moves the cursor to a 1-based row and column; nothing outside ANSI mode.
void goto_xy(int row, int column);

// Clears the caller's screen and the local one.
void clear_screen();

// Formats like printf and sends the result, after the colour prefix in ANSI
// mode. The format is always one of the door's own literals; outside texts
// go in as "%s" arguments. Output that would not fit the 286-byte buffer is
// cut.
void out_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sends a fixed screen line by line, each line followed by CR LF, exactly as
// stored.
void show_screen(ScreenTable screen);

// A text from a data file, the configuration or the drop file, made fit to
// be shown to a caller: every control byte in it (below 32, 127, 255) is a
// blank, so that nothing stored can move a caller's cursor, clear his
// screen or change his colours. Its length is kept, up to the buffer's: it
// holds more than any text the door shows at once.
constexpr size_t SHOWN_TEXT_SIZE = 256;
struct ShownText {
  char text[SHOWN_TEXT_SIZE];
};
ShownText shown_text(std::string_view text);
// A text field of a data block, up to its first NUL and never past its own
// width, since a damaged file may leave it without one.
template <size_t N>
ShownText shown_text(const char (&field)[N]) {
  return shown_text(field_text(field));
}

// Sends a NUL-terminated text where the mode says; in remote mode each LF is
// followed by a CR on the line, and the carrier is checked afterwards.
void send_text(const char* text);

}  // namespace qsotrak
