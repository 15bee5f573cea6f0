// qsotrak-sysop member as the door server's sysop runs it.
#include "sysop/member_command.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "door/file_names.h"
#include "platform/sim_files.h"
#include "records/members.h"
#include "support/sysop_fixture.h"

namespace qsotrak {
namespace {

using testing_players::read_bytes;

// Looks at a run from two sides: secret_in takes the secret from the printed text, and member
// reads the list from disk again, so a test can hold what the sysop was told against what was
// stored.
class MemberCommandTest : public SysopTest {
 protected:
  // The secret that `add` or `secret` showed.
  static std::string secret_in(const std::string& out) {
    const std::string mark = "Secret of ";
    const size_t at = out.find(mark);
    // Output without a secret gives an empty string, which the failed write in the last test
    // relies on.
    if (at == std::string::npos) return "";
    const size_t colon = out.find(": ", at);
    // For SYNC1 at the start of the output the colon is at 15 and the secret begins at 17; with
    // the line end at 49 the length is 49 - 15 - 2 = 32.
    return out.substr(colon + 2, out.find('\n', colon) - colon - 2);
  }
  Member member(const std::string& tag) {
    const std::optional<MemberList> list = read_members();
    const Member* m = list ? find_member(*list, tag) : nullptr;
    // An unreadable list and an unknown tag both give a blank Member, so an empty tag tells that
    // no such member was found.
    return m == nullptr ? Member{} : *m;
  }
};

TEST_F(MemberCommandTest, AddShowsTheSecretOnceAndKeepsOnlyItsHash) {
  // Emptied first, so that the loop below sees the lines logged from this add onward.
  sim.log.clear();
  const Run add = sysop({"member", "add", "sync1", "Synchro Ham BBS", "--callers", "3",
                         "--minutes", "10"});
  ASSERT_EQ(add.code, 0) << add.err;
  const std::string secret = secret_in(add.out);
  ASSERT_EQ(secret.size(), 32u) << add.out;
  EXPECT_NE(add.out.find("server user name SYNC1:" + secret), std::string::npos);
  const Member m = member("SYNC1");
  EXPECT_EQ(m.name, "Synchro Ham BBS");
  EXPECT_EQ(m.callers, 3);
  EXPECT_EQ(m.minutes, 10);
  EXPECT_TRUE(member_secret_matches(m, secret));
  // Searches the raw bytes, so the secret would be found in whatever field or line it stood.
  EXPECT_EQ(read_bytes(MEMBER_FILE).find(secret), std::string::npos);
  for (const std::string& line : sim.log) EXPECT_EQ(line.find(secret), std::string::npos) << line;

  const Run list = sysop({"member", "list"});
  EXPECT_EQ(list.code, 0);
  EXPECT_EQ(list.out, "TAG       CALLERS  MINUTES  NAME\nSYNC1           3       10  Synchro Ham BBS\n");
  EXPECT_EQ(list.out.find(secret), std::string::npos);
}

TEST_F(MemberCommandTest, ANewSecretRetiresTheOldAndRemoveEndsTheMember) {
  const std::string first = secret_in(sysop({"member", "add", "W1AW", "Hub"}).out);
  const Run again = sysop({"member", "secret", "w1aw"});
  ASSERT_EQ(again.code, 0);
  const std::string second = secret_in(again.out);
  EXPECT_NE(second, first);
  EXPECT_FALSE(member_secret_matches(member("W1AW"), first));
  EXPECT_TRUE(member_secret_matches(member("W1AW"), second));
  // The name outlives the new secret, because change_members alters the entry in place.
  EXPECT_EQ(member("W1AW").name, "Hub");
  EXPECT_EQ(sysop({"member", "remove", "W1AW"}).code, 0);
  EXPECT_TRUE(member("W1AW").tag.empty());
}

TEST_F(MemberCommandTest, RefusalsAndFailuresChangeNothing) {
  ASSERT_EQ(sysop({"member", "add", "SYNC1", "Synchro"}).code, 0);
  const std::string before = read_bytes(MEMBER_FILE);
  struct Case {
    std::vector<std::string> args;
    std::string err;
    int code;
  };
  const std::vector<Case> cases = {
      {{"member", "add", "sync1", "Again"},
       "qsotrak-sysop: SYNC1 is a member already; nothing was changed.\n", 1},
      {{"member", "add", "SYNC:1", "Colon"},
       "qsotrak-sysop: a tag is 1 to 8 letters and digits, not \"SYNC:1\"; nothing was changed.\n", 1},
      {{"member", "add", "NEW", "Tab\there"},
       "qsotrak-sysop: a BBS name is 1 to 60 characters without control characters; nothing was "
       "changed.\n", 1},
      {{"member", "remove", "NOBODY"}, "qsotrak-sysop: NOBODY is no member; nothing was changed.\n", 1},
      {{"member", "secret", "NOBODY"}, "qsotrak-sysop: NOBODY is no member; nothing was changed.\n", 1},
  };
  for (const Case& c : cases) {
    // The tag is the third argument in each case, so a failure is labelled with it.
    SCOPED_TRACE(c.args[2]);
    const Run run = sysop(c.args);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(read_bytes(MEMBER_FILE), before);
  }
  // The option's range starts at 1, so 0 is refused while the command line is parsed, before
  // change_members runs.
  EXPECT_NE(sysop({"member", "add", "NEW", "x", "--callers", "0"}).code, 0);
  // When the rename fails, the new secret is already made and its hash is in the list being
  // written. This holds change_members to its order: write first, show after.
  sim.disk.fail(FileOp::rename, 1, EXDEV, MEMBER_FILE);
  const Run failed = sysop({"member", "secret", "SYNC1"});
  EXPECT_EQ(failed.code, 1);
  EXPECT_EQ(failed.err, "qsotrak-sysop: cannot write QSOTRAK.MBR: Invalid cross-device link\n");
  EXPECT_EQ(secret_in(failed.out), "") << "a secret that was not kept is never shown";
  EXPECT_EQ(read_bytes(MEMBER_FILE), before);
}

}  // namespace
}  // namespace qsotrak
