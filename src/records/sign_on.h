// Sign-on: the allow and lock-out lists, the lookup of the caller's record,
// and the registration of a new player.
#pragma once

#include <cstdint>

namespace qsotrak {

// 0 when the caller may enter (his record in current_player, its index in
// current_index), -1 when he is refused. May end the program (file error,
// or the time running out at the registration prompt).
int sign_on();

// Index of the first record whose names equal first and last (ASCII case
// folded), left in current_player; -1 when none or no readable player file.
int32_t find_player(const char* first, const char* last);

// Upper-cases the ASCII letters; then, unless the text holds a digit, turns
// every letter after the first to lower case. Changes `text` and returns it.
char* normalize_name(char* text);

// Whether a BBS last name is a call sign: a digit among its first three
// characters.
bool is_call_sign(const char* last_name);

// Whether a line (piece) of WASSO.TXT or WASNOT.TXT names the player whose
// list name is `list_name`: it begins with it, folding case, and the name is
// followed by the line's end, a blank or a tab.
bool list_line_matches(const char* line, const char* list_name);

}  // namespace qsotrak
