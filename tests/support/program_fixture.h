// The fixture of the tests that run the whole program in-process.
#pragma once

#include <string>
#include <vector>

#include "session/session.h"
#include "support/door_fixture.h"

namespace qsotrak {

class ProgramTest : public DoorTest {
 protected:
  // Runs the whole program with these arguments (without the program's
  // name) and returns its exit code.
  int run_program(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"qsotrak"};
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return exit_code_of([&] { program_main(static_cast<int>(args.size() + 1), argv.data()); });
  }

  // Types the keys of a visit: when they hold an Enter, the first key
  // answers the title and the rest come once the call-sign prompt is shown,
  // as a new caller types his answer to it; otherwise all of them at once.
  void type_visit(const std::string& keys) {
    if (keys.find('\r') == std::string::npos) {
      sim.type_keys(keys);
      return;
    }
    sim.type_keys(keys.substr(0, 1));
    sim.type_keys_once_shown("Enter your CALLSIGN", keys.substr(1));
  }
};

}  // namespace qsotrak
