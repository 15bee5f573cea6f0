// The standings counted from the player file's records as they stream by:
// players, competitors, and the leader of every category and overall.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/data_files.h"

namespace qsotrak {

struct StandingsTally {
  // The players by the bits set in any of their band (mode) mark bytes:
  // from these come the competitors of every band (mode) category.
  int32_t players_by_bands[256];
  int32_t players_by_modes[256];
  // The lowest leader count among the band categories 1..8 (the mode
  // categories 9..16): a player with no more states marked on any band (in
  // any mode) than that cannot take the lead of any of them, so his
  // per-band (per-mode) counts need not be taken.
  int band_floor;
  int mode_floor;
};

// counts[k]: how many of the 50 mark bytes at `marks` (a record's band or
// mode bytes) have the bit 0x80 >> k, the count of the band (mode) category
// FIRST_BAND_CATEGORY + k (FIRST_MODE_CATEGORY + k).
void count_states_by_bit(const uint8_t* marks, int (&counts)[8]);

// Clears the results in `block` (begin_date stays) and starts a count.
void tally_begin(StandingsTally& tally, StandingsBlock& block);
// Counts `count` whole record images, back to back, in file order.
void tally_records(StandingsTally& tally, StandingsBlock& block, const uint8_t* records,
                   size_t count);
// Sets the competitors of every category from the players counted.
void tally_end(const StandingsTally& tally, StandingsBlock& block);

}  // namespace qsotrak
