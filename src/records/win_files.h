// A win in the files. Recording one changes three files, which no single
// rename changes at once, so the win is first noted in the lock file
// (QSOTRAK.LCK, flushed to disk) and then carried out in this order:
//   1. WINNERS.DAT names the winner;
//   2. SYSTEM.DAT holds the won category's new beginning date;
//   3. the player file has the category cleared in every record;
//   4. the note is cleared.
// Each file is replaced whole (shared_files.h). A kill before the note is
// whole leaves every file as it was and no win. A kill after it leaves the
// note, and the next operation that takes the competition lock, on any
// node, first carries out all four steps again: each gives the same file
// when done twice, and no writer can come in between, since every writer
// takes the lock and finishes the note first. So a category is never
// restarted without its winner recorded. Until then a door that only reads
// may find, after step 1, the new winner announced while SYSTEM.DAT still
// has the old beginning date and the marks are still there; after step 2,
// the new date with the marks still there.
#pragma once

#include "records/categories.h"

namespace qsotrak {

// Records a win of `category` (1..16) on `date` (MM/DD/YY) by the caller
// (current_player), against the files as they are now: his record is found
// again, at current_index or by his names, and must still hold all 50
// states of the category, so that marks which another node's restart of
// the category cleared do not count. True when the win was recorded;
// winner and standings then hold what was written. A file error ends the
// program.
bool record_category_win(Category category, const char* date);

// Carries out a win that a killed run left noted in the lock file. The
// outermost CompetitionLock calls it, with its operation's message for a
// failure.
void finish_unfinished_win(const char* failure);

// What the lock file holds: no note, a win noted and not yet carried out in
// every file (its WINNERS.DAT image decoded in `won`), or nothing readable.
// A note cut short or damaged, or one of no band or mode category, is none,
// as it is for finish_unfinished_win. Needs no competition lock: a note
// that is being written is not yet whole, hence none.
enum class WinNote { none, noted, unreadable };
WinNote read_win_note(File& lock, WinnerBlock& won);

}  // namespace qsotrak
