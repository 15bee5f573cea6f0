// The member commands: each change reads QSOTRAK.MBR and replaces it whole
// under the competition lock, so that two sysop's runs never lose each
// other's change; a door reads the list once, at its caller's start, so an
// edit never stops a visit in progress. A new secret is shown once and is
// never stored, logged or shown again.
#include "sysop/member_command.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>

#include "door/door_log.h"
#include "door/file_names.h"
#include "platform/fixed_text.h"
#include "records/members.h"
#include "records/shared_files.h"
#include "sysop/file_writes.h"
#include "sysop/sysop_errors.h"

namespace qsotrak {

namespace {

constexpr const char* FOOTER =
    "Each member BBS sends TAG:SECRET as the rlogin server user name and its\n"
    "caller's name as the client user name. The secret is shown once, when it\n"
    "is made; only its salted hash is kept in QSOTRAK.MBR.\n"
    "\n"
    "Exit codes: 0 done; 1 a tag that is no member, one already taken, a tag\n"
    "or name that cannot be one, a file that could not be read or written, or\n"
    "the door's lock not had within 10 seconds. Nothing is changed on these.\n";

// Serves the refusals that come before replace_door_file, which is what makes the end of its
// message true; a call placed after the write would make it false.
[[noreturn]] void refuse(const std::string& why) {
  sysop_fail("qsotrak-sysop: " + why + "; nothing was changed.\n");
}

// No value means the read failed, and the run ends with the reason from errno. A list without
// members is another case: it comes back as a value, and the callers go on with it.
MemberList members_now() {
  std::optional<MemberList> list = read_members();
  if (!list) sysop_fail(std::string("qsotrak-sysop: cannot read ") + MEMBER_FILE + ": " +
                        std::strerror(errno) + "\n");
  return std::move(*list);
}

// Folds the tag so that sync1 and SYNC1 are one member; the lookup, the stored entry and the
// messages after the tag check use the folded form.
std::string upper(std::string tag) {
  for (char& c : tag) c = ascii_upper(c);
  return tag;
}

void say_secret(const std::string& tag, const std::string& secret) {
  say("Secret of " + tag + ": " + secret + "\n" +
      "Give it to the member's sysop now: it is not kept and cannot be shown again.\n"
      "His BBS logs in with the server user name " + tag + ":" + secret + "\n");
}

void list_members() {
  const MemberList list = members_now();
  if (list.members.empty()) {
    say("No member BBSes.\n");
    return;
  }
  say("TAG       CALLERS  MINUTES  NAME\n");
  for (const Member& m : list.members) {
    char line[128];
    // The name is joined on outside the buffer, so a long one is not cut by the 128 bytes. The
    // widths follow the heading: one digit of callers lands in column 17, under the last letter of
    // CALLERS.
    std::snprintf(line, sizeof line, "%-8s  %7d  %7d  ", m.tag.c_str(), m.callers, m.minutes);
    say(line + m.name + "\n");
  }
  if (list.damaged_lines > 0) {
    say(std::to_string(list.damaged_lines) +
        (list.damaged_lines == 1 ? " line" : " lines") + " of " + MEMBER_FILE +
        " name no member and are passed over.\n");
  }
}

void change_members(const MemberRequest& request) {
  const std::string tag = upper(request.tag);
  if (!valid_member_tag(tag)) refuse("a tag is 1 to 8 letters and digits, not \"" + request.tag + "\"");
  // The lock comes before the read: a list read first could be out of date by the time it is
  // written back. The tag check needs no file, so a bad tag is refused above without waiting for
  // the lock.
  CompetitionLock lock(SYSOP_LOCK_FAILURE);
  MemberList list = members_now();
  // Points into list.members, so it is good just until that vector changes. The add branch appends
  // when it is null, and the other branch turns it into an iterator before erasing.
  const Member* known = find_member(list, tag);
  std::string done;
  std::string secret;
  if (request.action == "add") {
    if (known != nullptr) refuse(tag + " is a member already");
    if (!valid_member_name(request.name)) {
      refuse("a BBS name is 1 to 60 characters without control characters");
    }
    secret = new_member_secret();
    if (secret.empty()) sysop_fail("qsotrak-sysop: cannot make a random secret\n");
    list.members.push_back({tag, request.name, request.callers, request.minutes,
                            hash_member_secret(secret)});
    done = "Added member " + tag + " (" + request.name + "), " + std::to_string(request.callers) +
           " callers at once, " + std::to_string(request.minutes) + " minutes a visit";
  } else {
    if (known == nullptr) refuse(tag + " is no member");
    // The distance from the first element is the index: a member found third gives begin() + 2.
    auto it = list.members.begin() + (known - list.members.data());
    if (request.action == "remove") {
      list.members.erase(it);
      done = "Removed member " + tag;
    } else {
      // What remains here is secret, since run_member sends list elsewhere. The hash alone is
      // replaced; name, callers and minutes stay.
      secret = new_member_secret();
      if (secret.empty()) sysop_fail("qsotrak-sysop: cannot make a random secret\n");
      it->secret_hash = hash_member_secret(secret);
      done = "Gave member " + tag + " a new secret; the old one no longer logs in";
    }
  }
  // The write comes before the log line and the screen: if it fails, the run ends without showing
  // a secret that the file does not hold. The text in done goes to the log, so the secret must
  // stay out of it.
  replace_door_file(MEMBER_FILE, members_file_text(list.members));
  log_event("qsotrak-sysop member: " + done);
  say(done + ".\n");
  if (!secret.empty()) say_secret(tag, secret);
}

}  // namespace

// CLI11 keeps references to the fields of request and fills them while parsing, so request must
// live until then. Callers and minutes keep their defaults, 4 and 15, when their options are not
// given.
CLI::App* add_member_command(CLI::App& app, MemberRequest& request) {
  CLI::App* member =
      app.add_subcommand("member", "keeps the list of member BBSes of a door server (QSOTRAK.MBR)");
  member->require_subcommand(1);
  CLI::App* add = member->add_subcommand("add", "adds a member BBS and shows its new secret once");
  add->add_option("TAG", request.tag, "1 to 8 letters and digits")->required()->type_name("");
  add->add_option("NAME", request.name, "the BBS's name")->required()->type_name("");
  add->add_option("--callers", request.callers, "how many of its callers may play at once (4)")
      ->check(CLI::Range(1, MEMBER_CALLERS_MAX));
  add->add_option("--minutes", request.minutes, "minutes a visit, at most 15 (15)")
      ->check(CLI::Range(1, MEMBER_MINUTES_MAX));
  member->add_subcommand("list", "lists the member BBSes");
  CLI::App* remove = member->add_subcommand("remove", "takes a member BBS off the list");
  CLI::App* secret =
      member->add_subcommand("secret", "gives a member BBS a new secret, shown once");
  for (CLI::App* sub : {remove, secret}) {
    sub->add_option("TAG", request.tag, "the member's tag")->required()->type_name("");
  }
  // The empty filter asks for the subcommands defined, not those parsed, so the loop must follow
  // the last add_subcommand. Each callback holds its own copy of sub and leaves in request the
  // name by which run_member chooses.
  for (CLI::App* sub : member->get_subcommands({})) {
    sub->callback([&request, sub] { request.action = sub->get_name(); });
  }
  member->footer(FOOTER);
  return member;
}

int run_member(const MemberRequest& request) {
  if (request.action == "list") {
    list_members();
  } else {
    change_members(request);
  }
  return 0;
}

}  // namespace qsotrak
