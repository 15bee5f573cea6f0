// The program's entry: delete-player mode for the sysop, or one caller's
// door visit in its fixed order, from the title screen to the goodbye
// screen, with the time-expired exit to which every prompt can lead.
#include "session/session.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "board/board_commands.h"
#include "board/category_win.h"
#include "door/door_config.h"
#include "door/door_exit.h"
#include "door/door_log.h"
#include "door/keyboard_input.h"
#include "door/rlogin_caller.h"
#include "door/screens.h"
#include "door/serial_port.h"
#include "door/terminal_output.h"
#include "platform/host.h"
#include "platform/program_exit.h"
#include "records/categories.h"
#include "records/data_files.h"
#include "records/maintenance.h"
#include "records/system_files.h"
#include "session/command_line.h"
#include "session/honor_roll.h"
#include "session/member_admission.h"
#include "session/sign_on.h"

namespace qsotrak {

namespace {

constexpr const char* CREDIT_FIRST = "A Worked All States competition door";
constexpr const char* CREDIT_SECOND = "for bulletin board systems";
constexpr const char* CREDIT_THIRD = "(c) 2026 the QSOTRAK project";

constexpr const char* CONFIGURATION_ERROR = "SysOp: There is a configuration error!";
constexpr const char* RETURNING_TO_BBS = "Returning to BBS......";

// QSOTRAK.CFG or the drop file could not be read, or the caller's line
// they name is not there or is not what they say: nothing of the door is set up yet, so only the
// local console hears of it. `why` is for the log.
[[noreturn]] void configuration_error(const std::string& why) {
  clear_screen();
  host().error_write(CONFIGURATION_ERROR);
  host().error_write(RETURNING_TO_BBS);
  end_program(EXIT_ERROR, "configuration error: " + why);
}

// QSOTRAK.CFG, then this run's drop file: the one named on the command
// line, or else the one that QSOTRAK.CFG names.
void read_door_setup(const std::string& drop_file_path) {
  if (read_door_config() != ConfigRead::read) configuration_error("cannot read QSOTRAK.CFG");
  const DropFileRead drop = drop_file_path.empty() ? read_configured_drop_file()
                                                   : read_drop_file(drop_file_path.c_str());
  if (drop == DropFileRead::read) return;
  const std::string refusal = drop_file_refusal(drop);
  configuration_error("cannot read the drop file " + drop_file_used +
                      (refusal.empty() ? "" : ": " + refusal));
}

// A caller over rlogin, in place of a drop file: QSOTRAK.CFG, the line,
// the start read from it and the member's admission, then the answer that
// lets the connection go on. A start that is not whole ends the program
// with nothing sent; a refused caller is told so in one line. Either way
// the log says why and from where, with the member's tag and never his
// secret.
void take_rlogin_caller() {
  // The line first: on standard input and output it is then no local
  // console either, so that nothing but the protocol reaches it.
  drop_file = DropFileInfo{};
  drop_file_used.clear();
  if (const std::string refusal = set_up_line(); !refusal.empty()) configuration_error(refusal);
  if (read_door_config() != ConfigRead::read) configuration_error("cannot read QSOTRAK.CFG");
  std::string peer = host().line_peer();
  if (peer.empty()) peer = "an unknown address";
  const RloginStartRead read = read_rlogin_start();
  if (!read.whole) end_program(EXIT_ERROR, "rlogin start from " + peer + " refused: " + read.failure);
  const std::string tag = member_tag(read.start.server_user);
  set_rlogin_caller(read.start);
  std::string refusal;
  if (!admit_member(read.start, drop_file, refusal)) {
    refuse_rlogin_caller(refusal);
    end_program(EXIT_ERROR, "rlogin caller from " + peer + ", member " + tag + ", refused: " + refusal);
  }
  answer_rlogin_start();
  log_rlogin_visit_start(peer, tag);
}

// Why the caller's time ended, as the log says it.
const char* time_expired_reason() {
  switch (door_state.end_reason) {
    case SessionEnd::IDLE: return "idle";
    case SessionEnd::HANG_UP: return "hang-up";
    case SessionEnd::TIME_LIMIT:
    case SessionEnd::NOT_ENDED: break;
  }
  return "time limit";
}

// The sysop's delete command, logged as a run of its own.
[[noreturn]] void run_delete(const std::string& first, const std::string& last) {
  log_event("start: delete player " + first + " " + last);
  delete_player(first.c_str(), last.c_str());
  print_signoff_banner();
  end_program(EXIT_NORMAL, "deletion finished");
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
      end_program(EXIT_NORMAL);
    case CommandLine::Action::show_version:
      host().console_write(version_text());
      end_program(EXIT_NORMAL);
    case CommandLine::Action::usage_error:
      host().error_write("qsotrak: " + line.error + "\n\n" + usage_text());
      end_program(EXIT_ERROR);
    case CommandLine::Action::delete_player:
    case CommandLine::Action::door_visit:
      break;
  }
  line_options.socket = line.socket;
  line_options.telnet_negotiate = line.telnet_negotiate;
  line_options.charset = line.charset;
  line_options.rlogin = line.rlogin;
  // Every run of the door or the delete command ends in the log with its
  // exit code and why.
  try {
    try {
      if (line.action == CommandLine::Action::delete_player) {
        run_delete(line.names[0], line.names.size() == 2 ? line.names[1] : "");
      }
      const char* reason = "quit";
      try {
        reason = run_session(line.drop_file);
      } catch (const TimeExpired&) {
        time_expired_exit();
      }
      end_program(EXIT_NORMAL, reason);
    } catch (const FileError& e) {
      // A data file the work could not open, read or write, at any moment
      // of the run, the time-expired exit's recompute included.
      end_on_file_error(e);
    }
  } catch (const ProgramExit& e) {
    release_member_slot();
    release_log();  // nothing is held by now; should anything be, it is written first
    log_event("end: exit " + std::to_string(e.code) + (e.reason.empty() ? "" : ", " + e.reason));
    throw;
  }
}

const char* run_session(const std::string& drop_file_path) {
  if (line_options.rlogin) {
    take_rlogin_caller();
  } else {
    read_door_setup(drop_file_path);
    if (const std::string refusal = set_up_line(); !refusal.empty()) configuration_error(refusal);
    log_visit_start(drop_file_used);
  }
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

  const char* reason = "quit";
  if (sign_on() < 0) {
    clear_screen();
    show_screen(ACCESS_DENIED_SCREEN);
    wait_for_any_key();
    show_honor_roll();
    reason = "refused";
  } else {
    run_board();
    save_player(current_index);
    show_honor_roll();
    if (winning_category != NO_CATEGORY && record_win()) reason = "win";
  }
  goodbye();
  return reason;
}

void time_expired_exit() {
  show_screen(TIME_EXPIRED_SCREEN);
  compute_standings();
  delay_ticks(TIME_EXPIRED_PAUSE_TICKS);
  door_close();
  print_signoff_banner();
  end_program(EXIT_TIME_EXPIRED, time_expired_reason());
}

void print_signoff_banner() {
  char banner[200];
  int n = std::snprintf(banner, sizeof banner, "\n\n%s%s\n%s %s\n%s\n\n", PROGRAM_NAME,
                        VERSION_TEXT, CREDIT_FIRST, CREDIT_SECOND, CREDIT_THIRD);
  host().console_write(std::string_view(banner, static_cast<size_t>(n)));
}

}  // namespace qsotrak
