// The process-wide side of the POSIX host: signal handlers, the wake-up pipe
// they write to, the terminal settings that must be given back on every
// way out, fatal signals included, and the one file that a stop signal
// removes. Only host_posix.cc and the POSIX directories use this.
#pragma once

#include <termios.h>

namespace qsotrak::posix {

// Installs the handlers and the wake-up pipe; clears the signal flags.
// SIGHUP, SIGTERM and SIGINT set the flags below and wake any poll that
// includes wake_fd(); SIGPIPE and SIGXFSZ are ignored; SIGSEGV, SIGABRT,
// SIGBUS, SIGFPE, SIGILL and SIGQUIT put the saved terminal settings back
// and then take their default action.
void install_signal_handlers();
// Puts back the dispositions found at install time and closes the pipe.
void remove_signal_handlers();

// From now on a stop signal (SIGHUP, SIGTERM, SIGINT) removes `name` from
// the directory open on `dir_fd`, puts the terminal settings back and ends
// the program by the signal's default action, instead of only setting the
// flags; a stop signal that came since the handlers were installed ends it
// so at once. One name at a time: a later call replaces it. False
// (ENAMETOOLONG), nothing changed, for a name longer than a file name may
// be. The handler does no more than unlinkat, tcsetattr, sigaction and
// raise on what is set here.
bool remove_on_stop_signal(int dir_fd, const char* name);
// Stop signals only set the flags again, when the name set is one in the
// directory open on `dir_fd`.
void keep_on_stop_signal(int dir_fd);

// A hang-up, termination or interrupt signal has arrived.
bool stop_signalled();
// A hang-up signal in particular (the line's carrier is gone).
bool hangup_signalled();
// The read end of the wake-up pipe, for poll; and emptying it.
int wake_fd();
void drain_wake_fd();

// Terminal settings, of up to three descriptors (standard input, standard
// output and a line handed over on a descriptor of its own).
// snapshot_terminal() records the settings of `fd` as found, when it is a
// terminal; set_terminal() changes them and marks them for restoring;
// restore_terminal() puts the recorded settings back when they were
// changed. All three do nothing for a descriptor that is not a terminal.
bool snapshot_terminal(int fd);
const termios* original_terminal(int fd);  // null when not a terminal
bool set_terminal(int fd, const termios& settings);
void restore_terminal(int fd);
void forget_terminals();

}  // namespace qsotrak::posix
