// Reading QSOTRAK.CFG and the BBS's DORINFO1.DEF.
//
// Both are DOS text files read line by line with a fixed room per line: a
// line is read like fgets with room for a fixed number of characters (its
// newline included), and then the last character read is removed, whatever
// it is. A line that does not fit is cut, and its rest is read as the next
// line. Every value is cut to its field; nothing is written past one.
#include "door/door_config.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos_file.h"
#include "platform/files.h"
#include "platform/fixed_text.h"
#include "platform/host.h"

namespace qsotrak {

namespace {

constexpr int CONFIG_LINES = 4;
constexpr int CONFIG_LINE_ROOM = 80;  // characters, newline included
constexpr int DROP_LINES = 12;
constexpr int DROP_LINE_ROOM = 49;
constexpr int32_t SESSION_TIME_CAP_MINUTES = 15;
constexpr const char* CONFIG_NAME = "QSOTRAK.CFG";
constexpr const char* DROP_FILE_NAME = "DORINFO1.DEF";

// Holds one line as read: at most `Room` characters and a NUL.
template <int Room>
struct Line {
  char text[Room + 1] = {};
};

// Reads up to `count` lines of the file `path`; lines the file does not
// have stay empty. False when it cannot be opened or read.
template <int Room>
bool read_lines(const std::string& path, Line<Room>* lines, int count) {
  std::unique_ptr<File> f = host().files().open(path, OpenMode::read);
  if (f == nullptr) return false;
  DosLineReader reader(*f);
  for (int i = 0; i < count; ++i) {
    char* text = lines[i].text;
    if (!reader.read_line(text, Room + 1)) break;
    size_t len = std::strlen(text);
    if (len > 0) text[len - 1] = '\0';  // the newline, or whatever came last
  }
  return !reader.failed();
}

// Decimal text as the door reads numbers: blanks and tabs skipped, an
// optional sign, then digits up to the first other character; no digits
// give 0. Digits beyond 32 bits wrap, as a 32-bit conversion does.
int32_t parse_number(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  uint32_t value = 0;
  while (*s >= '0' && *s <= '9') value = value * 10u + static_cast<uint32_t>(*s++ - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

bool is_separator(char c) { return c == ',' || c == ' '; }

// Splits `s` into words at commas and blanks. Returns the number of words
// found (at most `max_words`); each word is cut to its room.
constexpr int WORD_ROOM = DROP_LINE_ROOM;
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
  size_t len = std::strlen(line);
  if (len == 0) return 0;
  char last = line[len - 1];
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

// Line 8: the words joined again with one blank between them, so commas,
// runs of blanks and blanks at either end disappear.
void take_last_name(const char* line, char (&field)[41]) {
  constexpr int MAX_WORDS = DROP_LINE_ROOM;  // a line cannot hold more
  char words[MAX_WORDS][WORD_ROOM + 1];
  int count = split_words(line, words, MAX_WORDS);
  char joined[DROP_LINE_ROOM + 1] = {};
  size_t len = 0;
  for (int i = 0; i < count; ++i) {
    if (i > 0) joined[len++] = ' ';
    size_t word_len = std::strlen(words[i]);
    std::memcpy(joined + len, words[i], word_len);
    len += word_len;
  }
  joined[len] = '\0';
  store_text(field, joined);
}

}  // namespace

int16_t read_drop_file(const char* dos_path) {
  Line<DROP_LINE_ROOM> lines[DROP_LINES];
  drop_file_used = resolve_dos_path(dos_path);
  if (!read_lines(drop_file_used, lines, DROP_LINES)) return -1;

  DropFileInfo info{};
  store_text(info.bbs_name, lines[0].text);
  store_text(info.sysop_first, lines[1].text);
  store_text(info.sysop_last, lines[2].text);
  info.com_port = com_port_of(lines[3].text);
  take_line_settings(lines[4].text, info);
  // Line 6 is not used.
  store_text(info.user_first, lines[6].text);
  take_last_name(lines[7].text, info.user_last);
  store_text(info.city, lines[8].text);
  info.graphics = static_cast<int16_t>(parse_number(lines[9].text));
  info.security_level = static_cast<int16_t>(parse_number(lines[10].text));
  info.minutes_left = parse_number(lines[11].text);

  // The sysop at the BBS's keyboard is known by the sysop's own names.
  if (strcasecmp(info.user_first, "SYSOP") == 0) {
    store_text(info.user_first, lines[1].text);
    store_text(info.user_last, lines[2].text);
  }
  drop_file = info;
  return 0;
}

int16_t read_door_setup(const std::string& drop_file_override) {
  Line<CONFIG_LINE_ROOM> lines[CONFIG_LINES];
  if (!read_lines(CONFIG_NAME, lines, CONFIG_LINES)) return 1;

  store_text(door_config.board_title, lines[0].text);
  const char* dir = lines[1].text;
  size_t dir_len = std::strlen(dir);
  const char* separator = (dir_len > 0 && dir[dir_len - 1] == '\\') ? "" : "\\";
  // Built in room for the longest directory, then cut to the field.
  char path[CONFIG_LINE_ROOM + 16] = {};
  std::strcat(std::strcat(std::strcpy(path, dir), separator), DROP_FILE_NAME);
  store_text(door_config.drop_file_path, path);
  store_text(door_config.eighth_mode, lines[2].text);
  store_text(door_config.begin_date, lines[3].text);
  session_time_cap = SESSION_TIME_CAP_MINUTES;
  if (drop_file_override.empty()) return read_drop_file(door_config.drop_file_path);
  // A directory holding the BBS's usual drop file, or the drop file itself.
  const std::string in_directory = drop_file_override + "\\" + DROP_FILE_NAME;
  if (host().files().exists(resolve_dos_path(in_directory.c_str()))) {
    return read_drop_file(in_directory.c_str());
  }
  return read_drop_file(drop_file_override.c_str());
}

}  // namespace qsotrak
