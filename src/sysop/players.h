// The list of every player: his names, call sign, the board selection kept
// with his record, whether the lock-out list WASNOT.TXT (`lockout_list`, its
// bytes) names him as the door reads it, and his count in every category.
// Each form is written to `out` a row at a time as the player file is
// read, so that a list of a million players is never held whole.
#pragma once

#include <string_view>

#include "sysop/file_writes.h"
#include "sysop/snapshot.h"

namespace qsotrak {

// A table for the terminal, names in code page 437, within 80 columns: two
// lines a player, the names whole (a name too long for its line goes on
// over the next).
void players_text(const Snapshot& snapshot, std::string_view lockout_list, Output& out);
// Comma-separated values with a header line, UTF-8, LF line ends.
void players_csv(const Snapshot& snapshot, Output& out);
// A JSON document, UTF-8, laid out as nlohmann::json's dump(2) lays it out.
void players_json(const Snapshot& snapshot, std::string_view lockout_list, Output& out);

}  // namespace qsotrak
