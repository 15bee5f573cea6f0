// Sign-on: the caller is let in by the allow list WASSO.TXT and the lock-out
// list WASNOT.TXT, found by the names the BBS gives, or registered when he
// has no record yet: the rules screen, and one question for the name or the
// call sign that the BBS did not give.
#include "session/sign_on.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "door/door_config.h"
#include "door/door_log.h"
#include "door/keyboard_input.h"
#include "door/screens.h"
#include "door/serial_port.h"
#include "door/terminal_output.h"
#include "platform/fixed_text.h"
#include "platform/host.h"
#include "records/data_files.h"
#include "records/player_lists.h"

namespace qsotrak {

namespace {

// normalize_name of a name; of a door server's caller, of the part before
// the @ and his BBS's tag, which stays as the member list writes it.
void normalize_name_before_tag(char* name) {
  char* at = line_options.rlogin ? std::strrchr(name, '@') : nullptr;
  if (at == nullptr) {
    normalize_name(name);
    return;
  }
  *at = '\0';
  normalize_name(name);
  *at = '@';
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
  // A door server's caller's last name as his BBS gives it, without the tag.
  char bbs_last[sizeof drop_file.user_last];
  store_text(bbs_last, drop_file.user_last);
  if (char* at = line_options.rlogin ? std::strrchr(bbs_last, '@') : nullptr) *at = '\0';
  if (is_call_sign(bbs_last)) {
    store_text(current_player.call_sign, bbs_last);
    normalize_name(current_player.call_sign);
    goto_xy(24, 1);
    set_bright_color(CYAN);
    out_printf("Enter your LAST NAME only : ");
    read_typed_line(line);
    store_text(current_player.display_last, line);
    normalize_name(current_player.display_last);
  } else {
    store_text(current_player.display_last, drop_file.user_last);
    normalize_name_before_tag(current_player.display_last);
    goto_xy(24, 1);
    set_bright_color(CYAN);
    out_printf("Enter your CALLSIGN only (ENTER for NONE) : ");
    // An empty call sign locks the caller out for good, so only what he
    // types at this prompt counts: an Enter sent along with the key that
    // answered an earlier prompt (a telnet client in line mode sends the
    // key and Enter together) is no answer.
    discard_typed_ahead();
    read_typed_line(line);
    // No call sign has an @; under a door server one would show another
    // member's tag beside him where he leads.
    if (line_options.rlogin) *std::remove(line, line + std::strlen(line), '@') = '\0';
    store_text(current_player.call_sign, line);
    normalize_name(current_player.call_sign);
  }

  std::memset(current_player.band_marks, 0, sizeof current_player.band_marks);
  std::memset(current_player.mode_marks, 0, sizeof current_player.mode_marks);
  current_player.band_select = 0xFF;
  current_player.mode_select = 0xFF;

  if (current_player.call_sign[0] == '\0') {
    log_event("no call sign given: locked out");
    lock_out_player(current_player.first_name, current_player.last_name);
    return -1;
  }
  return append_new_player(current_player);
}

}  // namespace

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

}  // namespace qsotrak
