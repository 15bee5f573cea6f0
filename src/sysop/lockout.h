// Putting a player on the lock-out list WASNOT.TXT and taking him off. The
// list is a DOS text file: lines end in CR LF, and a Ctrl-Z ends it for
// the door, whatever follows. Every other line is kept byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace qsotrak {

// The name as the list holds it: first name, one blank, last name.
std::string list_name(const std::string& first, const std::string& last);

// Whether the door finds a line of `list` that names the player, reading
// it as sign-on does.
bool list_names(std::string_view list, const std::string& name);

// `list` with a line for the player added at its end, before a Ctrl-Z that
// ends it; a last line without its line end gets CR LF first.
std::string list_with(std::string_view list, const std::string& name);

// `list` without every line the door would find naming the player;
// `removed` is how many went.
std::string list_without(std::string_view list, const std::string& name, int& removed);

}  // namespace qsotrak
