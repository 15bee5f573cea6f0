// The marks of an import and the one state of a category left for the board.
#include "logbook/import_plan.h"

#include <cstring>

namespace qsotrak {

namespace {

constexpr Category ALL = 0;

size_t index(int value) { return static_cast<size_t>(value); }

bool marked(const PlayerRecord& r, StateIndex s, Category c) {
  const Selection own = category_selection(c);
  return state_is_worked(r, s, own.band, own.mode);
}

void clear_mark(PlayerRecord& r, StateIndex s, Category c) {
  const Selection own = category_selection(c);
  r.band_marks[s] &= static_cast<uint8_t>(~own.band);
  r.mode_marks[s] &= static_cast<uint8_t>(~own.mode);
}

// How many states the record has in a category, as the board counts them:
// in category 0 every state with any mark.
int count_in(const PlayerRecord& r, Category c) {
  const Selection own = category_selection(c);
  return count_worked(r, own.band, own.mode);
}

}  // namespace

void LogMarks::add(const Contact& contact) {
  const Latest here{contact.when, contact.record};
  for (Category c = FIRST_BAND_CATEGORY; c < CATEGORY_COUNT; ++c) {
    const Selection own = category_selection(c);
    if ((contact.band & own.band) == 0 && (contact.mode & own.mode) == 0) continue;
    Latest& newest = latest[index(contact.state)][index(c)];
    if (here.newer_than(newest)) newest = here;
  }
}

bool ImportPlan::changes(const PlayerRecord& before) const {
  return std::memcmp(after.band_marks, before.band_marks, sizeof after.band_marks) != 0 ||
         std::memcmp(after.mode_marks, before.mode_marks, sizeof after.mode_marks) != 0;
}

ImportPlan plan_import(const PlayerRecord& before, const LogMarks& log,
                       const std::array<uint32_t, CATEGORY_COUNT>& starts) {
  // gives[s][c]: the log's newest contact of state s in category c, when it
  // counts there; `newest[s]`, the newest of them over every category.
  std::array<std::array<Latest, CATEGORY_COUNT>, STATE_COUNT> gives{};
  std::array<Latest, STATE_COUNT> newest{};
  ImportPlan plan{before, {}};
  for (StateIndex s = 0; s < STATE_COUNT; ++s) {
    for (Category c = FIRST_BAND_CATEGORY; c < CATEGORY_COUNT; ++c) {
      const Latest& l = log.latest[index(s)][index(c)];
      if (!l.any() || date_of(l.when) < starts[index(c)]) continue;
      gives[index(s)][index(c)] = l;
      if (l.newer_than(newest[index(s)])) newest[index(s)] = l;
      const Selection own = category_selection(c);
      plan.after.band_marks[s] |= own.band;
      plan.after.mode_marks[s] |= own.mode;
    }
  }

  // Category 0 first: the state held back there has no mark at all, so no
  // other category can then reach 50 either. Each category that the log
  // would have completed names it as its own state left for the board.
  std::array<bool, CATEGORY_COUNT> completes{};
  for (Category c = 0; c < CATEGORY_COUNT; ++c) {
    completes[index(c)] = count_in(plan.after, c) == STATE_COUNT && count_in(before, c) < STATE_COUNT;
  }
  StateIndex held_in_all = -1;
  if (completes[ALL]) {
    for (StateIndex s = 0; s < STATE_COUNT; ++s) {
      if (marked(before, s, ALL)) continue;
      if (held_in_all < 0 || newest[index(s)].newer_than(newest[index(held_in_all)])) held_in_all = s;
    }
    plan.after.band_marks[held_in_all] = before.band_marks[held_in_all];
    plan.after.mode_marks[held_in_all] = before.mode_marks[held_in_all];
  }
  for (Category c = 0; c < CATEGORY_COUNT; ++c) {
    if (!completes[index(c)]) continue;
    StateIndex held = held_in_all;
    if (held < 0) {
      for (StateIndex s = 0; s < STATE_COUNT; ++s) {
        if (marked(before, s, c)) continue;
        const Latest& l = gives[index(s)][index(c)];
        if (held < 0 || l.newer_than(gives[index(held)][index(c)])) held = s;
      }
      clear_mark(plan.after, held, c);
    }
    plan.categories[index(c)].left_for_board = held;
  }

  for (Category c = 0; c < CATEGORY_COUNT; ++c) {
    CategoryChange& change = plan.categories[index(c)];
    for (StateIndex s = 0; s < STATE_COUNT; ++s) {
      const bool was = marked(before, s, c);
      if (marked(plan.after, s, c) && !was) change.newly.push_back(s);
      bool given = false;
      if (c == ALL) {
        given = newest[index(s)].any();
      } else {
        given = gives[index(s)][index(c)].any();
      }
      if (given && was) change.already.push_back(s);
    }
    change.count = count_in(plan.after, c);
  }
  return plan;
}

}  // namespace qsotrak
