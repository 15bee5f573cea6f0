// The program killed with SIGKILL at random moments of its work on a player
// file of 100,000 records: while it deletes a player, while it recomputes
// the standings (a save, the time-expired exit), and while it records a win
// and restarts the category. After each kill every data file must be there
// and be wholly one of the images it may have (the one before, the one
// after, or the one between two steps that each leave whole files), a
// category may not be restarted without its winner recorded, and the next
// visit must reach the title and the board. The images are computed from
// the records as bytes and from one run that was not killed.
//
// QSOTRAK_STRESS_SEED and QSOTRAK_STRESS_KILLS change the seed and the
// number of kills of each kind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>

#include "competition_model.h"
#include "player_file.h"
#include "scripted_visit.h"
#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long PLAYERS = 100000;
constexpr const char* BEGIN_DATE = "07/04/96";
constexpr int TWENTY_METERS = 4;
constexpr int DEFAULT_KILLS = 40;

// The images a data file may have, by name.
struct Images {
  const char* file;
  std::map<std::string, std::string> allowed;
};

class KillTest : public VisitTest {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    seed_ = static_cast<uint32_t>(loop_setting("QSOTRAK_STRESS_SEED", 20261224));
    rng_.seed(seed_);
    order_rng_.seed(seed_ + 1);
    kills_ = loop_setting("QSOTRAK_STRESS_KILLS", DEFAULT_KILLS);
    write_config("Test BBS WAS Competition", "RTTY", BEGIN_DATE);
    write_drop_file();
    // John and Mary first, so that their sign-on is quick; the crowd after.
    players_ = crowd_file(PLAYERS, "CROWD", seed_);
    PlayerRecord john = player_record("JOHN", "SMITH", "John", "Smith", "KB9XYZ");
    PlayerRecord mary = player_record("MARY", "JONES", "Mary", "Jones", "W1ABC");
    mary.mode_marks[TEXAS] = 0x80;
    players_.replace(0, 2 * PLAYER_RECORD_SIZE, image(john) + image(mary));
    // Standings as an earlier recompute left them, and an earlier winner.
    system_ = SystemFile(BEGIN_DATE).player_count(2).competitors(0, 2).bytes();
    winners_ = winner_file("Mary Jones", "W1ABC", "03/04/26", 16);
  }

  // The files as each kill starts from; the player file only when it
  // differs, since it is large.
  void restore() {
    if (read_file(PLAYER_FILE) != players_) write_file(PLAYER_FILE, players_);
    write_file(STANDINGS_FILE, system_);
    write_file(WINNER_FILE, winners_);
    std::filesystem::remove(path(LOCKOUT_LIST_FILE));
  }
  std::vector<Images> start_images() const {
    return {{PLAYER_FILE, {{"before", players_}}}, {STANDINGS_FILE, {{"before", system_}}},
            {WINNER_FILE, {{"before", winners_}}}};
  }
  // Adds the files as they are now to the images they may have.
  void allow_current(std::vector<Images>& images, const std::string& label) const {
    for (Images& i : images) i.allowed[label] = read_file(i.file);
  }

  // John's visit as far as `stop`, with these toggles.
  std::unique_ptr<ScriptedVisit> visit_to(Stop stop, std::vector<Toggle> toggles, const std::string& first = "JOHN",
                                          const std::string& last = "SMITH") {
    VisitPlan plan{first, last, "", record_at(players_, first == "JOHN" ? 0 : 1), std::move(toggles)};
    auto v = std::make_unique<ScriptedVisit>(dir_, "DORINFO1.DEF", plan, "RTTY");
    v->stop_at(stop);
    settle({v.get()}, {}, order_rng_);
    EXPECT_TRUE(v->stopped()) << v->failure();
    return v;
  }
  // Lets a stopped visit go on and waits until it stops again or finishes;
  // the time that took.
  Clock::duration run_on(ScriptedVisit& v) {
    const auto start = Clock::now();
    v.go();
    v.step();
    settle({&v}, {}, order_rng_);
    EXPECT_FALSE(v.failed()) << v.failure();
    return Clock::now() - start;
  }
  // A moment in the first 110 % of `window`; half of them in its last part,
  // where the files are written.
  Clock::duration moment(Clock::duration window) {
    const long us = std::chrono::duration_cast<std::chrono::microseconds>(window).count();
    const long from = rng_() % 2 ? 0 : us * 7 / 10;
    return std::chrono::microseconds(std::uniform_int_distribution<long>(from, us * 11 / 10)(rng_));
  }

  // Which of its images each file has now; a file with none of them is a
  // fault.
  struct Outcome {
    std::map<std::string, std::set<std::string>> images;  // by file
    std::string text;
    bool whole = true;
    bool is(const char* file, const char* image) const { return images.at(file).count(image) != 0; }
  };
  Outcome outcome(const std::vector<Images>& images, Faults& faults, const std::string& when) const {
    Outcome out;
    for (const Images& i : images) {
      std::set<std::string>& found = out.images[i.file];
      std::string label;
      if (!file_exists(i.file)) {
        label = "missing";
        faults.add(std::string(i.file) + " missing", when);
      } else {
        const std::string bytes = read_file(i.file);
        for (const auto& [name, image] : i.allowed) {
          if (bytes != image) continue;
          found.insert(name);
          label += (label.empty() ? "" : "/") + name;
        }
        if (label.empty()) {
          label = "torn";
          faults.add(std::string(i.file) + " not whole: neither before nor after",
                     when + ", " + std::to_string(bytes.size()) + " bytes");
        }
      }
      out.whole = out.whole && !found.empty();
      out.text += (out.text.empty() ? "" : ", ") + std::string(i.file) + " " + label;
    }
    return out;
  }

  // The next visit gets past the title to the board without registering.
  void next_visit_reaches_the_board(Faults& faults, const std::string& when) {
    VisitPlan plan{"JOHN", "SMITH", "", record_at(players_, 0), {}};
    ScriptedVisit v(dir_, "DORINFO1.DEF", plan, "RTTY");
    v.stop_at(Stop::call_sign);
    v.stop_at(Stop::board);
    settle({&v}, {}, order_rng_);
    if (!v.saw_board()) {
      faults.add(v.stopped() ? "next visit asks John to register again" : "next visit does not reach the board",
                 when + "\n" + (v.failed() ? v.failure() : v.door().failure_context()));
    }
  }

  void tally(const std::string& what, const std::string& result) { outcomes_[what + ": " + result]++; }
  void report(const std::string& what, const Faults& faults) {
    std::string out = what + ": seed " + std::to_string(seed_) + " (QSOTRAK_STRESS_SEED, QSOTRAK_STRESS_KILLS)\n";
    for (const auto& [result, n] : outcomes_) out += "  " + std::to_string(n) + " x " + result + "\n";
    if (faults.total() == 0) {
      std::cout << out << "faults: none\n";
    } else {
      ADD_FAILURE() << out << "faults:\n" << faults.summary();
    }
  }

  uint32_t seed_ = 0;
  // The kill moments follow from the seed; the visits' step order draws on
  // a generator of its own.
  std::mt19937 rng_, order_rng_;
  long kills_ = 0;
  std::string players_, system_, winners_;
  std::map<std::string, int> outcomes_;
};

