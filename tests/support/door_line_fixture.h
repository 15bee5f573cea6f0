// A door visit opened on the simulated host, in local or remote mode, for
// the tests of the door's output and input.
#pragma once

#include <string>

#include "door/door_config.h"
#include "door/serial_port.h"
#include "support/door_fixture.h"

namespace qsotrak {

class DoorLineTest : public DoorTest {
 protected:
  // Opens the door as the drop file would: COM `com_port` at `baud`, with
  // `graphics` and `minutes_left`; the port log starts empty afterwards.
  void open_door(int com_port, uint32_t baud, int graphics, int minutes_left = 60) {
    drop_file.com_port = static_cast<int16_t>(com_port);
    drop_file.baud_rate = baud;
    drop_file.graphics = static_cast<int16_t>(graphics);
    drop_file.minutes_left = minutes_left;
    session_time_cap = 15;
    door_open();
    sim.port_log.clear();
  }
  void open_local(int graphics = 1, int minutes_left = 60) {
    open_door(0, 0, graphics, minutes_left);
  }
  void open_remote(int graphics = 1, int minutes_left = 60) {
    open_door(2, 38400, graphics, minutes_left);
  }

  static constexpr const char* PREFIX = "\x1b[0;37;40m";  // the colour door_open leaves
};

}  // namespace qsotrak
