// A category leader as the standings hold him: by his call sign, and a
// player of a member BBS of a door server by his call sign and his BBS's tag
// after an '@' ("K1ABC@W1AW"), so that the honor roll says whose caller
// leads. The tag is the one his last name ends with ("SMITH@W1AW").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qsotrak {

// The most characters of a leader's call sign that the door's screens show.
constexpr size_t LEADER_CALL_SHOWN = 10;

// The member tag a last name ends with: what follows its last '@' when that
// may be a member's tag; empty when there is none.
std::string_view member_tag_of(std::string_view last_name);

// Stores a leader in a leader_call field of `width` bytes: the call sign
// alone when `tag` is empty, else CALL@TAG with the call cut so that the
// whole tag fits.
void store_leader_call(char* field, size_t width, std::string_view call, std::string_view tag);

// A stored leader_call text: the call sign, and the tag when one follows
// its last '@'; the whole text is the call when none does.
struct LeaderCall {
  std::string_view call;
  std::string_view tag;
};
LeaderCall split_leader_call(std::string_view stored);

// The overall leader's call sign beside his name: the call alone when his
// name already ends with the tag that `stored` carries ("John
// Smith@W1AW, K1ABC"), else the stored text as it is.
std::string_view call_beside_name(std::string_view name, std::string_view stored);

// A tagged leader as a screen shows him in `room` columns: the first
// LEADER_CALL_SHOWN characters of his call, then as much of "@TAG" as fits.
// The call is never cut further, so the text may pass `room`.
std::string tagged_leader_text(const LeaderCall& leader, int room);

}  // namespace qsotrak
