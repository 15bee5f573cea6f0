// The tests of the session and of the sysop's program: every layer's state
// is reset, and the end of the caller's time runs the session's own
// time-expired exit.
#include "board/board_globals.h"
#include "door/door_globals.h"
#include "records/records_globals.h"
#include "session/session.h"
#include "support/door_fixture.h"

namespace qsotrak {

void reset_layers_under_test() {
  reset_door_globals();
  reset_records_globals();
  reset_board_globals();
}

void time_expired_under_test() { time_expired_exit(); }

}  // namespace qsotrak
