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


// The name that -o takes for the standard output.
inline constexpr const char* STANDARD_OUTPUT = "-";

// The output of a command, written as it is made, in pieces of about 64 KB:
// to the standard output, or to the output file `path` (of -o, anywhere),
// which it replaces when finished.
//
// The output's directory is opened once, and the output is judged and
// written through it alone: whatever its path leads to meanwhile (the
// directory swapped for a symbolic link elsewhere) changes nothing. It is
// refused, a file error that ends the program with nothing written, when
// what is there is not a regular file (a symbolic link, which is never
// followed, a FIFO, a device, a directory); when it is named as BBSes name
// their drop files (DORINFO*.DEF, DOOR.SYS, DOOR32.SYS); and when it is one
// of the door's files: its directory is the door's (the current one) by
// device and inode, however it is reached (another path, a symbolic link,
// a bind mount), and its name, in any letter case, that of a door's file or
// the .TMP or .BAK name of one, or it is one of the door's files under
// another name there; or it is the file that one of the door's names leads
// to through a symbolic link. Another name of a door's file elsewhere (a
// hard link) is only a name: the output replaces that name, the door's file
// stays as it is. A file without any write permission bit is not replaced
// either.
//
// The file is written first under a name of this run's own in the same
// directory (.NAME.MACHINE.PID.tmp, for two runs, on this machine or on
// another one sharing the directory, may write the same output at once),
// created new there; it gets the permissions of a new file. Scratch files
// of NAME that runs on this machine left there when they were killed
// (their process is gone) are taken away first. A write that fails is a
// file error that ends the program, the old file as it was. An output file
// not finished is taken away: when the program ends on an error meanwhile,
// and when a hang-up, termination or interrupt signal ends it, as such a
// signal then does.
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
  // Takes the scratch file away after a failure, keeping errno.
  void abandon();

  std::string path_;
  std::unique_ptr<Directory> directory_;  // the output file's; null for the standard output
  std::string name_;                      // the output file's name there
  std::string temp_;                      // the scratch file's name there while it is ours
  std::unique_ptr<File> file_;
  uint64_t written_ = 0;
  std::string pending_;
};

}  // namespace qsotrak
