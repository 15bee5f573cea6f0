// A caller on a telnet socket that the door inherits, as a BBS hands one
// over with --socket N: the whole visit from the caller's end of a localhost
// TCP connection, with telnet commands among his keys; the end of the
// connection as his hang-up.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>

#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

constexpr int DOOR_SOCKET = 5;  // the descriptor the door inherits

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}
constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240, NOP = 241;
constexpr int ECHO_OPTION = 1, TTYPE = 24, NAWS = 31;

class SocketCallerTest : public VisitTest {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    // The drop file says local; the socket on the command line makes him
    // a caller on the line.
    write_setup();
    PlayerRecord john = make_player("JOHN", "SMITH", "John", "Smith", "KB9XYZ");
    john.band_select = 0x10;
    john.mode_select = 0x00;
    write_players({john});
    before_ = read_file(PLAYER_FILE);
    write_file(STANDINGS_FILE, SystemFile().bytes());
    write_file(WINNER_FILE, std::string(WINNER_BLOCK_SIZE, '\0'));
  }

  DoorProcess& start_on_socket(std::vector<std::string> more = {}, bool utf8 = false) {
    std::vector<std::string> args{"--socket", std::to_string(DOOR_SOCKET)};
    args.insert(args.end(), more.begin(), more.end());
    Launch launch;
    launch.socket_as = DOOR_SOCKET;
    launch.utf8_screen = utf8;
    return start(args, launch);
  }

  std::string before_;
};

TEST_F(SocketCallerTest, WholeVisitWithTelnetCommandsAmongTheKeys) {
  DoorProcess& door = start_on_socket();
  ASSERT_TRUE(at_title());
  expect_text(4, 27, "╓──────┐");
  EXPECT_EQ(door.telnet_commands(), "") << "the door starts no negotiation";

  // A late answer to the BBS's negotiation, a window size, then the key.
  door.send(bytes({IAC, DO, ECHO_OPTION, IAC, WILL, NAWS, IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE}) + " ");
  ASSERT_TRUE(at_board(false));
  EXPECT_EQ(door.telnet_commands(), bytes({IAC, WILL, ECHO_OPTION, IAC, DONT, NAWS}));

  // IAC IAC is the byte 255, which is no key here; the commands are no keys either.
  door.send("T" + bytes({IAC, IAC, IAC, NOP, IAC, DO, TTYPE}) + "X" + bytes({IAC, DO, ECHO_OPTION}) + "\r");
  ASSERT_TRUE(door.wait_until([&] { return screen().text_at(11, 62, 5) == "TEXAS"; }, "TEXAS marked"));
  expect_text(11, 62, "TEXAS", 32, true);
  expect_text(6, 38, " 1");
  ASSERT_TRUE(at_board(false));
  EXPECT_EQ(door.telnet_commands(), bytes({IAC, WILL, ECHO_OPTION, IAC, DONT, NAWS, IAC, WONT, TTYPE}))
      << "a request that only confirms gets no answer";
  door.send("q\r");
  ASSERT_TRUE(at_honor_roll());
  door.send(" ");
  leaves_normally(false);

  EXPECT_EQ(door.output().find("QSOTRAK v. 1.0"), std::string::npos) << "the banner is the sysop's";
  EXPECT_EQ(door.error_output(), "");
  // The sysop's console shows the visit and the banner.
  EXPECT_NE(door.console_output().find("Any key to continue . . ."), std::string::npos);
  EXPECT_NE(door.console_output().find("QSOTRAK v. 1.0"), std::string::npos);
  auto players = read_players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0].band_marks[TEXAS], 0x10);
  EXPECT_NE(read_file("QSOTRAK.LOG").find("caller JOHN SMITH, telnet socket 5\r\n"), std::string::npos);
}

// With --telnet-negotiate the door asks for character mode before its
// first screen; the client's agreement gets no answer, and every byte
// after the requests is the one the door sends without the option.
TEST_F(SocketCallerTest, TelnetNegotiateAsksForCharacterModeBeforeTheTitle) {
  constexpr int SUPPRESS_GO_AHEAD = 3;
  const std::string asked =
      bytes({IAC, WILL, ECHO_OPTION, IAC, WILL, SUPPRESS_GO_AHEAD, IAC, DO, SUPPRESS_GO_AHEAD});
  const std::string agreed =
      bytes({IAC, DO, ECHO_OPTION, IAC, DO, SUPPRESS_GO_AHEAD, IAC, WILL, SUPPRESS_GO_AHEAD});
  std::string plain;
  for (bool negotiate : {false, true}) {
    SCOPED_TRACE(negotiate ? "--telnet-negotiate" : "no option");
    DoorProcess& door = start_on_socket(negotiate ? std::vector<std::string>{"--telnet-negotiate"}
                                                  : std::vector<std::string>{});
    ASSERT_TRUE(at_title());
    EXPECT_EQ(door.telnet_commands(), negotiate ? asked : "");
    door.send((negotiate ? agreed : "") + " ");
    ASSERT_TRUE(at_board(false));
    door.send("TX\r");
    ASSERT_TRUE(door.wait_until([&] { return screen().text_at(11, 62, 5) == "TEXAS"; }, "TEXAS marked"));
    ASSERT_TRUE(at_board(false));
    EXPECT_EQ(door.telnet_commands(), negotiate ? asked : "") << "the agreement gets no answer";
    if (negotiate) {
      ASSERT_TRUE(door.output().starts_with(asked));
      EXPECT_EQ(door.output().substr(asked.size()), plain) << "the same bytes after the requests";
    } else {
      plain = door.output();
    }
    door.hang_up();  // nothing is saved: the second visit finds the same files
    EXPECT_EQ(door.wait_for_exit(), 99) << door.failure_context();
  }
}

