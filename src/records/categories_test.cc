/*
 * Checks the mapping between categories and their band and mode bits in both directions, the order
 * of the state tables, and the counting and flipping of marks in a player record. The expected
 * bits are written out as literals for the most part, so a wrong row in the selection table cannot
 * agree with itself. Records are built in memory, and each test makes its own, so the tests can
 * run in any order.
 */
#include "records/categories.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/test_players.h"

namespace qsotrak {
namespace {

TEST(Categories, SelectionsNameTheirCategory) {
  struct Case {
    uint8_t band, mode;
    Category expected;
  };
  const Case cases[] = {
      {0xFF, 0xFF, 0}, {0x80, 0x00, 1}, {0x40, 0x00, 2},  {0x10, 0x00, 4},
      {0x01, 0x00, 8}, {0x00, 0x80, 9}, {0x00, 0x20, 11}, {0x00, 0x01, 16},
      // none of the seventeen pairs: all bands and modes
      {0x00, 0x00, 0}, {0x90, 0x00, 0}, {0x00, 0x11, 0},  {0xFF, 0x00, 0},
      {0x00, 0xFF, 0}, {0x80, 0x40, 0}, {0x80, 0xFF, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(category_of_selection(c.band, c.mode), c.expected)
        << std::hex << int(c.band) << "," << int(c.mode);
  }
  // Every band bit k names category k, every mode bit k category k + 8.
  for (int k = 1; k <= 8; ++k) {
    EXPECT_EQ(category_of_selection(static_cast<uint8_t>(0x80 >> (k - 1)), 0), k);
    EXPECT_EQ(category_of_selection(0, static_cast<uint8_t>(0x80 >> (k - 1))), k + 8);
  }
}

TEST(Categories, NamesUseTheConfiguredEighthMode) {
  const char* config = "RTTY";
  EXPECT_STREQ(category_name(0, config), "ALL");
  EXPECT_STREQ(category_name(4, config), "20 Meter");
  EXPECT_STREQ(category_name(9, config), "CW");
  EXPECT_STREQ(category_name(15, config), "OSCAR");
  EXPECT_STREQ(category_name(16, config), "RTTY");
  // The table keeps its own text for 16 even though category_name answers with the configured one.
  EXPECT_STREQ(CATEGORY_NAMES[16], "SPECIAL");
}

TEST(Categories, StateTablesRunInAlphabeticalOrderOfName) {
  EXPECT_STREQ(STATE_CODES[0], "AL");
  EXPECT_STREQ(STATE_NAMES[0], "ALABAMA");
  EXPECT_STREQ(STATE_CODES[14], "IA");
  EXPECT_STREQ(STATE_NAMES[14], "IOWA");
  EXPECT_STREQ(STATE_CODES[34], "OH");
  EXPECT_STREQ(STATE_CODES[42], "TX");
  EXPECT_STREQ(STATE_NAMES[47], "WEST VIRGINIA");
  EXPECT_STREQ(STATE_CODES[49], "WY");
  for (int i = 1; i < STATE_COUNT; ++i) {
    // Strictly less, so a name entered twice fails as well as one out of order.
    EXPECT_LT(std::strcmp(STATE_NAMES[i - 1], STATE_NAMES[i]), 0) << i;
  }
  for (int i = 0; i < STATE_COUNT; ++i) {
    // An assertion that ends the test, because the lines below read single characters of the code
    // and rely on its length.
    ASSERT_EQ(std::strlen(STATE_CODES[i]), 2u) << i;
    EXPECT_EQ(STATE_CODES[i][0], STATE_NAMES[i][0]) << i;
    // Comparing each code with those before it covers every pair once; a repeated code would leave
    // the later state out of reach by code.
    for (int j = 0; j < i; ++j) EXPECT_STRNE(STATE_CODES[i], STATE_CODES[j]);
  }
}

TEST(Categories, WorkedStatesFollowTheSelection) {
  PlayerRecord r{};
  r.band_marks[3] = 0x10;  // 20 m only
  r.band_marks[7] = 0x10;  // 20 m and CW: counts once in category 0
  r.mode_marks[7] = 0x80;
  EXPECT_TRUE(state_is_worked(r, 3, 0x10, 0x00));
  EXPECT_TRUE(state_is_worked(r, 3, 0xFF, 0xFF));
  // State 3 has a band mark and no mode mark, so a selection of modes alone does not find it.
  EXPECT_FALSE(state_is_worked(r, 3, 0x00, 0x80));
  EXPECT_FALSE(state_is_worked(r, 3, 0x80, 0x00));
  // States 3 and 7 make two, although state 7 is marked in both a band and a mode.
  EXPECT_EQ(count_worked(r, 0xFF, 0xFF), 2);
  EXPECT_EQ(count_worked(r, 0x10, 0x00), 2);
  EXPECT_EQ(count_worked(r, 0x00, 0x80), 1);
  EXPECT_EQ(count_worked(r, 0x00, 0x40), 0);

  PlayerRecord none{};
  PlayerRecord all_bands{};
  std::memset(all_bands.band_marks, 0xFF, sizeof all_bands.band_marks);
  for (int k = 0; k < 8; ++k) {
    const auto bit = static_cast<uint8_t>(0x80 >> k);
    EXPECT_EQ(count_worked(none, bit, 0), 0);
    EXPECT_EQ(count_worked(all_bands, bit, 0), 50);
    // Full band marks must not leak into the mode counts, which use the same bit values.
    EXPECT_EQ(count_worked(all_bands, 0, bit), 0);
  }
  EXPECT_EQ(count_worked(none, 0xFF, 0xFF), 0);
  EXPECT_EQ(count_worked(all_bands, 0xFF, 0xFF), 50);
}

TEST(Categories, ToggleFlipsOnlyTheSelectionsBits) {
  PlayerRecord r{};
  r.band_marks[5] = 0x90;
  r.mode_marks[5] = 0x41;
  // 0x90 is 0x80 and 0x10 together, so the first flip leaves 0x80 and the second brings 0x10 back.
  toggle_state(r, 5, 0x10, 0x00);
  EXPECT_EQ(r.band_marks[5], 0x80);
  EXPECT_EQ(r.mode_marks[5], 0x41);
  toggle_state(r, 5, 0x10, 0x00);
  EXPECT_EQ(r.band_marks[5], 0x90);
  toggle_state(r, 5, 0x00, 0x01);
  EXPECT_EQ(r.mode_marks[5], 0x40);
  // The neighbours of state 5 stay untouched.
  EXPECT_EQ(r.band_marks[4], 0);
  EXPECT_EQ(r.band_marks[6], 0);
}

TEST(Categories, SelectionOfEachCategoryAndCountsOfStates) {
  using testing_players::make_player, testing_players::mark;
  EXPECT_EQ(category_selection(1).band, 0x80);
  EXPECT_EQ(category_selection(4).band, 0x10);
  EXPECT_EQ(category_selection(8).band, 0x01);
  EXPECT_EQ(category_selection(9).mode, 0x80);
  EXPECT_EQ(category_selection(16).mode, 0x01);
  EXPECT_EQ(category_selection(4).mode, 0);
  EXPECT_EQ(category_selection(12).band, 0);
  EXPECT_EQ(category_selection(0).band, ALL_BITS);
  EXPECT_EQ(category_selection(0).mode, ALL_BITS);
  // The nearest numbers outside the range at either end.
  for (Category c : {-1, 17}) {
    EXPECT_EQ(category_selection(c).band | category_selection(c).mode, 0) << c;
  }
  for (Category c = -1; c <= CATEGORY_COUNT; ++c) {
    EXPECT_EQ(is_band_or_mode_category(c), c >= 1 && c <= 16) << c;
    // The selection of each of the seventeen names it again.
    if (c >= 0 && c < CATEGORY_COUNT) {
      const Selection s = category_selection(c);
      EXPECT_EQ(category_of_selection(s.band, s.mode), c);
    }
  }

  PlayerRecord r = make_player("A", "B", "K1A");
  mark(r, 50, 0x10, 0x01);
  // 0xEF is 0xFF without 0x10, so state 7 drops out of category 4, leaving 49, and becomes the one
  // state with the 80 m bit. Its mode mark stays, so category 16 still has 50.
  r.band_marks[7] = 0xEF;  // every band but 20 m on one state
  EXPECT_EQ(states_in_category(r, 4), 49);
  EXPECT_EQ(states_in_category(r, 16), 50);
  EXPECT_EQ(states_in_category(r, 1), 1);
  // Marks are present, yet 0 is the answer: category 0 is neither a band nor a mode.
  EXPECT_EQ(states_in_category(r, 0), 0);
}

TEST(Categories, SelectionsOfTheBoard) {
  EXPECT_TRUE(is_board_selection(0xFF, 0xFF));
  EXPECT_TRUE(is_board_selection(0x10, 0x00));
  EXPECT_TRUE(is_board_selection(0x00, 0x01));
  // Two band bits at once, then a band with a mode, nothing at all, and every band without the
  // modes: each half may look plausible, but the pair is no row of the table.
  EXPECT_FALSE(is_board_selection(0x30, 0x00));
  EXPECT_FALSE(is_board_selection(0x10, 0x80));
  EXPECT_FALSE(is_board_selection(0x00, 0x00));
  EXPECT_FALSE(is_board_selection(0xFF, 0x00));
}

}  // namespace
}  // namespace qsotrak
