// The board's command loop: the prompt on row 21, the one-character commands
// Q, B and M, the band and mode menus, and marking or unmarking a state named
// by its postal code or the beginning of its name.
#include "board/board_commands.h"

#include <cstring>

#include "board/board_display.h"
#include "board/board_grid.h"
#include "board/category_win.h"
#include "door/door_config.h"
#include "door/keyboard_input.h"
#include "door/terminal_output.h"
#include "records/data_files.h"

namespace qsotrak {

namespace {

constexpr const char* PROMPT_LINE_BLANKS =
    "                                                                       ";  // 71
constexpr const char* STATES_COMMAND = "[ST]ates   ";
constexpr const char* ALL_CATEGORY_TAIL = "           ";  // 11

void ring_bell() { send_text("\a"); }

// The prompt in its two forms, both 71 characters wide, with the cursor one
// blank after the colon.
void show_prompt(bool all_category) {
  goto_xy(21, 3);
  set_bright_color(YELLOW);
  out_printf("[B]and   [M]ode   %s[Q]uit :                                 %s ",
             all_category ? "" : STATES_COMMAND, all_category ? ALL_CATEGORY_TAIL : "");
  goto_xy(21, all_category ? 30 : 41);
}

// Reads the entry and upper-cases it; the visit ends when the time is up.
void read_entry(char (&entry)[TYPED_LINE_SIZE]) {
  read_typed_line(entry);
  for (char& c : entry) c = ascii_upper(c);
}

void band_menu() {
  set_bright_color(GREEN);
  int16_t key = unless_time_expired(prompt_key(21, 3, "%s", BAND_MENU));
  if (key >= '1' && key <= '9') {
    // 1..8 are the bands in category order; 9 is every band and mode.
    const Selection s = category_selection(key == '9' ? 0 : FIRST_BAND_CATEGORY + (key - '1'));
    current_player.band_select = s.band;
    current_player.mode_select = s.mode;
  } else {
    show_board_error(NOT_A_VALID_CHOICE);
  }
}

void mode_menu() {
  set_bright_color(GREEN);
  int16_t key = unless_time_expired(
      prompt_key(21, 3, MODE_MENU_FORMAT, shown_text(door_config.eighth_mode).text));
  if (key >= '1' && key <= '8') {
    const Selection s = category_selection(FIRST_MODE_CATEGORY + (key - '1'));
    current_player.band_select = s.band;
    current_player.mode_select = s.mode;
  } else {
    show_board_error(NOT_A_VALID_CHOICE);
  }
}

void run_command(char command) {
  board_state.redraw = true;
  switch (command) {
    case 'Q': board_state.done = true; break;
    case 'B': band_menu(); break;
    case 'M': mode_menu(); break;
    default: ring_bell(); break;
  }
}

// Toggles the state an entry names in the selected category. A mark is shown
// at once; an unmark waits for the full redraw, which restores the frame's
// own form of the name.
void enter_state(const char* entry) {
  StateIndex state = find_state(entry);
  if (state < 0) {
    show_board_error(NOT_A_VALID_STATE);
    return;
  }
  BandMask band = current_player.band_select;
  ModeMask mode = current_player.mode_select;
  toggle_state(current_player, state, band, mode);
  if (state_is_worked(current_player, state, band, mode)) {
    ++board_state.worked;
    draw_counters(board_state.worked);
    draw_worked_state(state);
    if (board_state.worked >= STATE_COUNT) confirm_fiftieth(state);
  } else {
    --board_state.worked;
    board_state.redraw = true;
  }
}

}  // namespace

void run_board() {
  board_state.done = false;
  board_state.redraw = true;
  clear_screen();
  while (!board_state.done) {
    if (board_state.redraw) draw_board();
    // A selection that is none of the seventeen is shown and handled as
    // category 0: nothing can be marked in it until a menu picks a category.
    bool all_category = board_state.category == 0;
    show_prompt(all_category);
    char entry[TYPED_LINE_SIZE];
    read_entry(entry);
    if (strlen(entry) == 1) {
      run_command(entry[0]);
    } else if (all_category) {
      ring_bell();
    } else {
      enter_state(entry);
    }
  }
}

void show_board_error(const char* message) {
  goto_xy(21, 3);
  out_printf("%s", PROMPT_LINE_BLANKS);
  goto_xy(21, 3);
  out_printf("%s", message);
  delay_ticks(PAUSE_TICKS);
}

}  // namespace qsotrak
