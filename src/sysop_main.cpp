// qsotrak-sysop: the sysop's program beside the QSOTRAK door.
#include "platform/host_posix.h"
#include "sysop/sysop_command.h"

int main(int argc, char** argv) {
  return qsotrak::run_on_posix_host(qsotrak::sysop_main, argc, argv);
}
