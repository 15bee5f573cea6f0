// Test support for the board: a small ANSI terminal that renders what the
// door sent to the local console into an 80 x 25 grid of characters with
// their colours, and a fixture for a signed-on caller in ANSI local mode.
#pragma once

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "door/door_config.h"
#include "door/serial_port.h"
#include "records/data_files.h"
#include "support/door_fixture.h"

namespace qsotrak {

// Renders a byte stream as ANSI.SYS does: ESC [ row ; col H, cursor moves,
// ESC [ 2 J (clear and home), ESC [ K, ESC [ s / u, colours with ESC [ ... m,
// form feed, CR, LF, BS. Rows and columns count from 1.
class BoardTerminal {
 public:
  struct Cell {
    char ch = ' ';
    int foreground = 37;
    bool bright = false;
  };

  explicit BoardTerminal(std::string_view bytes = {}) {
    clear();
    feed(bytes);
  }

  void feed(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == 27 && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        i = control_sequence(bytes, i + 2);
      } else if (c == '\r') {
        col_ = 1;
      } else if (c == '\n') {
        if (row_ < ROWS) ++row_;
      } else if (c == '\b') {
        if (col_ > 1) --col_;
      } else if (c == '\a') {
        ++bells;
      } else if (c == '\f') {
        clear();
      } else if (c >= 32) {
        put(static_cast<char>(c));
      }
    }
  }

  const Cell& at(int row, int column) const { return cells_[row - 1][column - 1]; }

  // `length` characters from (row, column).
  std::string text(int row, int column, int length) const {
    std::string s;
    for (int c = column; c < column + length && c <= COLUMNS; ++c) s += at(row, c).ch;
    return s;
  }

  // Whether every one of `length` cells from (row, column) shows `foreground`
  // bright (or not).
  bool colored(int row, int column, int length, int foreground, bool bright = true) const {
    for (int c = column; c < column + length; ++c) {
      if (at(row, c).foreground != foreground || at(row, c).bright != bright) return false;
    }
    return true;
  }

  int cursor_row() const { return row_; }
  int cursor_column() const { return col_; }
  int bells = 0;

 private:
  static constexpr int ROWS = 25;
  static constexpr int COLUMNS = 80;

  void clear() {
    for (auto& r : cells_) r.fill(Cell{});
    row_ = col_ = 1;
  }

  void put(char ch) {
    if (col_ > COLUMNS) {
      col_ = 1;
      if (row_ < ROWS) ++row_;
    }
    cells_[row_ - 1][col_ - 1] = Cell{ch, foreground_, bright_};
    ++col_;
  }

  size_t control_sequence(std::string_view bytes, size_t i) {
    std::vector<int> params;
    int value = -1;
    for (; i < bytes.size(); ++i) {
      char c = bytes[i];
      if (c >= '0' && c <= '9') {
        value = (value < 0 ? 0 : value * 10) + (c - '0');
      } else if (c == ';') {
        params.push_back(value);
        value = -1;
      } else {
        params.push_back(value);
        apply(c, params);
        return i;
      }
    }
    return i;
  }

  static int param(const std::vector<int>& p, size_t n, int fallback) {
    return n < p.size() && p[n] >= 0 ? p[n] : fallback;
  }

  void apply(char final, const std::vector<int>& p) {
    switch (final) {
      case 'H':
      case 'f':
        row_ = clamp(param(p, 0, 1), ROWS);
        col_ = clamp(param(p, 1, 1), COLUMNS);
        break;
      case 'A': row_ = clamp(row_ - param(p, 0, 1), ROWS); break;
      case 'B': row_ = clamp(row_ + param(p, 0, 1), ROWS); break;
      case 'C': col_ = clamp(col_ + param(p, 0, 1), COLUMNS); break;
      case 'D': col_ = clamp(col_ - param(p, 0, 1), COLUMNS); break;
      case 'J':
        if (param(p, 0, 0) == 2) clear();
        break;
      case 'K':
        for (int c = col_; c <= COLUMNS; ++c) cells_[row_ - 1][c - 1] = Cell{};
        break;
      case 's': saved_row_ = row_, saved_col_ = col_; break;
      case 'u': row_ = saved_row_, col_ = saved_col_; break;
      case 'm':
        for (size_t n = 0; n < p.size(); ++n) {
          int v = param(p, n, 0);
          if (v == 0) foreground_ = 37, bright_ = false;
          if (v == 1) bright_ = true;
          if (v >= 30 && v <= 37) foreground_ = v;
        }
        break;
      default: break;
    }
  }

  static int clamp(int v, int top) { return v < 1 ? 1 : (v > top ? top : v); }

  std::array<std::array<Cell, COLUMNS>, ROWS> cells_{};
  int row_ = 1, col_ = 1, saved_row_ = 1, saved_col_ = 1;
  int foreground_ = 37;
  bool bright_ = false;
};

// A caller signed on in local mode with an ANSI terminal, his session window
// open for an hour, and the door's configuration in memory.
class BoardVisitTest : public DoorTest {
 protected:
  static constexpr const char* TITLE = "Test BBS WAS Competition";

  void SetUp() override {
    DoorTest::SetUp();
    drop_file.graphics = 1;
    door_state.local = true;
    door_state.session_end_time = sim.now_seconds() + 3600;
    snprintf(door_config.board_title, sizeof door_config.board_title, "%s", TITLE);
    snprintf(door_config.eighth_mode, sizeof door_config.eighth_mode, "%s", "RTTY");
    snprintf(door_config.begin_date, sizeof door_config.begin_date, "%s", "01/01/26");
  }

  static PlayerRecord player(const char* first, const char* last, const char* call) {
    PlayerRecord r{};
    snprintf(r.first_name, sizeof r.first_name, "%s", first);
    snprintf(r.last_name, sizeof r.last_name, "%s", last);
    snprintf(r.display_first, sizeof r.display_first, "%s", first);
    snprintf(r.display_last, sizeof r.display_last, "%s", last);
    snprintf(r.call_sign, sizeof r.call_sign, "%s", call);
    r.band_select = r.mode_select = 0xFF;
    return r;
  }

  void write_players(const std::vector<PlayerRecord>& records) {
    std::string bytes;
    for (const auto& r : records) {
      bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    write_file(PLAYER_FILE, bytes);
  }

  std::vector<PlayerRecord> read_players() const {
    std::string bytes = read_file(PLAYER_FILE);
    std::vector<PlayerRecord> records(bytes.size() / sizeof(PlayerRecord));
    if (!records.empty()) memcpy(records.data(), bytes.data(), records.size() * sizeof(PlayerRecord));
    return records;
  }

  // A fresh start for the next case of a table: keys left over from the
  // last case dropped, the session window open again, the console empty.
  void next_case() {
    while (sim.key_ready()) sim.read_key();
    door_state.session_end_time = sim.now_seconds() + 3600;
    sim.console.clear();
  }

  // How many times `needle` went to the console.
  size_t sent_count(std::string_view needle) const {
    size_t n = 0;
    for (size_t at = sim.console.find(needle); at != std::string::npos;
         at = sim.console.find(needle, at + 1)) {
      ++n;
    }
    return n;
  }

  // Full redraws so far: only a full redraw writes the board's title.
  size_t redraws() const { return sent_count(TITLE); }

  BoardTerminal screen() const { return BoardTerminal(sim.console); }
};

}  // namespace qsotrak
