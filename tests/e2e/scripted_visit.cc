/*
 * Plays a caller's whole visit to the door without blocking. Each step compares the screen with
 * what the current phase waits for, then sends keys and moves to the next phase, or leaves
 * everything as it is. memory_ starts as the loaded record and follows each key sent, so it serves
 * both to check the board and to work out the visit's changes. settle drives many visits and plain
 * runs from one loop, polling for output between rounds, until they come to rest or time runs out.
 */
#include "scripted_visit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "player_file.h"

namespace qsotrak::e2e {

namespace {

constexpr const char* CONFIRM_PROMPT = "Is this correct? (Y/n) ";
constexpr int BOARD_PROMPT_COL = 41;      // the cursor after the prompt of one category
constexpr int BOARD_PROMPT_ALL_COL = 30;  // and after that of category 0

// The text may be on the screen before the door has finished drawing; the cursor resting just
// behind it shows that the door now waits for a key.
bool key_prompt_on(const Terminal& t) {
  return t.row_contains(24, ANY_KEY) && t.cursor_row() == 24 && t.cursor_col() == 26;
}

}  // namespace

// Clears first, then sets, and leaves other bits as the record has them: 0x90 with 0x80 cleared
// and 0x08 set becomes 0x18. The selection is replaced outright.
void VisitChanges::apply_to(PlayerRecord& r) const {
  for (int s = 0; s < STATE_COUNT; ++s) {
    r.band_marks[s] = static_cast<uint8_t>((r.band_marks[s] & ~band_cleared[s]) | band_set[s]);
    r.mode_marks[s] = static_cast<uint8_t>((r.mode_marks[s] & ~mode_cleared[s]) | mode_set[s]);
  }
  r.band_select = band_select;
  r.mode_select = mode_select;
}

// plan has been moved from, so memory_ copies from plan_, which must therefore be declared before
// it.
ScriptedVisit::ScriptedVisit(const std::string& dir, const std::string& drop_file, VisitPlan plan,
                             const std::string& eighth_mode)
    : plan_(std::move(plan)),
      mode_menu_("[1] CW [2] SSB [3] DIGI [4] SSTV [5] QRP [6] YL [7] OSCAR [8] " + eighth_mode),
      memory_(plan_.loaded) {
  Caller caller;
  caller.first = plan_.first;
  caller.last = plan_.last;
  // Must come before the door starts, which is given only the file's name.
  write_bytes(dir + "/" + drop_file, drop_file_text(caller));
  door_ = std::make_unique<DoorProcess>(dir, std::vector<std::string>{"-d", drop_file});
}

// Dropping the stop lets the next step pass the point where the visit was held; otherwise it would
// stop there again.
void ScriptedVisit::go() {
  if (stopped_) stops_.erase(stopped_at_);
  stopped_ = false;
}

// A finished visit keeps its outcome, so a late failure cannot overwrite it.
void ScriptedVisit::fail(const std::string& why) {
  if (finished()) return;
  phase_ = Phase::failed;
  failure_ = plan_.first + " " + plan_.last + ": " + why + "\n" + door_->failure_context();
}

// Compares the end with the start, not the toggles one by one: a state marked and then unmarked
// appears in neither set. Loaded 0x90 and now 0x18 gives 0x08 set and 0x80 cleared.
VisitChanges ScriptedVisit::changes() const {
  VisitChanges c;
  for (int s = 0; s < STATE_COUNT; ++s) {
    c.band_set[s] = static_cast<uint8_t>(memory_.band_marks[s] & ~plan_.loaded.band_marks[s]);
    c.band_cleared[s] = static_cast<uint8_t>(plan_.loaded.band_marks[s] & ~memory_.band_marks[s]);
    c.mode_set[s] = static_cast<uint8_t>(memory_.mode_marks[s] & ~plan_.loaded.mode_marks[s]);
    c.mode_cleared[s] = static_cast<uint8_t>(plan_.loaded.mode_marks[s] & ~memory_.mode_marks[s]);
  }
  c.band_select = memory_.band_select;
  c.mode_select = memory_.mode_select;
  return c;
}

// On true the caller must return before sending keys or changing phase, so that the visit can
// resume from the same screen.
bool ScriptedVisit::stop_here(Stop s) {
  if (stops_.count(s) == 0) return false;
  stopped_ = true;
  stopped_at_ = s;
  return true;
}

bool ScriptedVisit::at_key_prompt() const { return key_prompt_on(door_->screen()); }

bool ScriptedVisit::at_single_board() const {
  const Terminal& t = door_->screen();
  return t.row_contains(21, BOARD_PROMPT) && t.cursor_row() == 21 && t.cursor_col() == BOARD_PROMPT_COL;
}

bool ScriptedVisit::at_board() const {
  const Terminal& t = door_->screen();
  return at_single_board() ||
         (t.row_contains(21, BOARD_PROMPT_ALL) && t.cursor_row() == 21 && t.cursor_col() == BOARD_PROMPT_ALL_COL);
}

// Fifty states make each one two percent: 7 worked gives " 14", all of them "100".
std::string ScriptedVisit::expected_percent() const {
  char text[8];
  std::snprintf(text, sizeof text, "%3d", 2 * worked(memory_, category_));
  return text;
}

void ScriptedVisit::send(const std::string& keys) { door_->send(keys); }

// The board of one category counts the states of the record as loaded: a
// different count means the door did not load what the file should hold.
bool ScriptedVisit::check_worked_counter() {
  // Category 0 has no single count to compare, and no bit that worked could look for.
  if (category_ == 0) return true;
  char want[8];
  std::snprintf(want, sizeof want, "%2d", worked(memory_, category_));
  const std::string shown = door_->screen().text_at(6, 38, 2);
  if (shown == want) return true;
  fail("the board shows " + shown + " worked in category " + std::to_string(category_) + ", his record has " +
       want);
  return false;
}

// A toggle in another category goes through the menu first and is not used up: next_toggle_ stays,
// and the same toggle is taken when the board returns.
bool ScriptedVisit::board_step() {
  if (next_toggle_ == plan_.toggles.size()) {
    if (stop_here(Stop::quit)) return false;
    send("Q\r");
    phase_ = Phase::honor_roll;
    return true;
  }
  const Toggle t = plan_.toggles[next_toggle_];
  if (t.category != category_) {
    send(is_band(t.category) ? "B\r" : "M\r");
    menu_choice_ = t.category;
    phase_ = Phase::menu;
    return true;
  }
  ++next_toggle_;
  // Updated before the door answers, because the marking phase compares the screen with this new
  // count.
  set_mark(memory_, t.category, t.state, !is_marked(memory_, t.category, t.state));
  send(std::string(POSTAL_CODES[t.state]) + "\r");
  // Completing the category makes the door ask for confirmation instead of showing the board
  // prompt again.
  phase_ = worked(memory_, category_) == STATE_COUNT ? Phase::confirming : Phase::marking;
  return true;
}

// Does one thing per call. True means the visit moved on and may have more to do at once; false
// means it is waiting, stopped or over.
bool ScriptedVisit::step() {
  if (finished() || stopped_) return false;
  const Terminal& t = door_->screen();
  switch (phase_) {
    case Phase::title:
      if (!(t.row_contains(3, "Welcome to") && at_key_prompt())) break;
      send(" ");
      phase_ = Phase::signing_on;
      return true;
    case Phase::signing_on:
      if (!winner_seen_ && t.row_contains(10, "Congratulations to") && at_key_prompt()) {
        // Keeps the same winner screen from getting a second key while the door has yet to redraw.
        winner_seen_ = true;
        send(" ");
        return true;
      }
      if (t.row_contains(24, CALLSIGN_PROMPT) && t.cursor_row() == 24 && t.cursor_col() == 45) {
        if (stop_here(Stop::call_sign)) return false;
        // Taken before sending, so that the search for a repeated prompt skips the one answered
        // here.
        sent_at_ = door_->output().size();
        send(plan_.call_sign + "\r");
        phase_ = Phase::registering;
        return true;
      }
      if (t.row_contains(16, "for access to this competition") && at_key_prompt()) {
        refused_ = true;
        send(" ");
        phase_ = Phase::honor_roll;
        return true;
      }
      if (at_board()) {
        saw_board_ = true;
        category_ = selected_category(memory_);
        phase_ = Phase::board;
        return check_worked_counter();
      }
      break;
    case Phase::registering:
      if (at_board()) {
        registered_ = true;
        saw_board_ = true;
        phase_ = Phase::board;
        return true;
      }
      // No call sign given: refused, and locked out.
      if (plan_.call_sign.empty() && t.row_contains(16, "for access to this competition") &&
          at_key_prompt()) {
        refused_ = true;
        send(" ");
        phase_ = Phase::honor_roll;
        return true;
      }
      // The rules and the prompt sent anew: his record was not found.
      if (door_->output().find(CALLSIGN_PROMPT, sent_at_) != std::string::npos && t.cursor_row() == 24 &&
          t.cursor_col() == 45) {
        ++asked_again_;
        // Moved past this prompt too, so each new prompt gets one answer.
        sent_at_ = door_->output().size();
        send(plan_.call_sign + "\r");
        return true;
      }
      break;
    case Phase::board:
      // Holds only at the first board. Coming back from a menu for the first toggle, next_toggle_
      // is still 0 but the category has changed.
      if (next_toggle_ == 0 && category_ == selected_category(plan_.loaded) && stop_here(Stop::board)) {
        return false;
      }
      return board_step();
    case Phase::menu: {
      const std::string& menu = is_band(menu_choice_) ? std::string(BAND_MENU) : mode_menu_;
      // The eighth mode's name varies in length, so the cursor column is worked out from the menu
      // text.
      if (!(t.row_contains(21, menu) && t.cursor_row() == 21 && t.cursor_col() == 3 + cells(menu))) break;
      // The menu counts modes from 1, so category 11 is key 3.
      const int key = is_band(menu_choice_) ? menu_choice_ : menu_choice_ - FIRST_MODE_CATEGORY + 1;
      send(std::string(1, static_cast<char>('0' + key)));
      select_category(memory_, menu_choice_);
      // Set before the board returns, since check_worked_counter counts in this category.
      category_ = menu_choice_;
      phase_ = Phase::choosing;
      return true;
    }
    case Phase::choosing:
      if (!at_single_board()) break;
      phase_ = Phase::board;
      return check_worked_counter();
    case Phase::marking:
      // The old prompt may still be on the screen. Each toggle changes the percentage by two, so
      // only the redrawn board can match.
      if (!(at_single_board() && t.text_at(6, 72, 3) == expected_percent())) break;
      phase_ = Phase::board;
      return true;
    case Phase::confirming:
      if (!(t.row_contains(12, CONFIRM_PROMPT) && t.cursor_row() == 12 && t.cursor_col() == 53)) break;
      if (stop_here(Stop::confirm)) return false;
      send("y");
      // memory_ is not cleared here, so changes() describes the record before any restart.
      confirmed_win_ = true;
      phase_ = Phase::honor_roll;
      return true;
    case Phase::honor_roll:
      if (!(t.row_contains(9, "Overall Leader") && at_key_prompt())) break;
      if (stop_here(Stop::honor_roll)) return false;
      send(" ");
      phase_ = Phase::goodbye;
      return true;
    case Phase::goodbye:
      // Every file of the visit is written before the goodbye screen.
      if (!t.row_contains(17, "CHAMPIONSHIP!")) break;
      phase_ = Phase::done;
      return true;
    case Phase::done:
    case Phase::failed:
      return false;
  }
  // Reached only by phases still waiting. The screen is looked at first, so a goodbye already
  // shown counts even if the door has ended.
  if (!door_->running()) fail("the door ended before the visit did");
  return false;
}

// A stopped visit counts as settled, which gives control back to the caller; he can call go() and
// settle again.
bool settle(const std::vector<ScriptedVisit*>& visits, const std::vector<DoorProcess*>& runs,
            std::mt19937& rng, const std::function<bool()>& until, int limit_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  std::vector<ScriptedVisit*> order = visits;
  for (;;) {
    // A new order each round varies which visit acts first; a copy is shuffled, so the caller's
    // list keeps its order.
    std::shuffle(order.begin(), order.end(), rng);
    for (ScriptedVisit* v : order) {
      while (v->step()) {
      }
    }
    // This condition ends the wait with success whatever state the visits are in.
    if (until && until()) return true;
    const bool settled =
        std::all_of(visits.begin(), visits.end(), [](ScriptedVisit* v) { return v->stopped() || v->finished(); }) &&
        std::all_of(runs.begin(), runs.end(), [](DoorProcess* r) { return !r->running(); });
    if (settled) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      for (ScriptedVisit* v : visits) {
        if (!v->stopped()) v->fail("still waiting after " + std::to_string(limit_ms) + " ms");
      }
      break;
    }
    std::vector<pollfd> fds;
    for (ScriptedVisit* v : visits) v->door().add_poll_fds(fds);
    for (DoorProcess* r : runs) r->add_poll_fds(fds);
    // Waits a second at most, so that the condition and ended processes are looked at even when no
    // output comes.
    poll(fds.data(), fds.size(), static_cast<int>(std::min<long>(left.count(), 1000)));
    for (ScriptedVisit* v : visits) v->door().take_ready();
    for (DoorProcess* r : runs) r->take_ready();
  }
  return std::none_of(visits.begin(), visits.end(), [](ScriptedVisit* v) { return v->failed(); });
}

}  // namespace qsotrak::e2e
