// The fixture of the door's unit tests: a fresh simulated host, the state
// of every layer under test back to its start, and a scratch directory as
// the current directory, removed afterwards.
#pragma once

#include <functional>
#include <string>

#include "support/host_fixture.h"

namespace qsotrak {

// Puts the state of every layer that the tests link back to its state at
// program start: each layer's tests link the resets of their own layer and
// those below it (layer_resets_*.cc).
void reset_layers_under_test();

// What the end of the caller's time does in the layers under test: below
// the session, the visit simply ends with the time-expired exit code; with
// the session, by the session's own time-expired exit.
[[noreturn]] void time_expired_under_test();

class DoorTest : public HostTest {
 protected:
  void SetUp() override;

  // Runs `body`; returns the exit code it ended the program with, or -1 when
  // it returned normally.
  static int exit_code_of(const std::function<void()>& body);

  // Writes QSOTRAK.CFG (drop file in the scratch directory itself) and a
  // DORINFO1.DEF for a caller, both with CR LF line ends.
  void write_config(const std::string& title = "Test BBS WAS Competition",
                    const std::string& eighth_mode = "RTTY",
                    const std::string& begin_date = "01/01/26");
  void write_drop_file(const std::string& first, const std::string& last,
                       int com_port = 0, int baud = 0, int graphics = 1,
                       int minutes_left = 60);
};

}  // namespace qsotrak
