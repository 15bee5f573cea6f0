// How the door knows a player: by the names the BBS gives him, on the allow
// list WASSO.TXT and the lock-out list WASNOT.TXT, and in his record of
// QSOTRAK.DAT; and the file work of taking a new player in or locking one
// out. The dialogue with the caller around them is the session's.
#pragma once

#include <cstdint>

#include "records/data_files.h"

namespace qsotrak {

// The list name of a player: first name, one blank, last name, each at most
// 40 characters, and its terminator.
constexpr size_t LIST_NAME_SIZE = 41 + 1 + 41;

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

// Whether the list file `name` (WASSO.TXT or WASNOT.TXT) has a line naming
// the player `list_name`, read as the door reads it: in pieces of at most
// 79 characters. The file must exist: one that cannot be opened or read is
// a FileError.
bool list_names_player(const char* name, const char* list_name);

// Adds `first` and `last` (the BBS's spelling) as a line of the lock-out
// list, under the competition lock, as every writer of the list takes it.
// A list that cannot be appended to is passed over.
void lock_out_player(const char* first, const char* last);

// Appends a new player's record to QSOTRAK.DAT under the competition lock,
// unless another node registered a player of these names meanwhile (the
// same caller on two nodes): then that record is his. A trailing piece
// shorter than a record, left by a write that was cut off, is no record:
// the new one is written in its place. The record is flushed to the disk
// before this returns. Returns the index of his record, which is left in
// `record`; a file error is a FileError, the player file as it was.
int32_t append_new_player(PlayerRecord& record);

}  // namespace qsotrak
