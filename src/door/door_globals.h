// The door layer's state that lives for the whole run: the configuration and
// drop file as read, the door's state and session clock, the current colour.
// Each is declared with its module; all are defined in door_globals.cc.
#pragma once

namespace qsotrak {

// Puts all of them back to their state at program start.
void reset_door_globals();

}  // namespace qsotrak
