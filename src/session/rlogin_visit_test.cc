// A door visit of a caller whom a member BBS sends over rlogin, as the
// whole program runs it with --rlogin on the simulated host, whose line
// decodes what it receives as the real one does.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "door/keyboard_input.h"
#include "platform/fixed_text.h"
#include "platform/sim_files.h"
#include "records/data_files.h"
#include "records/members.h"
#include "support/program_fixture.h"

namespace qsotrak {
namespace {

using namespace std::string_literals;
constexpr size_t npos = std::string::npos;

const std::string START = "\0John Smith\0W1AW:s3cret\0ansi-bbs/38400\0"s;
const std::string WINDOW = "\xff\xffss\x00\x19\x00\x50\x00\x00\x00\x00"s;  // 25 rows, 80 columns

class RloginVisitTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    write_config();
    // The member W1AW, whose secret is s3cret.
    write_file(MEMBER_FILE, members_file_text({{"W1AW", "The Hub", 4, 15, hash_member_secret("s3cret")}}));
    sim.decode_line = true;
    sim.peer = "192.0.2.7:1023";
    sim.descriptors[5] = DescriptorKind::stream_socket;
  }
  int run_rlogin() { return run_program({"--rlogin", "--socket", "5"}); }
  std::string log_text() const {
    std::string text;
    for (const std::string& line : sim.log) text += line + "\n";
    return text;
  }
};

// The start, answered with one NUL before anything else; then a new caller
// registers and quits, with a window-size message and a telnet command among
// his keys: the message is no keys, the command is data, and nothing answers
// it.
TEST_F(RloginVisitTest, ANewCallerRegistersAndQuits) {
  sim.line_receive(START);
  sim.line_receive_once_shown(ANY_KEY_PROMPT, "x");
  // The call sign, with a window-size message cut in two between the
  // pieces that the line brings, seconds apart.
  sim.line_receive_once_shown("Enter your CALLSIGN", "kb9" + WINDOW.substr(0, 3));
  sim.at(5, [this] { sim.line_receive(WINDOW.substr(3) + "xyz\xff\xfb\x01\r" "Q\r" "x"); });
  EXPECT_EQ(run_rlogin(), 0) << log_text();
  EXPECT_EQ(sim.line_pending(), 0u);
  EXPECT_TRUE(sim.line_setup.rlogin);
  EXPECT_FALSE(sim.line_setup.telnet);
  EXPECT_EQ(sim.line_setup.descriptor, 5);
  ASSERT_FALSE(sim.line_out.empty());
  EXPECT_EQ(sim.line_out[0], '\0');
  EXPECT_EQ(sim.line_out.find('\0', 1), npos) << "one NUL only";
  EXPECT_EQ(sim.line_out.find("\xff\xfc"), npos) << "no telnet answer";
  EXPECT_TRUE(sim.line_out.starts_with("\0\x1b["s)) << "ANSI: the terminal is ansi-bbs";
  EXPECT_FALSE(file_exists("DORINFO1.DEF"));

  const std::string players = read_file(PLAYER_FILE);
  ASSERT_EQ(players.size(), PLAYER_RECORD_SIZE);
  PlayerRecord john{};
  std::memcpy(&john, players.data(), sizeof john);
  EXPECT_EQ(field_text(john.first_name), "John");
  EXPECT_EQ(field_text(john.last_name), "Smith@W1AW");
  EXPECT_EQ(field_text(john.call_sign), "KB9XYZ\xfb");

  const std::string log = log_text();
  EXPECT_NE(log.find("start: rlogin from 192.0.2.7:1023, member W1AW, caller John Smith@W1AW, rlogin socket 5\n"),
            npos) << log;
  EXPECT_NE(log.find("end: exit 0, quit"), npos) << log;
  EXPECT_EQ(log.find("s3cret"), npos) << "the secret is never logged";
}

