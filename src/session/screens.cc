// Placeholder: replaced by the module's implementation.
#include "session/screens.h"
namespace qsotrak {
// Rows are sent in order until one whose first character is NUL, so each table needs such a row as
// its last.
const char* const TITLE_SCREEN[] = {""};
const char* const RULES_SCREEN[] = {""};
const char* const WINNER_SCREEN[] = {""};
const char* const BOARD_SCREEN[] = {""};
const char* const TIME_EXPIRED_SCREEN[] = {""};
const char* const ACCESS_DENIED_SCREEN[] = {""};
const char* const HONOR_ROLL_SCREEN[] = {""};
const char* const GOODBYE_SCREEN[] = {""};
}  // namespace qsotrak