// The sysop deletes a player from the middle of the file.
TEST_F(KillTest, DeletePlayerMode) {
  const size_t target = PLAYERS / 2;
  const PlayerRecord gone = record_at(players_, target);
  const std::vector<std::string> args{gone.first_name, gone.last_name};
  std::vector<Images> images = start_images();
  std::string after = players_;
  after.erase(target * PLAYER_RECORD_SIZE, PLAYER_RECORD_SIZE);
  images[0].allowed["after"] = after;

  restore();
  const auto started = Clock::now();
  EXPECT_EQ(start(args).wait_for_exit(), 0) << door_->failure_context();
  const auto window = Clock::now() - started;
  ASSERT_TRUE(same_bytes(read_file(PLAYER_FILE), after)) << "a deletion that is not killed removes exactly his record";
  images[1].allowed["after"] = read_file(STANDINGS_FILE);
  images[2].allowed["after"] = read_file(WINNER_FILE);

  Faults faults;
  for (long k = 1; k <= kills_; ++k) {
    restore();
    const auto delay = moment(window);
    const auto when = "kill " + std::to_string(k) + " at " +
                      std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(delay).count()) + " us";
    DoorProcess& door = start(args);
    const bool killed = door.kill_at(Clock::now() + delay);
    tally(killed ? "killed" : "ended first", outcome(images, faults, when).text);
    next_visit_reaches_the_board(faults, when);
  }
  report("delete-player mode killed, " + std::to_string(PLAYERS) + " players", faults);
}

