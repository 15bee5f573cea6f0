// The member BBSes of a door server: the BBSes whose callers reach this
// door over rlogin and play in its one competition. QSOTRAK.MBR holds one
// line a member, fields parted by tabs:
//   TAG <tab> callers at once <tab> minutes a visit <tab> secret's hash <tab> BBS name
// The secret itself is never stored: a member BBS sends it with every
// caller, and only its salted hash is kept, compared in constant time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace qsotrak {

constexpr size_t MEMBER_TAG_MAX = 8;
constexpr size_t MEMBER_NAME_MAX = 60;
constexpr int MEMBER_CALLERS_MAX = 99;
// A visit is never longer than the door's own cap of 15 minutes.
constexpr int MEMBER_MINUTES_MAX = 15;

struct Member {
  std::string tag;     // upper-case letters and digits
  std::string name;    // the BBS's name
  int callers = 4;     // how many of its callers may play at once
  int minutes = 15;    // minutes a visit
  std::string secret_hash;
};

// Whether `tag` may be a member's tag: 1 to 8 letters and digits.
bool valid_member_tag(std::string_view tag);
// Whether `name` may be a member's name: 1 to 60 printable characters.
bool valid_member_name(std::string_view name);

struct MemberList {
  std::vector<Member> members;
  int damaged_lines = 0;  // lines that are no member, passed over
};

// QSOTRAK.MBR read whole; an empty list when it does not exist, nullopt
// (errno set) when it cannot be read. A line longer than any member's is
// damaged, and so is one whose fields are not as above.
std::optional<MemberList> read_members();
// The file's bytes for `members`, in their order.
std::string members_file_text(const std::vector<Member>& members);

// The member of `tag` (letter case aside), or null.
const Member* find_member(const MemberList& list, std::string_view tag);

// A new random secret for a member: 32 characters of letters and digits.
std::string new_member_secret();
// The stored form of `secret`: a fresh random salt and the hash of both.
std::string hash_member_secret(std::string_view secret);
// Whether `secret` is the member's, in time that does not depend on where
// a wrong secret differs.
bool member_secret_matches(const Member& member, std::string_view secret);

// One of a member's places for a caller at once: the lock on its slot file
// TAG.Snn, held while the object lives (and by nobody else: a process that
// ends lets it go). take_member_slot gives the first free one of the
// member's `callers`, or null when every one is held (or on an error).
class MemberSlot {
 public:
  explicit MemberSlot(std::unique_ptr<File> file) : file_(std::move(file)) {}
  ~MemberSlot();
  MemberSlot(const MemberSlot&) = delete;
  MemberSlot& operator=(const MemberSlot&) = delete;

 private:
  std::unique_ptr<File> file_;
};
std::unique_ptr<MemberSlot> take_member_slot(const Member& member);

}  // namespace qsotrak
