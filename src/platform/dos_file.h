// Text files with the DOS conventions, over the host's files: on disk a
// line ends in CR LF and a Ctrl-Z ends the file; in the program a line ends
// in one LF. And DOS paths, as a configuration writes them, on Linux.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qsotrak {

class File;

// Reads a DOS text file line by line from its start.
class DosLineReader {
 public:
  explicit DosLineReader(File& file) : file_(file) {}

  // One line, like fgets: at most size - 1 characters, up to and including
  // the line's LF, then a NUL. CR LF reads as LF; a Ctrl-Z (26) ends the
  // file, and every read after it finds the end. False when nothing could
  // be read: the end of the file, or a read error (failed() then tells).
  bool read_line(char* buf, int size);
  bool failed() const { return failed_; }

 private:
  int peek();  // the next byte, or -1 at the end
  void skip() { ++pos_; }

  File& file_;
  uint64_t offset_ = 0;  // where in the file buf_ begins
  char buf_[4096];
  size_t len_ = 0;
  size_t pos_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
};

// Appends `text` to a file opened for appending, in DOS text mode: every LF
// is written as CR LF. False when it did not all go.
bool dos_append_text(File& file, std::string_view text);

// Turns a DOS path as the configuration writes it (backslashes as
// separators) into a Linux path. When that file does not exist, a file in
// the same directory whose name differs only in the case of its letters is
// taken instead, so DORINFO1.DEF finds dorinfo1.def. Returns the converted
// path unchanged when nothing matches.
std::string resolve_dos_path(const char* dos_path);

}  // namespace qsotrak
