/*
 * Reads and writes the member list, makes and checks member secrets, and holds a member to its
 * number of callers. Reading splits the file into lines and each line into tab-parted fields, and
 * keeps a line only when its tag, counts and name pass the checks and its tag is new. A secret is
 * stored as three parts joined by '$', which the matching function takes apart again to repeat the
 * hash. Places for callers are file locks, so nodes in separate processes share the count through
 * the disk and not through memory.
 */
#include "records/members.h"

#include <sodium.h>

#include <cerrno>
#include <cstdio>

#include "door/file_names.h"
#include "platform/fixed_text.h"
#include "platform/host.h"

namespace qsotrak {

namespace {

// In hex the salt takes 32 characters and the hash 64, so a stored hash is 7 + 1 + 32 + 1 + 64 =
// 105 characters. A change to either size makes the hashes already in the file match nothing, as
// unhex wants the exact length.
constexpr size_t SALT_BYTES = 16;
constexpr size_t HASH_BYTES = 32;
constexpr const char* HASH_KIND = "blake2b";
constexpr size_t SECRET_LENGTH = 32;
// Longer than any member's line: its fields at their limits.
constexpr size_t MEMBER_LINE_MAX = 200;
constexpr size_t READ_MAX = 1 << 20;

// The static runs sodium_init once for the process; a failure is remembered too, and the secret
// functions then give an empty string or false.
bool ready() {
  static const bool ok = sodium_init() >= 0;
  return ok;
}

// sodium_bin2hex also writes a terminating NUL, hence the extra byte that pop_back drops.
std::string hex(const unsigned char* bytes, size_t size) {
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, size);
  out.pop_back();
  return out;
}

bool unhex(std::string_view text, unsigned char* bytes, size_t size) {
  size_t got = 0;
  return text.size() == size * 2 &&
         sodium_hex2bin(bytes, size, text.data(), text.size(), nullptr, &got, nullptr) == 0 &&
         got == size;
}

// The salt goes in as the key of the hash, so equal secrets of two members are stored differently.
void hash_with(const unsigned char* salt, std::string_view secret, unsigned char* out) {
  crypto_generichash(out, HASH_BYTES, reinterpret_cast<const unsigned char*>(secret.data()),
                     secret.size(), salt, SALT_BYTES);
}

// A whole number of at most four digits within 1..max.
std::optional<int> count_of(std::string_view text, int max) {
  // Four digits at most keep n within 9999, so it cannot overflow; leading zeros pass, "0015"
  // being 15.
  if (text.empty() || text.size() > 4) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > max) return std::nullopt;
  return n;
}

// Empty fields count: "A\t\tB" gives three, and an empty line gives one. The views point into the
// text of `line`, which must outlive them.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// The hash field is taken unchecked: a malformed one still makes a member, but no secret will
// match it.
std::optional<Member> member_of(std::string_view line) {
  if (line.size() > MEMBER_LINE_MAX) return std::nullopt;
  const std::vector<std::string_view> f = fields_of(line);
  if (f.size() != 5) return std::nullopt;
  Member m;
  m.tag = std::string(f[0]);
  m.name = std::string(f[4]);
  const std::optional<int> callers = count_of(f[1], MEMBER_CALLERS_MAX);
  const std::optional<int> minutes = count_of(f[2], MEMBER_MINUTES_MAX);
  if (!valid_member_tag(m.tag) || !valid_member_name(m.name) || !callers || !minutes) {
    return std::nullopt;
  }
  m.callers = *callers;
  m.minutes = *minutes;
  m.secret_hash = std::string(f[3]);
  return m;
}

}  // namespace

bool valid_member_tag(std::string_view tag) {
  if (tag.empty() || tag.size() > MEMBER_TAG_MAX) return false;
  for (char c : tag) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

// The cast lets bytes above 127 pass where char is signed. Refusing control characters keeps tabs
// and line ends out of the name, which would split its line in the file.
bool valid_member_name(std::string_view name) {
  if (name.empty() || name.size() > MEMBER_NAME_MAX) return false;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
  }
  return true;
}

