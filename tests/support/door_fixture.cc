/*
 * Runs door code in-process against scratch files, turning the ways a visit can end into a plain
 * exit code.
 */
#include "support/door_fixture.h"

#include <sstream>

#include "door/door_exit.h"
#include "door/keyboard_input.h"
#include "platform/program_exit.h"

namespace qsotrak {

void DoorTest::SetUp() {
  reset_layers_under_test();
  HostTest::SetUp();
}

int DoorTest::exit_code_of(const std::function<void()>& body) {
  // The nesting matters because a handler's own throw is caught only by an enclosing try: a
  // FileError raised during the time-expired exit still reaches the middle handler, and a
  // ProgramExit from either handler reaches the outermost.
  try {
    try {
      try {
        body();
      } catch (const TimeExpired&) {
        // As at the program's entry: the visit ends by the time-expired exit.
        time_expired_under_test();
      }
    } catch (const FileError& e) {
      // As at the program's entry: a file error ends the door.
      end_on_file_error(e);
    }
  } catch (const ProgramExit& e) {
    return e.code;
  }
  return -1;
}

void DoorTest::write_config(const std::string& title, const std::string& eighth_mode,
                            const std::string& begin_date) {
  write_file("QSOTRAK.CFG", title + "\r\n" + dir + "\r\n" + eighth_mode + "\r\n" +
                                begin_date + "\r\n");
}

void DoorTest::write_drop_file(const std::string& first, const std::string& last, int com_port,
                               int baud, int graphics, int minutes_left) {
  std::ostringstream s;
  // Fields are told apart by line position alone; the default port and baud give COM0 and 0
  // BAUD,N,8,1.
  s << "TEST BBS\r\nSYSOP\r\nPERSON\r\nCOM" << com_port << "\r\n"
    << baud << " BAUD,N,8,1\r\n0\r\n"
    << first << "\r\n" << last << "\r\nANYTOWN, USA\r\n"
    << graphics << "\r\n100\r\n" << minutes_left << "\r\n";
  write_file("DORINFO1.DEF", s.str());
}

}  // namespace qsotrak
