#include "session/member_admission.h"

#include <memory>

#include "door/rlogin_caller.h"
#include "door/serial_port.h"
#include "platform/fixed_text.h"
#include "records/members.h"

namespace qsotrak {

namespace {

// The caller's place among his member's callers at once, for the run.
std::unique_ptr<MemberSlot> held_slot;

// `text` without any '@', which only the door puts into a name.
std::string without_at(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '@') out += c;
  }
  return out;
}

}  // namespace

void release_member_slot() { held_slot.reset(); }

bool admit_member(const rlogin::Start& start, DropFileInfo& caller, std::string& refusal) {
  const size_t colon = start.server_user.find(':');
  const std::string tag = member_tag(start.server_user);
  const std::string_view secret =
      colon == std::string::npos ? std::string_view() : std::string_view(start.server_user).substr(colon + 1);
  const std::optional<MemberList> list = read_members();
  if (!list) {
    refusal = "This door server cannot read its list of member BBSes now; please call again later.";
    return false;
  }
  const Member* member = find_member(*list, tag);
  if (member == nullptr) {
    refusal = "Your BBS is no member of this door server.";
    return false;
  }
  if (colon == std::string::npos || !member_secret_matches(*member, secret)) {
    refusal = "Your BBS did not give this door server its secret; its sysop can ask for a new one.";
    return false;
  }
  held_slot = take_member_slot(*member);
  if (held_slot == nullptr) {
    refusal = "All " + std::to_string(member->callers) + " places of your BBS are taken; please call again later.";
    return false;
  }
  caller.minutes_left = member->minutes + MINUTES_KEPT_FOR_BBS;

  // His names as the competition knows him: as his BBS gives them, with
  // his BBS's tag after the last name.
  const std::string suffix = "@" + member->tag;
  std::string last = without_at(field_text(caller.user_last));
  const size_t room = sizeof caller.user_last - 1 - suffix.size();
  if (last.size() > room) last.resize(room);
  store_text(caller.user_first, without_at(field_text(caller.user_first)).c_str());
  store_text(caller.user_last, (last + suffix).c_str());
  return true;
}

}  // namespace qsotrak
