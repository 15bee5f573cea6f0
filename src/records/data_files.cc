// Placeholder: replaced by the module's implementation.
#include "records/data_files.h"
namespace qsotrak {
PlayerRecord current_player{};
int32_t current_index = 0;
StandingsBlock standings{};
WinnerBlock winner{};
void encode_standings(const StandingsBlock&, uint8_t*) {}
void decode_standings(const uint8_t*, StandingsBlock&) {}
void encode_winner(const WinnerBlock&, uint8_t*) {}
void decode_winner(const uint8_t*, WinnerBlock&) {}
bool read_player(FILE*, PlayerRecord&) { return false; }
bool write_player(FILE*, const PlayerRecord&) { return false; }
void store_text(char* field, size_t, const char*) { field[0] = 0; }
bool names_equal(const char*, const char*) { return false; }
bool starts_with_folded(const char*, const char*) { return false; }
}  // namespace qsotrak
