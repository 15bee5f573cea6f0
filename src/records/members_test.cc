/*
 * Checks the member list, the secrets and the caller slots against a simulated disk, whose faults
 * stand in for read errors and for locks held by other nodes. The list is written as text and read
 * back, so the writer and the reader are tested against each other. The tests of tags and secrets
 * touch no files and need no fixture.
 */
#include "records/members.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "door/file_names.h"
#include "platform/sim_files.h"
#include "support/host_fixture.h"

namespace qsotrak {
namespace {

class MembersTest : public HostTest {};

TEST(MemberTag, LettersAndDigitsUpToEight) {
  for (const char* ok : {"A", "SYNC1", "abc", "12345678"}) EXPECT_TRUE(valid_member_tag(ok)) << ok;
  // "A.S01" is refused because a dot would let a tag look like a slot file's name.
  for (const char* bad : {"", "123456789", "A B", "A:B", "A.S01", "A\t", "\xC4"}) {
    EXPECT_FALSE(valid_member_tag(bad)) << bad;
  }
  EXPECT_TRUE(valid_member_name("Ham Shack BBS"));
  EXPECT_FALSE(valid_member_name(""));
  EXPECT_FALSE(valid_member_name("Tab\there"));
  EXPECT_FALSE(valid_member_name(std::string(61, 'x')));
}

TEST_F(MembersTest, TheListReadsBackAsWrittenAndPassesOverDamagedLines) {
  // Hashes as short as these read back unharmed, since the reader does not look into that field.
  const std::vector<Member> members = {{"SYNC1", "Synchro Ham BBS", 4, 10, "blake2b$aa$bb"},
                                       {"W1AW", "The Hub", 99, 15, "blake2b$cc$dd"}};
  write_file(MEMBER_FILE, members_file_text(members) +
                              "BAD TAG\t4\t60\th\tName\r\n"        // a tag with a blank
                              "OK2\t0\t60\th\tName\r\n"            // no callers at all
                              "OK3\t4\t60\th\r\n"                  // a field short
                              "sync1\t4\t60\th\tTwice\r\n"         // a tag already given
                              "OK4\t4\t60\th\t" + std::string(300, 'x') + "\r\n");
  const std::optional<MemberList> list = read_members();
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->members.size(), 2u);
  EXPECT_EQ(list->damaged_lines, 5);
  // Comparing the written text covers every field of both members at once, and their order.
  EXPECT_EQ(members_file_text(list->members), members_file_text(members));
  EXPECT_EQ(find_member(*list, "sync1"), &list->members[0]);
  // The beginning of a tag is not enough; the whole of it must match.
  EXPECT_EQ(find_member(*list, "SYNC"), nullptr);
}

TEST_F(MembersTest, NoFileIsNoMemberAndAnUnreadableOneIsAnError) {
  const std::optional<MemberList> none = read_members();
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->members.empty());
  write_file(MEMBER_FILE, "");
  // The file is empty, yet read_members still asks for its 0 bytes, so the failing read is met.
  sim.disk.fail(FileOp::read, 1, EIO, MEMBER_FILE);
  EXPECT_FALSE(read_members().has_value());
}

TEST(MemberSecret, OnlyTheSecretItselfMatchesItsSaltedHash) {
  const std::string secret = new_member_secret();
  EXPECT_EQ(secret.size(), 32u);
  EXPECT_NE(new_member_secret(), secret);
  Member m;
  m.secret_hash = hash_member_secret(secret);
  EXPECT_EQ(m.secret_hash.find(secret), std::string::npos);
  EXPECT_NE(hash_member_secret(secret), m.secret_hash) << "a fresh salt each time";
  EXPECT_TRUE(member_secret_matches(m, secret));
  std::string wrong = secret;
  // Only the last character changes, and surely to another one, so the first 31 still agree with
  // the secret.
  wrong.back() = wrong.back() == 'a' ? 'b' : 'a';
  for (const std::string& other : {wrong, secret.substr(1), secret + "x", std::string()}) {
    EXPECT_FALSE(member_secret_matches(m, other)) << other;
  }
  // In turn: one part instead of three, hex too short for the salt, another kind of hash, and text
  // that is not hex.
  for (const char* damaged : {"", "blake2b$00$00", "md5$x$y", "blake2b$zz$zz"}) {
    m.secret_hash = damaged;
    EXPECT_FALSE(member_secret_matches(m, secret)) << damaged;
  }
}

TEST_F(MembersTest, ACallerTakesTheFirstFreeSlotOfHisMember) {
  const Member m{"SYNC1", "Synchro", 2, 15, ""};
  sim.disk.fail(FileOp::lock, 1, EAGAIN, "SYNC1.S01");  // held by another node's caller
  std::unique_ptr<MemberSlot> slot = take_member_slot(m);
  ASSERT_NE(slot, nullptr);
  bool second = false;
  // A MemberSlot does not tell which file it holds, so the disk's record of events has to show
  // that the lock on the second slot succeeded.
  for (const auto& e : sim.disk.events) {
    if (e.op == FileOp::lock && e.name == "SYNC1.S02" && e.error == 0) second = true;
  }
  EXPECT_TRUE(second);
  sim.disk.clear_faults();
  // Now every lock fails. With 2 callers allowed, the search ends after SYNC1.S02 and gives null.
  sim.disk.fail(FileOp::lock, 0, EAGAIN);
  EXPECT_EQ(take_member_slot(m), nullptr) << "every slot held: over its callers";
}

}  // namespace
}  // namespace qsotrak
