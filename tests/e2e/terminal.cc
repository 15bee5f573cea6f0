#include "terminal.h"

#include <vterm.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace qsotrak::e2e {
namespace {

// Unicode code points of code page 437's bytes 0x80..0xFF.
constexpr uint16_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void check_cell(int row, int col) {
  if (row < 1 || row > SCREEN_ROWS || col < 1 || col > SCREEN_COLS) {
    throw std::out_of_range("screen cell " + std::to_string(row) + "," + std::to_string(col));
  }
}

}  // namespace

std::string cp437_to_utf8(unsigned char byte) {
  std::string out;
  append_utf8(out, byte < 0x80 ? byte : CP437_HIGH[byte - 0x80]);
  return out;
}

int cells(std::string_view utf8) {
  int n = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

Terminal::Terminal() {
  vt_ = vterm_new(SCREEN_ROWS, SCREEN_COLS);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  state_ = vterm_obtain_state(vt_);
  vterm_screen_reset(screen_, 1);
}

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
    flush();
    VTermPos pos;
    vterm_state_get_cursorpos(state_, &pos);
    saved_ = true;
    saved_row_ = pos.row;
    saved_col_ = pos.col;
  } else if (sequence_ == "\x1b[u") {
    int row = saved_ ? saved_row_ : 0;
    int col = saved_ ? saved_col_ : 0;
    std::string move = "\x1b[";
    move += std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
    emit(move);
  } else if (sequence_ == "\x1b[2J") {
    emit(sequence_);
    emit("\x1b[H");
  } else {
    emit(sequence_);
  }
  sequence_.clear();
  parse_ = Parse::Text;
}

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
    } else if (c >= 0x80) {
      emit(cp437_to_utf8(c));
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