// The caller's connection closes, or is reset, in the middle of the board:
// the door is back at the BBS with 99 within a second.
TEST_F(SocketCallerTest, TheEndOfTheConnectionIsAHangUp) {
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "closed");
    DoorProcess& door = start_on_socket();
    ASSERT_TRUE(at_title());
    door.send(" ");
    ASSERT_TRUE(at_board(false));
    door.send("TX\r");
    ASSERT_TRUE(door.wait_until([&] { return screen().text_at(11, 62, 5) == "TEXAS"; }, "TEXAS marked"));
    ASSERT_TRUE(at_board(false));
    if (reset) door.reset_connection();
    auto hung_up = std::chrono::steady_clock::now();
    door.hang_up();
    EXPECT_EQ(door.wait_for_exit(1000), 99) << door.failure_context();
    EXPECT_LT(std::chrono::steady_clock::now() - hung_up, std::chrono::seconds(1));
    EXPECT_EQ(read_file(PLAYER_FILE), before_) << "the marks of the visit are not saved";
    EXPECT_EQ(door.error_output(), "");
  }
  const std::string log = read_file("QSOTRAK.LOG");
  EXPECT_NE(log.find("end: exit 99, hang-up"), std::string::npos) << log;
}

// A BBS that writes a DOOR32.SYS of comm type 2 names the socket there: the
// door reads the handle from it and talks telnet on it, as with --socket.
TEST_F(SocketCallerTest, ADoor32SysNamesTheSocket) {
  write_file("door32.sys", "2\r\n" + std::to_string(DOOR_SOCKET) +
                               "\r\n38400\r\nTEST BBS\r\n7\r\nJOHN SMITH\r\nJohnny\r\n"
                               "100\r\n60\r\n1\r\n3\r\n");
  Launch launch;
  launch.socket_as = DOOR_SOCKET;
  DoorProcess& door = start({"-d", "door32.sys"}, launch);
  ASSERT_TRUE(at_title());
  EXPECT_EQ(door.telnet_commands(), "") << "the door starts no negotiation";
  door.send(bytes({IAC, WILL, NAWS, IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE}) + " ");
  ASSERT_TRUE(at_board(false));
  door.send("TX\r");
  ASSERT_TRUE(door.wait_until([&] { return screen().text_at(11, 62, 5) == "TEXAS"; }, "TEXAS marked"));
  ASSERT_TRUE(at_board(false));
  door.send("q\r");
  ASSERT_TRUE(at_honor_roll());
  door.send(" ");
  leaves_normally(false);
  EXPECT_EQ(read_players().at(0).band_marks[TEXAS], 0x10);
  EXPECT_NE(read_file("QSOTRAK.LOG").find("caller JOHN SMITH, telnet socket 5\r\n"), std::string::npos);
}

// A socket number that the door did not inherit is the configuration error.
TEST_F(SocketCallerTest, ASocketThatIsNotOpenIsAConfigurationError) {
  DoorProcess& door = start({"--socket", "9"});
  EXPECT_EQ(door.wait_for_exit(), 1) << door.failure_context();
  EXPECT_EQ(door.error_output(), "SysOp: There is a configuration error!Returning to BBS......");
  EXPECT_NE(read_file("QSOTRAK.LOG").find("the caller's line, descriptor 9, is not open"), std::string::npos);
}

// With --charset utf-8 the caller's terminal gets UTF-8 inside the telnet
// protocol, and what he types in UTF-8 is stored in code page 437.
TEST_F(SocketCallerTest, AUtf8CallerOnTheSocket) {
  Caller rene;
  rene.first = "RENE";
  rene.last = "W1AW";  // a call sign for a last name: the door asks for his name
  write_drop_file(rene);
  DoorProcess& door = start_on_socket({"--charset", "utf-8"}, true);
  ASSERT_TRUE(at_title());
  expect_text(4, 27, "╓──────┐");
  EXPECT_NE(door.output().find("╓──────┐"), std::string::npos) << "UTF-8 on the line";
  door.send(" ");
  ASSERT_TRUE(door.wait_for_prompt(LASTNAME_PROMPT, 24, 24, 29));
  door.send("Andr\xc3\xa9\xe2\x98\xba\r");  // é, and a character code page 437 has none for
  ASSERT_TRUE(at_board(true));
  door.send("q\r");
  ASSERT_TRUE(at_honor_roll());
  door.send(" ");
  leaves_normally(false);
  auto players = read_players();
  ASSERT_EQ(players.size(), 2u);
  EXPECT_EQ(field(players[1].display_last), "Andr\x82");
}

}  // namespace
}  // namespace qsotrak::e2e
