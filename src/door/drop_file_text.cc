// The text rules that the drop-file readers share: whole lines, numbers,
// names and the sysop rule.
#include <cstring>
#include <string>

#include "door/drop_file_readers.h"
#include "platform/fixed_text.h"

namespace qsotrak {

namespace {

constexpr char NOT_READ = '\x7f';

// One piece of a line, as DosLineReader gives it, and its length: a line
// may hold NUL bytes, so the length is where the reader put its NUL after
// the bytes of the line, found behind a filling of the buffer that no read
// leaves there. -1 at the end of the file.
int read_piece(DosLineReader& reader, char* buf, int size) {
  std::memset(buf, NOT_READ, static_cast<size_t>(size));
  if (!reader.read_line(buf, size)) return -1;
  int n = size - 1;
  while (n > 0 && buf[n] != '\0') --n;
  return n;
}

bool is_word_separator(char c) { return c == ',' || c == ' '; }

}  // namespace

bool read_whole_lines(File& file, WholeLine* lines, int count, int& read) {
  DosLineReader reader(file);
  char piece[WHOLE_LINE_ROOM + 2];
  constexpr int PIECE_SIZE = static_cast<int>(sizeof piece);
  read = 0;
  while (read < count) {
    int n = read_piece(reader, piece, PIECE_SIZE);
    if (n < 0) break;
    bool ended = piece[n - 1] == '\n';
    if (ended) piece[n - 1] = '\0';
    store_text(lines[read++].text, piece);
    // The rest of a line too long for the room: read and passed over.
    while (!ended && n == PIECE_SIZE - 1) {
      n = read_piece(reader, piece, PIECE_SIZE);
      if (n < 0) break;
      ended = piece[n - 1] == '\n';
    }
  }
  return !reader.failed();
}

int32_t parse_number(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  uint32_t value = 0;
  while (*s >= '0' && *s <= '9') value = value * 10u + static_cast<uint32_t>(*s++ - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

uint32_t parse_count(const char* s) {
  const int32_t value = parse_number(s);
  return value < 0 ? 0u : static_cast<uint32_t>(value);
}

void store_words(char (&field)[41], const char* s) {
  std::string joined;
  while (*s != '\0') {
    while (is_word_separator(*s)) ++s;
    if (*s == '\0') break;
    if (!joined.empty()) joined += ' ';
    while (*s != '\0' && !is_word_separator(*s)) joined += *s++;
  }
  store_text(field, joined.c_str());
}

void store_full_name(char (&first)[41], char (&last)[41], const char* name) {
  while (*name == ' ') ++name;
  const char* blank = std::strchr(name, ' ');
  const std::string first_name =
      blank == nullptr ? std::string(name) : std::string(name, static_cast<size_t>(blank - name));
  store_text(first, first_name.c_str());
  store_words(last, blank == nullptr ? "" : blank);
}

void apply_sysop_rule(DropFileInfo& info, const char* sysop_first, const char* sysop_last) {
  if (names_equal(info.user_first, "SYSOP")) {
    store_text(info.user_first, sysop_first);
    store_text(info.user_last, sysop_last);
  }
}

}  // namespace qsotrak
