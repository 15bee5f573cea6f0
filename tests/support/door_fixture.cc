/*
 * Each test runs in a scratch directory of its own, against a simulated host and globals put back
 * to their defaults. SetUp makes that directory the current one, so the relative names given to
 * the file helpers land there. Tests write the door's input files, run code through exit_code_of,
 * then read back what it left; TearDown undoes the directory and the host.
 */
#include "support/door_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "board/board_display.h"
#include "board/category_win.h"
#include "door/door_config.h"
#include "door/keyboard_input.h"
#include "door/serial_port.h"
#include "door/terminal_output.h"
#include "platform/host.h"
#include "platform/program_exit.h"
#include "records/data_files.h"
#include "session/session.h"

namespace qsotrak {

void reset_door_globals() {
  door_config = DoorConfig{};
  drop_file = DropFileInfo{};
  session_time_cap = 0;
  door_state = DoorState{};
  line_options = LineOptions{};
  current_color = Color{};
  current_player = PlayerRecord{};
  current_index = 0;
  signed_on_player = PlayerRecord{};
  standings = StandingsBlock{};
  winner = WinnerBlock{};
  board_state = BoardState{};
  winning_category = NO_CATEGORY;
}

void DoorTest::SetUp() {
  reset_door_globals();
  set_host(&sim);
  old_dir_ = std::filesystem::current_path().string();
  // mkdtemp overwrites the X's in place, so this must be a writable array.
  char tmpl[] = "/tmp/qsotrak-test-XXXXXX";
  char* made = mkdtemp(tmpl);
  ASSERT_NE(made, nullptr);
  dir = made;
  std::filesystem::current_path(dir);
}

void DoorTest::TearDown() {
  // Leave the directory before it is removed; owner rights come back first, so that one a test
  // made read-only can still be emptied.
  std::filesystem::current_path(old_dir_);
  std::error_code ec;
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(dir, ec);
  set_host(nullptr);
}

int DoorTest::exit_code_of(const std::function<void()>& body) {
  // Two levels are needed: a ProgramExit thrown inside the inner handler can be caught only by an
  // enclosing try.
  try {
    try {
      body();
    } catch (const TimeExpired&) {
      // As at the program's entry: the visit ends by the time-expired exit.
      time_expired_exit();
    }
  } catch (const ProgramExit& e) {
    return e.code;
  }
  return -1;
}

int DoorTest::run_program(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"qsotrak"};
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  // The count leaves out the closing null: one argument gives argc 2 and three entries in argv.
  return exit_code_of([&] { program_main(static_cast<int>(args.size() + 1), argv.data()); });
}

void DoorTest::write_file(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string DoorTest::read_file(const std::string& name) const {
  // A missing file reads as an empty string; file_exists tells the two apart.
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool DoorTest::file_exists(const std::string& name) const {
  return std::filesystem::exists(name);
}

void DoorTest::write_config(const std::string& title, const std::string& eighth_mode,
                            const std::string& begin_date) {
  write_file("QSOTRAK.CFG", title + "\r\n" + dir + "\r\n" + eighth_mode + "\r\n" +
                                begin_date + "\r\n");
}

void DoorTest::write_drop_file(const std::string& first, const std::string& last, int com_port,
                               int baud, int graphics, int minutes_left) {
  std::ostringstream s;
  // Port 2 at 38400 gives the lines "COM2" and "38400 BAUD,N,8,1".
  s << "TEST BBS\r\nSYSOP\r\nPERSON\r\nCOM" << com_port << "\r\n"
    << baud << " BAUD,N,8,1\r\n0\r\n"
    << first << "\r\n" << last << "\r\nANYTOWN, USA\r\n"
    << graphics << "\r\n100\r\n" << minutes_left << "\r\n";
  write_file("DORINFO1.DEF", s.str());
}

}  // namespace qsotrak
