// One caller's visit through the real program on a node of its own, played
// a step at a time from what his screen shows, so that several visits and
// the sysop's runs can go on at once in one directory. A visit can be told
// to stop at given places (at the registration prompt, on the board, before
// quitting, at the confirmation of a win, at the honor roll) until the test
// lets it go on, which is how a test lines up the moments it wants.
#pragma once

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "door_process.h"
#include "records/data_files.h"
#include "visit_fixture.h"

namespace qsotrak::e2e {

// A state marked or unmarked in a category (1..16).
struct Toggle {
  int category;
  int state;
};

struct VisitPlan {
  std::string first, last;  // as the BBS names him
  std::string call_sign;    // what he types if he is asked to register; none: he is refused
  PlayerRecord loaded;      // his record as the door should load it; a new caller's is empty
  std::vector<Toggle> toggles;
};

enum class Stop { call_sign, board, quit, confirm, honor_roll };

// What a visit changed in the caller's record, as his save should apply it
// to the record as it is in the file then.
struct VisitChanges {
  uint8_t band_set[STATE_COUNT] = {}, band_cleared[STATE_COUNT] = {};
  uint8_t mode_set[STATE_COUNT] = {}, mode_cleared[STATE_COUNT] = {};
  uint8_t band_select = 0xFF, mode_select = 0xFF;
  void apply_to(PlayerRecord& r) const;
};

class ScriptedVisit {
 public:
  // Writes the node's drop file for the caller and starts the door with it.
  ScriptedVisit(const std::string& dir, const std::string& drop_file, VisitPlan plan,
                const std::string& eighth_mode);

  void stop_at(Stop s) { stops_.insert(s); }
  // Goes on from the place it stopped at.
  void go();
  // Takes the next step when the door shows what it waits for; true when it
  // did something.
  bool step();
  bool stopped() const { return stopped_; }
  bool finished() const { return phase_ == Phase::done || phase_ == Phase::failed; }
  bool failed() const { return phase_ == Phase::failed; }
  // Ends the visit as failed, with the reason and the screen.
  void fail(const std::string& why);
  const std::string& failure() const { return failure_; }

  const VisitPlan& plan() const { return plan_; }
  bool registered() const { return registered_; }
  bool refused() const { return refused_; }
  bool saw_board() const { return saw_board_; }
  bool confirmed_win() const { return confirmed_win_; }
  // How often registration asked him again for his call sign.
  int asked_again() const { return asked_again_; }
  VisitChanges changes() const;

  DoorProcess& door() { return *door_; }
  std::unique_ptr<DoorProcess> take_door() { return std::move(door_); }

 private:
  enum class Phase { title, signing_on, registering, board, menu, choosing, marking, confirming, honor_roll,
                     goodbye, done, failed };
  bool stop_here(Stop s);
  bool at_board() const;
  bool at_single_board() const;
  bool at_key_prompt() const;
  std::string expected_percent() const;
  void send(const std::string& keys);
  bool board_step();
  bool check_worked_counter();

  VisitPlan plan_;
  std::string mode_menu_;
  std::unique_ptr<DoorProcess> door_;
  Phase phase_ = Phase::title;
  std::set<Stop> stops_;
  bool stopped_ = false;
  Stop stopped_at_ = Stop::board;
  PlayerRecord memory_;   // the record as the door holds it now
  int category_ = 0;      // the board's category
  size_t next_toggle_ = 0;
  int menu_choice_ = 0;
  size_t sent_at_ = 0;    // the door's output length when the call sign went
  bool winner_seen_ = false, registered_ = false, refused_ = false, saw_board_ = false,
       confirmed_win_ = false;
  int asked_again_ = 0;
  std::string failure_;
};

// Steps the visits, in an order drawn from `rng` at each turn, and waits on
// every door at once, until each visit is stopped or finished and each of
// the other programs (the sysop's runs) has ended, or `until` holds. A visit
// still unsettled after `limit_ms` is failed. False when a visit failed.
bool settle(const std::vector<ScriptedVisit*>& visits, const std::vector<DoorProcess*>& runs,
            std::mt19937& rng, const std::function<bool()>& until = nullptr, int limit_ms = 20000);

}  // namespace qsotrak::e2e
