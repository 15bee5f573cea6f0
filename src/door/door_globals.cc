/*
 * Gives the door layer's shared variables their storage and their starting values, and restores
 * them in place.
 */
#include "door/door_globals.h"

#include <cstdint>
#include <string>

#include "door/door_config.h"
#include "door/serial_port.h"
#include "door/terminal_output.h"

namespace qsotrak {

DoorConfig door_config{};
DropFileInfo drop_file{};
int32_t session_time_cap = 0;
std::string drop_file_used;
DoorState door_state{};
LineOptions line_options{};
Color current_color{};

// A variable added above needs its line here, or its old value outlives the reset.
void reset_door_globals() {
  door_config = DoorConfig{};
  drop_file = DropFileInfo{};
  session_time_cap = 0;
  drop_file_used.clear();
  door_state = DoorState{};
  line_options = LineOptions{};
  current_color = Color{};
}

}  // namespace qsotrak
