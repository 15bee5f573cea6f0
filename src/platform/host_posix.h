// The host on Linux. The local console is the process's standard input and
// output; in remote mode the caller's line is the same standard input and
// output (a pseudo-terminal, a socket, a pipe or a serial device handed over
// by the BBS), and the UART registers map onto it. Terminal settings that it
// changes are restored when it is destroyed and on fatal signals.
#pragma once

#include <memory>

#include "platform/host.h"

namespace qsotrak {

// Creates the POSIX host and installs its signal handlers: SIGHUP, SIGTERM and
// SIGINT make the caller count as gone; SIGPIPE is ignored; fatal signals
// restore the terminal and then take their default action. At most one lives
// at a time.
std::unique_ptr<Host> make_posix_host();

}  // namespace qsotrak
