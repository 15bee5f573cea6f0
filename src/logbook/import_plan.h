// What an import does to a player's record: the marks his log gives, added
// to the marks he has, and never a win. The moment of winning stays the
// caller's own, on the board: a category that the log would bring to all
// 50 states gets 49, and the state left unmarked is the one whose latest
// counting contact is the newest, for him to mark on the board. Category
// 0 (every band and mode) is treated the same way, by the board's count
// for it: a state counts there when it has any mark at all, so the state
// left for the board there gets none of its marks from the log, and every
// band or mode that the log would have completed too is left at 49 by that
// same state.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "records/categories.h"
#include "logbook/adif_rules.h"

namespace qsotrak {

// The newest contact of a state in a category: by QSO_DATE and TIME_ON,
// then the later in the log. record 0: none.
struct Latest {
  uint64_t when = 0;
  int64_t record = 0;
  bool any() const { return record != 0; }
  bool newer_than(const Latest& other) const {
    return when != other.when ? when > other.when : record > other.record;
  }
};

// What a log gives, before the categories' dates are looked at: for every
// state and band or mode category, its newest contact there. A category's
// date is a lower bound only, so a state counts in a category exactly when
// this contact is on or after its date, and it is then the newest that
// counts.
struct LogMarks {
  std::array<std::array<Latest, CATEGORY_COUNT>, STATE_COUNT> latest{};
  void add(const Contact& contact);
};

struct CategoryChange {
  std::vector<StateIndex> newly;    // marked now, not before
  std::vector<StateIndex> already;  // given by the log, marked before
  int count = 0;                    // the states marked after the import
  StateIndex left_for_board = -1;   // the state left unmarked so that it stays at 49
};

struct ImportPlan {
  PlayerRecord after;
  std::array<CategoryChange, CATEGORY_COUNT> categories;  // by Category, 0 included
  bool changes(const PlayerRecord& before) const;
};

// The record `before` with the marks of `log` added, each only where the
// contact is on or after its category's start (`starts`, YYYYMMDD, by
// Category), and no category brought to 50.
ImportPlan plan_import(const PlayerRecord& before, const LogMarks& log,
                       const std::array<uint32_t, CATEGORY_COUNT>& starts);

}  // namespace qsotrak
