// A caller whom a member BBS sends over rlogin: the door run with --rlogin
// on a socket it inherits (--socket N) from the test's own accept, as a
// front-end hands one over, or on standard input and output and on
// descriptor 3 as inetd and systemd hand one over (systemd-socket-activate
// standing in for them), with a small rlogin client of the test's own; and
// Debian's rlogin client under a pseudo-terminal.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "network.h"
#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

constexpr int DOOR_SOCKET = 5;
const std::string START = "\0John Smith\0W1AW:s3cret\0ansi/38400\0"s;
const std::string WINDOW = "\xff\xffss\x00\x19\x00\x50\x00\x00\x00\x00"s;  // 25 rows, 80 columns

class RloginTest : public VisitTest {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    write_config();
    // The member W1AW, whose secret is s3cret: its salted hash, as
    // qsotrak-sysop member add keeps it.
    write_file("QSOTRAK.MBR", "W1AW\t4\t15\tblake2b$000102030405060708090a0b0c0d0e0f$9acef44e034e09bea3f7397effc13699b36537cc17632fe2b841b053db56ffee\tThe Hub\r\n");
    write_file(STANDINGS_FILE, SystemFile().bytes());
    write_file(WINNER_FILE, std::string(WINNER_BLOCK_SIZE, '\0'));
  }

  // The door with --rlogin on the harness's connection, which is the
  // caller's end: raw bytes, no telnet.
  DoorProcess& start_rlogin() {
    Launch launch;
    launch.socket_as = DOOR_SOCKET;
    launch.raw_connection = true;
    return start({"--rlogin", "--socket", std::to_string(DOOR_SOCKET)}, launch);
  }

  // John, already a player, on 20 m.
  void john_on_20m() const {
    PlayerRecord john = make_player("John", "Smith@W1AW", "John", "Smith@W1AW", "KB9XYZ");
    john.band_select = 0x10;
    john.mode_select = 0x00;
    write_players({john});
  }

  ::testing::AssertionResult texas_marked(DoorProcess& door) {
    return door.wait_until([&] { return screen().text_at(11, 62, 5) == "TEXAS" && screen().fg(11, 62) == 32; },
                           "TEXAS marked");
  }
};

