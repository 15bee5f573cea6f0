// A small ANSI.SYS-like terminal for unit tests: an 80 x 25 grid of
// code-page-437 bytes with the foreground and bold of each cell. It reads
// what the door sends (ESC [2J clears and, unless told otherwise, homes;
// ESC [r;cH, ESC [nC, ESC [K,
// ESC [s and ESC [u save and restore the position, ESC [...m, CR, LF, BS,
// form feed) and notes every sequence it does not know, every write outside
// the grid and every scroll as a fault.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qsotrak::test {

struct Cell {
  unsigned char ch = ' ';
  int fg = 37;
  bool bold = false;
};

class AnsiScreen {
 public:
  static constexpr int ROWS = 25;
  static constexpr int COLS = 80;

  AnsiScreen() { fill(' '); }
  explicit AnsiScreen(std::string_view bytes) : AnsiScreen() { feed(bytes); }

  // Every cell holds `ch` in normal white; the cursor goes home.
  void fill(unsigned char ch) {
    for (auto& row : cells_)
      for (auto& c : row) c = Cell{ch, 37, false};
    row_ = col_ = 1;
  }

  void feed(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        i = sequence(bytes, i);
      } else if (b == '\r') {
        col_ = 1;
      } else if (b == '\n') {
        if (++row_ > ROWS) {
          faults.push_back("scrolled");
          row_ = ROWS;
        }
      } else if (b == '\b') {
        if (col_ > 1) --col_;
      } else if (b == '\f') {
        clear();
      } else if (b == '\a') {
        ++bells;  // the bell shows nothing
      } else if (b < 0x20) {
        faults.push_back("control byte " + std::to_string(b));
      } else {
        put(b);
      }
    }
  }

  const Cell& at(int row, int col) const { return cells_[row - 1][col - 1]; }

  // `length` characters from row, col (1-based), as bytes.
  std::string text(int row, int col, int length) const {
    std::string out;
    for (int c = col; c < col + length && c <= COLS; ++c)
      out += static_cast<char>(at(row, c).ch);
    return out;
  }

  // The whole row without its trailing blanks.
  std::string row_text(int row) const {
    std::string out = text(row, 1, COLS);
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
  }

  // Whether every one of `length` cells from row, col shows foreground `fg`
  // with bold as given.
  bool colored(int row, int col, int length, int fg, bool bold = true) const {
    for (int c = col; c < col + length; ++c) {
      if (at(row, c).fg != fg || at(row, c).bold != bold) return false;
    }
    return true;
  }

  int row() const { return row_; }
  int col() const { return col_; }
  // ANSI.SYS and BBS terminals home the cursor on ESC [2J; VT100-like
  // terminals leave it where it was.
  bool erase_homes = true;
  int lowest_row_written = 0;
  int bells = 0;
  std::vector<std::string> faults;

 private:
  void clear() {
    for (auto& r : cells_)
      for (auto& c : r) c = Cell{};
    row_ = col_ = 1;
  }

  void put(unsigned char b) {
    if (col_ > COLS) {
      faults.push_back("write past column 80 on row " + std::to_string(row_));
      return;
    }
    cells_[row_ - 1][col_ - 1] = Cell{b, fg_, bold_};
    if (row_ > lowest_row_written) lowest_row_written = row_;
    ++col_;
  }

  // Interprets the sequence that starts at bytes[i]; returns the index of
  // its last byte.
  size_t sequence(std::string_view bytes, size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      faults.push_back("ESC without [");
      return i;
    }
    std::vector<int> params;
    int value = -1;
    size_t j = i + 2;
    for (; j < bytes.size(); ++j) {
      char ch = bytes[j];
      if (ch >= '0' && ch <= '9') {
        value = (value < 0 ? 0 : value * 10) + (ch - '0');
      } else if (ch == ';') {
        params.push_back(value);
        value = -1;
      } else {
        break;
      }
    }
    if (j >= bytes.size()) {
      faults.push_back("unfinished sequence");
      return bytes.size() - 1;
    }
    params.push_back(value);
    auto param = [&](size_t k, int fallback) {
      return k < params.size() && params[k] >= 0 ? params[k] : fallback;
    };
    switch (bytes[j]) {
      case 'J':
        if (param(0, 0) == 2) {
          int row = row_, col = col_;
          clear();
          if (!erase_homes) {
            row_ = row;
            col_ = col;
          }
        } else {
          faults.push_back("erase other than 2J");
        }
        break;
      case 'H':
      case 'f':
        row_ = param(0, 1);
        col_ = param(1, 1);
        if (row_ < 1 || row_ > ROWS || col_ < 1 || col_ > COLS) faults.push_back("cursor off screen");
        break;
      case 'C':
        col_ += param(0, 1);
        break;
      case 'K':
        for (int c = col_; c <= COLS; ++c) cells_[row_ - 1][c - 1] = Cell{' ', fg_, bold_};
        break;
      case 's':
        saved_row_ = row_;
        saved_col_ = col_;
        break;
      case 'u':
        row_ = saved_row_;
        col_ = saved_col_;
        break;
      case 'm':
        for (size_t k = 0; k < params.size(); ++k) {
          int p = param(k, 0);
          if (p == 0) {
            fg_ = 37;
            bold_ = false;
          } else if (p == 1) {
            bold_ = true;
          } else if (p >= 30 && p <= 37) {
            fg_ = p;
          } else if (p != 40) {
            faults.push_back("colour parameter " + std::to_string(p));
          }
        }
        break;
      default:
        faults.push_back(std::string("unknown sequence final ") + bytes[j]);
    }
    return j;
  }

  Cell cells_[ROWS][COLS];
  int row_ = 1, col_ = 1;
  int saved_row_ = 1, saved_col_ = 1;
  int fg_ = 37;
  bool bold_ = false;
};

}  // namespace qsotrak::test
