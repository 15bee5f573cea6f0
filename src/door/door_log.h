// The door's log, QSOTRAK.LOG in its directory: a text file of one line an
// event, each beginning with the date, the time and the run's process
// number, so that the lines of several nodes' runs can be told apart:
//   12/24/26 21:05:13 [4242] registered JOHN SMITH as KB9XYZ
// Writing it never stops the door, and never happens while the door holds
// the lock on the competition's files, which other nodes may be waiting
// for: the events of that time are kept and written once it is let go.
#pragma once

#include <string>

#include "door/file_names.h"

namespace qsotrak {

// Appends one event to the log, or keeps it for later while the log is held.
void log_event(const std::string& text);

// hold_log() keeps every event from now on, stamped with its own time;
// release_log() writes them, in their order, and writes each event at once
// again. The competition lock holds the log while it is held itself.
void hold_log();
void release_log();

// The start of a door visit, once the drop file is read: the drop file,
// the caller and his line.
void log_visit_start(const std::string& drop_file_path);
// The start of a door visit over rlogin, once the member is admitted: the
// other end's address, the member's tag, the caller and his line.
void log_rlogin_visit_start(const std::string& peer, const std::string& tag);

}  // namespace qsotrak
