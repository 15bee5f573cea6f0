// The program's entry: delete-player mode for the sysop, or one caller's
// door visit in its fixed order, from the title screen to the goodbye
// screen, with the time-expired exit to which every prompt can lead.
#include "session/session.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "board/board_commands.h"
#include "board/categories.h"
#include "board/category_win.h"
#include "door/door_config.h"
#include "door/screens.h"
#include "door/keyboard_input.h"
#include "door/serial_port.h"
#include "door/terminal_output.h"
#include "platform/host.h"
#include "platform/program_exit.h"
#include "records/data_files.h"
#include "records/maintenance.h"
#include "records/sign_on.h"
#include "records/system_files.h"
#include "session/command_line.h"
#include "session/honor_roll.h"
#include "door/screens.h"

namespace qsotrak {

namespace {

constexpr const char* CREDIT_FIRST = "A Worked All States competition door";
constexpr const char* CREDIT_SECOND = "for bulletin board systems";
constexpr const char* CREDIT_THIRD = "(c) 2026 the QSOTRAK project";

constexpr const char* CONFIGURATION_ERROR = "SysOp: There is a configuration error!";
constexpr const char* RETURNING_TO_BBS = "Returning to BBS......";

// QSOTRAK.CFG or the drop file could not be read: nothing of the door is
// set up yet, so only the local console hears of it.
[[noreturn]] void configuration_error() {
  clear_screen();
  host().error_write(CONFIGURATION_ERROR);
  host().error_write(RETURNING_TO_BBS);
  end_program(1);
}

void goodbye() {
  show_screen(GOODBYE_SCREEN);
  delay_ticks(PAUSE_TICKS);
  door_close();
  print_signoff_banner();
}

}  // namespace

void program_main(int argc, const char* const* argv) {
  winning_category = NO_CATEGORY;
  const CommandLine line = parse_command_line(argc, argv);
  switch (line.action) {
    case CommandLine::Action::show_help:
      host().console_write(usage_text());
      end_program(0);
    case CommandLine::Action::show_version:
      host().console_write(version_text());
      end_program(0);
    case CommandLine::Action::usage_error:
      host().error_write("qsotrak: " + line.error + "\n\n" + usage_text());
      end_program(1);
    case CommandLine::Action::delete_player:
      delete_player(line.names[0].c_str(), line.names.size() == 2 ? line.names[1].c_str() : "");
      print_signoff_banner();
      end_program(0);
    case CommandLine::Action::door_visit:
      break;
  }
  try {
    run_session(line.drop_file);
  } catch (const TimeExpired&) {
    time_expired_exit();
  }
  end_program(0);
}

void run_session(const std::string& drop_file_path) {
  if (read_door_setup(drop_file_path) != 0) configuration_error();
  create_missing_system_files();
  door_open();

  clear_screen();
  show_screen(TITLE_SCREEN);
  set_bright_color(CYAN);
  goto_xy(11, 53);
  out_printf("%s", VERSION_TEXT);
  load_system_files();
  wait_for_any_key();

  if (winner.winner_name[0] != '\0') show_winner();

  if (sign_on() < 0) {
    clear_screen();
    show_screen(ACCESS_DENIED_SCREEN);
    wait_for_any_key();
    show_honor_roll();
  } else {
    run_board();
    save_player(current_index);
    show_honor_roll();
    if (winning_category != NO_CATEGORY) record_win();
  }
  goodbye();
}

void time_expired_exit() {
  show_screen(TIME_EXPIRED_SCREEN);
  compute_standings();
  delay_ticks(TIME_EXPIRED_PAUSE_TICKS);
  door_close();
  print_signoff_banner();
  end_program(99);
}

void print_signoff_banner() {
  char banner[200];
  int n = std::snprintf(banner, sizeof banner, "\n\n%s%s\n%s %s\n%s\n\n", PROGRAM_NAME,
                        VERSION_TEXT, CREDIT_FIRST, CREDIT_SECOND, CREDIT_THIRD);
  host().console_write(std::string_view(banner, static_cast<size_t>(n)));
}

}  // namespace qsotrak
