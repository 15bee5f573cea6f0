// The seventeen categories and the 50 states.
#include "records/categories.h"

#include <cstring>

#include "platform/fixed_text.h"

namespace qsotrak {

// Entry i belongs to the state spelled out in STATE_NAMES[i], so the order is by full name: AK
// follows AL. The same index picks a state's bytes in band_marks and mode_marks, so moving an
// entry would give stored marks to another state.
const char* const STATE_CODES[STATE_COUNT] = {
    "AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA",
    "HI", "ID", "IL", "IN", "IA", "KS", "KY", "LA", "ME", "MD",
    "MA", "MI", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ",
    "NM", "NY", "NC", "ND", "OH", "OK", "OR", "PA", "RI", "SC",
    "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY"};

const char* const STATE_NAMES[STATE_COUNT] = {
    "ALABAMA",      "ALASKA",         "ARIZONA",       "ARKANSAS",      "CALIFORNIA",
    "COLORADO",     "CONNECTICUT",    "DELAWARE",      "FLORIDA",       "GEORGIA",
    "HAWAII",       "IDAHO",          "ILLINOIS",      "INDIANA",       "IOWA",
    "KANSAS",       "KENTUCKY",       "LOUISIANA",     "MAINE",         "MARYLAND",
    "MASSACHUSETTS", "MICHIGAN",      "MINNESOTA",     "MISSISSIPPI",   "MISSOURI",
    "MONTANA",      "NEBRASKA",       "NEVADA",        "NEW HAMPSHIRE", "NEW JERSEY",
    "NEW MEXICO",   "NEW YORK",       "NORTH CAROLINA", "NORTH DAKOTA", "OHIO",
    "OKLAHOMA",     "OREGON",         "PENNSYLVANIA",  "RHODE ISLAND",  "SOUTH CAROLINA",
    "SOUTH DAKOTA", "TENNESSEE",      "TEXAS",         "UTAH",          "VERMONT",
    "VIRGINIA",     "WASHINGTON",     "WEST VIRGINIA", "WISCONSIN",     "WYOMING"};

const char* const CATEGORY_NAMES[CATEGORY_COUNT] = {
    "ALL",      "80 Meter", "40 Meter", "30 Meter", "20 Meter", "17 Meter",
    "15 Meter", "12 Meter", "10 Meter", "CW",       "SSB",      "Digital",
    "SSTV",     "QRP",      "YL",       "OSCAR",    "SPECIAL"};

namespace {

// Each category's selection, in category order: the one table from which
// both directions of the mapping come.
constexpr Selection SELECTIONS[CATEGORY_COUNT] = {
    {ALL_BITS, ALL_BITS},
    {0x80, 0}, {0x40, 0}, {0x20, 0}, {0x10, 0}, {0x08, 0}, {0x04, 0}, {0x02, 0}, {0x01, 0},
    {0, 0x80}, {0, 0x40}, {0, 0x20}, {0, 0x10}, {0, 0x08}, {0, 0x04}, {0, 0x02}, {0, 0x01}};

// Holds the table to the bit rule at compile time: for k = 3, category 4 must have band bit 0x10
// and category 12 mode bit 0x10.
static_assert([] {
  for (int k = 0; k < 8; ++k) {
    if (SELECTIONS[FIRST_BAND_CATEGORY + k].band != (0x80 >> k)) return false;
    if (SELECTIONS[FIRST_MODE_CATEGORY + k].mode != (0x80 >> k)) return false;
  }
  return true;
}());

// The category whose selection is exactly this pair; NO_CATEGORY when none.
Category find_selection(BandMask band, ModeMask mode) {
  // Both halves must match and no two rows are equal, so at most one row fits: {0x10, 0} gives 4,
  // {0x90, 0} gives NO_CATEGORY.
  for (Category c = 0; c < CATEGORY_COUNT; ++c) {
    if (SELECTIONS[c].band == band && SELECTIONS[c].mode == mode) return c;
  }
  return NO_CATEGORY;
}

}  // namespace

Selection category_selection(Category category) {
  // Category is signed, so both ends are checked before it indexes the table.
  if (category < 0 || category >= CATEGORY_COUNT) return {0, 0};
  return SELECTIONS[category];
}

Category category_of_selection(BandMask band, ModeMask mode) {
  // Only the seventeen pairs the board makes name a category; anything else
  // (a damaged record) is shown as all bands and modes.
  const Category category = find_selection(band, mode);
  return category == NO_CATEGORY ? 0 : category;
}

// Tells a selection of everything from a pair that matches no row; category_of_selection gives 0
// for both.
bool is_board_selection(BandMask band, ModeMask mode) {
  return find_selection(band, mode) != NO_CATEGORY;
}

StateIndex find_state(const char* entry) {
  const size_t length = std::strlen(entry);
  // Two characters are matched only as a code; an empty or one-character entry falls through to
  // -1.
  if (length == 2) {
    for (StateIndex i = 0; i < STATE_COUNT; ++i) {
      if (names_equal(entry, STATE_CODES[i])) return i;
    }
  } else if (length > 2) {
    for (StateIndex i = 0; i < STATE_COUNT; ++i) {
      // The first match in table order wins: "NEW" gives 28, NEW HAMPSHIRE, and it takes "NEW Y"
      // to reach 31, NEW YORK.
      if (starts_with_folded(STATE_NAMES[i], entry)) return i;
    }
  }
  return -1;
}

const char* category_name(Category category, const char* eighth_mode) {
  // Tested before the table is used, so the "SPECIAL" entry is never returned from here.
  if (category == 16) return eighth_mode;
  if (category < 0 || category >= CATEGORY_COUNT) return CATEGORY_NAMES[0];
  return CATEGORY_NAMES[category];
}

int states_in_category(const PlayerRecord& record, Category category) {
  // Category 0 would otherwise count states marked in any band or mode, since its selection has
  // all bits set.
  if (!is_band_or_mode_category(category)) return 0;
  const Selection bits = category_selection(category);
  return count_worked(record, bits.band, bits.mode);
}

}  // namespace qsotrak
