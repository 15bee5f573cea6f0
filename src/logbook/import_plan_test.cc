/*
 * Checks the date rules and the import plan by building small logs of contacts, planning them
 * against a record with known marks, and comparing the resulting marks, lists and counts. The
 * helpers carry the flow: `qso` makes a contact, `log_of` gathers contacts into LogMarks, `from`
 * gives all categories one start date, and plan_import takes these with the record before. Most
 * contacts are on 20 m and in CW, so one contact usually moves two categories at once and adds two
 * marks to the total. The tests share no state, and each builds its own record and log.
 */
#include "logbook/import_plan.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_players.h"

namespace qsotrak {
namespace {

using namespace testing_players;

constexpr Category ALL = 0;
constexpr Category BAND_20M = 4;
constexpr Category MODE_CW = 9;
// States are numbered from 0, so the first 48 are 0 to 47, and Wyoming, at 49, is the last.
constexpr StateIndex OHIO = 34;
constexpr StateIndex TEXAS = 42;
constexpr StateIndex WYOMING = 49;

// Gives all categories the same first day; a test that needs another date for one category
// overwrites that entry.
CategoryStarts from(uint32_t date) {
  CategoryStarts starts{};
  starts.fill(date);
  return starts;
}

// A 20 m CW contact with `state` on `date` at `time`, as record `record`.
Contact qso(StateIndex state, uint32_t date, uint32_t time, int64_t record,
            BandMask band = 0x10, ModeMask mode = 0x80) {
  // The time is HHMMSS written as a plain number, so 900 means 00:09:00 and 2359 means 00:23:59.
  // Date 20260502 with time 900 gives 20260502000900.
  return {uint64_t{date} * 1'000'000 + time, record, state, band, mode, {}};
}

LogMarks log_of(const std::vector<Contact>& contacts) {
  LogMarks log;
  for (const Contact& c : contacts) log.add(c);
  return log;
}

// Lets an expected list be written inside EXPECT_EQ: a bare braced list cannot be compared there,
// and its commas would split the macro's arguments.
std::vector<StateIndex> states(std::initializer_list<StateIndex> list) { return list; }

// The player has the first `count` states on 20 m and in CW.
PlayerRecord with_first(int count) {
  PlayerRecord r = make_player("JOHN", "SMITH", "W1AW");
  mark(r, count, 0x10, 0x80);
  return r;
}

TEST(ImportPlanTest, TwoDigitYearsFallInTheWindowAroundThisYear) {
  struct Case {
    int yy;
    int this_year;
    int year;
  };
  // The cases sit on the window's edges: 46 and 47 part 2046 from 1947 in 2026, 1 and 2 part 2101
  // from 2002 in 2081, and 19 and 20 part 2019 from 1920 in 1999.
  for (const Case& c : std::vector<Case>{{96, 2026, 1996}, {26, 2026, 2026}, {46, 2026, 2046},
                                         {47, 2026, 1947}, {0, 2026, 2000}, {99, 2026, 1999},
                                         {99, 2081, 2099}, {1, 2081, 2101}, {2, 2081, 2002},
                                         {79, 1999, 1979}, {19, 1999, 2019}, {20, 1999, 1920}}) {
    EXPECT_EQ(full_year(c.yy, c.this_year), c.year) << c.yy << " in " << c.this_year;
  }
}

TEST(ImportPlanTest, CategoryDatesAreReadAsMonthDayYear) {
  EXPECT_EQ(category_start("03/04/26", 2026), 20260304u);
  EXPECT_EQ(category_start("07/04/96", 2026), 19960704u);
  EXPECT_EQ(category_start("02/29/24", 2026), 20240229u);
  // The bad dates fail at different checks: the length (1/1/26, the empty text, 01/01/2026), the
  // slashes (01-01-26), the digits (ab/cd/ef) and the calendar (02/29/25, as 2025 is no leap year,
  // and 04/31/26).
  for (const char* bad : {"02/29/25", "13/01/26", "00/10/26", "1/1/26", "01-01-26", "", "01/01/2026",
                          "ab/cd/ef", "04/31/26"}) {
    EXPECT_FALSE(category_start(bad, 2026)) << bad;
  }
}

// The bits of a contact count each from its own category's start, by the
// same rule the plan keeps.
TEST(ImportPlanTest, EachBitCountsFromItsOwnCategorysDate) {
  CategoryStarts starts = from(20260101);
  starts[BAND_20M] = 20260304;
  starts[13] = 20260601;  // QRP
  // One second before 20 m's first day, with two mode bits: 0x80 for CW, which counts since
  // January, and 0x08 for category 13, which starts in June. Of 0x88 only 0x80 is left.
  const Contact early{20260303'235959, 1, OHIO, 0x10, 0x88, {}};
  EXPECT_FALSE(counts_in(BAND_20M, early.when, starts));
  EXPECT_TRUE(counts_in(MODE_CW, early.when, starts));
  Selection bits = counting_bits(early, starts);
  EXPECT_EQ(bits.band, 0);
  EXPECT_EQ(bits.mode, 0x80);
  // Midnight of the first day itself already counts, so the band bit appears; category 13 is still
  // months away.
  const Contact later{20260304'000000, 2, OHIO, 0x10, 0x88, {}};
  EXPECT_TRUE(counts_in(BAND_20M, later.when, starts));
  bits = counting_bits(later, starts);
  EXPECT_EQ(bits.band, 0x10);
  EXPECT_EQ(bits.mode, 0x80);
  // The plan must drop the same bits as counting_bits: the 20 m mark is missing and the CW mark is
  // set.
  const ImportPlan plan = plan_import(make_player("NORA", "NONE", "N0NE"), log_of({early}), starts);
  EXPECT_EQ(plan.after.band_marks[OHIO], 0);
  EXPECT_EQ(plan.after.mode_marks[OHIO], 0x80);
}

TEST(ImportPlanTest, CategoryAt48WithTwoNewStatesStaysAt49WithTheNewerLeft) {
  PlayerRecord before = with_first(48);
  before.mode_marks[48] = before.mode_marks[WYOMING] = 0x20;  // Digital: All is at 50
  // Wisconsin (48) comes last in the file but earlier in time: the date
  // decides, not the order of the log.
  const LogMarks log = log_of({qso(WYOMING, 20260502, 900, 1), qso(48, 20260501, 1200, 2),
                               qso(5, 20260101, 0, 3)});
  const ImportPlan plan = plan_import(before, log, from(20260101));
  for (Category c : {BAND_20M, MODE_CW}) {
    SCOPED_TRACE(c);
    const CategoryChange& change = plan.categories[c];
    EXPECT_EQ(change.count, 49);
    EXPECT_EQ(change.left_for_board, WYOMING);
    EXPECT_EQ(change.newly, states({48}));
    EXPECT_EQ(change.already, states({5}));
  }
  EXPECT_EQ(plan.after.band_marks[48], 0x10);
  // 0xA0 is the new CW bit 0x80 beside the 0x20 set before; Wyoming below keeps its 0x20 alone, as
  // holding back clears only the category's own bit.
  EXPECT_EQ(plan.after.mode_marks[48], 0xA0);
  EXPECT_EQ(plan.after.band_marks[WYOMING], 0);
  EXPECT_EQ(plan.after.mode_marks[WYOMING], 0x20);
  // All in marks: Wisconsin's 20 m and CW are new, Colorado's (5) were there.
  EXPECT_EQ(plan.all.newly, 2);
  EXPECT_EQ(plan.all.already, 2);
  // 48 states with two marks make 96, the two 0x20 marks make 98, and state 48's two new ones make
  // 100. Wyoming's two held marks are not counted.
  EXPECT_EQ(plan.all.count, 100);
}

// All is never won and nothing can be marked in it: no state is held back
// for it, whether or not a band or mode is completed with it.
TEST(ImportPlanTest, NoStateIsEverLeftForTheBoardInAll) {
  const PlayerRecord before = with_first(48);
  const LogMarks log = log_of({qso(WYOMING, 20260502, 900, 1), qso(48, 20260501, 1200, 2)});
  const ImportPlan plan = plan_import(before, log, from(20260101));
  for (Category c : {BAND_20M, MODE_CW}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(plan.categories[c].count, 49);
    EXPECT_EQ(plan.categories[c].left_for_board, WYOMING);
    EXPECT_EQ(plan.categories[c].newly, states({48}));
  }
  EXPECT_EQ(plan.categories[ALL].left_for_board, -1);
  EXPECT_EQ(plan.after.band_marks[WYOMING], 0);
  EXPECT_EQ(plan.after.mode_marks[WYOMING], 0);

  // The 50th state with any mark comes on 15 m: it is marked there.
  PlayerRecord at_49 = make_player("MARY", "JONES", "KB9XYZ");
  mark(at_49, 49, 0, 0x80);
  // The contact has a band bit and no mode bit, so 15 m goes to 1 and CW stays at 49. No category
  // is completed, and Wyoming gets its mark.
  const ImportPlan fifty = plan_import(at_49, log_of({qso(WYOMING, 20260601, 0, 1, 0x04, 0)}),
                                       from(20260101));
  EXPECT_EQ(fifty.after.band_marks[WYOMING], 0x04);
  for (Category c = 0; c < CATEGORY_COUNT; ++c) EXPECT_EQ(fifty.categories[c].left_for_board, -1) << c;
  EXPECT_EQ(fifty.all.newly, 1);
  EXPECT_EQ(fifty.all.count, 50);
}

TEST(ImportPlanTest, TheLastStateOfACategoryAt49IsLeftForTheBoard) {
  PlayerRecord before = with_first(49);
  before.mode_marks[WYOMING] = 0x20;  // Wyoming in Digital: All is at 50 already
  const ImportPlan plan = plan_import(before, log_of({qso(WYOMING, 20260601, 0, 1)}), from(20260101));
  EXPECT_EQ(plan.categories[BAND_20M].count, 49);
  EXPECT_EQ(plan.categories[BAND_20M].left_for_board, WYOMING);
  EXPECT_TRUE(plan.categories[BAND_20M].newly.empty());
  EXPECT_EQ(plan.categories[MODE_CW].left_for_board, WYOMING);
  EXPECT_EQ(plan.all.newly, 0);
  // 49 states with two marks make 98, and Wyoming's 0x20 makes 99.
  EXPECT_EQ(plan.all.count, 99);
  // The log's only two marks are both held back, so the planned record has the same marks as
  // before.
  EXPECT_FALSE(plan.changes(before));
}

TEST(ImportPlanTest, AWholeLogFromNothingGives49WithTheNewestLeft) {
  const PlayerRecord before = make_player("NORA", "NONE", "N0NE");
  std::vector<Contact> contacts;
  for (StateIndex s = 0; s < STATE_COUNT; ++s) {
    // Texas comes on the latest day; Ohio on the same day, earlier.
    const uint32_t date = s == TEXAS || s == OHIO ? 20260610 : 20260301 + s % 28;
    contacts.push_back(qso(s, date, s == TEXAS ? 1801 : 1800, s + 1));
  }
  const ImportPlan plan = plan_import(before, log_of(contacts), from(20260101));
  for (Category c : {BAND_20M, MODE_CW}) {
    EXPECT_EQ(plan.categories[c].count, 49);
    EXPECT_EQ(plan.categories[c].left_for_board, TEXAS);
  }
  EXPECT_EQ(plan.all.newly, 98) << "49 states on 20 m and in CW";
  EXPECT_EQ(plan.all.count, 98);
  EXPECT_EQ(plan.categories[BAND_20M + 1].left_for_board, -1) << "17 m has nothing";
  EXPECT_EQ(plan.after.band_marks[TEXAS], 0);
  EXPECT_EQ(plan.after.mode_marks[TEXAS], 0);
}

TEST(ImportPlanTest, AllAt47WithThreeNewStatesGetsThemAll) {
  PlayerRecord before = make_player("MARY", "JONES", "KB9XYZ");
  mark(before, 47, 0, 0x80);  // 47 states in CW
  // Bit 0x04 belongs to category 6, which only reaches 3 states, so the newest contact, state
  // 48's, is marked like the others. 47 marks in CW and 3 here make 50.
  const LogMarks log = log_of({qso(47, 20260701, 0, 1, 0x04, 0), qso(48, 20260703, 0, 2, 0x04, 0),
                               qso(49, 20260702, 0, 3, 0x04, 0)});
  const ImportPlan plan = plan_import(before, log, from(20260101));
  EXPECT_EQ(plan.categories[6].newly, states({47, 48, 49}));  // 15 m
  EXPECT_EQ(plan.categories[6].count, 3);
  EXPECT_EQ(plan.all.newly, 3);
  EXPECT_EQ(plan.all.count, 50);
}

TEST(ImportPlanTest, EqualTimesLeaveTheStateLaterInTheLog) {
  PlayerRecord before = with_first(48);
  before.mode_marks[48] = before.mode_marks[49] = 0x01;
  // The times are equal, so the higher record number decides: 8 beats 7 and state 48 is held,
  // though 49 is the higher state number and was added first.
  const LogMarks log = log_of({qso(49, 20260501, 1200, 7), qso(48, 20260501, 1200, 8)});
  EXPECT_EQ(plan_import(before, log, from(20260101)).categories[BAND_20M].left_for_board, 48);
}

TEST(ImportPlanTest, OnlyContactsOnOrAfterTheCategoryDateCountAndMarksStay) {
  PlayerRecord before = make_player("NORA", "NONE", "N0NE");
  before.band_marks[3] = 0x80;  // 80 m, not in the log: stays
  CategoryStarts starts = from(20260101);
  starts[BAND_20M] = 20260304;  // 20 m restarted on 03/04/26
  // State 1's contact is on the last day before 20 m's start, state 2's at the first second of
  // that day.
  const LogMarks log = log_of({qso(1, 20260303, 2359, 1), qso(2, 20260304, 0, 2)});
  const ImportPlan plan = plan_import(before, log, starts);
  EXPECT_EQ(plan.after.band_marks[1], 0) << "a day before 20 m's date";
  EXPECT_EQ(plan.after.mode_marks[1], 0x80) << "CW counts from 01/01/26";
  EXPECT_EQ(plan.after.band_marks[2], 0x10);
  EXPECT_EQ(plan.after.band_marks[3], 0x80);
  EXPECT_EQ(plan.categories[BAND_20M].newly, states({2}));
  EXPECT_EQ(plan.all.newly, 3) << "CW for 1; 20 m and CW for 2";
  EXPECT_TRUE(plan.changes(before));
}

TEST(ImportPlanTest, ACategoryAlreadyAt50GetsNothingAndKeepsItsCount) {
  const PlayerRecord before = with_first(50);
  // The category was complete before the import, so the log completes nothing and no state is held
  // back; the contact is still listed in `already`.
  const ImportPlan plan = plan_import(before, log_of({qso(OHIO, 20260601, 0, 1)}), from(20260101));
  EXPECT_EQ(plan.categories[BAND_20M].count, 50);
  EXPECT_EQ(plan.categories[BAND_20M].left_for_board, -1);
  EXPECT_EQ(plan.categories[BAND_20M].already, states({OHIO}));
  EXPECT_FALSE(plan.changes(before));
}

}  // namespace
}  // namespace qsotrak
