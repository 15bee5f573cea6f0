// Drawing the board. The frame comes whole from BOARD_SCREEN; the title, the
// worked states and the status fields of the selected category are written
// over it at their rows and columns, each in its own bright colour on black.
#include "board/board_display.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "board/board_grid.h"
#include "door/door_config.h"
#include "door/screens.h"
#include "door/terminal_output.h"
#include "records/data_files.h"
#include "records/leader_calls.h"

namespace qsotrak {

namespace {


// Blanks `width` columns from (row, column) in the colour in force and puts
// the cursor back at the field's start, so that a shorter value written next
// leaves nothing of a longer one behind.
void clear_field(int row, int column, int width) {
  static constexpr char BLANKS[] = "                    ";
  goto_xy(row, column);
  out_printf("%.*s", width, BLANKS);
  goto_xy(row, column);
}

// Column of a title of `length` characters, centred over the status box.
// A title too long for the centring formula starts at the first column.
int title_column(size_t length) {
  if (length >= 77) return 1;
  return (78 - static_cast<int>(length)) / 2;
}

void draw_title() {
  goto_xy(2, title_column(field_text(door_config.board_title).size()));
  set_bright_color(GREEN);
  out_printf("%s", shown_text(door_config.board_title).text);
}

int draw_worked_states() {
  int worked = 0;
  for (StateIndex i = 0; i < STATE_COUNT; ++i) {
    if (state_is_worked(current_player, i, current_player.band_select,
                        current_player.mode_select)) {
      draw_worked_state(i);
      ++worked;
    }
  }
  return worked;
}

void draw_label() {
  set_bright_color(RED);
  clear_field(4, 17, 12);
  const char* label =
      board_label(current_player.band_select, current_player.mode_select, door_config);
  if (label != nullptr) out_printf("%s", shown_text(label).text);
}

// The leader's field: 17 columns from column 59, up to the frame's right
// side. A leader by call sign alone shows in ten columns as always; a
// member's caller, CALL@TAG, with the tag cut at the field's end.
constexpr int LEADER_COLUMN = 59;
constexpr int LEADER_WIDTH = 17;

void draw_leader(Category c) {
  set_bright_color(GREEN);
  clear_field(4, LEADER_COLUMN, LEADER_WIDTH);
  const LeaderCall leader = split_leader_call(field_text(standings.leader_call[c]));
  if (leader.tag.empty()) {
    if (c == 0) {
      out_printf("%-10.10s", shown_text(standings.leader_call[0]).text);
    } else {
      out_printf("[%i] %-10.10s", standings.leader_count[c],
                 shown_text(standings.leader_call[c]).text);
    }
    return;
  }
  char count[16] = "";
  if (c != 0) std::snprintf(count, sizeof count, "[%i] ", standings.leader_count[c]);
  const int room = LEADER_WIDTH - static_cast<int>(std::strlen(count));
  out_printf("%s%-10s", count, shown_text(tagged_leader_text(leader, room)).text);
}

void draw_competitors(Category c) {
  set_bright_color(RED);
  clear_field(4, 43, 7);
  out_printf("%li", static_cast<long>(standings.competitors[c]));
}

void draw_begin_date(Category c) {
  std::string_view date = field_text(standings.begin_date[c]);
  goto_xy(6, 20);
  set_bright_color(date == field_text(door_config.begin_date) ? RED : YELLOW);
  out_printf("%s", shown_text(date).text);
}

}  // namespace

void draw_board() {
  show_screen(BOARD_SCREEN);
  draw_title();
  board_state.worked = draw_worked_states();
  board_state.redraw = false;
  draw_label();
  board_state.category =
      category_of_selection(current_player.band_select, current_player.mode_select);
  draw_leader(board_state.category);
  draw_competitors(board_state.category);
  draw_begin_date(board_state.category);
  draw_counters(board_state.worked);
}

void draw_counters(int worked) {
  goto_xy(6, 38);
  set_bright_color(YELLOW);
  out_printf("%2i", worked);
  goto_xy(6, 52);
  set_bright_color(RED);
  out_printf("%2i", 50 - worked);
  goto_xy(6, 72);
  set_bright_color(GREEN);
  out_printf("%3i", 2 * worked);
}

void draw_worked_state(StateIndex state) {
  GridCell cell = grid_cell(state);
  goto_xy(cell.row, cell.column);
  set_bright_color(GREEN);
  out_printf("%s", STATE_NAMES[state]);
}

const char* board_label(BandMask band, ModeMask mode, const DoorConfig& config) {
  if (band != 0x00) {
    switch (band) {
      case 0x80: return "80 Meters";
      case 0x40: return "40 Meters";
      case 0x20: return "30 Meters";
      case 0x10: return "20 Meters";
      case 0x08: return "17 Meters";
      case 0x04: return "15 Meters";
      case 0x02: return "12 Meters";
      case 0x01: return "10 Meters";
      case ALL_BITS: return "All";
      default: return nullptr;
    }
  }
  switch (mode) {
    case 0x80: return "CW";
    case 0x40: return "SSB";
    case 0x20: return "Digital";
    case 0x10: return "SSTV";
    case 0x08: return "QRP";
    case 0x04: return "YL";
    case 0x02: return "OSCAR";
    case 0x01: return config.eighth_mode;
    case ALL_BITS: return "All";
    default: return nullptr;
  }
}

}  // namespace qsotrak
