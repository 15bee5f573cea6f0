#include "session/member_admission.h"

namespace qsotrak {

// The member check goes here; until the member list is joined, every
// caller comes in.
bool admit_member(const rlogin::Start&, DropFileInfo& caller, std::string& refusal) {
  refusal.clear();
  caller.minutes_left = MEMBER_MINUTES;
  return true;
}

}  // namespace qsotrak
