// The readers of the drop-file formats that the door knows, the rule that
// tells them apart, and the text rules that they and QSOTRAK.CFG share.
//
// Every reader fills a DropFileInfo from a file's start under the DOS text
// rules (a line ends at LF, a CR before the LF belongs to the line end, a
// Ctrl-Z ends the file): lines the file does not have are empty, a number
// that is not one reads as 0, and every value is cut to its field. A drop
// file is outside input: nothing in it is trusted to fit or to make sense.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "door/door_config.h"
#include "platform/dos_file.h"
#include "platform/files.h"

namespace qsotrak {

enum class DropFileFormat { unknown, dorinfo, door32, doorsys };

// The format that a drop file's name says, in any letter case:
// DORINFO*.DEF, DOOR32.SYS or DOOR.SYS; unknown for any other name.
DropFileFormat format_by_name(std::string_view file_name);

// The format of a file by its lines: a DOOR.SYS when line 1 is COMn:, a
// DOOR32.SYS when line 1 is 0, 1 or 2 and it has at most 11 lines, a
// DORINFO file when line 4 is COMn. False on a read error.
bool format_by_content(File& file, DropFileFormat& format);

// Tells the format of `file`, named `file_name`, and reads it into `info`.
// `info` is changed only when the result is DropFileRead::read. The handle
// of a line that a DOOR32.SYS hands over must be a descriptor number; what
// that descriptor is, and whether it is open, is for the caller to see once
// the file is closed (set_up_line).
DropFileRead read_drop_file_named(std::string_view file_name, File& file, DropFileInfo& info);

// The readers of each format, as above.
DropFileRead read_dorinfo(File& file, DropFileInfo& info);
DropFileRead read_door32(File& file, DropFileInfo& info);
DropFileRead read_doorsys(File& file, DropFileInfo& info);

// --- lines read with a fixed room (QSOTRAK.CFG, DORINFO files) -------------

// One line as read: at most `Room` characters and a NUL.
template <int Room>
struct RoomLine {
  char text[Room + 1] = {};
};

// Reads up to `count` lines from the file's start, each like fgets with
// room for `Room` characters (its newline included); then the last
// character read is removed, whatever it is (normally the newline). A
// longer line is cut, and its rest is read as the next line. Lines the file
// does not have stay empty. False on a read error.
template <int Room>
bool read_room_lines(File& file, RoomLine<Room>* lines, int count) {
  DosLineReader reader(file);
  for (int i = 0; i < count; ++i) {
    char* text = lines[i].text;
    if (!reader.read_line(text, Room + 1)) break;
    const size_t len = std::strlen(text);
    if (len > 0) text[len - 1] = '\0';
  }
  return !reader.failed();
}

// --- whole lines (DOOR32.SYS, DOOR.SYS) ------------------------------------

// The characters kept of a whole line: as many as the widest field holds.
constexpr int WHOLE_LINE_ROOM = 80;

struct WholeLine {
  char text[WHOLE_LINE_ROOM + 1] = {};
};

// Reads up to `count` lines from the file's start, each whole: its line end
// removed, its first WHOLE_LINE_ROOM characters kept and the rest passed
// over, so that a long line never moves the lines after it. `read` is the
// number of lines the file had, up to `count`; the others stay empty.
// False on a read error.
bool read_whole_lines(File& file, WholeLine* lines, int count, int& read);

// --- values ----------------------------------------------------------------

// Decimal text: blanks and tabs skipped, an optional sign, then digits up
// to the first other character; no digits give 0. Digits beyond 32 bits
// wrap, as a 32-bit conversion does.
int32_t parse_number(const char* s);

// A line rate, a count or a number of a node: the number, 0 when it is
// negative.
uint32_t parse_count(const char* s);

// Splits `s` into words at commas and blanks and stores them joined with one
// blank between them, so that commas, runs of blanks and blanks at either
// end disappear; no words give an empty text.
void store_words(char (&field)[41], const char* s);

// A full name, split at its first blank: the first name is what comes
// before it (leading blanks passed over), the last name the rest as
// store_words leaves it. A name of one word has an empty last name.
void store_full_name(char (&first)[41], char (&last)[41], const char* name);

// The caller whose first name is SYSOP, in any letter case and as a whole,
// is the sysop at the BBS's keyboard: he takes the sysop's names, given as
// the drop file holds them.
void apply_sysop_rule(DropFileInfo& info, const char* sysop_first, const char* sysop_last);

}  // namespace qsotrak
