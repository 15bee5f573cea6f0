// A DOOR.SYS drop file: 31 lines, or 52 in its longer form, each read
// whole. The door reads these of them:
//    1 COMn: (COM0: local)        15 security level
//    2 baud rate                  19 minutes remaining
//    4 node number                20 graphics: GR or RIP is ANSI; NG, 7E not
//   10 the user's full name       35 the sysop's name (52-line files only)
//   11 calling from
// Every other line is the BBS's own and passed over.
#include "door/drop_file_readers.h"
#include "platform/fixed_text.h"

namespace qsotrak {

namespace {

constexpr int DOORSYS_LINES = 52;
constexpr int SYSOP_NAME_LINE = 35;

// Line 1: COM and the port's number; anything else is a local call.
int16_t com_port_of(const char* line) {
  if (!starts_with_folded(line, "COM")) return 0;
  const uint32_t port = parse_count(line + 3);
  return port <= 0x7FFF ? static_cast<int16_t>(port) : 0;
}

// Line 20: GR (ANSI colour) or RIP, in any letter case, blanks around it
// passed over; NG (no graphics), 7E (7-bit) and anything else are plain text.
int16_t graphics_of(const char* line) {
  while (*line == ' ') ++line;
  size_t len = std::strlen(line);
  while (len > 0 && line[len - 1] == ' ') --len;
  char word[4] = {};
  if (len >= sizeof word) return 0;
  std::memcpy(word, line, len);
  return names_equal(word, "GR") || names_equal(word, "RIP") ? 1 : 0;
}

}  // namespace

DropFileRead read_doorsys(File& file, DropFileInfo& info) {
  WholeLine lines[DOORSYS_LINES];
  int count = 0;
  if (!read_whole_lines(file, lines, DOORSYS_LINES, count)) return DropFileRead::cannot_open;

  DropFileInfo read{};
  read.com_port = com_port_of(lines[0].text);
  read.baud_rate = parse_count(lines[1].text);
  read.node = static_cast<int32_t>(parse_count(lines[3].text));
  store_full_name(read.user_first, read.user_last, lines[9].text);
  store_text(read.city, lines[10].text);
  read.security_level = static_cast<int16_t>(parse_number(lines[14].text));
  read.minutes_left = parse_number(lines[18].text);
  read.graphics = graphics_of(lines[19].text);
  // Only the longer form names the sysop, and only a name that is there
  // can stand for the caller named SYSOP.
  if (count >= SYSOP_NAME_LINE) {
    store_full_name(read.sysop_first, read.sysop_last, lines[SYSOP_NAME_LINE - 1].text);
    if (read.sysop_first[0] != '\0') apply_sysop_rule(read, read.sysop_first, read.sysop_last);
  }
  info = read;
  return DropFileRead::read;
}

}  // namespace qsotrak