// A start that is not whole ends the program with 1 and the reason in the
// log, and nothing at all sent or written: no answer, no screen, no system
// files.
TEST_F(RloginVisitTest, AStartThatIsNotWholeEndsWithNothingSent) {
  struct Case {
    std::string bytes;
    std::string logged;
    int64_t ms;  // when the program ended
  } cases[] = {
      {"\0John Smith\0W1AW:s3c"s,
       "end: exit 1, rlogin start from 192.0.2.7:1023 refused: the start was not whole within 10 seconds "
       "(20 bytes came)",
       10052},
      {"\0John Smith\0W1AW:"s + std::string(100, 's') + "\0"s,
       "end: exit 1, rlogin start from 192.0.2.7:1023 refused: the server user name is longer than 96 bytes", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    reset_layers_under_test();
    SimHost fresh;
    set_host(&fresh);
    fresh.peer = sim.peer;
    fresh.descriptors[5] = DescriptorKind::stream_socket;
    fresh.line_receive(c.bytes);
    EXPECT_EQ(run_rlogin(), 1);
    EXPECT_EQ(fresh.line_out, "");
    EXPECT_EQ(fresh.console, "");
    EXPECT_EQ(fresh.errors, "");
    EXPECT_EQ(fresh.claim_count, 0);
    EXPECT_EQ(fresh.now_ms(), c.ms);
    EXPECT_EQ(fresh.log, std::vector<std::string>{"12/22/26 00:00:00 [4242] " + c.logged});
    EXPECT_FALSE(file_exists(STANDINGS_FILE));
    set_host(&sim);
  }
}

// The connection's end in the middle of the visit is a hang-up: exit 99.
// A caller whose BBS is no member, gives a wrong secret or none, or whose
// member's places are all taken is told so in one line after the start's
// answer, and the log names the member's tag and address, never a secret.
TEST_F(RloginVisitTest, TheMemberListDecidesWhoComesIn) {
  struct Case {
    std::string server_user;
    int held;  // the member's slots held by other callers
    std::string shown;
  } cases[] = {
      {"N0BBS:s3cret", 0, "Your BBS is no member of this door server."},
      {"W1AW:s3creT", 0, "Your BBS did not give this door server its secret; its sysop can ask for a new one."},
      {"W1AW", 0, "Your BBS did not give this door server its secret; its sysop can ask for a new one."},
      {"W1AW:s3cret", 4, "All 4 places of your BBS are taken; please call again later."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server_user);
    reset_layers_under_test();
    sim.line_out.clear();
    sim.log.clear();
    sim.disk.clear_faults();
    for (int slot = 1; slot <= c.held; ++slot) {
      sim.disk.fail(FileOp::lock, 1, EAGAIN, "W1AW.S0" + std::to_string(slot));
    }
    sim.line_receive("\0John Smith\0"s + c.server_user + "\0ansi/38400\0"s);
    EXPECT_EQ(run_rlogin(), 1);
    EXPECT_EQ(sim.line_out, "\0"s + c.shown + "\r\n");
    const std::string log = log_text();
    const std::string tag = c.server_user.substr(0, c.server_user.find(':'));
    EXPECT_NE(log.find("rlogin caller from 192.0.2.7:1023, member " + tag + ", refused: " + c.shown),
              npos) << log;
    EXPECT_EQ(log.find("s3cre"), npos) << "no secret in the log";
    EXPECT_FALSE(file_exists(PLAYER_FILE));
  }
}

// The same name from two members is two players; a caller of one member can
// never sign on as another member's player by putting an @ in his name.
TEST_F(RloginVisitTest, AMembersCallersArePlayersOfTheirOwn) {
  write_file(MEMBER_FILE, members_file_text({{"W1AW", "The Hub", 4, 15, hash_member_secret("s3cret")},
                                             {"K2BBS", "Second", 4, 15, hash_member_secret("other")}}));
  const auto visit = [&](const std::string& name, const std::string& member, const std::string& call) {
    reset_layers_under_test();
    sim.line_receive("\0"s + name + "\0"s + member + "\0ansi/38400\0"s);
    sim.line_receive_once_shown(ANY_KEY_PROMPT, "x");
    sim.line_receive_once_shown("Enter your CALLSIGN", call + "\rQ\rx");
    return run_rlogin();
  };
  ASSERT_EQ(visit("John Smith", "W1AW:s3cret", "kb9xyz"), 0) << log_text();
  ASSERT_EQ(visit("John Smith", "K2BBS:other", "kb9xyz"), 0) << log_text();
  ASSERT_EQ(visit("John Smith@W1AW", "K2BBS:other", "kb9@w1aw"), 0) << log_text();
  const std::string players = read_file(PLAYER_FILE);
  ASSERT_EQ(players.size(), 3 * PLAYER_RECORD_SIZE);
  std::vector<std::string> names;
  for (size_t i = 0; i < 3; ++i) {
    PlayerRecord p{};
    std::memcpy(&p, players.data() + i * PLAYER_RECORD_SIZE, sizeof p);
    names.push_back(std::string(field_text(p.last_name)) + " / " + std::string(field_text(p.display_last)) +
                    " / " + std::string(field_text(p.call_sign)));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Smith@W1AW / Smith@W1AW / KB9XYZ", "Smith@K2BBS / Smith@K2BBS / KB9XYZ",
                                             "SmithW1AW@K2BBS / SMITHW1AW@K2BBS / KB9W1AW"}));
}

TEST_F(RloginVisitTest, AHangUpMidVisitEndsWith99) {
  sim.line_receive(START);
  sim.line_receive_once_shown(ANY_KEY_PROMPT, "x");
  sim.at(30, [this] { sim.set_caller_gone(true); });
  EXPECT_EQ(run_rlogin(), 99);
  EXPECT_NE(log_text().find("end: exit 99, hang-up"), npos) << log_text();
}

TEST_F(RloginVisitTest, NoQsotrakCfgIsTheConfigurationError) {
  std::remove("QSOTRAK.CFG");
  sim.line_receive(START);
  EXPECT_EQ(run_rlogin(), 1);
  EXPECT_EQ(sim.errors, "SysOp: There is a configuration error!Returning to BBS......");
  EXPECT_EQ(sim.line_out, "");
  EXPECT_EQ(sim.raw_reads, 0) << "the start is not read";
}

}  // namespace
}  // namespace qsotrak
