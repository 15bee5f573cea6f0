// Whether the member BBS that sends a caller over rlogin may send him, and
// on what terms: its tag and secret against the member list QSOTRAK.MBR,
// its callers at once, its minutes a visit; and who the caller is in the
// competition: his name and his BBS's tag.
#pragma once

#include <string>

#include "door/door_config.h"
#include "platform/rlogin.h"

namespace qsotrak {

// Called once the start has come whole, with `caller` made from it (his
// names, terminal and line). True when the caller may come in: `caller`
// then holds his limits (minutes_left) and his names in the competition:
// the last name ends with @TAG, so that the same name from two members is
// two players, and no name a member sends can be another member's player.
// His member's place is held until the program ends. False refuses him:
// `refusal` is the one line he is shown, which the log also gives with
// the member's tag and address; nothing names the secret.
bool admit_member(const rlogin::Start& start, DropFileInfo& caller, std::string& refusal);

// Lets the caller's place among his member's callers go, at the end of the
// run (a process that ends lets it go anyway).
void release_member_slot();

}  // namespace qsotrak
