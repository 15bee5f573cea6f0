/*
 * Value-initializes the records layer's shared variables at load and again on request; one added
 * here needs its own line in the reset too.
 */
#include "records/records_globals.h"

#include "records/data_files.h"

namespace qsotrak {

PlayerRecord current_player{};
int32_t current_index = 0;
PlayerRecord signed_on_player{};
StandingsBlock standings{};
WinnerBlock winner{};

void reset_records_globals() {
  current_player = PlayerRecord{};
  current_index = 0;
  signed_on_player = PlayerRecord{};
  standings = StandingsBlock{};
  winner = WinnerBlock{};
}

}  // namespace qsotrak
