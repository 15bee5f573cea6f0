/*
 * Joins a call sign and a member tag into one fixed-width field and takes them apart again for
 * display. Splitting and the lookup in a last name share one rule, the last '@' followed by a
 * valid tag. The views returned point into the caller's text, which must outlive them.
 */
#include "records/leader_calls.h"

#include "platform/fixed_text.h"
#include "records/members.h"

namespace qsotrak {

std::string_view member_tag_of(std::string_view last_name) {
  const size_t at = last_name.rfind('@');
  if (at == std::string_view::npos) return {};
  const std::string_view tag = last_name.substr(at + 1);
  return valid_member_tag(tag) ? tag : std::string_view();
}

void store_leader_call(char* field, size_t width, std::string_view call, std::string_view tag) {
  std::string text(call);
  // A tag too long for the field is dropped whole, which also keeps the unsigned subtraction from
  // wrapping. Width 21 and a tag of 4 leave 15 for the call.
  if (!tag.empty() && tag.size() + 2 <= width) {
    const size_t room = width - 1 - 1 - tag.size();  // the terminator, the '@'
    if (text.size() > room) text.resize(room);
    text += '@';
    text += tag;
  }
  store_text(field, width, text.c_str());
}

LeaderCall split_leader_call(std::string_view stored) {
  const std::string_view tag = member_tag_of(stored);
  if (tag.empty()) return {stored, {}};
  return {stored.substr(0, stored.size() - tag.size() - 1), tag};
}

std::string_view call_beside_name(std::string_view name, std::string_view stored) {
  const LeaderCall leader = split_leader_call(stored);
  // The name must be longer than the tag, or the start position below would wrap.
  if (leader.tag.empty() || name.size() <= leader.tag.size()) return stored;
  const std::string_view name_tag = name.substr(name.size() - leader.tag.size() - 1);
  return name_tag[0] == '@' && name_tag.substr(1) == leader.tag ? leader.call : stored;
}

std::string tagged_leader_text(const LeaderCall& leader, int room) {
  std::string text(leader.call.substr(0, LEADER_CALL_SHOWN));
  const int left = room - static_cast<int>(text.size());
  if (left > 0) text += ("@" + std::string(leader.tag)).substr(0, static_cast<size_t>(left));
  return text;
}

}  // namespace qsotrak
