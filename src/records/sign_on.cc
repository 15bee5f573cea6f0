// Sign-on: the allow list WASSO.TXT, the lock-out list WASNOT.TXT, the lookup
// of the caller's record by the names the BBS gives, and the registration of
// a caller who has no record yet.
#include "records/sign_on.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "door/door_config.h"
#include "door/keyboard_input.h"
#include "door/screens.h"
#include "door/terminal_output.h"
#include "platform/dos_file.h"
#include "platform/fixed_text.h"
#include "platform/program_exit.h"
#include "records/data_files.h"

namespace qsotrak {

namespace {

// A list line is read in pieces of at most 79 characters.
constexpr int LIST_PIECE_SIZE = 80;
// First name, one blank, last name, each at most 40 characters.
constexpr size_t LIST_NAME_SIZE = 41 + 1 + 41;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Opens a list for reading; a directory of that name cannot be read as a
// list and counts as a file that cannot be opened.
FILE* open_list(const char* name) {
  FILE* f = dos_open(name, "rt");
  if (f == nullptr) return nullptr;
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

// Whether the list file `name` has a line naming the player. The file is
// known to exist; one that cannot be opened ends the program.
bool list_names_player(const char* name, const char* list_name) {
  FILE* f = open_list(name);
  if (f == nullptr) fail_with_message(COULDNT_OPEN_UPPER);
  char piece[LIST_PIECE_SIZE];
  bool found = false;
  while (!found && dos_read_line(piece, sizeof piece, f)) {
    found = list_line_matches(piece, list_name);
  }
  std::fclose(f);
  return found;
}

// Adds the caller to the lock-out list in the BBS's spelling of his names.
// A list that cannot be appended to is passed over: he is refused anyway.
void lock_out_caller() {
  FILE* f = dos_open(LOCKOUT_LIST_FILE, "at");
  if (f == nullptr) return;
  char text[LIST_NAME_SIZE + 1];
  std::snprintf(text, sizeof text, "%s %s\n", current_player.first_name, current_player.last_name);
  dos_write_text(text, f);
  std::fclose(f);
}

// Registers the caller: the rules, the names for the standings, the call
// sign from the BBS last name or from the prompt. True when a record was
// appended to QSOTRAK.DAT, false when the caller gave no call sign and is
// refused.
bool register_caller() {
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
    lock_out_caller();
    return false;
  }
  FILE* f = open_data_file(PLAYER_FILE, "ab");
  if (f == nullptr) fail_with_message(COULDNT_OPEN_LOWER);
  // A short write is found by the repeated lookup, which registers again.
  write_player(f, current_player);
  std::fclose(f);
  return true;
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

  if (dos_exists(ALLOW_LIST_FILE) && !list_names_player(ALLOW_LIST_FILE, list_name)) return -1;
  if (dos_exists(LOCKOUT_LIST_FILE) && list_names_player(LOCKOUT_LIST_FILE, list_name)) return -1;

  for (;;) {
    current_index = find_player(drop_file.user_first, drop_file.user_last);
    if (current_index >= 0) return 0;
    if (!register_caller()) return -1;
  }
}

int32_t find_player(const char* first, const char* last) {
  FILE* f = open_data_file(PLAYER_FILE, "rb");
  if (f == nullptr) return -1;
  int32_t index = 0;
  while (read_player(f, current_player)) {
    if (record_names_player(current_player, first, last)) {
      std::fclose(f);
      return index;
    }
    ++index;
  }
  std::fclose(f);
  return -1;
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
