// Placeholder: replaced by the module's implementation.
#include "board/board_commands.h"
#include "board/category_win.h"
namespace qsotrak {
void run_board() { finish_board(); }
StateIndex find_state(const char*) { return -1; }
void show_board_error(const char*) {}
}  // namespace qsotrak
