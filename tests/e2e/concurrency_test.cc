// Several nodes and the sysop on one door directory at once, through the
// real program: four doors, each with its own drop file, and delete-player
// runs, in a loop of rounds. Each round lines up one of the moments at which
// nodes meet (a deletion while a caller is on the board, a win while another
// caller is on the board, registrations at the same moment, a save at the
// moment of a deletion, a win at the moment of another save, or all of them
// at once) and then compares the files with what every caller and the sysop
// did: the player file a whole number of records, every player once with his
// own marks, no deleted player back, the latest win in WINNERS.DAT and its
// restart in SYSTEM.DAT. Faults are counted over all rounds; a round that
// left the files otherwise has them written as they should be before the
// next one.
//
// QSOTRAK_STRESS_SEED and QSOTRAK_STRESS_ROUNDS change the seed and the
// number of rounds.
#include <gtest/gtest.h>

#include <iostream>
#include <random>

#include "competition_model.h"
#include "player_file.h"
#include "scripted_visit.h"
#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

constexpr const char* BEGIN_DATE = "07/04/96";
constexpr const char* EIGHTH_MODE = "RTTY";
constexpr int NODES = 4;
constexpr long CROWD = 20000;    // players between the early and the late regulars
constexpr int REGULARS = 8;      // on each side of the crowd
constexpr int DEFAULT_ROUNDS = 60;

enum Scenario { DELETE_BEFORE_CALLER, WIN_WHILE_ON_BOARD, SAME_MOMENT_REGISTRATIONS, SAVE_AT_DELETION,
                WIN_AT_SAVE, ALL_AT_ONCE, SCENARIOS };
const char* const SCENARIO_NAMES[SCENARIOS] = {
    "a deletion while callers are on the board", "a win while callers are on the board",
    "registrations at the same moment", "a save and a registration at the moment of a deletion",
    "a win at the moment of other saves", "four nodes and deletions at once"};