TEST_F(RloginTest, ANewCallerRegistersAndQuits) {
  DoorProcess& door = start_rlogin();
  door.send(START);
  ASSERT_TRUE(at_title());
  door.send(" ");
  ASSERT_TRUE(door.wait_for_prompt(CALLSIGN_PROMPT, 24, 24, 45));
  door.send("KB9XYZ\r");
  ASSERT_TRUE(at_board(true));
  door.send("q\r");
  ASSERT_TRUE(at_honor_roll());
  door.send(" ");
  leaves_normally(false);
  EXPECT_NE(door.console_output().find("QSOTRAK v. 1.0"), std::string::npos) << "the banner is the sysop's";
  ASSERT_FALSE(door.output().empty());
  EXPECT_EQ(door.output()[0], '\0') << "the answer comes first";
  EXPECT_EQ(door.output().find('\0', 1), std::string::npos) << "and once";
  EXPECT_EQ(door.error_output(), "");
  const auto players = read_players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(field(players[0].first_name), "John");
  EXPECT_EQ(field(players[0].last_name), "Smith@W1AW");
  EXPECT_EQ(field(players[0].call_sign), "KB9XYZ");
  const std::string log = read_file("QSOTRAK.LOG");
  EXPECT_NE(log.find("start: rlogin from 127.0.0.1:"), std::string::npos) << log;
  EXPECT_NE(log.find(", member W1AW, caller John Smith@W1AW, rlogin socket 5\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("end: exit 0, quit\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("s3cret"), std::string::npos) << "the secret is never logged";
}

// The client's window-size messages, cut anywhere, are never keys; the
// bytes the door sends are raw 8-bit (box drawing, a 255 is no IAC IAC).
TEST_F(RloginTest, WindowSizesMidVisitAreNoKeys) {
  john_on_20m();
  DoorProcess& door = start_rlogin();
  door.send(START.substr(0, 7));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  door.send(START.substr(7) + WINDOW);
  ASSERT_TRUE(at_title());
  expect_text(4, 27, "╓──────┐");
  EXPECT_NE(door.output().find("\xd6\xc4\xc4"), std::string::npos) << "code page 437 as it is";
  door.send(" ");
  ASSERT_TRUE(at_board(false));
  door.send("T" + WINDOW.substr(0, 5));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  door.send(WINDOW.substr(5) + "X" + WINDOW.substr(0, 2));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  door.send(WINDOW.substr(2) + "\r");
  ASSERT_TRUE(texas_marked(door));
  ASSERT_TRUE(at_board(false));
  door.send("q\r");
  ASSERT_TRUE(at_honor_roll());
  door.send(" ");
  leaves_normally(false);
  EXPECT_EQ(read_players().at(0).band_marks[TEXAS], 0x10);
}

// A start that does not come whole within 10 seconds, one with a field
// longer than its limit, one cut short by the end of the connection: the
// door sends nothing, logs why and ends with 1.
TEST_F(RloginTest, AStartThatIsNotWholeGetsNothing) {
  struct Case {
    std::string bytes;
    bool close;
    std::string logged;
    int within_ms;
  } cases[] = {
      {"\0"s + std::string(65, 'J'), false, "the client user name is longer than 64 bytes", 1000},
      {"\0John\0W1"s, true, "the connection ended after 8 bytes of the start", 1000},
      {"\0John\0W1AW:s3cret\0ansi"s, false, "the start was not whole within 10 seconds (22 bytes came)", 11500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    DoorProcess& door = start_rlogin();
    const auto sent = Clock::now();
    door.send(c.bytes);
    if (c.close) door.hang_up();
    EXPECT_EQ(door.wait_for_exit(c.within_ms + 2000), 1) << door.failure_context();
    const auto took = Clock::now() - sent;
    EXPECT_LT(took, std::chrono::milliseconds(c.within_ms));
    if (c.within_ms > 10000) {
      EXPECT_GE(took, std::chrono::seconds(10));
    }
    EXPECT_EQ(door.output(), "") << "nothing sent";
    EXPECT_EQ(door.error_output(), "");
    const std::string log = read_file("QSOTRAK.LOG");
    EXPECT_NE(log.find("end: exit 1, rlogin start from 127.0.0.1:"), std::string::npos) << log;
    EXPECT_NE(log.find(" refused: " + c.logged + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("start: rlogin"), std::string::npos);
  }
}

// The connection's end in the middle of the board: 99 within a second.
TEST_F(RloginTest, TheEndOfTheConnectionIsAHangUp) {
  john_on_20m();
  const std::string before = read_file(PLAYER_FILE);
  DoorProcess& door = start_rlogin();
  door.send(START);
  ASSERT_TRUE(at_title());
  door.send(" ");
  ASSERT_TRUE(at_board(false));
  door.send("TX\r");
  ASSERT_TRUE(texas_marked(door));
  ASSERT_TRUE(at_board(false));
  const auto hung_up = Clock::now();
  door.hang_up();
  EXPECT_EQ(door.wait_for_exit(1000), 99) << door.failure_context();
  EXPECT_LT(Clock::now() - hung_up, std::chrono::seconds(1));
  EXPECT_EQ(read_file(PLAYER_FILE), before) << "the marks of the visit are not saved";
  EXPECT_NE(read_file("QSOTRAK.LOG").find("end: exit 99, hang-up"), std::string::npos);
}

// inetd hands the connection over as standard input and output, systemd
// (Accept=yes) as descriptor 3, which the door is told with --socket 3.
TEST_F(RloginTest, UnderInetdAndSystemdSocketActivation) {
  constexpr const char* ACTIVATE = "/usr/bin/systemd-socket-activate";
  if (access(ACTIVATE, X_OK) != 0) GTEST_SKIP() << "no systemd-socket-activate (Debian package systemd)";
  struct Case {
    const char* name;
    std::vector<std::string> passing;
    std::vector<std::string> door;
    std::string line;
  } cases[] = {
      {"inetd", {"--inetd"}, {"--rlogin"}, "rlogin on standard input and output"},
      {"systemd", {}, {"--rlogin", "--socket", "3"}, "rlogin socket 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(path(PLAYER_FILE).c_str());
    std::remove(path("QSOTRAK.LOG").c_str());
    int port = 0;
    const int probe = listen_localhost(port);
    ASSERT_GE(probe, 0);
    close(probe);
    std::vector<std::string> args{"-l", "127.0.0.1:" + std::to_string(port), "-a"};
    args.insert(args.end(), c.passing.begin(), c.passing.end());
    args.push_back(QSOTRAK_BINARY);
    args.insert(args.end(), c.door.begin(), c.door.end());
    Launch launch;
    launch.program = ACTIVATE;
    DoorProcess& activate = start(args, launch);
    ASSERT_TRUE(activate.wait_until([&] { return activate.error_output().find("Listening on") != std::string::npos; },
                                    "listening"));
    RloginClient client(port);
    ASSERT_TRUE(client.connected());
    client.send(START);
    ASSERT_TRUE(client.wait_for_prompt(ANY_KEY, 24, 26));
    EXPECT_EQ(client.output()[0], '\0');
    client.send(" ");
    ASSERT_TRUE(client.wait_for_prompt(CALLSIGN_PROMPT, 24, 45));
    client.send("KB9XYZ\r");
    ASSERT_TRUE(client.wait_for_prompt(BOARD_PROMPT_ALL, 21, 30));
    client.send("q\r");
    ASSERT_TRUE(client.wait_for_prompt(ANY_KEY, 24, 26));
    client.send(" ");
    ASSERT_TRUE(client.wait_until([&] { return client.closed(); }, "the door's end of the connection"));
    EXPECT_EQ(client.output().find("QSOTRAK v. 1.0"), std::string::npos) << "no banner on the line";
    EXPECT_EQ(read_players().size(), 1u);
    const std::string log = read_file("QSOTRAK.LOG");
    EXPECT_NE(log.find("caller John Smith@W1AW, " + c.line + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("end: exit 0, quit"), std::string::npos) << log;
    activate.hang_up();
    door_.reset();
  }
}

// Debian's rlogin client calls a localhost port as the member BBS does; the
// test accepts and hands the connection to the door. The client sends its
// own login as the client user, which is the caller's name, and -l as the
// server user, the member's TAG:SECRET.
TEST_F(RloginTest, DebiansRloginClient) {
  constexpr const char* RLOGIN = "/usr/bin/rlogin";
  if (access(RLOGIN, X_OK) != 0) GTEST_SKIP() << "no rlogin client (Debian package rsh-redone-client)";
  const passwd* me = getpwuid(getuid());
  ASSERT_NE(me, nullptr);
  const std::string login = me->pw_name;
  int port = 0;
  const int listener = listen_localhost(port);
  ASSERT_GE(listener, 0);
  Launch as_client;
  as_client.program = RLOGIN;
  DoorProcess client(dir_, {"-l", "W1AW:s3cret", "-p", std::to_string(port), "127.0.0.1"}, as_client);
  pollfd p{listener, POLLIN, 0};
  ASSERT_GT(poll(&p, 1, WAIT_LIMIT_MS), 0) << client.failure_context();
  const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  ASSERT_GE(connection, 0);
  Launch door_launch;
  door_launch.socket = connection;
  door_launch.socket_as = 7;
  DoorProcess& door = start({"--rlogin", "--socket", "7"}, door_launch);
  close(connection);

  ASSERT_TRUE(client.wait_for_prompt(ANY_KEY, 24, 24, 26));
  EXPECT_EQ(client.screen().text_at(4, 27, 8), "╓──────┐");
  client.send(" ");
  ASSERT_TRUE(client.wait_for_prompt(CALLSIGN_PROMPT, 24, 24, 45));
  client.send("K1ABC\r");
  ASSERT_TRUE(client.wait_for_prompt(BOARD_PROMPT_ALL, 21, 21, 30));
  client.send("q\r");
  ASSERT_TRUE(client.wait_until([&] { return client.screen().row_contains(9, "Overall Leader"); }, "honor roll"));
  ASSERT_TRUE(client.wait_for_prompt(ANY_KEY, 24, 24, 26));
  client.send(" ");
  EXPECT_EQ(door.wait_for_exit(), 0) << door.failure_context() << client.failure_context();
  EXPECT_EQ(client.wait_for_exit(), 0) << "the client ends with the connection";
  const auto players = read_players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(field(players[0].first_name), login.substr(0, 40));
  EXPECT_EQ(field(players[0].last_name), "@W1AW") << "a one-word name is a player of his BBS too";
  EXPECT_EQ(field(players[0].call_sign), "K1ABC");
  const std::string log = read_file("QSOTRAK.LOG");
  EXPECT_NE(log.find(", member W1AW, caller " + login), std::string::npos) << log;
}

}  // namespace
}  // namespace qsotrak::e2e
