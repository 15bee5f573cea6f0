// The caller's terminal as the end-to-end tests see it: an 80 x 25 screen
// that reads the door's byte stream the way ANSI.SYS and BBS terminals do.
// libvterm does the rendering; the stream is translated first, because
// libvterm on its own reads it as a VT100 would:
//   - bytes above 0x7F are code page 437 and are fed to libvterm as UTF-8
//     (or, on a terminal set to UTF-8, are UTF-8 already);
//   - ESC [2J also homes the cursor;
//   - ESC [s and ESC [u save and restore the cursor position only (not the
//     colour);
//   - a form feed clears the screen and homes the cursor.
// Sequences may arrive split across any number of feed() calls.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace qsotrak::e2e {

constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLS = 80;

// How many screen cells a UTF-8 text takes: one per character.
int cells(std::string_view utf8);

class Terminal {
 public:
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Renders bytes as the door sent them.
  void feed(std::string_view bytes);
  // Reads what is fed as UTF-8 from now on.
  void set_utf8(bool utf8) { utf8_ = utf8; }

  // Rows and columns count from 1, as in ANSI cursor addressing.
  // The text of a row, 80 cells, as UTF-8; an empty cell reads as a blank.
  std::string row_text(int row) const;
  // `len` cells from (row, col), as UTF-8.
  std::string text_at(int row, int col, int len) const;
  // Foreground of a cell as an ANSI colour number 30..37 (the default
  // foreground counts as white, 37), and whether it is bold (bright).
  int fg(int row, int col) const;
  bool bold(int row, int col) const;
  // Cursor position, 1-based.
  int cursor_row() const;
  int cursor_col() const;
  // Where `text` first appears on the screen (row-major), or false.
  bool find(std::string_view text, int* row = nullptr, int* col = nullptr) const;
  bool row_contains(int row, std::string_view text) const;
  // Every row, numbered, with the cursor; for failure messages.
  std::string dump() const;

 private:
  void emit(std::string_view bytes);
  void flush();
  void finish_csi();

  VTerm* vt_;
  VTermScreen* screen_;
  VTermState* state_;
  std::string pending_;  // translated bytes not yet handed to libvterm
  enum class Parse { Text, Escape, Csi } parse_ = Parse::Text;
  std::string sequence_;  // escape sequence being collected
  bool utf8_ = false;
  bool saved_ = false;
  int saved_row_ = 0;  // 0-based, as libvterm counts
  int saved_col_ = 0;
};

}  // namespace qsotrak::e2e
