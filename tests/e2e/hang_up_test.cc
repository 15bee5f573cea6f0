// A caller who hangs up while the door pauses or sends, on every kind of
// line: a telnet socket that he closes or resets, the pseudo-terminal of
// the door's standard input and output, and a serial line of its own
// handed over by a DOOR32.SYS. Whatever pause the door is in (the one after
// a message on the board, the one on the time-expired screen, the one on
// the goodbye screen), it is back at the BBS within a second, far sooner
// than the pause would have lasted.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int HANDED_OVER = 5;  // the descriptor of a socket or serial line
// Well below the shortest pause hung up in (36 ticks, about 2 s), and
// generous for a loaded machine.
constexpr auto NOTICED_WITHIN = std::chrono::milliseconds(1000);

enum class Line { socket_closed, socket_reset, terminal, serial };
enum class Pause { bad_band_key, bad_state_name, time_expired, goodbye };

const char* line_name(Line l) {
  switch (l) {
    case Line::socket_closed: return "socket closed";
    case Line::socket_reset: return "socket reset";
    case Line::terminal: return "terminal";
    case Line::serial: return "serial line";
  }
  return "";
}

const char* pause_name(Pause p) {
  switch (p) {
    case Pause::bad_band_key: return "bad band key";
    case Pause::bad_state_name: return "bad state name";
    case Pause::time_expired: return "time expired";
    case Pause::goodbye: return "goodbye";
  }
  return "";
}

class HangUpTest : public VisitTest {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    write_config();
    PlayerRecord john = make_player("JOHN", "SMITH", "John", "Smith", "KB9XYZ");
    john.band_select = 0x10;  // 20 m: a single category, where states are typed
    john.mode_select = 0x00;
    write_players({john});
    before_ = read_file(PLAYER_FILE);
    write_file(STANDINGS_FILE, SystemFile().bytes());
    write_file(WINNER_FILE, std::string(WINNER_BLOCK_SIZE, '\0'));
  }

  // Starts John's visit on `line`, with `minutes` left on the BBS.
  DoorProcess& start_on(Line line, int minutes) {
    Launch launch;
    switch (line) {
      case Line::socket_closed:
      case Line::socket_reset: {
        Caller caller;
        caller.minutes = minutes;
        write_drop_file(caller);
        launch.socket_as = HANDED_OVER;
        DoorProcess& door = start({"--socket", std::to_string(HANDED_OVER)}, launch);
        if (line == Line::socket_reset) door.reset_connection();
        return door;
      }
      case Line::terminal: {
        Caller caller;
        caller.com = "COM1";
        caller.line = "38400 BAUD,N,8,1";
        caller.minutes = minutes;
        write_drop_file(caller);
        return start();
      }
      case Line::serial:
        write_file("door32.sys", "1\r\n" + std::to_string(HANDED_OVER) +
                                     "\r\n38400\r\nTEST BBS\r\n7\r\nJOHN SMITH\r\nJohnny\r\n100\r\n" +
                                     std::to_string(minutes) + "\r\n1\r\n3\r\n");
        launch.serial_as = HANDED_OVER;
        return start({"-d", "door32.sys"}, launch);
    }
    return start();
  }

  // Takes the visit to `pause` and hangs up as soon as the door is in it;
  // the time from the hang-up to the door's end must be short.
  void hang_up_in(Line line, Pause pause) {
    SCOPED_TRACE(std::string(line_name(line)) + ", " + pause_name(pause));
    DoorProcess& door = start_on(line, pause == Pause::time_expired ? 2 : 60);
    ASSERT_TRUE(at_title());
    door.send(" ");
    int expected_exit = 99;
    switch (pause) {
      case Pause::bad_band_key:
        ASSERT_TRUE(at_board(false));
        door.send("B\r");
        ASSERT_TRUE(door.wait_for_text(BAND_MENU, 21));
        door.send("x");
        ASSERT_TRUE(door.wait_for_text("Not a valid choice!", 21));
        door.send("B\rxB\rxB\rx");  // typed ahead, each one another message
        break;
      case Pause::bad_state_name:
        ASSERT_TRUE(at_board(false));
        door.send("ZZ\r");
        ASSERT_TRUE(door.wait_for_text("Not a valid State!", 21));
        door.send("ZZ\rZZ\rZZ\r");
        break;
      case Pause::time_expired:
        // Two minutes left: the window is over after the first key.
        ASSERT_TRUE(door.wait_until([&] { return screen().fg(17, 22) == 34; }, "the time-expired screen"));
        break;
      case Pause::goodbye:
        // The visit is over and saved: the end is the normal one.
        ASSERT_TRUE(at_board(false));
        door.send("q\r");
        ASSERT_TRUE(at_honor_roll());
        door.send(" ");
        ASSERT_TRUE(door.wait_for_text("CHAMPIONSHIP!", 17));
        expected_exit = 0;
        break;
    }
    const auto hung_up = Clock::now();
    door.hang_up();
    EXPECT_EQ(door.wait_for_exit(5000), expected_exit) << door.failure_context();
    EXPECT_LT(Clock::now() - hung_up, NOTICED_WITHIN);
    if (pause != Pause::goodbye) {
      EXPECT_EQ(read_file(PLAYER_FILE), before_) << "nothing of the visit saved";
    }
    EXPECT_EQ(door.error_output(), "");
  }

  std::string before_;
};

TEST_F(HangUpTest, DuringAMessageOnTheBoard) {
  for (Line line : {Line::socket_closed, Line::socket_reset, Line::terminal, Line::serial}) {
    for (Pause pause : {Pause::bad_band_key, Pause::bad_state_name}) hang_up_in(line, pause);
  }
  const std::string log = read_file("QSOTRAK.LOG");
  EXPECT_NE(log.find("end: exit 99, hang-up"), std::string::npos) << log;
  EXPECT_EQ(log.find("end: exit 99, time limit"), std::string::npos) << log;
}

TEST_F(HangUpTest, DuringTheTimeExpiredAndTheGoodbyePause) {
  for (Line line : {Line::socket_closed, Line::socket_reset, Line::terminal, Line::serial}) {
    for (Pause pause : {Pause::time_expired, Pause::goodbye}) hang_up_in(line, pause);
  }
}

// A caller who stops reading holds the door in the middle of a screen once
// the connection's buffers are full; his hang-up then ends that wait too.
TEST_F(HangUpTest, WhileAScreenIsBeingSent) {
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "closed");
    Caller caller;
    write_drop_file(caller);
    Launch launch;
    launch.socket_as = HANDED_OVER;
    launch.tight_connection = true;
    DoorProcess& door = start({"--socket", std::to_string(HANDED_OVER)}, launch);
    if (reset) door.reset_connection();
    ASSERT_TRUE(at_title());
    door.send(" ");
    ASSERT_TRUE(at_board(false));
    // Each band chosen draws the board anew: far more than the buffers
    // hold, none of it read.
    for (int i = 0; i < 8; ++i) door.send("B\r" + std::to_string(1 + i % 8));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(door.running());
    const auto hung_up = Clock::now();
    door.hang_up();
    EXPECT_EQ(door.wait_for_exit(5000), 99) << door.failure_context();
    EXPECT_LT(Clock::now() - hung_up, NOTICED_WITHIN);
    EXPECT_EQ(read_file(PLAYER_FILE), before_);
  }
}

}  // namespace
}  // namespace qsotrak::e2e
