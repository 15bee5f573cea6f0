// Sign-on: the allow list WASSO.TXT, the lock-out list WASNOT.TXT, the lookup
// of the caller's record by the names the BBS gives, and the registration of
// a caller who has no record yet.
#include "records/sign_on.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "door/door_config.h"
#include "door/door_exit.h"
#include "door/door_log.h"
#include "door/keyboard_input.h"
#include "door/screens.h"
#include "door/terminal_output.h"
#include "platform/dos_file.h"
#include "platform/fixed_text.h"
#include "platform/host.h"
#include "records/data_files.h"
#include "records/shared_files.h"

namespace qsotrak {

namespace {

// A list line is read in pieces of at most 79 characters.
constexpr int LIST_PIECE_SIZE = 80;
// First name, one blank, last name, each at most 40 characters.
constexpr size_t LIST_NAME_SIZE = 41 + 1 + 41;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the list file `name` has a line naming the player. The file is
// known to exist; one that cannot be opened or read ends the program.
bool list_names_player(const char* name, const char* list_name) {
  std::unique_ptr<File> f = open_data_file(name, OpenMode::read);
  if (f == nullptr) fail_with_message(COULDNT_OPEN_UPPER);
  DosLineReader reader(*f);
  char piece[LIST_PIECE_SIZE];
  bool found = false;
  while (!found && reader.read_line(piece, sizeof piece)) {
    found = list_line_matches(piece, list_name);
  }
  if (reader.failed()) fail_with_message(COULDNT_OPEN_UPPER);
  return found;
}

// Adds the caller to the lock-out list in the BBS's spelling of his names,
// under the competition lock, as every other writer of the list takes it:
// the sysop's program replaces the list whole, which would lose a line
// appended meanwhile. A list that cannot be appended to is passed over:
// he is refused anyway.
void lock_out_caller() {
  CompetitionLock lock(COULDNT_OPEN_LOWER);
  std::unique_ptr<File> f = open_data_file(LOCKOUT_LIST_FILE, OpenMode::append);
  if (f == nullptr) return;
  char text[LIST_NAME_SIZE + 1];
  std::snprintf(text, sizeof text, "%s %s\n", current_player.first_name, current_player.last_name);
  dos_append_text(*f, text);
}

// Appends the new player's record to QSOTRAK.DAT, under the competition
// lock, unless another node registered a player of these names meanwhile
// (the same caller on two nodes): then that record is his. A trailing piece
// shorter than a record, left by a write that was cut off, is no record:
// the new one is written in its place, where the lookup finds it. The
// record is flushed to the disk before the visit goes on. Returns the index
// of his record, which is left in `record`.
int32_t append_new_player(PlayerRecord& record) {
  CompetitionLock lock(COULDNT_OPEN_LOWER);
  std::unique_ptr<File> f = open_data_file(PLAYER_FILE, OpenMode::create);
  if (f == nullptr) fail_with_message(COULDNT_OPEN_LOWER);
  PlayerRecord found;
  const int32_t already = find_player_in(*f, record.first_name, record.last_name, found);
  if (already == PLAYER_FILE_UNREADABLE) fail_with_message(COULDNT_OPEN_LOWER);
  if (already >= 0) {
    record = found;
    return already;
  }
  const int64_t records = whole_records(*f);
  if (records < 0) fail_with_message(COULDNT_OPEN_LOWER);
  const uint64_t whole = static_cast<uint64_t>(records) * PLAYER_RECORD_SIZE;
  if (static_cast<uint64_t>(f->size()) != whole && !f->truncate(whole)) {
    fail_with_message(COULDNT_OPEN_LOWER);
  }
  if (!write_player_at(*f, records, record) || !f->sync_data()) {
    f->truncate(whole);  // no piece of the record is left behind
    fail_with_message(COULDNT_OPEN_LOWER);
  }
  if (!f->close()) fail_with_message(COULDNT_OPEN_LOWER);
  log_event("registered " + std::string(field_text(record.first_name)) + " " +
            std::string(field_text(record.last_name)) + " as " +
            std::string(field_text(record.call_sign)));
  return static_cast<int32_t>(records);
}

// Registers the caller: the rules, the names for the standings, the call
// sign from the BBS last name or from the prompt. The index of his record
// in QSOTRAK.DAT, which current_player then holds; -1 when the caller gave
// no call sign and is refused.
int32_t register_caller() {
  show_screen(RULES_SCREEN);

  // Every stored field starts clean, so no byte of the last record read by
  // the lookup is carried into the new one.
  current_player = PlayerRecord{};
  store_text(current_player.first_name, drop_file.user_first);
  store_text(current_player.last_name, drop_file.user_last);
  store_text(current_player.display_first, drop_file.user_first);
  normalize_name(current_player.display_first);

  char line[TYPED_LINE_SIZE];
  if (is_call_sign(drop_file.user_last)) {
    store_text(current_player.call_sign, drop_file.user_last);
    normalize_name(current_player.call_sign);
    goto_xy(24, 1);
    set_bright_color(CYAN);
    out_printf("Enter your LAST NAME only : ");
    read_typed_line(line);
    store_text(current_player.display_last, line);
    normalize_name(current_player.display_last);
  } else {
    store_text(current_player.display_last, drop_file.user_last);
    normalize_name(current_player.display_last);
    goto_xy(24, 1);
    set_bright_color(CYAN);
    out_printf("Enter your CALLSIGN only (ENTER for NONE) : ");
    read_typed_line(line);
    store_text(current_player.call_sign, line);
    normalize_name(current_player.call_sign);
  }

  std::memset(current_player.band_marks, 0, sizeof current_player.band_marks);
  std::memset(current_player.mode_marks, 0, sizeof current_player.mode_marks);
  current_player.band_select = 0xFF;
  current_player.mode_select = 0xFF;

  if (current_player.call_sign[0] == '\0') {
    log_event("no call sign given: locked out");
    lock_out_caller();
    return -1;
  }
  return append_new_player(current_player);
}

}  // namespace

bool list_line_matches(const char* line, const char* list_name) {
  if (!starts_with_folded(line, list_name)) return false;
  char after = line[std::strlen(list_name)];
  return after == '\0' || after == '\n' || after == '\r' || after == ' ' || after == '\t';
}

int sign_on() {
  char list_name[LIST_NAME_SIZE];
  std::snprintf(list_name, sizeof list_name, "%s %s", drop_file.user_first, drop_file.user_last);

  FileSystem& fs = host().files();
  if (fs.exists(ALLOW_LIST_FILE) && !list_names_player(ALLOW_LIST_FILE, list_name)) return -1;
  if (fs.exists(LOCKOUT_LIST_FILE) && list_names_player(LOCKOUT_LIST_FILE, list_name)) return -1;

  current_index = find_player(drop_file.user_first, drop_file.user_last);
  // A new caller: his record is where the registration wrote it (or where
  // another node's registration of him did), without a second lookup.
  if (current_index < 0) current_index = register_caller();
  if (current_index < 0) return -1;
  signed_on_player = current_player;
  return 0;
}

int32_t find_player(const char* first, const char* last) {
  std::unique_ptr<File> f = open_data_file(PLAYER_FILE, OpenMode::read);
  if (f == nullptr) return -1;
  const int32_t index = find_player_in(*f, first, last, current_player);
  return index >= 0 ? index : -1;
}

char* normalize_name(char* text) {
  bool has_digit = false;
  for (char* p = text; *p != '\0'; ++p) {
    *p = ascii_upper(*p);
    if (is_digit(*p)) has_digit = true;
  }
  if (!has_digit && text[0] != '\0') {
    for (char* p = text + 1; *p != '\0'; ++p) {
      if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    }
  }
  return text;
}

bool is_call_sign(const char* last_name) {
  for (int i = 0; i < 3 && last_name[i] != '\0'; ++i) {
    if (is_digit(last_name[i])) return true;
  }
  return false;
}

}  // namespace qsotrak
