/*
 * Tests a player's marks state by state against the bits of one category, and turns a list of
 * states into postal codes.
 */
#include "records/needed_states.h"

namespace qsotrak {

std::vector<StateIndex> needed_states(const PlayerRecord& record, Category category) {
  std::vector<StateIndex> needed;
  // Checked before category_selection is called, so a number outside the categories gives an empty
  // list, just as a completed category does.
  if (category < 0 || category >= CATEGORY_COUNT) return needed;
  const Selection bits = category_selection(category);
  for (StateIndex s = 0; s < STATE_COUNT; ++s) {
    if (!state_is_worked(record, s, bits.band, bits.mode)) needed.push_back(s);
  }
  return needed;
}

std::string state_codes(const std::vector<StateIndex>& states) {
  std::string out;
  for (StateIndex s : states) {
    if (!out.empty()) out += ' ';
    out += STATE_CODES[s];
  }
  return out;
}

}  // namespace qsotrak
