// The latest winner's announcement and the honor roll of the standings.
#pragma once

#include <cstddef>

namespace qsotrak {

// Column at which a line of `length` characters is centred in `width`
// columns; never below 1.
int centred_column(size_t length, int width);

// WINNER_SCREEN with the latest win, then a key. Ends the program when the
// time runs out.
void show_winner();

// HONOR_ROLL_SCREEN with the leaders of every category, then a key. Ends the
// program when the time runs out.
void show_honor_roll();

}  // namespace qsotrak
