// The competition's files are shared by every door that runs on them, one
// per BBS node, and by the sysop's delete command. Two rules keep them
// sound:
// - One writer at a time. Each operation that reads the files and then
//   writes them holds the competition lock for as long as it runs, and only
//   then: never while it waits for a key or writes the log.
// - Whole files or none. SYSTEM.DAT and WINNERS.DAT, and the player file
//   when every record changes, are written whole under a temporary name,
//   flushed to disk and renamed over the old file in one step, so that a
//   reader, or the next run after a kill, finds either the old file or the
//   new one. A temporary file left by a killed run is simply written anew.
#pragma once

#include <cstddef>
#include <memory>

#include "door/file_names.h"
#include "platform/files.h"

namespace qsotrak {

// The lock file, LOCK_FILE (door/file_names.h), holds a win's note while
// the win is being recorded (win_files.h).
constexpr int LOCK_WAIT_MS = 10'000;

// Holds the competition lock from its making to its end: an advisory
// record lock on QSOTRAK.LCK, which every door on these files takes. An
// operation inside another one (the recompute of a save) shares the lock
// that the outer one holds. The outermost one first finishes a win that a
// killed run left unfinished. A lock file that cannot be opened, or a lock
// not had within LOCK_WAIT_MS, is a FileError with `failure`. While it is
// held the log is held too (door_log.h): its events are written once the
// lock is let go.
class CompetitionLock {
 public:
  explicit CompetitionLock(const char* failure);
  CompetitionLock(const CompetitionLock&) = delete;
  CompetitionLock& operator=(const CompetitionLock&) = delete;

 private:
  // Taken first and let go last, also when the finishing fails.
  struct Hold {
    explicit Hold(const char* failure);
    ~Hold();
    bool outermost;
  } hold_;
};

// The lock file, while a CompetitionLock is held.
File& lock_file();

// Whether `name` may be replaced: it is missing, or the door may read and
// write it (a sysop's write-protected file stays as it is).
bool may_replace(const char* name);

// Writes `size` bytes as the whole of `name`: into `temp` first, flushed
// to disk, then renamed over `name`. A failure of any step, or a `name`
// that may not be replaced, is a FileError with `failure`, the old file
// in place.
void replace_file(const char* name, const char* temp, const void* data, size_t size,
                  const char* failure);

// The same for a file written piece by piece: `temp_file`, opened empty as
// `temp` and written, is flushed, closed and renamed over `name`. A failure
// is a FileError with `failure`, the old file in place.
void finish_replacement(std::unique_ptr<File> temp_file, const char* temp, const char* name,
                        const char* failure);
// A replacement that failed while it was written: the temporary file is
// removed and a FileError with `failure` thrown, the old file in place.
[[noreturn]] void abandon_replacement(const char* temp, const char* failure);

// replace_file and finish_replacement for a program that reports a failure
// in its own words: false when a step failed, with errno set to its reason
// (EACCES for a `name` that may not be replaced); the old file is then in
// place and the temporary file gone.
bool try_replace_file(const char* name, const char* temp, const void* data, size_t size);
bool try_finish_replacement(std::unique_ptr<File> temp_file, const char* temp, const char* name);

}  // namespace qsotrak
