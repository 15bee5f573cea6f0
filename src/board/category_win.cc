// Placeholder: replaced by the module's implementation.
#include "board/category_win.h"
#include "records/data_files.h"
#include "records/maintenance.h"
namespace qsotrak {
Category winning_category = NO_CATEGORY;
void confirm_fiftieth(StateIndex) {}
void finish_board() { save_player(current_index); }
void record_win() {}
}  // namespace qsotrak
