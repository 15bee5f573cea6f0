// Completing a category: the player confirms his 50th state, the board is
// left with his record saved, and a confirmed win is written as the latest
// winner while the category starts again for everybody from today.
#include "board/category_win.h"

#include <cstdio>
#include <string>

#include "board/board_display.h"
#include "door/door_config.h"
#include "door/door_log.h"
#include "door/keyboard_input.h"
#include "door/terminal_output.h"
#include "platform/host.h"
#include "records/data_files.h"
#include "records/win_files.h"

namespace qsotrak {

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

bool record_win() {
  Date today = host().today();
  char date[40];
  snprintf(date, sizeof date, "%02d/%02d/%02d", today.month, today.day, today.year % 100);
  if (!record_category_win(winning_category, date)) {
    log_event("win not recorded: " + std::string(category_name(winning_category, door_config.eighth_mode)) +
              " no longer complete in the player file");
    return false;
  }
  log_event("win: " + std::string(field_text(winner.winner_name)) + ", " +
            std::string(field_text(winner.winner_call)) + ", " + category_name(winning_category, door_config.eighth_mode));
  return true;
}

}  // namespace qsotrak
