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

}  // namespace

DropFileRead read_door32(File& file, DropFileInfo& info) {
  WholeLine lines[DOOR32_LINES];
  int count = 0;
  if (!read_whole_lines(file, lines, DOOR32_LINES, count)) return DropFileRead::cannot_open;

  DropFileInfo read{};
  const int32_t comm_type = parse_number(lines[0].text);
  if (comm_type == COMM_SERIAL || comm_type == COMM_TELNET) {
    read.line_kind = comm_type == COMM_SERIAL ? LineKind::serial : LineKind::telnet_socket;
    // Whether the door inherited it open is seen by read_drop_file once
    // the file is closed, so that the file's own descriptor is not taken
    // for it.
    read.line_handle = parse_number(lines[1].text);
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
