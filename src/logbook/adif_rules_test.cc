/*
 * Feeds small made-up records to judge_contact and compares the Judgement that comes back with the
 * award's rules. A helper wraps a list of field names and data in a record, so a case shows just
 * the fields that matter to it. The tests cover which reason wins when several hold, how date and
 * time become one number, the statehood dates, and the handing on of the station's own place. They
 * share no fixture and can run in any order.
 */
#include "logbook/adif_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qsotrak {
namespace {

// The record number 5 has to come back in contact.record, which the first test checks.
AdifRecord record_of(const std::vector<AdifField>& fields) { return {5, 0, fields}; }

// A contact that fails several tests gets the first reason in the rules'
// order; each case fails the reason it names and every later one it can.
TEST(AdifRulesTest, AContactIsPassedOverForTheFirstReasonThatHolds) {
  struct Case {
    const char* what;
    std::vector<AdifField> fields;
    PassedOver reason;
  };
  const std::vector<Case> cases = {
      {"a bad date in a non-US contact", {{"DXCC", "230"}, {"QSO_DATE", "2026061"}},
       PassedOver::damaged},
      {"no date, relayed", {{"STATE", "OH"}, {"PROP_MODE", "RPT"}}, PassedOver::damaged},
      {"a date that is none", {{"STATE", "OH"}, {"QSO_DATE", "20260230"}}, PassedOver::damaged},
      {"two STATEs", {{"STATE", "OH"}, {"STATE", "TX"}, {"QSO_DATE", "20260601"}},
       PassedOver::damaged},
      {"relayed, non-US", {{"DXCC", "230"}, {"QSO_DATE", "20260601"}, {"PROP_MODE", "ECH"}},
       PassedOver::relayed},
      {"a ship without a state", {{"CALL", "K1ABC/MM"}, {"QSO_DATE", "20260601"}},
       PassedOver::not_land_station},
      {"another entity's DXCC", {{"DXCC", "1"}, {"STATE", "ME"}, {"QSO_DATE", "20260601"}},
       PassedOver::not_us_state},
      {"a DXCC that is no number", {{"DXCC", "x"}, {"STATE", "ME"}, {"QSO_DATE", "20260601"}},
       PassedOver::not_us_state},
      {"Pacific, no DXCC", {{"ARRL_SECT", "PAC"}, {"QSO_DATE", "20260601"}},
       PassedOver::section_of_no_state},
      {"no state", {{"QSO_DATE", "20260601"}, {"BAND", "20m"}}, PassedOver::no_state},
      {"blanks for a state", {{"STATE", "  "}, {"QSO_DATE", "20260601"}}, PassedOver::no_state},
      {"Alaska in 1958, unconfirmed", {{"STATE", "AK"}, {"QSO_DATE", "19581231"}},
       PassedOver::before_statehood},
      {"unconfirmed off the bands", {{"STATE", "OH"}, {"QSO_DATE", "20260601"}, {"BAND", "2m"},
                                     {"MODE", "XMODE"}, {"QSL_RCVD", "R"}},
       PassedOver::not_confirmed},
      {"nothing to mark", {{"STATE", "OH"}, {"QSO_DATE", "20260601"}, {"MODE", "XMODE"},
                           {"BAND", "2m"}, {"QSL_RCVD", "Y"}},
       PassedOver::band},
  };
  for (const Case& c : cases) {
    // With confirmed_only on, a record without QSL_RCVD also fails the confirmation test, so the
    // earlier cases prove that their own reason is tested before it. The last case needs its
    // QSL_RCVD of Y to get as far as the band.
    const Judgement j = judge_contact(record_of(c.fields), {true, ""});
    // Stops the test here, since the next line reads the optional.
    ASSERT_TRUE(j.passed_over) << c.what;
    EXPECT_EQ(*j.passed_over, c.reason) << c.what;
  }
  // The same field twice with the same data is no damage.
  const Judgement j = judge_contact(
      record_of({{"STATE", "OH"}, {"state", "OH "}, {"QSO_DATE", "20260601"}, {"MODE", "CW"}}), {});
  // The name is matched without regard to case and the data is compared after trimming, so "OH "
  // equals "OH". No BAND is given: a mode bit alone is enough to count.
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
  // Four digits are scaled to 246000, whose hour 24 is over 23, so the time falls back to 0 while
  // the date stands.
  EXPECT_EQ(when("2460"), 20260601'000000u) << "no time: taken as 0000";
  // Five characters are neither HHMM nor HHMMSS.
  EXPECT_EQ(when("12:34"), 20260601'000000u);
}

TEST(AdifRulesTest, StatehoodIsTheFirstDayOfAlaskaAndHawaii) {
  // These are state indexes, unlike the constants of the same names in adif_rules.cc, which are
  // DXCC entity numbers.
  constexpr StateIndex ALASKA = 1, HAWAII = 10, OHIO = 34;
  EXPECT_EQ(statehood_of(ALASKA), 19590103u);
  EXPECT_EQ(statehood_of(HAWAII), 19590821u);
  // No date is less than 0, so the statehood test never passes over a contact with such a state.
  EXPECT_EQ(statehood_of(OHIO), 0u);
}

// The places of a contact come with its judgement, blanks cut off, for
// the import's StationPlaces.
TEST(AdifRulesTest, TheStationsPlaceIsHandedOn) {
  const Judgement j =
      judge_contact(record_of({{"STATE", "OH"}, {"QSO_DATE", "20260601"}, {"MY_STATE", " CT "},
                               {"my_dxcc", "291"}, {"MY_GRIDSQUARE", "FN31pr"}}),
                    {});
  EXPECT_EQ(j.my_state, "CT");
  EXPECT_EQ(j.my_dxcc, "291");
  EXPECT_EQ(j.my_gridsquare, "FN31pr");
}

}  // namespace
}  // namespace qsotrak
