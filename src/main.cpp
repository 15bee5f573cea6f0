// QSOTRAK: a Worked All States competition door for BBSes.
#include "platform/host_posix.h"
#include "session/session.h"

int main(int argc, char** argv) {
  return qsotrak::run_on_posix_host(qsotrak::program_main, argc, argv);
}