class ConcurrencyTest : public VisitTest {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    seed_ = static_cast<uint32_t>(loop_setting("QSOTRAK_STRESS_SEED", 20261224));
    rng_.seed(seed_);
    order_rng_.seed(seed_ + 1);
    write_config("Test BBS WAS Competition", EIGHTH_MODE, BEGIN_DATE);
    for (int i = 0; i < REGULARS; ++i) add_regular();
    const std::string crowd = crowd_file(CROWD, "CROWD", seed_);
    const int group = model_.next_group();
    for (long i = 0; i < CROWD; ++i) model_.add(record_at(crowd, static_cast<size_t>(i)), group);
    for (int i = 0; i < REGULARS; ++i) add_regular();
    write_file(PLAYER_FILE, model_.player_file());
    write_file(STANDINGS_FILE, SystemFile(BEGIN_DATE).bytes());
    write_file(WINNER_FILE, std::string(WINNER_BLOCK_SIZE, '\0'));
  }

  // A player registered before the loop, with a few marks.
  void add_regular() {
    const long n = names_++;
    PlayerRecord r = registered_record("NODE" + std::to_string(1 + n % NODES), last_name(n), call_sign(n));
    for (const Toggle& t : random_toggles(r, 6, 0)) set_mark(r, t.category, t.state, true);
    model_.add(r, model_.next_group());
  }
  // Names and call signs of players, by number: no digit in the first three
  // characters of a last name, so that it is never taken for a call sign.
  static std::string last_name(long n) { return std::string(1, 'Q').append(letters_for(n, 3)); }
  static std::string call_sign(long n) {
    return std::string(1, 'K').append(std::to_string(n % 10)).append(letters_for(n, 3));
  }

  // Registered players that are not of the crowd, from the end of the file.
  std::vector<std::string> regulars() const {
    std::vector<std::string> keys;
    for (auto it = model_.players().rbegin(); it != model_.players().rend(); ++it) {
      if (std::string(it->record.first_name).rfind("NODE", 0) == 0) keys.push_back(player_key(it->record));
    }
    return keys;
  }
  // `n` regulars drawn from the latest registered, none of `taken`.
  std::vector<std::string> pick_regulars(size_t n, std::vector<std::string> taken = {}) {
    std::vector<std::string> all = regulars(), picked;
    all.resize(std::min<size_t>(all.size(), 12));
    std::shuffle(all.begin(), all.end(), rng_);
    for (const std::string& key : all) {
      if (picked.size() == n) break;
      if (std::find(taken.begin(), taken.end(), key) == taken.end()) picked.push_back(key);
    }
    return picked;
  }
  std::string crowd_member() {
    std::vector<std::string> crowd;
    for (const auto& p : model_.players()) {
      if (std::string(p.record.first_name) == "CROWD") crowd.push_back(player_key(p.record));
    }
    return crowd[std::uniform_int_distribution<size_t>(0, crowd.size() - 1)(rng_)];
  }
  int random_category() { return std::uniform_int_distribution<int>(1, 16)(rng_); }

  // Up to `count` toggles in one or two categories other than `avoid`, none
  // of them a 50th state.
  std::vector<Toggle> random_toggles(const PlayerRecord& from, int count, int avoid) {
    std::vector<Toggle> toggles;
    PlayerRecord r = from;
    int category = 0;
    for (int i = 0; i < count; ++i) {
      if (category == 0 || rng_() % 3 == 0) {
        do category = random_category(); while (category == avoid);
      }
      const int state = static_cast<int>(rng_() % STATE_COUNT);
      if (!is_marked(r, category, state) && worked(r, category) == STATE_COUNT - 1) continue;
      set_mark(r, category, state, !is_marked(r, category, state));
      toggles.push_back({category, state});
    }
    return toggles;
  }

  // The round's programs.
  ScriptedVisit& visit(int node, VisitPlan plan) {
    const std::string drop = "DORINFO" + std::to_string(node) + ".DEF";
    visits_.push_back(std::make_unique<ScriptedVisit>(dir_, drop, std::move(plan), EIGHTH_MODE));
    return *visits_.back();
  }
  VisitPlan returning(const std::string& key, int avoid = 0, int toggles = 4) {
    const PlayerRecord& r = *model_.find(key);
    return VisitPlan{r.first_name, r.last_name, r.call_sign, r, random_toggles(r, toggles, avoid)};
  }
  // A new caller, named after the node he first calls on.
  VisitPlan newcomer(int node, int avoid = 0) {
    const long n = names_++;
    const std::string first = "NODE" + std::to_string(node), last = last_name(n), call = call_sign(n);
    const PlayerRecord r = registered_record(first, last, call);
    return VisitPlan{first, last, call, r, random_toggles(r, 3, avoid)};
  }
  DoorProcess& delete_player(const std::string& key) {
    const PlayerRecord& r = *model_.find(key);
    const std::string first = r.first_name, last = r.last_name;
    runs_.push_back(std::make_unique<DoorProcess>(dir_, std::vector<std::string>{first, last}));
    deletions_.push_back({key, first + " " + last});
    return *runs_.back();
  }
  std::vector<ScriptedVisit*> all_visits() const {
    std::vector<ScriptedVisit*> v;
    for (const auto& p : visits_) v.push_back(p.get());
    return v;
  }
  std::vector<DoorProcess*> all_runs() const {
    std::vector<DoorProcess*> v;
    for (const auto& p : runs_) v.push_back(p.get());
    return v;
  }
  void settle_all(const std::function<bool()>& until = nullptr) {
    settle(all_visits(), all_runs(), order_rng_, until);
  }
  // Lets the visits go on together, each taking its next step at once, in
  // an order drawn for the round.
  void go_together(std::vector<ScriptedVisit*> group) {
    std::shuffle(group.begin(), group.end(), rng_);
    for (ScriptedVisit* v : group) v->go();
    for (ScriptedVisit* v : group) v->step();
  }

  // A winner's record: 49 states of the category, the 50th to come (the
  // files get it from write_prepared()). Returns the missing state.
  int prepare_winner(const std::string& key, int category) {
    PlayerRecord& r = *model_.find(key);
    const int missing = static_cast<int>(rng_() % STATE_COUNT);
    for (int s = 0; s < STATE_COUNT; ++s) set_mark(r, category, s, s != missing);
    return missing;
  }
  // Marks of the category that a restart must clear, on a record whose
  // board opens elsewhere.
  void prepare_marks(const std::string& key, int category) {
    PlayerRecord& r = *model_.find(key);
    for (int i = 0; i < 5; ++i) set_mark(r, category, static_cast<int>(rng_() % STATE_COUNT), true);
    if (worked(r, category) == STATE_COUNT) set_mark(r, category, 0, false);
    if (selected_category(r) == category) r.band_select = r.mode_select = 0xFF;
  }
  void write_prepared() { write_file(PLAYER_FILE, model_.player_file()); }

  // A win to come in `category`: the first of `keys` one state
  // short of it, the others with marks in it, the files written; the
  // winner's visit started, to stop on the board.
  ScriptedVisit& winner_among(const std::vector<std::string>& keys, int category) {
    const int missing = prepare_winner(keys[0], category);
    for (size_t i = 1; i < keys.size(); ++i) prepare_marks(keys[i], category);
    write_prepared();
    VisitPlan plan = returning(keys[0], category, 2);
    plan.toggles.push_back({category, missing});
    ScriptedVisit& winner = visit(1, plan);
    winner.stop_at(Stop::board);
    return winner;
  }

  void play(Scenario s);
  void finish_round(Scenario s, int round);
  // Takes in the doors that have ended (all of them, waiting, when `wait`).
  void reap_leaving(bool wait);
  std::string report(long rounds) const;

  uint32_t seed_ = 0;
  // The rounds and what is done in them follow from the seed alone; the
  // order in which ready visits take their steps draws on a generator of
  // its own, since how often it is drawn depends on timing.
  std::mt19937 rng_, order_rng_;
  CompetitionModel model_{BEGIN_DATE};
  long names_ = 0;
  std::vector<std::unique_ptr<ScriptedVisit>> visits_;
  std::vector<std::unique_ptr<DoorProcess>> runs_;
  struct Deletion {
    std::string key, lockout_line;
  };
  std::vector<Deletion> deletions_;
  // Doors past their goodbye screen, ending in their closing pause.
  std::vector<std::unique_ptr<DoorProcess>> leaving_;
  Faults faults_;
  int rounds_[SCENARIOS] = {}, faulty_rounds_[SCENARIOS] = {};
};

