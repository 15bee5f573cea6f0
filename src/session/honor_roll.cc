// Placeholder: replaced by the module's implementation.
#include "session/honor_roll.h"
namespace qsotrak {
int centred_column(size_t, int) { return 1; }
void show_winner() {}
void show_honor_roll() {}
}  // namespace qsotrak
