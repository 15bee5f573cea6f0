// The sysop's check of the door's files: what is wrong in them, and the
// repairs that can be made without guessing: cutting a trailing piece off
// the player file and writing the standings that a recompute gives.
#pragma once

#include <string>
#include <vector>

#include "sysop/snapshot.h"

namespace qsotrak {

enum class Repair {
  none,                 // reported only; the sysop decides
  cut_player_file,      // cut QSOTRAK.DAT after its last whole record
  recompute_standings,  // write the recomputed standings to SYSTEM.DAT
  carry_out_win,        // done by taking the competition lock, as the door does
};

struct Problem {
  std::string text;  // one line, the file named first; code page 437
  Repair repair;
};

// Every problem in the files read, in the order QSOTRAK.DAT, SYSTEM.DAT,
// WINNERS.DAT. None when they are sound.
std::vector<Problem> find_problems(const Snapshot& snapshot);

// The problem of a win noted in QSOTRAK.LCK and not yet carried out.
Problem unfinished_win_problem(const WinnerBlock& won, const DoorConfig& config);

// The names of the backup copies that a repair writes before it changes a
// file: the file's name with .BAK for its extension.
constexpr const char* PLAYER_BACKUP = "QSOTRAK.BAK";
constexpr const char* STANDINGS_BACKUP = "SYSTEM.BAK";

// Makes the repairs that `problems` call for, every backup copy written
// before any file is changed. Only under the competition lock, which has
// carried out a noted win, with `snapshot` read under it. Returns a line
// for each thing done.
std::vector<std::string> repair_files(const Snapshot& snapshot,
                                      const std::vector<Problem>& problems);

}  // namespace qsotrak
