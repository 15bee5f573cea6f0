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
constexpr StateIndex OHIO = 34;
constexpr StateIndex TEXAS = 42;
constexpr StateIndex WYOMING = 49;

std::array<uint32_t, CATEGORY_COUNT> from(uint32_t date) {
  std::array<uint32_t, CATEGORY_COUNT> starts{};
  starts.fill(date);
  return starts;
}

// A 20 m CW contact with `state` on `date` at `time`, as record `record`.
Contact qso(StateIndex state, uint32_t date, uint32_t time, int64_t record,
            BandMask band = 0x10, ModeMask mode = 0x80) {
  return {uint64_t{date} * 1'000'000 + time, record, state, band, mode};
}

LogMarks log_of(const std::vector<Contact>& contacts) {
  LogMarks log;
  for (const Contact& c : contacts) log.add(c);
  return log;
}

std::vector<StateIndex> states(std::initializer_list<StateIndex> list) { return list; }

// The player has the first `count` states on 20 m and in CW.
PlayerRecord with_first(int count) {
  PlayerRecord r = make_player("JOHN", "SMITH", "W1AW");
  mark(r, count, 0x10, 0x80);
  return r;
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
  EXPECT_EQ(plan.after.mode_marks[48], 0xA0);
  EXPECT_EQ(plan.after.band_marks[WYOMING], 0);
  EXPECT_EQ(plan.after.mode_marks[WYOMING], 0x20);
  EXPECT_EQ(plan.categories[ALL].count, 50);
  EXPECT_EQ(plan.categories[ALL].left_for_board, -1) << "All was at 50 before";
}

TEST(ImportPlanTest, WhenAllWouldBeCompletedItsStateIsLeftInEveryCategory) {
  const PlayerRecord before = with_first(48);
  const LogMarks log = log_of({qso(WYOMING, 20260502, 900, 1), qso(48, 20260501, 1200, 2)});
  const ImportPlan plan = plan_import(before, log, from(20260101));
  for (Category c : {ALL, BAND_20M, MODE_CW}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(plan.categories[c].count, 49);
    EXPECT_EQ(plan.categories[c].left_for_board, WYOMING);
    EXPECT_EQ(plan.categories[c].newly, states({48}));
  }
  EXPECT_EQ(plan.after.band_marks[WYOMING], 0);
  EXPECT_EQ(plan.after.mode_marks[WYOMING], 0);
}

TEST(ImportPlanTest, TheLastStateOfACategoryAt49IsLeftForTheBoard) {
  PlayerRecord before = with_first(49);
  before.mode_marks[WYOMING] = 0x20;  // Wyoming in Digital: All is at 50 already
  const ImportPlan plan = plan_import(before, log_of({qso(WYOMING, 20260601, 0, 1)}), from(20260101));
  EXPECT_EQ(plan.categories[BAND_20M].count, 49);
  EXPECT_EQ(plan.categories[BAND_20M].left_for_board, WYOMING);
  EXPECT_TRUE(plan.categories[BAND_20M].newly.empty());
  EXPECT_EQ(plan.categories[MODE_CW].left_for_board, WYOMING);
  EXPECT_EQ(plan.categories[ALL].left_for_board, -1);
  EXPECT_EQ(plan.categories[ALL].count, 50);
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
  // All would reach 50 first; the state left there has no mark at all, so
  // no band or mode reaches 50 either.
  EXPECT_EQ(plan.categories[ALL].left_for_board, TEXAS);
  EXPECT_EQ(plan.categories[ALL].count, 49);
  EXPECT_EQ(plan.categories[ALL].newly.size(), 49u);
  for (Category c : {BAND_20M, MODE_CW}) {
    EXPECT_EQ(plan.categories[c].count, 49);
    EXPECT_EQ(plan.categories[c].left_for_board, TEXAS);
  }
  EXPECT_EQ(plan.categories[BAND_20M + 1].left_for_board, -1) << "17 m has nothing";
  EXPECT_EQ(plan.after.band_marks[TEXAS], 0);
  EXPECT_EQ(plan.after.mode_marks[TEXAS], 0);
}

TEST(ImportPlanTest, AllAt47WithThreeNewStatesKeepsTheNewestForTheBoard) {
  PlayerRecord before = make_player("MARY", "JONES", "KB9XYZ");
  mark(before, 47, 0, 0x80);  // 47 states in CW, so 47 in All
  const LogMarks log = log_of({qso(47, 20260701, 0, 1, 0x04, 0), qso(48, 20260703, 0, 2, 0x04, 0),
                               qso(49, 20260702, 0, 3, 0x04, 0)});
  const ImportPlan plan = plan_import(before, log, from(20260101));
  EXPECT_EQ(plan.categories[ALL].left_for_board, 48);
  EXPECT_EQ(plan.categories[ALL].newly, states({47, 49}));
  EXPECT_EQ(plan.categories[6].newly, states({47, 49}));  // 15 m
  EXPECT_EQ(plan.categories[6].count, 2);
  EXPECT_EQ(plan.after.band_marks[48], 0);
}

TEST(ImportPlanTest, EqualTimesLeaveTheStateLaterInTheLog) {
  PlayerRecord before = with_first(48);
  before.mode_marks[48] = before.mode_marks[49] = 0x01;
  const LogMarks log = log_of({qso(49, 20260501, 1200, 7), qso(48, 20260501, 1200, 8)});
  EXPECT_EQ(plan_import(before, log, from(20260101)).categories[BAND_20M].left_for_board, 48);
}

TEST(ImportPlanTest, OnlyContactsOnOrAfterTheCategoryDateCountAndMarksStay) {
  PlayerRecord before = make_player("NORA", "NONE", "N0NE");
  before.band_marks[3] = 0x80;  // 80 m, not in the log: stays
  std::array<uint32_t, CATEGORY_COUNT> starts = from(20260101);
  starts[BAND_20M] = 20260304;  // 20 m restarted on 03/04/26
  const LogMarks log = log_of({qso(1, 20260303, 2359, 1), qso(2, 20260304, 0, 2)});
  const ImportPlan plan = plan_import(before, log, starts);
  EXPECT_EQ(plan.after.band_marks[1], 0) << "a day before 20 m's date";
  EXPECT_EQ(plan.after.mode_marks[1], 0x80) << "CW counts from 01/01/26";
  EXPECT_EQ(plan.after.band_marks[2], 0x10);
  EXPECT_EQ(plan.after.band_marks[3], 0x80);
  EXPECT_EQ(plan.categories[BAND_20M].newly, states({2}));
  EXPECT_EQ(plan.categories[ALL].newly, states({1, 2}));
  EXPECT_TRUE(plan.changes(before));
}

TEST(ImportPlanTest, ACategoryAlreadyAt50GetsNothingAndKeepsItsCount) {
  const PlayerRecord before = with_first(50);
  const ImportPlan plan = plan_import(before, log_of({qso(OHIO, 20260601, 0, 1)}), from(20260101));
  EXPECT_EQ(plan.categories[BAND_20M].count, 50);
  EXPECT_EQ(plan.categories[BAND_20M].left_for_board, -1);
  EXPECT_EQ(plan.categories[BAND_20M].already, states({OHIO}));
  EXPECT_FALSE(plan.changes(before));
}

}  // namespace
}  // namespace qsotrak
