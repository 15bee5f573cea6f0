// qsotrak-sysop: the sysop's program beside the QSOTRAK door.
#include <memory>

#include "platform/host.h"
#include "platform/host_posix.h"
#include "platform/program_exit.h"
#include "sysop/sysop_command.h"

int main(int argc, char** argv) {
  std::unique_ptr<qsotrak::Host> host = qsotrak::make_posix_host();
  qsotrak::set_host(host.get());
  int code = 0;
  try {
    qsotrak::sysop_main(argc, argv);
  } catch (const qsotrak::ProgramExit& e) {
    code = e.code;
  }
  host.reset();
  return code;
}
