#include "logbook/adif_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qsotrak {
namespace {

TEST(AdifRulesTest, TwoDigitYearsFallInTheWindowAroundThisYear) {
  struct Case {
    int yy;
    int this_year;
    int year;
  };
  for (const Case& c : std::vector<Case>{{96, 2026, 1996}, {26, 2026, 2026}, {46, 2026, 2046},
                                         {47, 2026, 1947}, {0, 2026, 2000}, {99, 2026, 1999},
                                         {99, 2081, 2099}, {1, 2081, 2101}, {2, 2081, 2002},
                                         {79, 1999, 1979}, {19, 1999, 2019}, {20, 1999, 1920}}) {
    EXPECT_EQ(full_year(c.yy, c.this_year), c.year) << c.yy << " in " << c.this_year;
  }
}

TEST(AdifRulesTest, CategoryDatesAreReadAsMonthDayYear) {
  EXPECT_EQ(category_start("03/04/26", 2026), 20260304u);
  EXPECT_EQ(category_start("07/04/96", 2026), 19960704u);
  EXPECT_EQ(category_start("02/29/24", 2026), 20240229u);
  for (const char* bad : {"02/29/25", "13/01/26", "00/10/26", "1/1/26", "01-01-26", "", "01/01/2026",
                          "ab/cd/ef", "04/31/26"}) {
    EXPECT_FALSE(category_start(bad, 2026)) << bad;
  }
}

// The bits of a contact count each from its own category's start.
TEST(AdifRulesTest, EachBitCountsFromItsOwnCategorysDate) {
  std::array<uint32_t, CATEGORY_COUNT> starts{};
  starts.fill(20260101);
  starts[4] = 20260304;   // 20 m
  starts[13] = 20260601;  // QRP
  const Contact qso{20260303'235959, 1, 34, 0x10, 0x88};
  Selection bits = counting_bits(qso, starts);
  EXPECT_EQ(bits.band, 0);
  EXPECT_EQ(bits.mode, 0x80);
  const Contact later{20260304'000000, 2, 34, 0x10, 0x88};
  bits = counting_bits(later, starts);
  EXPECT_EQ(bits.band, 0x10);
  EXPECT_EQ(bits.mode, 0x80);
}

AdifRecord record_of(const std::vector<AdifField>& fields) { return {5, 0, fields}; }

TEST(AdifRulesTest, AContactIsPassedOverForTheFirstReasonThatHolds) {
  struct Case {
    std::vector<AdifField> fields;
    PassedOver reason;
  };
  const std::vector<Case> cases = {
      // A DXCC of another entity, with or without a STATE.
      {{{"DXCC", "230"}}, PassedOver::not_us_state},
      {{{"DXCC", "1"}, {"STATE", "ME"}, {"QSO_DATE", "20260601"}}, PassedOver::not_us_state},
      {{{"DXCC", "x"}, {"STATE", "ME"}, {"QSO_DATE", "20260601"}}, PassedOver::not_us_state},
      {{{"QSO_DATE", "20260601"}, {"BAND", "20m"}}, PassedOver::no_state},
      {{{"STATE", "  "}, {"QSO_DATE", "20260601"}}, PassedOver::no_state},
      {{{"STATE", "OH"}, {"QSO_DATE", "2026061"}}, PassedOver::damaged},
      {{{"STATE", "OH"}, {"QSO_DATE", "20260230"}}, PassedOver::damaged},
      {{{"STATE", "OH"}, {"STATE", "TX"}, {"QSO_DATE", "20260601"}}, PassedOver::damaged},
      {{{"STATE", "OH"}, {"QSO_DATE", "20260601"}, {"MODE", "FM"}, {"BAND", "2m"}}, PassedOver::band},
  };
  for (const Case& c : cases) {
    const Judgement j = judge_contact(record_of(c.fields), {});
    ASSERT_TRUE(j.passed_over);
    EXPECT_EQ(*j.passed_over, c.reason) << c.fields[0].name << "=" << c.fields[0].data;
  }
  // The same field twice with the same data is no damage.
  const Judgement j = judge_contact(
      record_of({{"STATE", "OH"}, {"state", "OH "}, {"QSO_DATE", "20260601"}, {"MODE", "CW"}}), {});
  EXPECT_FALSE(j.passed_over);
  EXPECT_EQ(j.contact.record, 5);
  EXPECT_EQ(j.contact.when, 20260601'000000u);
}

TEST(AdifRulesTest, TheTimeOfAContactOrdersContactsOfOneDay) {
  const auto when = [](const char* time) {
    return judge_contact(record_of({{"STATE", "OH"}, {"QSO_DATE", "20260601"}, {"TIME_ON", time},
                                    {"MODE", "CW"}}),
                         {})
        .contact.when;
  };
  EXPECT_EQ(when("1234"), 20260601'123400u);
  EXPECT_EQ(when("123456"), 20260601'123456u);
  EXPECT_EQ(when("2460"), 20260601'000000u) << "no time: taken as 0000";
  EXPECT_EQ(when("12:34"), 20260601'000000u);
}

TEST(AdifRulesTest, EveryModeNameOfTheTableIsFoundInAnyCase) {
  EXPECT_EQ(mode_bit_of("cw", ""), 0x80);
  EXPECT_EQ(mode_bit_of(" Rtty ", ""), 0x20);
  EXPECT_EQ(mode_bit_of("MFSK", "FT4"), 0x20);
  EXPECT_EQ(mode_bit_of("", "usb"), 0x40) << "a SUBMODE alone";
  EXPECT_EQ(mode_bit_of("NEWMODE", "FT8"), 0x20) << "an unknown MODE leaves it to the SUBMODE";
  EXPECT_EQ(mode_bit_of("FM", "CW"), 0) << "a known MODE decides";
  EXPECT_EQ(mode_bit_of("A_VERY_LONG_MODE_NAME", ""), 0);
}

}  // namespace
}  // namespace qsotrak
