// The seventeen categories, the 50 states and the board's grid.
#include "board/categories.h"

namespace qsotrak {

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

// The category of a single bit (0x80 first), 0 when the mask is not one bit.
int single_bit_rank(uint8_t mask) {
  for (int k = 0; k < 8; ++k) {
    if (mask == (0x80 >> k)) return k + 1;
  }
  return 0;
}

}  // namespace

Category category_of_selection(BandMask band, ModeMask mode) {
  // Only the seventeen pairs the board makes name a category; anything else
  // (a damaged record) is shown as all bands and modes.
  if (mode == 0x00) return static_cast<Category>(single_bit_rank(band));
  if (band == 0x00) {
    const int rank = single_bit_rank(mode);
    return static_cast<Category>(rank == 0 ? 0 : rank + 8);
  }
  return 0;
}

const char* category_name(Category category, const DoorConfig& config) {
  if (category == 16) return config.eighth_mode;
  if (category < 0 || category >= CATEGORY_COUNT) return CATEGORY_NAMES[0];
  return CATEGORY_NAMES[category];
}

GridCell grid_cell(StateIndex state) {
  return {9 + state % 10, GRID_COLUMNS[state / 10]};
}

}  // namespace qsotrak
