// The latest winner's announcement and the honor roll: a fixed screen with
// the values of the standings written over it, then one key.
#include "session/honor_roll.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "door/door_config.h"
#include "door/keyboard_input.h"
#include "door/screens.h"
#include "door/terminal_output.h"
#include "records/categories.h"
#include "records/data_files.h"
#include "records/leader_calls.h"

namespace qsotrak {

namespace {

constexpr int ANNOUNCEMENT_WIDTH = 80;
// The overall leader's line is centred under "Overall Leader" (columns 30
// to 43), the middle of 74 columns.
constexpr int LEADER_WIDTH = 74;
// A category's leader and count begin at column 16 beside the band labels,
// free up to column 47 (a blank before the mode labels at 49), and at
// column 61 beside the mode labels, free up to the screen's last, 80.
constexpr int BAND_LEADER_COLUMN = 16;
constexpr int BAND_LEADER_LAST = 47;
constexpr int MODE_LEADER_COLUMN = 61;
constexpr int MODE_LEADER_LAST = 80;

// Writes an announcement line, formatted beforehand, centred in `width`
// columns of `row`. It goes out as "%s", so a % in a name shows as it is,
// and any control byte in a stored name or call sign as a blank.
void write_centred(int row, int width, const char* line) {
  goto_xy(row, centred_column(std::strlen(line), width));
  out_printf("%s", shown_text(line).text);
}

// Category c's leader and count at (row, column). A leader by call sign
// alone shows in ten columns as always; a member's caller, CALL@TAG, shows
// whole where it fits before `last`, else with the tag cut there.
void write_leader(int row, int column, int last, int c) {
  goto_xy(row, column);
  const LeaderCall leader = split_leader_call(field_text(standings.leader_call[c]));
  if (leader.tag.empty()) {
    out_printf("%-10.10s [%i]", shown_text(standings.leader_call[c]).text,
               standings.leader_count[c]);
    return;
  }
  char count[16];
  std::snprintf(count, sizeof count, " [%i]", standings.leader_count[c]);
  const int room = last - column + 1 - static_cast<int>(std::strlen(count));
  out_printf("%-10s%s", shown_text(tagged_leader_text(leader, room)).text, count);
}

}  // namespace

int centred_column(size_t length, int width) {
  if (width <= 0 || length >= static_cast<size_t>(width)) return 1;
  int column = (width - static_cast<int>(length)) / 2;
  return column < 1 ? 1 : column;
}

void show_winner() {
  char line[160];
  clear_screen();
  show_screen(WINNER_SCREEN);

  set_bright_color(WHITE);
  std::snprintf(line, sizeof line, "Congratulations to %.*s!", field_length(winner.winner_name),
                winner.winner_name);
  write_centred(10, ANNOUNCEMENT_WIDTH, line);
  std::snprintf(line, sizeof line, "%.*s is the latest to achieve WAS in our competition.",
                field_length(winner.winner_call), winner.winner_call);
  write_centred(12, ANNOUNCEMENT_WIDTH, line);

  set_bright_color(CYAN);
  std::snprintf(line, sizeof line,
                "The %s competition has been reset and future contacts must",
                category_name(winner.win_category, door_config.eighth_mode));
  write_centred(14, ANNOUNCEMENT_WIDTH, line);
  std::snprintf(line, sizeof line, "be dated ON or AFTER %.*s", field_length(winner.win_date),
                winner.win_date);
  write_centred(15, ANNOUNCEMENT_WIDTH, line);

  wait_for_any_key();
}

void show_honor_roll() {
  show_screen(HONOR_ROLL_SCREEN);

  // The configured name of the eighth mode over the label "SPECIAL", in
  // ten columns so that nothing of the label is left before the colon.
  set_bright_color(WHITE);
  goto_xy(19, 49);
  out_printf("%-10.10s", shown_text(door_config.eighth_mode).text);

  set_bright_color(CYAN);
  if (standings.overall_leader[0] != '\0') {
    char line[160];
    const std::string_view name(standings.overall_leader, field_length(standings.overall_leader));
    const std::string_view call = call_beside_name(
        name, std::string_view(standings.leader_call[0], field_length(standings.leader_call[0])));
    std::snprintf(line, sizeof line, "%.*s, %.*s", static_cast<int>(name.size()), name.data(),
                  static_cast<int>(call.size()), call.data());
    write_centred(10, LEADER_WIDTH, line);
  }
  // Row 11 + i: band category i beside its label, mode category i + 8
  // beside the label of the same row.
  for (int i = 1; i <= 8; ++i) {
    write_leader(11 + i, BAND_LEADER_COLUMN, BAND_LEADER_LAST, i);
    write_leader(11 + i, MODE_LEADER_COLUMN, MODE_LEADER_LAST, i + 8);
  }

  wait_for_any_key();
}

}  // namespace qsotrak
