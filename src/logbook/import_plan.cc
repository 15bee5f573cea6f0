// The marks of an import, the one state of a category left for the board,
// and the categories' dates.
#include "logbook/import_plan.h"

#include <bit>
#include <cstring>

namespace qsotrak {

namespace {

size_t index(int value) { return static_cast<size_t>(value); }

bool marked(const PlayerRecord& r, StateIndex s, Category c) {
  const Selection own = category_selection(c);
  return state_is_worked(r, s, own.band, own.mode);
}

// Takes away only the category's own bits, so the state's marks in other bands and modes stay:
// mode marks 0xA0 with 0x80 cleared leave 0x20. The complement is computed as an int, hence the
// cast back to a byte.
void clear_mark(PlayerRecord& r, StateIndex s, Category c) {
  const Selection own = category_selection(c);
  r.band_marks[s] &= static_cast<uint8_t>(~own.band);
  r.mode_marks[s] &= static_cast<uint8_t>(~own.mode);
}

int bits_in(unsigned byte) { return std::popcount(byte); }

bool all_digits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Reads text[0] and text[1] unchecked; category_start passes pieces of exactly two characters that
// all_digits has accepted.
int two_digits(std::string_view text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

bool is_date(int year, int month, int day) {
  static constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked first because it indexes DAYS below.
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= (month == 2 && leap ? 29 : DAYS[month - 1]);
}

}  // namespace

int full_year(int two_digits_of_year, int this_year) {
  // Puts YY in this year's century, then moves it by one century if it falls outside the window.
  // For 99 in 2026, 2099 is past 2046 and becomes 1999; for 1 in 2081, 2001 is before 2002 and
  // becomes 2101. The window spans 100 years, so exactly one year in it fits.
  int year = this_year - this_year % 100 + two_digits_of_year;
  if (year > this_year + 20) year -= 100;
  if (year < this_year - 79) year += 100;
  return year;
}

std::optional<uint32_t> category_start(std::string_view mm_dd_yy, int this_year) {
  // The length is tested before the slashes are read, and it also keeps the three substr calls
  // within the text. Single-digit months and four-digit years fail here.
  if (mm_dd_yy.size() != 8 || mm_dd_yy[2] != '/' || mm_dd_yy[5] != '/') return std::nullopt;
  const std::string_view mm = mm_dd_yy.substr(0, 2);
  const std::string_view dd = mm_dd_yy.substr(3, 2);
  const std::string_view yy = mm_dd_yy.substr(6, 2);
  if (!all_digits(mm) || !all_digits(dd) || !all_digits(yy)) return std::nullopt;
  const int month = two_digits(mm);
  const int day = two_digits(dd);
  const int year = full_year(two_digits(yy), this_year);
  if (!is_date(year, month, day)) return std::nullopt;
  // With the year in front, a plain numeric comparison orders dates by time, which counts_in
  // relies on: 03/04/26 becomes 20260304.
  return static_cast<uint32_t>(year * 10000 + month * 100 + day);
}

bool counts_in(Category c, uint64_t when, const CategoryStarts& starts) {
  return date_of(when) >= starts[index(c)];
}

Selection counting_bits(const Contact& contact, const CategoryStarts& starts) {
  Selection bits{0, 0};
  for (Category c = FIRST_BAND_CATEGORY; c < CATEGORY_COUNT; ++c) {
    const Selection own = category_selection(c);
    // One contact can belong to several categories, and each is judged by its own date, so a
    // contact may lose its band bit and keep its mode bit.
    if ((contact.band & own.band) == 0 && (contact.mode & own.mode) == 0) continue;
    if (!counts_in(c, contact.when, starts)) continue;
    bits.band |= own.band;
    bits.mode |= own.mode;
  }
  return bits;
}

// No date is checked here; plan_import applies the starts later, so one LogMarks can serve
// different starts. contact.state indexes the table directly and must lie from 0 to STATE_COUNT -
// 1.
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
  // Only the marks are compared, so a difference elsewhere in the record does not count as a
  // change.
  return std::memcmp(after.band_marks, before.band_marks, sizeof after.band_marks) != 0 ||
         std::memcmp(after.mode_marks, before.mode_marks, sizeof after.mode_marks) != 0;
}

ImportPlan plan_import(const PlayerRecord& before, const LogMarks& log, const CategoryStarts& starts) {
  // from_log: the marks the log gives; given: the record with them added,
  // before any state is held back for the board.
  ImportPlan plan{before, {}, {}};
  PlayerRecord from_log{};
  for (StateIndex s = 0; s < STATE_COUNT; ++s) {
    for (Category c = FIRST_BAND_CATEGORY; c < CATEGORY_COUNT; ++c) {
      const Latest& l = log.latest[index(s)][index(c)];
      // An empty slot has a `when` of 0, which would pass a start of 0, so any() is asked first.
      if (!l.any() || !counts_in(c, l.when, starts)) continue;
      const Selection own = category_selection(c);
      from_log.band_marks[s] |= own.band;
      from_log.mode_marks[s] |= own.mode;
      if (marked(before, s, c)) plan.categories[index(c)].already.push_back(s);
    }
  }
  // Completion is judged on `given`, which stays whole while states are cleared from plan.after
  // below.
  PlayerRecord given = before;
  for (StateIndex s = 0; s < STATE_COUNT; ++s) {
    given.band_marks[s] |= from_log.band_marks[s];
    given.mode_marks[s] |= from_log.mode_marks[s];
  }
  plan.after = given;

  // Each category that the log would complete keeps its state with the
  // newest counting contact for the board.
  for (Category c = FIRST_BAND_CATEGORY; c < CATEGORY_COUNT; ++c) {
    const Selection own = category_selection(c);
    // Passes over a category still short of 50 and one that had all 50 before the import. What
    // remains had an unmarked state in `before` that the log filled, so the search below finds a
    // state and `held` is not -1 when it is used.
    if (count_worked(given, own.band, own.mode) < STATE_COUNT ||
        count_worked(before, own.band, own.mode) == STATE_COUNT) {
      continue;
    }
    StateIndex held = -1;
    for (StateIndex s = 0; s < STATE_COUNT; ++s) {
      // Only states the log newly gives can be held back; a mark the player already had is not
      // taken from him.
      if (marked(before, s, c)) continue;
      const Latest& l = log.latest[index(s)][index(c)];
      if (held < 0 || l.newer_than(log.latest[index(held)][index(c)])) held = s;
    }
    clear_mark(plan.after, held, c);
    plan.categories[index(c)].left_for_board = held;
  }

  // Runs after the holding back, so a held state is missing from `newly` and from the count: 48
  // states before and two new ones give one newly marked and a count of 49.
  for (Category c = FIRST_BAND_CATEGORY; c < CATEGORY_COUNT; ++c) {
    CategoryChange& change = plan.categories[index(c)];
    for (StateIndex s = 0; s < STATE_COUNT; ++s) {
      if (marked(plan.after, s, c) && !marked(before, s, c)) change.newly.push_back(s);
    }
    const Selection own = category_selection(c);
    change.count = count_worked(plan.after, own.band, own.mode);
  }
  for (StateIndex s = 0; s < STATE_COUNT; ++s) {
    const unsigned bands_before = before.band_marks[s];
    const unsigned modes_before = before.mode_marks[s];
    // Counts bits, not states: a state new on both 20 m and CW adds 2. Masking with the complement
    // of the old marks leaves just the bits that were added.
    plan.all.newly += bits_in(plan.after.band_marks[s] & ~bands_before) +
                      bits_in(plan.after.mode_marks[s] & ~modes_before);
    plan.all.already += bits_in(from_log.band_marks[s] & bands_before) +
                        bits_in(from_log.mode_marks[s] & modes_before);
    plan.all.count += bits_in(plan.after.band_marks[s]) + bits_in(plan.after.mode_marks[s]);
  }
  return plan;
}

}  // namespace qsotrak
