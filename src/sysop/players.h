// The list of every player: his names, call sign, the board selection kept
// with his record, and his count in every category.
#pragma once

#include <string>

#include "sysop/snapshot.h"

namespace qsotrak {

// A table for the terminal, names in code page 437.
std::string players_text(const Snapshot& snapshot);
// Comma-separated values with a header line, UTF-8, LF line ends.
std::string players_csv(const Snapshot& snapshot);
// A JSON document, UTF-8.
std::string players_json(const Snapshot& snapshot);

}  // namespace qsotrak
