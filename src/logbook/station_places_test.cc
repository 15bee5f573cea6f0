/*
 * Checks the distances between grid locators and the warnings raised when counted contacts come
 * from differing places. The warning tests follow one path: add() turns the three texts of a place
 * into ids, count() takes those ids once per contact, and warnings() reports the fields that hold
 * more than one place. Adding a place without counting it raises no warning.
 */
#include "logbook/station_places.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

namespace qsotrak {
namespace {

TEST(StationPlacesTest, LocatorsAreAsFarApartAsTheirCentres) {
  // One degree of latitude, as FN31 and FN32 lie, is 69.1 miles.
  EXPECT_NEAR(locator_miles("FN31", "FN32"), 69.1, 0.1);
  EXPECT_NEAR(locator_miles("fn31", "FN32AA"), locator_miles("FN31", "FN32aa"), 1e-9);
  // Newington, Connecticut (FN31pr) to Washington, DC (FM18lv): about 300 miles.
  EXPECT_NEAR(locator_miles("FN31pr", "FM18lv"), 300, 5);
  // One step of the last digit is 69.1 / 240 = 0.288 miles, hence the tight tolerance.
  EXPECT_NEAR(locator_miles("FN31pr45", "FN31pr46"), 0.29, 0.01) << "a 240th of a degree north";
  EXPECT_EQ(locator_miles("FN31", "FN31pr"), 0) << "a square and one within it";
  EXPECT_EQ(locator_miles("FN", "FN31pr45"), 0);
  EXPECT_EQ(locator_miles("FN31pr", "FN31pr"), 0);
  // A locator that cannot be read gives a negative number, which keeps 0 free for places that
  // contain one another. These have a wrong length, a letter where a digit belongs or the reverse,
  // or a letter out of range: the first pair ends at R, the third at X.
  for (const char* none : {"", "F", "FN3", "FN31p", "SN31", "FN3A", "FN31py", "FN31pr4x", "FN31pr456"}) {
    EXPECT_LT(locator_miles(none, "FN31"), 0) << none;
  }
}

// Only the contacts counted call for a warning; each field on its own.
TEST(StationPlacesTest, MoreThanOnePlaceAmongTheContactsCountedIsWarnedOf) {
  StationPlaces places;
  const PlaceIds home = places.add("CT", "291", "FN31pr");
  const PlaceIds same = places.add(" ct", "0291", "fn31");
  const PlaceIds away = places.add("MA", "291", "FN42");
  EXPECT_EQ(home.id[0], same.id[0]) << "letter case and blanks aside";
  EXPECT_EQ(home.id[1], same.id[1]) << "leading zeros aside";
  EXPECT_NE(home.id[2], same.id[2]) << "FN31 is listed apart from FN31pr";
  for (int i = 0; i < 3; ++i) places.count(home);
  places.count(same);
  EXPECT_TRUE(places.warnings().empty()) << "a square within another is the same place";

  places.count(away);
  // The second field is 291 in all three places, so it does not warn. The states stand at CT 3 + 1
  // = 4 and MA 1, the grids at FN31pr 3, FN31 1 and FN42 1.
  const std::vector<PlaceWarning> w = places.warnings();
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].field, PlaceField::my_state);
  ASSERT_EQ(w[0].places.size(), 2u);
  EXPECT_EQ(w[0].places[0].name, "CT");
  EXPECT_EQ(w[0].places[0].contacts, 4);
  EXPECT_EQ(w[0].places[1].name, "MA");
  EXPECT_EQ(w[0].places[1].contacts, 1);
  EXPECT_EQ(w[1].field, PlaceField::my_gridsquare);
  ASSERT_EQ(w[1].places.size(), 3u);
  EXPECT_EQ(w[1].places[0].name, "FN31pr");
  EXPECT_EQ(w[1].places[1].name, "FN31");
  EXPECT_GT(w[1].miles, 50);
}

TEST(StationPlacesTest, GridsWithinFiftyMilesAndFieldsNotGivenAreNoWarning) {
  StationPlaces places;
  places.count(places.add("", "", "FN31pr"));
  places.count(places.add("", "", "FN31qr"));  // the next subsquare east, 4 miles on
  places.count(places.add("", "", "not a grid"));
  places.count(places.add("", "", ""));
  EXPECT_TRUE(places.warnings().empty());
}

TEST(StationPlacesTest, PlacesBeyondTheLimitAreCountedTogether) {
  StationPlaces places;
  // With <= the loop makes LIMIT + 1 different names of one contact each, so one contact is left
  // over for elsewhere.
  for (size_t i = 0; i <= StationPlaces::LIMIT; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "S%zu", i);
    places.count(places.add(name, "", ""));
  }
  const std::vector<PlaceWarning> w = places.warnings();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].places.size(), StationPlaces::LIMIT);
  EXPECT_EQ(w[0].elsewhere, 1);
}

}  // namespace
}  // namespace qsotrak
