// The allow and lock-out lists, the lookup of a player by his names, and
// the appending of a new player's record.
#include "records/player_lists.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "door/door_log.h"
#include "platform/dos_file.h"
#include "platform/file_failures.h"
#include "platform/fixed_text.h"
#include "platform/host.h"
#include "records/shared_files.h"

namespace qsotrak {

namespace {

// A list line is read in pieces of at most 79 characters.
constexpr int LIST_PIECE_SIZE = 80;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Reading stops at the first match. A line longer than a piece is tested piece by piece, each as
// if it were a line of its own.
bool list_names_player(const char* name, const char* list_name) {
  std::unique_ptr<File> f = open_data_file(name, OpenMode::read);
  if (f == nullptr) throw_file_error(COULDNT_OPEN_UPPER);
  DosLineReader reader(*f);
  char piece[LIST_PIECE_SIZE];
  bool found = false;
  while (!found && reader.read_line(piece, sizeof piece)) {
    found = list_line_matches(piece, list_name);
  }
  // The loop also ends when a read fails, so without this test an unreadable list would pass for
  // one that lacks the name.
  if (reader.failed()) throw_file_error(COULDNT_OPEN_UPPER);
  return found;
}

// The sysop's program replaces the list whole, which would lose a line
// appended meanwhile: hence the lock.
void lock_out_player(const char* first, const char* last) {
  CompetitionLock lock(COULDNT_OPEN_LOWER);
  std::unique_ptr<File> f = open_data_file(LOCKOUT_LIST_FILE, OpenMode::append);
  if (f == nullptr) return;
  // Two names of 40 characters, the blank, the newline and the terminator take 83 bytes, so the
  // longest line fits uncut.
  char text[LIST_NAME_SIZE + 1];
  std::snprintf(text, sizeof text, "%s %s\n", first, last);
  dos_append_text(*f, text);
}

int32_t append_new_player(PlayerRecord& record) {
  CompetitionLock lock(COULDNT_OPEN_LOWER);
  std::unique_ptr<File> f = open_data_file(PLAYER_FILE, OpenMode::create);
  if (f == nullptr) throw_file_error(COULDNT_OPEN_LOWER);
  PlayerRecord found;
  // Looked up again under the lock, because find_player reads the file without it and another node
  // may have appended since.
  const int32_t already = find_player_in(*f, record.first_name, record.last_name, found);
  // An unreadable file must not count as "not found", or a player already in it could get a second
  // record.
  if (already == PLAYER_FILE_UNREADABLE) throw_file_error(COULDNT_OPEN_LOWER);
  if (already >= 0) {
    record = found;
    return already;
  }
  const int64_t records = whole_records(*f);
  if (records < 0) throw_file_error(COULDNT_OPEN_LOWER);
  // With three whole records and a cut-off fourth, whole is three record sizes: the piece is cut
  // away and the new record gets index 3.
  const uint64_t whole = static_cast<uint64_t>(records) * PLAYER_RECORD_SIZE;
  if (static_cast<uint64_t>(f->size()) != whole && !f->truncate(whole)) {
    throw_file_error(COULDNT_OPEN_LOWER);
  }
  if (!write_player_at(*f, records, record) || !f->sync_data()) {
    f->truncate(whole);  // no piece of the record is left behind
    throw_file_error(COULDNT_OPEN_LOWER);
  }
  if (!f->close()) throw_file_error(COULDNT_OPEN_LOWER);
  log_event("registered " + std::string(field_text(record.first_name)) + " " +
            std::string(field_text(record.last_name)) + " as " +
            std::string(field_text(record.call_sign)));
  return static_cast<int32_t>(records);
}

// The character after the name may be read only once the prefix has matched, since the line is
// then at least that long. For "JOHN SMITHSON" and "John Smith" it is 'S', so the line names
// someone else.
bool list_line_matches(const char* line, const char* list_name) {
  if (!starts_with_folded(line, list_name)) return false;
  char after = line[std::strlen(list_name)];
  return after == '\0' || after == '\n' || after == '\r' || after == ' ' || after == '\t';
}

// No file, an unreadable one and an unknown name all give -1 here; append_new_player tells them
// apart before it writes.
int32_t find_player(const char* first, const char* last) {
  std::unique_ptr<File> f = open_data_file(PLAYER_FILE, OpenMode::read);
  if (f == nullptr) return -1;
  const int32_t index = find_player_in(*f, first, last, current_player);
  return index >= 0 ? index : -1;
}

char* normalize_name(char* text) {
  bool has_digit = false;
  // This pass must finish before any letter is lowered, since the digit may come late, as in
  // "SMITH3RD".
  for (char* p = text; *p != '\0'; ++p) {
    *p = ascii_upper(*p);
    if (is_digit(*p)) has_digit = true;
  }
  // The test for an empty text keeps the second loop, which starts at text + 1, from running past
  // the terminator.
  if (!has_digit && text[0] != '\0') {
    for (char* p = text + 1; *p != '\0'; ++p) {
      if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    }
  }
  return text;
}

// "AB1" is a call sign by its third character, "ABC1" is not; a shorter name ends the loop at its
// terminator.
bool is_call_sign(const char* last_name) {
  for (int i = 0; i < 3 && last_name[i] != '\0'; ++i) {
    if (is_digit(last_name[i])) return true;
  }
  return false;
}

}  // namespace qsotrak