void ConcurrencyTest::play(Scenario s) {
  switch (s) {
    case DELETE_BEFORE_CALLER: {
      // Callers on the board while the sysop deletes players listed before
      // them, now and then one of the callers himself.
      std::vector<ScriptedVisit*> callers;
      int node = 1;
      for (const std::string& key : pick_regulars(1 + rng_() % 3)) {
        callers.push_back(&visit(node++, returning(key)));
        callers.back()->stop_at(Stop::board);
      }
      settle_all();
      const std::string target = rng_() % 4 == 0 ? player_key(callers[0]->plan().loaded) : crowd_member();
      delete_player(target);
      settle_all();
      if (rng_() % 2 == 0) {
        delete_player(crowd_member());
        settle_all();
      }
      go_together(callers);
      settle_all();
      break;
    }
    case WIN_WHILE_ON_BOARD: {
      // One caller wins while others, with marks in that category, are on
      // the board; they mark states, in it or elsewhere, and leave after.
      const int category = random_category();
      const std::vector<std::string> keys = pick_regulars(3);
      ScriptedVisit& winner = winner_among(keys, category);
      std::vector<ScriptedVisit*> others;
      for (size_t i = 1; i < keys.size(); ++i) {
        others.push_back(&visit(static_cast<int>(i) + 1, returning(keys[i], rng_() % 2 ? category : 0)));
        others.back()->stop_at(Stop::board);
      }
      settle_all();
      winner.go();
      settle_all();
      go_together(others);
      settle_all();
      break;
    }
    case SAME_MOMENT_REGISTRATIONS: {
      std::vector<ScriptedVisit*> callers;
      for (int node = 1; node <= 2 + static_cast<int>(rng_() % 3); ++node) {
        callers.push_back(&visit(node, newcomer(node)));
        callers.back()->stop_at(Stop::call_sign);
      }
      settle_all();
      go_together(callers);
      settle_all();
      break;
    }
    case SAVE_AT_DELETION: {
      // The sysop deletes a player while callers quit and a new caller
      // registers: the moment is the start of the deletion, its copying or
      // the replacing of the player file.
      std::vector<ScriptedVisit*> callers;
      for (const std::string& key : pick_regulars(2)) {
        callers.push_back(&visit(static_cast<int>(callers.size()) + 1, returning(key)));
        callers.back()->stop_at(Stop::quit);
      }
      callers.push_back(&visit(3, newcomer(3)));
      callers.back()->stop_at(Stop::call_sign);
      settle_all();
      DoorProcess& deletion = delete_player(crowd_member());
      const char* const moments[] = {"", "Deleting user", "Updating files"};
      const std::string moment = moments[rng_() % 3];
      if (!moment.empty()) settle_all([&] { return deletion.screen().find(moment) || !deletion.running(); });
      go_together(callers);
      settle_all();
      break;
    }
    case WIN_AT_SAVE: {
      // A winner confirms (or leaves his honor roll) at the moment other
      // callers, with marks in that category, quit.
      const int category = random_category();
      const std::vector<std::string> keys = pick_regulars(3);
      ScriptedVisit& winner = winner_among(keys, category);
      winner.stop_at(rng_() % 2 ? Stop::confirm : Stop::honor_roll);
      std::vector<ScriptedVisit*> together{&winner};
      for (size_t i = 1; i < keys.size(); ++i) {
        together.push_back(&visit(static_cast<int>(i) + 1, returning(keys[i], category)));
        together.back()->stop_at(Stop::board);
        together.back()->stop_at(Stop::quit);
      }
      settle_all();
      for (ScriptedVisit* v : together) v->go();
      settle_all();
      go_together(together);
      settle_all();
      break;
    }
    case ALL_AT_ONCE: {
      // Four nodes, returning and new callers, perhaps a win, and deletions
      // started as the first caller reaches the board.
      const bool win = rng_() % 2 == 0;
      const int category = random_category();
      const std::vector<std::string> keys = pick_regulars(NODES);
      int missing = -1;
      for (size_t i = 0; i < keys.size(); ++i) {
        if (win && i == 0) {
          missing = prepare_winner(keys[i], category);
        } else {
          prepare_marks(keys[i], category);
        }
      }
      write_prepared();
      for (int node = 1; node <= NODES; ++node) {
        const size_t i = static_cast<size_t>(node - 1);
        VisitPlan plan = i < keys.size() && rng_() % 4 != 0 ? returning(keys[i], category) : newcomer(node, category);
        if (win && i == 0) plan.toggles.push_back({category, missing});
        visit(node, plan);
      }
      ScriptedVisit* first = visits_[rng_() % visits_.size()].get();
      settle_all([&] { return first->saw_board() || first->finished(); });
      for (int d = static_cast<int>(rng_() % 3); d > 0; --d) delete_player(crowd_member());
      settle_all();
      break;
    }
    case SCENARIOS:
      break;
  }
}