// John marks Ohio on 20 m and quits: his record, the system files and the
// recompute behind the honor roll. Or his time runs out on the board: the
// recompute of the time-expired exit. Both are killed within the time the
// save takes.
TEST_F(KillTest, Recompute) {
  const std::vector<Toggle> ohio{{TWENTY_METERS, OHIO}};
  std::vector<Images> saving = start_images();
  PlayerRecord john = record_at(players_, 0);
  set_mark(john, TWENTY_METERS, OHIO, true);
  select_category(john, TWENTY_METERS);
  saving[0].allowed["after"] = image(john) + players_.substr(PLAYER_RECORD_SIZE);

  restore();
  auto v = visit_to(Stop::quit, ohio);
  v->stop_at(Stop::honor_roll);
  const auto window = run_on(*v);
  ASSERT_TRUE(v->stopped()) << "at the honor roll";
  ASSERT_TRUE(same_bytes(read_file(PLAYER_FILE), saving[0].allowed["after"])) << "the save writes his record with Ohio";
  saving[1].allowed["after"] = read_file(STANDINGS_FILE);
  saving[2].allowed["after"] = read_file(WINNER_FILE);

  // The time-expired exit recomputes from the player file as it was.
  std::vector<Images> expiring = start_images();
  restore();
  v = visit_to(Stop::quit, ohio);
  v->door().send("\xff\r");
  EXPECT_EQ(v->door().wait_for_exit(), 99) << v->door().failure_context();
  allow_current(expiring, "after");
  ASSERT_TRUE(same_bytes(expiring[0].allowed["after"], players_)) << "the time-expired exit saves no record";

  Faults faults;
  for (long k = 1; k <= kills_; ++k) {
    const bool expire = k % 3 == 0;
    restore();
    v = visit_to(Stop::quit, ohio);
    const auto delay = moment(window);
    const auto when = std::string(expire ? "time expired" : "save") + ", kill " + std::to_string(k) + " at " +
                      std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(delay).count()) + " us";
    const auto trigger = Clock::now();
    if (expire) {
      v->door().send("\xff\r");
    } else {
      v->go();
      v->step();
    }
    const bool killed = v->door().kill_at(trigger + delay);
    tally(std::string(expire ? "time expired, " : "save, ") + (killed ? "killed" : "ended first"),
          outcome(expire ? expiring : saving, faults, when).text);
    next_visit_reaches_the_board(faults, when);
  }
  report("recompute killed, " + std::to_string(PLAYERS) + " players", faults);
}