std::optional<MemberList> read_members() {
  MemberList list;
  std::unique_ptr<File> f = host().files().open(MEMBER_FILE, OpenMode::read);
  if (f == nullptr) {
    if (errno == ENOENT) return list;
    return std::nullopt;
  }
  const int64_t size = f->size();
  if (size < 0) return std::nullopt;
  if (static_cast<uint64_t>(size) > READ_MAX) {
    // No system call failed here, so errno is set by hand.
    errno = EFBIG;
    return std::nullopt;
  }
  std::string text(static_cast<size_t>(size), '\0');
  if (f->read_at(0, text.data(), text.size()) != size) return std::nullopt;
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    // A last line without a line feed takes all that is left, which ends the loop.
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    std::optional<Member> m = member_of(line);
    // The first line of a tag wins; a later one, in whatever letter case, counts as damaged.
    if (m && find_member(list, m->tag) == nullptr) {
      list.members.push_back(std::move(*m));
    } else {
      ++list.damaged_lines;
    }
  }
  return list;
}

// Nothing is checked here: a member outside the limits is written all the same and comes back as a
// damaged line.
std::string members_file_text(const std::vector<Member>& members) {
  std::string text;
  for (const Member& m : members) {
    text += m.tag + "\t" + std::to_string(m.callers) + "\t" + std::to_string(m.minutes) + "\t" +
            m.secret_hash + "\t" + m.name + "\r\n";
  }
  return text;
}

// The pointer goes into list.members, so it holds only until that vector changes.
const Member* find_member(const MemberList& list, std::string_view tag) {
  for (const Member& m : list.members) {
    if (equal_folded(m.tag, tag)) return &m;
  }
  return nullptr;
}

std::string new_member_secret() {
  static constexpr char ALPHABET[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  // The terminating NUL is not a letter to draw, hence the - 1. I, O, l, 0 and 1 are absent,
  // leaving 57 characters.
  constexpr uint32_t LETTERS = sizeof ALPHABET - 1;
  if (!ready()) return "";
  std::string secret;
  for (size_t i = 0; i < SECRET_LENGTH; ++i) secret += ALPHABET[randombytes_uniform(LETTERS)];
  return secret;
}

std::string hash_member_secret(std::string_view secret) {
  if (!ready()) return "";
  unsigned char salt[SALT_BYTES];
  randombytes_buf(salt, sizeof salt);
  unsigned char hash[HASH_BYTES];
  hash_with(salt, secret, hash);
  return std::string(HASH_KIND) + "$" + hex(salt, sizeof salt) + "$" + hex(hash, sizeof hash);
}

bool member_secret_matches(const Member& member, std::string_view secret) {
  if (!ready()) return false;
  const std::vector<std::string_view> parts = [&] {
    std::vector<std::string_view> p;
    std::string_view s = member.secret_hash;
    // Each pass cuts off the text before a '$'; what follows the last one is pushed after the
    // loop, so an extra '$' makes a fourth part and the hash is refused.
    for (size_t at; (at = s.find('$')) != std::string_view::npos; s.remove_prefix(at + 1)) {
      p.push_back(s.substr(0, at));
    }
    p.push_back(s);
    return p;
  }();
  unsigned char salt[SALT_BYTES];
  unsigned char stored[HASH_BYTES];
  // The count is tested first, because the tests after it index into parts.
  if (parts.size() != 3 || parts[0] != HASH_KIND || !unhex(parts[1], salt, sizeof salt) ||
      !unhex(parts[2], stored, sizeof stored)) {
    return false;
  }
  unsigned char given[HASH_BYTES];
  hash_with(salt, secret, given);
  return sodium_memcmp(given, stored, HASH_BYTES) == 0;
}

MemberSlot::~MemberSlot() {
  if (file_ == nullptr) return;
  file_->unlock();
  file_->close();
}

std::unique_ptr<MemberSlot> take_member_slot(const Member& member) {
  for (int slot = 1; slot <= member.callers; ++slot) {
    char name[MEMBER_TAG_MAX + 6];
    std::snprintf(name, sizeof name, "%s.S%02d", member.tag.c_str(), slot);
    std::string upper(name);
    // Tags are the same in either letter case, so their slot files must be too: "sync1" and
    // "SYNC1" both lock SYNC1.S01.
    for (char& c : upper) c = ascii_upper(c);
    std::unique_ptr<File> f = host().files().open(upper, OpenMode::create);
    if (f == nullptr) return nullptr;
    // When the lock is not had, the next slot is tried; a file that cannot be opened ends the
    // search at once.
    if (f->lock(0)) return std::make_unique<MemberSlot>(std::move(f));
  }
  return nullptr;
}

}  // namespace qsotrak
