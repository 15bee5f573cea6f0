// The standings counted from the player file's records as they stream by:
// players, competitors, and the leader of every category and overall.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/data_files.h"

namespace qsotrak {

struct StandingsTally {
  // Competitors of the band categories 1..8 and the mode categories 9..16.
  int32_t band_competitors[8];
  int32_t mode_competitors[8];
  // The lowest leader count among the band (mode) categories: a player
  // with no more states marked on any band (in any mode) than that cannot
  // lead any of them, and his per-band (per-mode) counts need not be taken.
  int band_floor;
  int mode_floor;
};

// Clears the results in `block` (begin_date stays) and starts a count.
void tally_begin(StandingsTally& tally, StandingsBlock& block);
// Counts `count` whole record images, back to back, in file order.
void tally_records(StandingsTally& tally, StandingsBlock& block, const uint8_t* records,
                   size_t count);
// The same count without the processor's bit-count instruction, as it runs
// where there is none.
void tally_records_portable(StandingsTally& tally, StandingsBlock& block,
                            const uint8_t* records, size_t count);
// Sets the competitors from the players counted.
void tally_end(const StandingsTally& tally, StandingsBlock& block);

}  // namespace qsotrak
