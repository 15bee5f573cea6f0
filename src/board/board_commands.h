// The board's command loop: the prompt, Q, B and M, the menus, and marking
// and unmarking states.
#pragma once

#include "records/categories.h"

namespace qsotrak {

constexpr const char* NOT_A_VALID_STATE = "\aNot a valid State!";
constexpr const char* NOT_A_VALID_CHOICE = "\aNot a valid choice!";

// Runs the board until the player leaves (Q) or confirms his 50th state
// (winning_category set). Ends the visit when the time runs out.
void run_board();

// Clears the prompt line, writes `message` there in the colour in force and
// pauses PAUSE_TICKS.
void show_board_error(const char* message);

}  // namespace qsotrak
