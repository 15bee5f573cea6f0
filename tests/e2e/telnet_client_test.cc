// Debian's own telnet client, run under a pseudo-terminal, calls a localhost
// port; the test answers as a BBS does (it agrees echo and go-ahead
// suppression with the client) and hands the connection to the door, which
// the caller then uses through the client. Or, as inetd does, the test
// hands the connection over with nothing said, and the door, told to with
// --telnet-negotiate, asks the client for character mode itself.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "network.h"
#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

constexpr const char* TELNET = "/usr/bin/telnet";
constexpr int DOOR_SOCKET = 7;

class TelnetClientTest : public VisitTest {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    write_setup();
    PlayerRecord john = make_player("JOHN", "SMITH", "John", "Smith", "KB9XYZ");
    john.band_select = 0x10;
    john.mode_select = 0x00;
    write_players({john});
    write_file(STANDINGS_FILE, SystemFile().bytes());
    write_file(WINNER_FILE, std::string(WINNER_BLOCK_SIZE, '\0'));
  }
  void TearDown() override {
    client_.reset();
    VisitTest::TearDown();
  }

  // Starts the client on a localhost port of the test's and takes its
  // call: the connection's descriptor, or -1.
  int call_from_client() {
    int port_number = 0;
    const int listener = listen_localhost(port_number);
    if (listener < 0) return -1;
    const std::string port = std::to_string(port_number);
    Launch as_client;
    as_client.program = TELNET;
    client_ = std::make_unique<DoorProcess>(dir_, std::vector<std::string>{"127.0.0.1", port}, as_client);
    pollfd p{listener, POLLIN, 0};
    const int connection = poll(&p, 1, WAIT_LIMIT_MS) > 0 ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    close(listener);
    return connection;
  }

  // The door on the connection, inherited as descriptor DOOR_SOCKET.
  DoorProcess& door_on(int connection, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--socket", std::to_string(DOOR_SOCKET)};
    args.insert(args.end(), more.begin(), more.end());
    Launch door_launch;
    door_launch.socket = connection;
    door_launch.socket_as = DOOR_SOCKET;
    DoorProcess& door = start(args, door_launch);
    close(connection);
    return door;
  }

  std::unique_ptr<DoorProcess> client_;
};

TEST_F(TelnetClientTest, ARealClientReachesTheBoardAndMarksAState) {
  if (access(TELNET, X_OK) != 0) GTEST_SKIP() << "no telnet client (Debian package telnet)";
  int connection = call_from_client();
  ASSERT_GE(connection, 0) << (client_ ? client_->failure_context() : "");
  DoorProcess& client = *client_;
  // The BBS's part: it echoes and sends no go-ahead; the client's answers
  // come before the hand-over or reach the door, which takes them as agreed.
  const std::string negotiation = "\xff\xfb\x01\xff\xfb\x03";
  ASSERT_EQ(write(connection, negotiation.data(), negotiation.size()), static_cast<ssize_t>(negotiation.size()));

  DoorProcess& door = door_on(connection);

  ASSERT_TRUE(client.wait_for_prompt(ANY_KEY, 24, 24, 26));
  EXPECT_EQ(client.screen().text_at(4, 27, 8), "╓──────┐");
  client.send(" ");
  ASSERT_TRUE(client.wait_for_prompt(BOARD_PROMPT, 21, 21, 41));
  client.send("oh\r");
  // Its name turns bright green.
  ASSERT_TRUE(client.wait_until(
      [&] { return client.screen().text_at(13, 45, 4) == "OHIO" && client.screen().fg(13, 45) == 32; },
      "OHIO marked"));
  ASSERT_TRUE(client.wait_for_prompt(BOARD_PROMPT, 21, 21, 41));
  client.send("q\r");
  ASSERT_TRUE(client.wait_until([&] { return client.screen().row_contains(9, "Overall Leader"); }, "honor roll"));
  ASSERT_TRUE(client.wait_for_prompt(ANY_KEY, 24, 24, 26));
  client.send(" ");
  EXPECT_EQ(door.wait_for_exit(), 0) << door.failure_context() << client.failure_context();
  auto players = read_players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0].band_marks[OHIO], 0x10);
}

// Nobody has negotiated with the client, which would stay in line mode with
// its own echo; with --telnet-negotiate the door asks for character mode,
// and each key reaches the door as it is typed, without Enter: one key
// answers the title's prompt, and what is typed at the board shows once,
// by the door's echo alone.
TEST_F(TelnetClientTest, ThroughTelnetNegotiateAClientSendsEachKeyAsItIsTyped) {
  if (access(TELNET, X_OK) != 0) GTEST_SKIP() << "no telnet client (Debian package telnet)";
  int connection = call_from_client();
  ASSERT_GE(connection, 0) << (client_ ? client_->failure_context() : "");
  DoorProcess& client = *client_;
  DoorProcess& door = door_on(connection, {"--telnet-negotiate"});

  ASSERT_TRUE(client.wait_for_prompt(ANY_KEY, 24, 24, 26));
  client.send(" ");
  ASSERT_TRUE(client.wait_for_prompt(BOARD_PROMPT, 21, 21, 41)) << door.failure_context();
  client.send("oh");
  ASSERT_TRUE(client.wait_for_prompt(BOARD_PROMPT, 21, 21, 43)) << "the door echoed both keys";
  EXPECT_EQ(client.screen().text_at(21, 41, 4), "oh  ") << "no echo of the client's own";
  client.send("\r");
  ASSERT_TRUE(client.wait_until(
      [&] { return client.screen().text_at(13, 45, 4) == "OHIO" && client.screen().fg(13, 45) == 32; },
      "OHIO marked"));
  ASSERT_TRUE(client.wait_for_prompt(BOARD_PROMPT, 21, 21, 41));
  client.send("q");
  ASSERT_TRUE(client.wait_for_prompt(BOARD_PROMPT, 21, 21, 42));
  client.send("\r");
  ASSERT_TRUE(client.wait_until([&] { return client.screen().row_contains(9, "Overall Leader"); }, "honor roll"));
  ASSERT_TRUE(client.wait_for_prompt(ANY_KEY, 24, 24, 26));
  client.send(" ");
  EXPECT_EQ(door.wait_for_exit(), 0) << door.failure_context() << client.failure_context();
  EXPECT_EQ(read_players().at(0).band_marks[OHIO], 0x10);
}

}  // namespace
}  // namespace qsotrak::e2e
