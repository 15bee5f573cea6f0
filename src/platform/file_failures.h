// What the door's log says of a file error: the last file operation that
// failed in this run, with the file's name and the system's reason. The
// hosts hand out their file systems through noting_failures(), so every
// failure the door meets is noted, whatever the file system underneath.
#pragma once

#include <memory>
#include <string>

#include "platform/files.h"

namespace qsotrak {

struct FileFailure {
  std::string operation;  // "open", "read", "write", "flush", "lock", ...
  std::string name;       // the file; for a rename "OLD to NEW"
  int error = 0;          // errno; 0 while nothing has failed
};

// The last failure noted; error 0 when there was none.
const FileFailure& last_file_failure();
// "rename QSOTRAK.TMP to QSOTRAK.DAT: No space left on device", or "" when
// nothing has failed.
std::string describe_last_file_failure();
// Forgets the last failure (for tests and for each new run).
void clear_file_failure();

// A file that could not be opened, read or written where a piece of work
// needed it, reported to whoever asked for the work. `message` is the
// program's own text for it (a constant string); `failure` the last failed
// operation, as describe_last_file_failure() gave it at the moment of the
// error, before anything done on the way out could note another.
struct FileError {
  const char* message;
  std::string failure;
};
// Throws FileError{message, describe_last_file_failure()}.
[[noreturn]] void throw_file_error(const char* message);

// A file system that passes every call on to `inner` and notes each one
// that fails. `inner` must outlive it.
std::unique_ptr<FileSystem> noting_failures(FileSystem& inner);

}  // namespace qsotrak