// What the round's programs did, applied to the expected files in an order
// that gives the same result as every order the round allowed: deletions,
// registrations, the winner's save and his win, the other saves (a caller
// who was on the board during a win saves after it).
void ConcurrencyTest::finish_round(Scenario s, int round) {
  Faults found;
  const std::string where = "round " + std::to_string(round) + ", " + SCENARIO_NAMES[s] + ": ";
  for (size_t i = 0; i < runs_.size(); ++i) {
    const int code = runs_[i]->wait_for_exit();
    if (code != 0) found.add("delete-player run ended with an error", where + runs_[i]->failure_context());
    model_.remove(deletions_[i].key, deletions_[i].lockout_line);
  }
  const int group = model_.next_group();
  for (const auto& v : visits_) {
    const VisitPlan& plan = v->plan();
    const std::string key = player_key(plan.first, plan.last);
    if (v->failed()) {
      const int code = v->door().running() ? -1 : v->door().wait_for_exit();
      found.add(code == 1 ? "door ended with a file error" : "visit did not go as a caller's should",
                where + v->failure());
    }
    if (v->asked_again() > 0) found.add("registration not found, caller asked again", where + key);
    if (!v->registered()) continue;
    if (model_.find(key) || model_.deleted(key)) {
      found.add("returning player not found at sign-on", where + key);
    } else {
      model_.add(registered_record(plan.first, plan.last, plan.call_sign), group);
    }
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& v : visits_) {
      if (v->failed() || v->refused() || v->confirmed_win() != (pass == 0)) continue;
      const std::string key = player_key(v->plan().first, v->plan().last);
      model_.save_visit(key, v->changes());
      if (v->confirmed_win()) {
        const PlayerRecord& plan = v->plan().loaded;
        model_.win(v->plan().toggles.back().category, model_.find(key) ? *model_.find(key) : plan, today_text());
      }
    }
  }
  found.add(model_.check(dir_), where);
  ++rounds_[s];
  if (found.total() > 0) {
    ++faulty_rounds_[s];
    faults_.add(found);
    model_.restore(dir_);
  } else {
    model_.take_order(dir_);
  }

  // The doors of the round close in the background; those of earlier
  // rounds that have closed must have ended with exit code 0.
  for (auto& v : visits_) {
    if (!v->failed()) leaving_.push_back(v->take_door());
  }
  visits_.clear();
  runs_.clear();
  deletions_.clear();
  reap_leaving(false);
}

