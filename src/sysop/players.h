// The list of every player: his names, call sign, the board selection kept
// with his record, whether the lock-out list WASNOT.TXT (`lockout_list`, its
// bytes) names him as the door reads it, and his count in every category.
#pragma once

#include <string>
#include <string_view>

#include "sysop/snapshot.h"

namespace qsotrak {

// A table for the terminal, names in code page 437, within 80 columns: two
// lines a player, the names whole (a name too long for its line goes on
// over the next).
std::string players_text(const Snapshot& snapshot, std::string_view lockout_list);
// Comma-separated values with a header line, UTF-8, LF line ends.
std::string players_csv(const Snapshot& snapshot);
// A JSON document, UTF-8.
std::string players_json(const Snapshot& snapshot, std::string_view lockout_list);

}  // namespace qsotrak
