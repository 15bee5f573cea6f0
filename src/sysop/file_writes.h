// Every write of the sysop's program to a file, through the host's files
// and the door's own whole-file replacement: a new file, flushed to the
// disk and renamed over the old one, so that a reader sees the old file or
// the new one, never a part. A failure is a file error that ends the
// program with exit code 1 and a message naming the file and the reason,
// the file as it was. A file without any write permission bit is the
// sysop's write-protected file and is never written, even by root.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace qsotrak {

// The sysop's program's message for a competition lock not had within its
// time (another node writing), a lock file that cannot be opened, or a win
// noted there that cannot be carried out.
inline constexpr const char* SYSOP_LOCK_FAILURE =
    "qsotrak-sysop: cannot lock the door's files: QSOTRAK.LCK was held elsewhere for 10 "
    "seconds or cannot be opened, or the win noted in it cannot be carried out\n";

// Replaces the door's file `name` (in the current directory) by `bytes`,
// written first under the name with .TMP for its extension, as the door
// writes its own. Only under the competition lock, which keeps every other
// writer of that name away.
void replace_door_file(const char* name, std::string_view bytes);

// Why `path` may not be an output of -o, or "" when it may be: something
// that is there and is not a regular file (a symbolic link, which is never
// followed, a FIFO, a device, a directory); one of the door's files in the
// door's directory (the current one), or the .TMP or .BAK name of one, in
// any letter case and by whatever path it is reached; or, anywhere, a name
// that BBSes give their drop files (DORINFO*.DEF, DOOR.SYS, DOOR32.SYS).
// A name that cannot be looked at is a file error that ends the program.
std::string output_refusal(const std::string& path);

// The name that -o takes for the standard output.
inline constexpr const char* STANDARD_OUTPUT = "-";

// The output of a command, written as it is made, in pieces of about 64 KB:
// to the standard output, or to the output file `path` (of -o, anywhere),
// which it replaces when finished. The file is written first under a name
// in the same directory that is this process's own, for two runs may write
// the same output at once, and created new there; it gets the permissions
// of a new file. A `path` that output_refusal() refuses is a file error
// that ends the program, nothing written; so is a write that fails, the
// old file as it was. An output file not finished (the program ending on
// an error meanwhile) is taken away.
class Output {
 public:
  // Empty, or STANDARD_OUTPUT, for the standard output.
  explicit Output(const std::string& path);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void write(std::string_view bytes);
  // Writes what is left and puts the output file in place.
  void finish();

 private:
  void flush();

  std::string path_;
  std::string temp_;            // the output file's own name while written
  std::unique_ptr<File> file_;  // null for the standard output
  uint64_t written_ = 0;
  std::string pending_;
};

}  // namespace qsotrak
