// The host on Linux. The local console is the process's standard input and
// output; in remote mode the caller's line is the same standard input and
// output (a pseudo-terminal, a socket, a pipe or a serial device handed over
// by the BBS), or a serial device or telnet socket handed over on a
// descriptor of its own, and the UART registers map onto it (posix_line.h).
// Beside a line of its own, the console shows what the line is sent as far
// as it takes it at once: a console nobody reads never holds the door back.
// Terminal settings that it changes are restored when it is destroyed and
// on fatal signals.
#pragma once

#include <memory>

#include "platform/host.h"

namespace qsotrak {

// Creates the POSIX host and installs its signal handlers: SIGHUP, SIGTERM and
// SIGINT make the caller count as gone (or, while a file is marked for them,
// take it away and end the program: Directory::remove_on_stop_signal);
// SIGPIPE and SIGXFSZ are ignored (a write beyond the file size limit fails
// with EFBIG); fatal signals restore the terminal and then take their
// default action. At most one lives at a time.
std::unique_ptr<Host> make_posix_host();

// A program's main on the POSIX host: installs it, runs `program`, which
// ends by ProgramExit, and returns its exit code once the host is destroyed
// again (which restores the terminal and line settings).
int run_on_posix_host(void (*program)(int argc, const char* const* argv), int argc,
                      const char* const* argv);

}  // namespace qsotrak
