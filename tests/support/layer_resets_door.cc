// The door layer's tests: the door's state is reset, and the end of the
// caller's time ends the visit with its exit code.
#include "door/door_exit.h"
#include "door/door_globals.h"
#include "platform/program_exit.h"
#include "support/door_fixture.h"

namespace qsotrak {

void reset_layers_under_test() { reset_door_globals(); }

void time_expired_under_test() { end_program(EXIT_TIME_EXPIRED, "time limit"); }

}  // namespace qsotrak
