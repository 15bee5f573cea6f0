// Whether the member BBS that sends a caller over rlogin may send him, and
// on what terms. THIS IS WHERE THE MEMBER CHECK GOES: the member list's
// tag and secret, its callers at once and its minutes per visit.
#pragma once

#include <string>

#include "door/door_config.h"
#include "platform/rlogin.h"

namespace qsotrak {

// The minutes of a visit when no member list says otherwise.
constexpr int32_t MEMBER_MINUTES = 60;

// Called once the start has come whole, with `caller` made from it (his
// names, terminal and line). True when the caller may come in: `caller`
// then holds his limits (minutes_left) and whatever else the member's
// record gives. False refuses him: `refusal` is the one line he is shown
// (the log names the member's tag and address itself; neither names the
// secret). For now every caller is let in with MEMBER_MINUTES.
bool admit_member(const rlogin::Start& start, DropFileInfo& caller, std::string& refusal);

}  // namespace qsotrak
