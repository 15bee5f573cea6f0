// The board's command loop: the prompt, Q, B and M, the menus, and marking
// and unmarking states.
#pragma once

#include "board/categories.h"

namespace qsotrak {

constexpr const char* NOT_A_VALID_STATE = "\aNot a valid State!";
constexpr const char* NOT_A_VALID_CHOICE = "\aNot a valid choice!";

// Runs the board until the player leaves or wins, then saves his record
// (and records a win). Ends the program when the time runs out.
void run_board();

// The state an upper-cased entry names: a postal code for two characters,
// the beginning of a name for more; -1 when none.
StateIndex find_state(const char* entry);

// Clears the prompt line, writes `message` there in the colour in force and
// pauses 36 ticks.
void show_board_error(const char* message);

}  // namespace qsotrak
