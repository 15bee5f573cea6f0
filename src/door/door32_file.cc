// A DOOR32.SYS drop file, the one that native doors on Linux BBSes are
// given (often written door32.sys): eleven lines, each read whole.
//    1 comm type: 0 local, 1 serial, 2 telnet    7 the user's handle
//    2 comm or socket handle                     8 security level
//    3 baud rate                                 9 minutes left
//    4 the BBS software's name                  10 emulation: 0 ASCII, 1 ANSI,
//    5 the user's record number                    2 Avatar, 3 RIP, 4 the most
//    6 the user's real name                     11 node number
// The door takes the caller by his real name, not his handle; the record
// number is the BBS's own. The file does not name the sysop.
#include <cstdint>
#include <limits>

#include "door/drop_file_readers.h"
#include "platform/fixed_text.h"

namespace qsotrak {

namespace {

constexpr int DOOR32_LINES = 11;
constexpr int32_t COMM_SERIAL = 1;
constexpr int32_t COMM_TELNET = 2;
// The port of a handed-over line: the door is in remote mode on it, but
// there is no UART of a COM port behind it.
constexpr int16_t HANDED_OVER_PORT = 1;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The handle of a line handed over: the number of a descriptor, in digits
// only (blanks around them passed over) and within an int. False for
// anything else, an empty line, a sign, a letter or a number too large
// among them: a handle that is not one names no line at all.
bool parse_handle(const char* s, int32_t& handle) {
  while (is_blank(*s)) ++s;
  if (*s < '0' || *s > '9') return false;
  int64_t n = 0;
  while (*s >= '0' && *s <= '9') {
    n = n * 10 + (*s++ - '0');
    if (n > std::numeric_limits<int32_t>::max()) return false;
  }
  while (is_blank(*s)) ++s;
  if (*s != '\0') return false;
  handle = static_cast<int32_t>(n);
  return true;
}

}  // namespace

DropFileRead read_door32(File& file, DropFileInfo& info) {
  WholeLine lines[DOOR32_LINES];
  int count = 0;
  if (!read_whole_lines(file, lines, DOOR32_LINES, count)) return DropFileRead::cannot_open;

  DropFileInfo read{};
  const int32_t comm_type = parse_number(lines[0].text);
  if (comm_type == COMM_SERIAL || comm_type == COMM_TELNET) {
    read.line_kind = comm_type == COMM_SERIAL ? LineKind::serial : LineKind::telnet_socket;
    // What the descriptor is, and whether the door inherited it open, is
    // seen once the file is closed, when the line is set up.
    if (!parse_handle(lines[1].text, read.line_handle)) return DropFileRead::bad_line_handle;
    read.com_port = HANDED_OVER_PORT;
    read.baud_rate = parse_count(lines[2].text);
  }
  // Any other comm type is a local call, on standard input and output.
  store_text(read.bbs_name, lines[3].text);
  // Line 5 is the BBS's record number; line 7 the handle.
  store_full_name(read.user_first, read.user_last, lines[5].text);
  read.security_level = static_cast<int16_t>(parse_number(lines[7].text));
  read.minutes_left = parse_number(lines[8].text);
  read.graphics = parse_number(lines[9].text) >= 1 ? 1 : 0;
  read.node = static_cast<int32_t>(parse_count(lines[10].text));
  info = read;
  return DropFileRead::read;
}

}  // namespace qsotrak
