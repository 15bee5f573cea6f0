// Debian's own telnet client, run under a pseudo-terminal, calls a localhost
// port; the test answers as a BBS does (it agrees echo and go-ahead
// suppression with the client) and hands the connection to the door, which
// the caller then uses through the client.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

constexpr const char* TELNET = "/usr/bin/telnet";
constexpr int DOOR_SOCKET = 7;

class TelnetClientTest : public VisitTest {
 protected:
  void TearDown() override {
    client_.reset();
    VisitTest::TearDown();
  }
  std::unique_ptr<DoorProcess> client_;
};

TEST_F(TelnetClientTest, ARealClientReachesTheBoardAndMarksAState) {
  if (access(TELNET, X_OK) != 0) GTEST_SKIP() << "no telnet client (Debian package telnet)";
  write_setup();
  PlayerRecord john = make_player("JOHN", "SMITH", "John", "Smith", "KB9XYZ");
  john.band_select = 0x10;
  john.mode_select = 0x00;
  write_players({john});
  write_file(STANDINGS_FILE, SystemFile().bytes());
  write_file(WINNER_FILE, std::string(WINNER_BLOCK_SIZE, '\0'));

  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));

  Launch as_client;
  as_client.program = TELNET;
  client_ = std::make_unique<DoorProcess>(dir_, std::vector<std::string>{"127.0.0.1", port}, as_client);
  DoorProcess& client = *client_;
  pollfd p{listener, POLLIN, 0};
  ASSERT_GT(poll(&p, 1, WAIT_LIMIT_MS), 0) << client.failure_context();
  int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  ASSERT_GE(connection, 0);
  // The BBS's part: it echoes and sends no go-ahead; the client's answers
  // come before the hand-over or reach the door, which takes them as agreed.
  const std::string negotiation = "\xff\xfb\x01\xff\xfb\x03";
  ASSERT_EQ(write(connection, negotiation.data(), negotiation.size()), static_cast<ssize_t>(negotiation.size()));

  Launch door_launch;
  door_launch.socket = connection;
  door_launch.socket_as = DOOR_SOCKET;
  DoorProcess& door = start({"--socket", std::to_string(DOOR_SOCKET)}, door_launch);
  close(connection);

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

}  // namespace
}  // namespace qsotrak::e2e
