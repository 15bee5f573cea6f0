// A new caller who answers the title's key prompt with more than one key (a
// telnet client in line mode sends the key and Enter in one packet; an
// impatient caller presses Enter twice) is not taken to have given no call
// sign and locked out: what he typed before the call-sign prompt is dropped.
// On both of a caller's lines: his pseudo-terminal, and a telnet socket
// handed over with --socket.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

constexpr int DOOR_SOCKET = 5;  // the descriptor the door inherits

enum class CallerLine { pty, socket };
void PrintTo(CallerLine line, std::ostream* os) { *os << (line == CallerLine::pty ? "pty" : "socket"); }

struct EarlyKeys {
  const char* name;
  const char* keys;  // sent in one write at the title's key prompt
  friend void PrintTo(const EarlyKeys& k, std::ostream* os) { *os << k.name; }
};

using TypedAheadCase = std::tuple<CallerLine, EarlyKeys>;

class TypedAheadTest : public VisitTest, public ::testing::WithParamInterface<TypedAheadCase> {};

TEST_P(TypedAheadTest, KeysSentWithTheTitlesAnswerAreNoCallSign) {
  const auto& [line, early] = GetParam();
  Caller caller;
  if (line == CallerLine::pty) {
    caller.com = "COM1";
    caller.line = "38400 BAUD,N,8,1";
  }
  write_setup(caller);
  DoorProcess& door = line == CallerLine::pty ? start() : [&]() -> DoorProcess& {
    Launch launch;
    launch.socket_as = DOOR_SOCKET;
    return start({"--socket", std::to_string(DOOR_SOCKET)}, launch);
  }();

  ASSERT_TRUE(at_title());
  door.send(early.keys);
  ASSERT_TRUE(door.wait_for_prompt(CALLSIGN_PROMPT, 24, 24, 45));
  door.send("kb9xyz\r");
  ASSERT_TRUE(at_board(true));
  door.send("q\r");
  ASSERT_TRUE(at_honor_roll());
  door.send(" ");
  leaves_normally(false);

  auto players = read_players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(field(players[0].call_sign), "KB9XYZ");
  EXPECT_FALSE(file_exists(LOCKOUT_LIST_FILE)) << read_file(LOCKOUT_LIST_FILE);
}

INSTANTIATE_TEST_SUITE_P(
    LinesAndKeys, TypedAheadTest,
    ::testing::Combine(::testing::Values(CallerLine::pty, CallerLine::socket),
                       ::testing::Values(EarlyKeys{"KeyAndCrLf", "x\r\n"}, EarlyKeys{"CrCr", "\r\r"},
                                         EarlyKeys{"CrLfCrLf", "\r\n\r\n"})),
    [](const ::testing::TestParamInfo<TypedAheadCase>& p) {
      return std::string(std::get<0>(p.param) == CallerLine::pty ? "Pty" : "Socket") + "_" +
             std::get<1>(p.param).name;
    });

}  // namespace
}  // namespace qsotrak::e2e
