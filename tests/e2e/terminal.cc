/*
 * Emulates the caller's ANSI screen for the tests, on top of libvterm. Bytes from the door enter
 * through feed, which splits them into text and CSI sequences, converts code page 437 to UTF-8 and
 * rewrites the few sequences that ANSI.SYS treats in its own way. The result gathers in a pending
 * buffer that must be flushed before libvterm's state is read. The queries then read libvterm's
 * cells, with rows and columns counted from 1 where libvterm counts from 0.
 */
#include "terminal.h"

#include <vterm.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "platform/cp437.h"

namespace qsotrak::e2e {
namespace {

void check_cell(int row, int col) {
  if (row < 1 || row > SCREEN_ROWS || col < 1 || col > SCREEN_COLS) {
    throw std::out_of_range("screen cell " + std::to_string(row) + "," + std::to_string(col));
  }
}

}  // namespace

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a box character of three
// bytes counts once. This equals screen cells only for characters one cell wide.
int cells(std::string_view utf8) {
  int n = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

Terminal::Terminal() {
  vt_ = vterm_new(SCREEN_ROWS, SCREEN_COLS);
  // libvterm is given UTF-8 even when the door sends code page 437, because feed converts first.
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  state_ = vterm_obtain_state(vt_);
  vterm_screen_reset(screen_, 1);
}

// The screen and state handles belong to the vterm and go with it.
Terminal::~Terminal() { vterm_free(vt_); }

void Terminal::emit(std::string_view bytes) { pending_.append(bytes); }

void Terminal::flush() {
  if (!pending_.empty()) {
    vterm_input_write(vt_, pending_.data(), pending_.size());
    pending_.clear();
  }
}

// A whole CSI sequence is in sequence_: pass it on, or do what ANSI.SYS does.
void Terminal::finish_csi() {
  if (sequence_ == "\x1b[s") {
    // Text still pending would move the cursor, so it must reach libvterm before the position is
    // read.
    flush();
    VTermPos pos;
    vterm_state_get_cursorpos(state_, &pos);
    saved_ = true;
    saved_row_ = pos.row;
    saved_col_ = pos.col;
  } else if (sequence_ == "\x1b[u") {
    // Without an earlier save the cursor goes home. A saved 0-based row 4, column 26 becomes
    // ESC[5;27H.
    int row = saved_ ? saved_row_ : 0;
    int col = saved_ ? saved_col_ : 0;
    std::string move = "\x1b[";
    move += std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
    emit(move);
  } else if (sequence_ == "\x1b[2J") {
    emit(sequence_);
    // ANSI.SYS homes the cursor on a clear; the standard sequence leaves it where it is.
    emit("\x1b[H");
  } else {
    emit(sequence_);
  }
  sequence_.clear();
  parse_ = Parse::Text;
}

// The parse state outlives the call, so a sequence split between two reads is still recognised
// whole.
void Terminal::feed(std::string_view bytes) {
  for (unsigned char c : bytes) {
    switch (parse_) {
      case Parse::Escape:
        if (c == '[') {
          sequence_ += '[';
          parse_ = Parse::Csi;
          continue;
        }
        // Not a CSI sequence: ESC goes on as it came, the byte is read anew.
        emit(sequence_);
        sequence_.clear();
        parse_ = Parse::Text;
        // Leaves the switch, not the loop, so that a second ESC in a row can start a sequence of
        // its own below.
        break;
      case Parse::Csi:
        if (c >= 0x20 && c <= 0x3F) {
          sequence_ += static_cast<char>(c);
          continue;
        }
        if (c >= 0x40 && c <= 0x7E) {
          sequence_ += static_cast<char>(c);
          finish_csi();
          continue;
        }
        // Anything else breaks the sequence off; pass it on as it came.
        emit(sequence_);
        sequence_.clear();
        parse_ = Parse::Text;
        break;
      case Parse::Text:
        break;
    }
    if (c == 0x1b) {
      sequence_.assign(1, '\x1b');
      parse_ = Parse::Escape;
    } else if (c == 12) {
      emit("\x1b[2J\x1b[H");
    } else if (c >= 0x80 && !utf8_) {
      // Byte 0x82, for example, goes on as the two UTF-8 bytes of é.
      emit(cp437_to_utf8(std::string(1, static_cast<char>(c))));
    } else {
      emit(std::string(1, static_cast<char>(c)));
    }
  }
  flush();
}

std::string Terminal::text_at(int row, int col, int len) const {
  std::string out;
  for (int i = 0; i < len; ++i) {
    check_cell(row, col + i);
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1 + i}, &cell);
    // A cell never written holds no character and reads as a space, which keeps columns aligned.
    if (cell.chars[0] == 0) {
      out += ' ';
    } else {
      for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k] != 0; ++k) {
        append_utf8(out, cell.chars[k]);
      }
    }
  }
  return out;
}

std::string Terminal::row_text(int row) const { return text_at(row, 1, SCREEN_COLS); }

int Terminal::fg(int row, int col) const {
  check_cell(row, col);
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  if (VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) return 37;
  // Bright colours fold onto the basic eight: index 10 gives 32, green, and bold() tells the
  // brightness.
  if (VTERM_COLOR_IS_INDEXED(&cell.fg)) return 30 + cell.fg.indexed.idx % 8;
  // An RGB colour: find it in the palette.
  for (int i = 0; i < 16; ++i) {
    VTermColor c;
    vterm_state_get_palette_color(state_, i, &c);
    vterm_state_convert_color_to_rgb(state_, &c);
    if (c.rgb.red == cell.fg.rgb.red && c.rgb.green == cell.fg.rgb.green &&
        c.rgb.blue == cell.fg.rgb.blue) {
      return 30 + i % 8;
    }
  }
  return -1;
}

bool Terminal::bold(int row, int col) const {
  check_cell(row, col);
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  if (cell.attrs.bold) return true;
  // Palette entries 8 to 15 are the bright colours, which count as bold even without the
  // attribute.
  return VTERM_COLOR_IS_INDEXED(&cell.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) &&
         cell.fg.indexed.idx >= 8 && cell.fg.indexed.idx < 16;
}

int Terminal::cursor_row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  return pos.row + 1;
}

int Terminal::cursor_col() const {
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  return pos.col + 1;
}

// Returns the topmost match; text that wraps over two rows is not found, and the outputs then stay
// untouched.
bool Terminal::find(std::string_view text, int* row, int* col) const {
  for (int r = 1; r <= SCREEN_ROWS; ++r) {
    // Search cell by cell so that the column is counted in cells, not bytes.
    std::string line = row_text(r);
    size_t at = line.find(text);
    if (at == std::string::npos) continue;
    int c = 1;
    for (size_t i = 0; i < at; ++i) {
      if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++c;
    }
    if (row) *row = r;
    if (col) *col = c;
    return true;
  }
  return false;
}

bool Terminal::row_contains(int row, std::string_view text) const {
  return row_text(row).find(text) != std::string::npos;
}

std::string Terminal::dump() const {
  std::string out;
  for (int r = 1; r <= SCREEN_ROWS; ++r) {
    char num[8];
    std::snprintf(num, sizeof num, "%2d|", r);
    std::string line = row_text(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += num + line + "\n";
  }
  out += "cursor at row " + std::to_string(cursor_row()) + ", column " +
         std::to_string(cursor_col()) + "\n";
  return out;
}

}  // namespace qsotrak::e2e
