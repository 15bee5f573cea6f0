// The door's log, QSOTRAK.LOG in its directory: a text file of one line an
// event, each beginning with the date, the time and the run's process
// number, so that the lines of several nodes' runs can be told apart:
//   12/24/26 21:05:13 [4242] registered JOHN SMITH as KB9XYZ
// Writing it never stops the door.
#pragma once

#include <string>

namespace qsotrak {

constexpr const char* LOG_FILE = "QSOTRAK.LOG";

// Appends one event to the log.
void log_event(const std::string& text);

// The start of a door visit, once the drop file is read: the drop file,
// the caller and his line.
void log_visit_start(const std::string& drop_file_path);

}  // namespace qsotrak
