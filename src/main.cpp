// QSOTRAK: a Worked All States competition door for BBSes.
#include <memory>

#include "platform/host.h"
#include "platform/host_posix.h"
#include "platform/program_exit.h"
#include "session/session.h"

int main(int argc, char** argv) {
  std::unique_ptr<qsotrak::Host> host = qsotrak::make_posix_host();
  qsotrak::set_host(host.get());
  int code = 0;
  try {
    qsotrak::program_main(argc, argv);
  } catch (const qsotrak::ProgramExit& e) {
    code = e.code;
  }
  // Destroying the host restores the terminal and line settings.
  host.reset();
  return code;
}
