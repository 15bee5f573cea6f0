// Completing a category: the player confirms his 50th state, the board is
// left with his record saved, and a confirmed win is written as the latest
// winner while the category starts again for everybody from today.
#include "board/category_win.h"

#include <cstdio>

#include "board/board_display.h"
#include "door/keyboard_input.h"
#include "door/terminal_output.h"
#include "platform/host.h"
#include "records/data_files.h"
#include "records/maintenance.h"
#include "records/system_files.h"

namespace qsotrak {

Category winning_category = NO_CATEGORY;

void confirm_fiftieth(StateIndex state) {
  clear_screen();
  set_bright_color(YELLOW);
  goto_xy(10, 12);
  out_printf("%s", "You have just entered your 50th state for this category!");
  int16_t key = unless_time_expired(prompt_key(12, 30, "%s", "Is this correct? (Y/n) "));
  if (ascii_upper(static_cast<int>(key)) == 'N') {
    clear_screen();
    toggle_state(current_player, state, current_player.band_select, current_player.mode_select);
    board_state.redraw = true;
    return;
  }
  winning_category = board_state.category;
  board_state.done = true;
}

void record_win() {
  Date today = host().today();
  char date[40];
  snprintf(date, sizeof date, "%02d/%02d/%02d", today.month, today.day, today.year % 100);
  if (winning_category >= 0 && winning_category < CATEGORY_COUNT) {
    store_text(standings.begin_date[winning_category], date);
  }
  store_text(winner.win_date, date);

  // The record's texts are bounded by their fields, terminated or not.
  char name[sizeof current_player.display_first + sizeof current_player.display_last + 1];
  snprintf(name, sizeof name, "%.40s %.40s", current_player.display_first,
           current_player.display_last);
  store_text(winner.winner_name, name);
  char call[sizeof current_player.call_sign];
  snprintf(call, sizeof call, "%.20s", current_player.call_sign);
  store_text(winner.winner_call, call);
  winner.win_category = winning_category;

  reset_category(current_player.band_select, current_player.mode_select);
  save_system_files();
}

}  // namespace qsotrak
