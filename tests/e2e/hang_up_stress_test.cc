// A caller on a telnet socket who hangs up at random moments of the door's
// pauses: after a message on the board (a bad band key, a state name that
// is none), with keys typed ahead of the hang-up or none, and on the
// time-expired screen; the connection closed or reset. Every run must end
// with exit 99 within a second of the hang-up, far sooner than the pause
// would have lasted, with the player file as it was. The moments and the
// keys follow from the seed.
//
// QSOTRAK_STRESS_SEED and QSOTRAK_STRESS_KILLS change the seed and the
// number of runs (40).
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <map>
#include <random>

#include "competition_model.h"
#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int HANDED_OVER = 5;
constexpr int DEFAULT_RUNS = 40;
constexpr auto NOTICED_WITHIN = std::chrono::milliseconds(1000);
// The message's pause lasts about 1,970 ms, the time-expired one about
// 2,960 ms; the hang-up comes anywhere in the first 90 % of it.
constexpr int MESSAGE_PAUSE_MS = 1970 * 9 / 10;
constexpr int TIME_EXPIRED_PAUSE_MS = 2960 * 9 / 10;

enum Pause { BAD_BAND_KEY, BAD_STATE_NAME, TIME_EXPIRED, PAUSES };
const char* const PAUSE_NAMES[PAUSES] = {"a bad band key", "a state name that is none", "the time-expired screen"};
// What a caller may type ahead of his hang-up: more bad keys and menus, a
// state marked. (Not the command to leave: typed before the hang-up, it
// is taken, and the visit is saved.)
const char* const TYPED_AHEAD[] = {"B\rx", "ZZ\r", "TX\r", "B\r4", "OHIX\r"};

class HangUpStressTest : public VisitTest {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    seed_ = static_cast<uint32_t>(loop_setting("QSOTRAK_STRESS_SEED", 20261224));
    rng_.seed(seed_);
    runs_ = loop_setting("QSOTRAK_STRESS_KILLS", DEFAULT_RUNS);
    write_config();
    PlayerRecord john = make_player("JOHN", "SMITH", "John", "Smith", "KB9XYZ");
    john.band_select = 0x10;
    john.mode_select = 0x00;
    write_players({john});
    players_ = read_file(PLAYER_FILE);
    write_file(WINNER_FILE, std::string(WINNER_BLOCK_SIZE, '\0'));
  }

  int draw(int below) { return std::uniform_int_distribution<int>(0, below - 1)(rng_); }

  // One run: the visit to the pause, the keys typed ahead, the hang-up at
  // `delay_ms` into the pause; the faults it shows.
  void run(Pause pause, bool reset, int delay_ms, const std::string& ahead, Faults& faults) {
    const std::string when = std::string(PAUSE_NAMES[pause]) + (reset ? ", reset" : ", closed") + " at " +
                             std::to_string(delay_ms) + " ms" +
                             (ahead.empty() ? "" : ", typed ahead " + std::to_string(ahead.size()) + " bytes");
    Caller caller;
    caller.minutes = pause == TIME_EXPIRED ? 2 : 60;
    write_drop_file(caller);
    write_file(STANDINGS_FILE, SystemFile().bytes());
    write_file(PLAYER_FILE, players_);
    Launch launch;
    launch.socket_as = HANDED_OVER;
    DoorProcess& door = start({"--socket", std::to_string(HANDED_OVER)}, launch);
    if (reset) door.reset_connection();
    bool there = static_cast<bool>(at_title());
    door.send(" ");
    switch (pause) {
      case BAD_BAND_KEY:
        there = there && at_board(false);
        door.send("B\r");
        there = there && door.wait_for_text(BAND_MENU, 21);
        door.send("x");
        there = there && door.wait_for_text("Not a valid choice!", 21);
        break;
      case BAD_STATE_NAME:
        there = there && at_board(false);
        door.send("OHIX\r");
        there = there && door.wait_for_text("Not a valid State!", 21);
        break;
      case TIME_EXPIRED:
        there = there && door.wait_until([&] { return screen().fg(17, 22) == 34; }, "the time-expired screen");
        break;
      case PAUSES: break;
    }
    if (!there) {
      faults.add("pause not reached", when + "\n" + door.failure_context());
      return;
    }
    const auto moment = Clock::now() + std::chrono::milliseconds(delay_ms);
    if (!ahead.empty()) door.send(ahead);
    // What the door sends meanwhile is read, as a caller's terminal does.
    (void)door.wait_until([&] { return Clock::now() >= moment; }, "the moment", delay_ms);
    if (!door.running()) {
      faults.add("door ended before the hang-up", when + "\n" + door.failure_context());
      return;
    }
    const auto hung_up = Clock::now();
    door.hang_up();
    const int code = door.wait_for_exit(5000);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - hung_up);
    ++outcomes_[took < NOTICED_WITHIN ? "ended within a second" : "ended later"];
    if (code != 99) faults.add("exit code not 99", when + ": " + std::to_string(code));
    if (took >= NOTICED_WITHIN) faults.add("hang-up noticed late", when + ": " + std::to_string(took.count()) + " ms");
    if (read_file(PLAYER_FILE) != players_) faults.add("player file changed", when);
  }

  uint32_t seed_ = 0;
  std::mt19937 rng_;
  long runs_ = 0;
  std::string players_;
  std::map<std::string, int> outcomes_;
};

TEST_F(HangUpStressTest, HangUpsAtRandomMomentsOfThePauses) {
  Faults faults;
  for (long i = 0; i < runs_; ++i) {
    const auto pause = static_cast<Pause>(draw(PAUSES));
    const bool reset = draw(2) == 1;
    const int delay_ms = draw(pause == TIME_EXPIRED ? TIME_EXPIRED_PAUSE_MS : MESSAGE_PAUSE_MS);
    std::string ahead;
    if (pause != TIME_EXPIRED) {
      for (int k = draw(5); k > 0; --k) ahead += TYPED_AHEAD[draw(std::size(TYPED_AHEAD))];
    }
    run(pause, reset, delay_ms, ahead, faults);
  }
  std::string out = "hang-ups in pauses on a socket: seed " + std::to_string(seed_) + ", " +
                    std::to_string(runs_) + " runs (QSOTRAK_STRESS_SEED, QSOTRAK_STRESS_KILLS)\n";
  for (const auto& [result, n] : outcomes_) out += "  " + std::to_string(n) + " x " + result + "\n";
  if (faults.total() == 0) {
    std::cout << out << "faults: none\n";
  } else {
    ADD_FAILURE() << out << "faults:\n" << faults.summary();
  }
}

}  // namespace
}  // namespace qsotrak::e2e
