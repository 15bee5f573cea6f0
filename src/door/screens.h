// The door's fixed screens, sent whole by show_screen.
#pragma once

#include "door/terminal_output.h"

namespace qsotrak {

extern const char* const TITLE_SCREEN[];
extern const char* const RULES_SCREEN[];
extern const char* const WINNER_SCREEN[];
extern const char* const BOARD_SCREEN[];
extern const char* const TIME_EXPIRED_SCREEN[];
extern const char* const ACCESS_DENIED_SCREEN[];
extern const char* const HONOR_ROLL_SCREEN[];
extern const char* const GOODBYE_SCREEN[];

}  // namespace qsotrak
