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

#include <string>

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

// The note as it is written to the lock file: a mark, the WINNERS.DAT
// image of `won`, and a check sum over both.
constexpr size_t WIN_NOTE_SIZE = 8 + WINNER_BLOCK_SIZE + 4;
void encode_win_note(const WinnerBlock& won, uint8_t (&note)[WIN_NOTE_SIZE]);

// What the lock file holds: no note (it is empty), a win noted and not yet
// carried out in every file, bytes that are no note a run carries out, or
// nothing readable. A note is carried out only when it is whole, its check
// sum good, every text in it terminated within its field and its category
// a band or a mode; anything else there is passed over (a kill while the
// note was written leaves such bytes, and no win). Needs no competition
// lock: a note that is being written is not yet whole.
enum class WinNote { none, noted, damaged, unreadable };
struct WinNoteState {
  WinNote note = WinNote::none;
  WinnerBlock won{};    // the win noted, when `note` is noted
  std::string damage;   // what is wrong, when `note` is damaged
};
WinNoteState read_win_note(File& lock);

}  // namespace qsotrak