void ConcurrencyTest::reap_leaving(bool wait) {
  for (auto it = leaving_.begin(); it != leaving_.end();) {
    (*it)->take_ready();
    if ((*it)->running() && !wait) {
      ++it;
      continue;
    }
    const int code = (*it)->wait_for_exit();
    if (code != 0) faults_.add("door ended with an exit code other than 0", (*it)->failure_context());
    it = leaving_.erase(it);
  }
}

std::string ConcurrencyTest::report(long rounds) const {
  std::string out = "concurrency loop: seed " + std::to_string(seed_) + ", " + std::to_string(rounds) +
                    " rounds (QSOTRAK_STRESS_SEED, QSOTRAK_STRESS_ROUNDS)\n";
  for (int s = 0; s < SCENARIOS; ++s) {
    out += "  " + std::string(SCENARIO_NAMES[s]) + ": " + std::to_string(faulty_rounds_[s]) + " of " +
           std::to_string(rounds_[s]) + " rounds with faults\n";
  }
  out += "faults:\n" + (faults_.total() ? faults_.summary() : "  none\n");
  return out;
}

TEST_F(ConcurrencyTest, NodesAndTheSysopOnOneDirectory) {
  const long rounds = loop_setting("QSOTRAK_STRESS_ROUNDS", DEFAULT_ROUNDS);
  for (int round = 1; round <= rounds; ++round) {
    const auto s = static_cast<Scenario>(round <= SCENARIOS ? round - 1 : static_cast<int>(rng_() % SCENARIOS));
    play(s);
    finish_round(s, round);
  }
  reap_leaving(true);
  const std::string summary = report(rounds);
  if (faults_.total() == 0) {
    std::cout << summary;
  } else {
    ADD_FAILURE() << summary;
  }
}

}  // namespace
}  // namespace qsotrak::e2e
