// Files with the DOS conventions, on top of stdio. Binary files are plain
// FILE* streams opened by relative name in the current directory. Text files
// (modes "rt" and "at") keep the DOS rules: on disk a line ends in CR LF and
// a Ctrl-Z ends the file; in the program a line ends in one LF.
#pragma once

#include <cstdio>
#include <string>

namespace qsotrak {

// Reads one line in DOS text mode, like fgets: at most size - 1 characters,
// up to and including the line's LF, then a NUL. CR LF reads as LF; a Ctrl-Z
// (26) ends the file, and every read after it finds the end. Returns false
// when nothing could be read (end of file).
bool dos_read_line(char* buf, int size, FILE* f);

// Writes `text` in DOS text mode: every LF is written as CR LF.
void dos_write_text(const char* text, FILE* f);

// Opens `name` in one of the system's modes ("rb", "rb+", "ab", "wb", "wb+",
// "rt", "at"); "t" stands for the DOS text rules above, which the caller
// applies through dos_read_line and dos_write_text. Null when it fails.
FILE* dos_open(const char* name, const char* mode);

// Whether `name` exists and may be read and written.
bool dos_exists_rw(const char* name);

// Whether `name` exists.
bool dos_exists(const char* name);

// Turns a DOS path as the configuration writes it (backslashes as
// separators) into a Linux path. When that file does not exist, a file in
// the same directory whose name differs only in the case of its letters is
// taken instead, so DORINFO1.DEF finds dorinfo1.def. Returns the converted
// path unchanged when nothing matches.
std::string resolve_dos_path(const char* dos_path);

}  // namespace qsotrak