// John marks his 50th state on 20 m and confirms: the kill comes after his
// confirming key (his save, the recompute, perhaps the win) or after the
// key that ends his honor roll (the win: the winner written, 20 m restarted
// in every record, the system files). Each file must be whole, and 20 m
// never restarted without its winner recorded. The next visit, Mary's, must
// start, and once she has left a restart that SYSTEM.DAT records must be
// done in the player file too.
TEST_F(KillTest, CategoryReset) {
  PlayerRecord john = record_at(players_, 0);
  for (int s = 0; s < STATE_COUNT; ++s) set_mark(john, TWENTY_METERS, s, s != TEXAS);
  select_category(john, TWENTY_METERS);
  players_.replace(0, PLAYER_RECORD_SIZE, image(john));
  const std::vector<Toggle> texas{{TWENTY_METERS, TEXAS}};
  std::string reset = players_;
  for (size_t n = 0; n < PLAYERS; ++n) {
    PlayerRecord r = record_at(reset, n);
    if (n == 0) select_category(r, TWENTY_METERS);
    clear_category(r, TWENTY_METERS);
    reset.replace(n * PLAYER_RECORD_SIZE, PLAYER_RECORD_SIZE, image(r));
  }

  // One win that is not killed gives the images between and after.
  std::vector<Images> images = start_images();
  restore();
  auto v = visit_to(Stop::confirm, texas);
  v->stop_at(Stop::honor_roll);
  const auto confirming = run_on(*v);
  ASSERT_TRUE(v->stopped()) << "at the honor roll";
  allow_current(images, "saved");
  const auto winning = run_on(*v);
  ASSERT_TRUE(v->finished());
  allow_current(images, "won");
  ASSERT_TRUE(same_bytes(images[0].allowed["won"], reset)) << "the win restarts 20 m in every record, his own too";
  const std::string won = images[2].allowed["won"];
  ASSERT_EQ(won, winner_file("John Smith", "KB9XYZ", today_text(), TWENTY_METERS));

  Faults faults;
  for (long k = 1; k <= kills_; ++k) {
    const bool after_honor_roll = k % 2 == 0;
    restore();
    v = visit_to(Stop::confirm, texas);
    if (after_honor_roll) {
      v->stop_at(Stop::honor_roll);
      run_on(*v);
    }
    const auto delay = moment(after_honor_roll ? winning : confirming);
    const auto when = std::string(after_honor_roll ? "after the honor roll" : "after confirming") + ", kill " +
                      std::to_string(k) + " at " +
                      std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(delay).count()) + " us";
    const auto trigger = Clock::now();
    v->go();
    v->step();
    const bool killed = v->door().kill_at(trigger + delay);
    const Outcome result = outcome(images, faults, when);
    tally(std::string(after_honor_roll ? "after the honor roll, " : "after confirming, ") +
              (killed ? "killed" : "ended first"),
          result.text);
    if (result.is(PLAYER_FILE, "won") && !result.is(WINNER_FILE, "won")) {
      faults.add("20 m restarted without its winner recorded", when + ": " + result.text);
    }

    // Mary's visit, right through.
    VisitPlan plan{"MARY", "JONES", "", record_at(players_, 1), {}};
    ScriptedVisit mary(dir_, "DORINFO1.DEF", plan, "RTTY");
    settle({&mary}, {}, order_rng_);
    if (!mary.finished() || mary.failed() || !mary.saw_board()) {
      faults.add("next visit does not go through", when + "\n" + mary.failure());
      continue;
    }
    if (!result.whole) continue;
    const SystemFile sys = SystemFile::from_bytes(read_file(STANDINGS_FILE));
    const std::string players = read_file(PLAYER_FILE);
    if (sys.begin_date(TWENTY_METERS) == today_text() && players != reset) {
      faults.add("restart recorded in SYSTEM.DAT, not done in the player file", when + ": " + result.text);
    }
    if (players != reset && players != players_ && players != images[0].allowed["saved"]) {
      faults.add("player file not whole after the next visit", when + ": " + result.text);
    }
  }
  report("category reset killed, " + std::to_string(PLAYERS) + " players", faults);
}

}  // namespace
}  // namespace qsotrak::e2e
