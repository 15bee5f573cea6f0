// What an import does to a player's record: the marks his log gives, added
// to the marks he has, and never a win. The moment of winning stays the
// caller's own, on the board: a band or mode category that the log would
// bring to all 50 states gets 49, and the state left unmarked is the one
// whose latest counting contact there is the newest, for him to mark on
// the board. Category 0 (All) is never won and nothing can be marked in
// it, so no state is ever held back for it: All counts marks, as the honor
// roll counts it.
//
// The import's one date rule is here too: a contact counts in a category
// when its QSO_DATE is on or after that category's date in SYSTEM.DAT.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "logbook/adif_rules.h"
#include "records/categories.h"

namespace qsotrak {

// Each category's first day, YYYYMMDD, by Category.
using CategoryStarts = std::array<uint32_t, CATEGORY_COUNT>;

// The year of a two-digit year YY: the one ending in YY from 79 years
// before `this_year` to 20 years after it (in 2026: 47..99 are 1947..1999,
// 00..46 are 2000..2046).
int full_year(int two_digits, int this_year);

// A category's date MM/DD/YY as YYYYMMDD; none when it is no such date.
std::optional<uint32_t> category_start(std::string_view mm_dd_yy, int this_year);

// Whether a contact at `when` (YYYYMMDDHHMMSS) counts in category c: on or
// after the category's first day.
bool counts_in(Category c, uint64_t when, const CategoryStarts& starts);

// Of the contact's bits, those of the categories it counts in.
Selection counting_bits(const Contact& contact, const CategoryStarts& starts);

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
// this contact counts there, and it is then the newest that counts.
struct LogMarks {
  std::array<std::array<Latest, CATEGORY_COUNT>, STATE_COUNT> latest{};
  void add(const Contact& contact);
};

// A band or mode category.
struct CategoryChange {
  std::vector<StateIndex> newly;    // marked now, not before
  std::vector<StateIndex> already;  // given by the log, marked before
  int count = 0;                    // the states marked after the import
  StateIndex left_for_board = -1;   // the state left unmarked so that it stays at 49
};

// All (category 0), counted as the honor roll counts it: marks, each state
// in each band and mode, at most 800.
struct MarkChange {
  int newly = 0;    // marks set now, not before
  int already = 0;  // marks the log gives that were set before
  int count = 0;    // the marks after the import
};

struct ImportPlan {
  PlayerRecord after;
  MarkChange all;
  // By Category; [0] stays empty, All being `all`.
  std::array<CategoryChange, CATEGORY_COUNT> categories;
  bool changes(const PlayerRecord& before) const;
};

// The record `before` with the marks of `log` added, each only where the
// contact counts by its category's start, and no category brought to 50.
ImportPlan plan_import(const PlayerRecord& before, const LogMarks& log, const CategoryStarts& starts);

}  // namespace qsotrak
