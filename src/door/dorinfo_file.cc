// A DORINFO drop file (DORINFO1.DEF, DORINFO2.DEF, ...): twelve lines, each
// read with room for 49 characters, its newline included, so that a longer
// line is cut and its rest read as the next line:
//    1 BBS name              7 user's first name
//    2 sysop's first name    8 user's last name
//    3 sysop's last name     9 city
//    4 COM port (COM0 local) 10 graphics (1 or more: ANSI)
//    5 baud, BAUD, parity,   11 security level
//      data bits, stop bits  12 minutes left
//    6 (not used)
#include "door/drop_file_readers.h"
#include "platform/fixed_text.h"

namespace qsotrak {

namespace {

constexpr int DORINFO_LINES = 12;
constexpr int DORINFO_LINE_ROOM = 49;

bool is_separator(char c) { return c == ',' || c == ' '; }

// Splits `s` into words at commas and blanks. Returns the number of words
// found (at most `max_words`); each word is cut to its room.
constexpr int WORD_ROOM = DORINFO_LINE_ROOM;
int split_words(const char* s, char (*words)[WORD_ROOM + 1], int max_words) {
  int count = 0;
  while (*s != '\0' && count < max_words) {
    while (is_separator(*s)) ++s;
    if (*s == '\0') break;
    int n = 0;
    while (*s != '\0' && !is_separator(*s)) {
      if (n < WORD_ROOM) words[count][n++] = *s;
      ++s;
    }
    words[count][n] = '\0';
    ++count;
  }
  return count;
}

// Line 4: the COM port is the line's last character taken as a digit.
int16_t com_port_of(const char* line) {
  const size_t len = std::strlen(line);
  if (len == 0) return 0;
  const char last = line[len - 1];
  return (last >= '0' && last <= '9') ? static_cast<int16_t>(last - '0') : 0;
}

// Line 5: baud rate, the word BAUD, parity letter, data bits, stop bits.
void take_line_settings(const char* line, DropFileInfo& info) {
  char words[5][WORD_ROOM + 1] = {};
  split_words(line, words, 5);
  info.baud_rate = static_cast<uint32_t>(parse_number(words[0])) & 0xFFFFu;
  switch (words[2][0]) {
    case 'N': info.parity = 0; break;
    case 'O': info.parity = 1; break;
    case 'E': info.parity = 2; break;
    default: info.parity = 0; break;
  }
  info.data_bits = static_cast<int16_t>(parse_number(words[3]));
  info.stop_bits = static_cast<int16_t>(parse_number(words[4]));
}

}  // namespace

DropFileRead read_dorinfo(File& file, DropFileInfo& info) {
  RoomLine<DORINFO_LINE_ROOM> lines[DORINFO_LINES];
  if (!read_room_lines(file, lines, DORINFO_LINES)) return DropFileRead::cannot_open;

  DropFileInfo read{};
  store_text(read.bbs_name, lines[0].text);
  store_text(read.sysop_first, lines[1].text);
  store_text(read.sysop_last, lines[2].text);
  read.com_port = com_port_of(lines[3].text);
  take_line_settings(lines[4].text, read);
  // Line 6 is not used.
  store_text(read.user_first, lines[6].text);
  store_words(read.user_last, lines[7].text);
  store_text(read.city, lines[8].text);
  read.graphics = static_cast<int16_t>(parse_number(lines[9].text));
  read.security_level = static_cast<int16_t>(parse_number(lines[10].text));
  read.minutes_left = parse_number(lines[11].text);
  apply_sysop_rule(read, lines[1].text, lines[2].text);
  info = read;
  return DropFileRead::read;
}

}  // namespace qsotrak
