// The sysop's check of the door's files. It tells four kinds of finding
// apart, so that a job that alerts on its exit code fires only on faults:
// - files missing that the door needs and does not make itself (no door can
//   run here): exit code 2;
// - damage: exit code 1;
// - warnings, which are worth knowing and no fault;
// - the lag of normal play: standings not yet refreshed since a
//   registration or a win, and a win noted in QSOTRAK.LCK that the next
//   door to take the lock carries out.
// The repairs are those with one right answer: cutting a trailing piece off
// the player file, writing the standings that a recompute gives, carrying
// out a noted win, and clearing bytes in QSOTRAK.LCK that no run carries
// out.
#pragma once

#include <string>
#include <vector>

#include "records/win_files.h"
#include "sysop/repeats.h"
#include "sysop/snapshot.h"

namespace qsotrak {

constexpr int CHECK_SOUND = 0;
constexpr int CHECK_DAMAGED = 1;
constexpr int CHECK_NO_DOOR = 2;

// The finding of a directory without a readable QSOTRAK.CFG: no door's.
inline constexpr const char* NO_DOOR_CONFIG =
    "QSOTRAK.CFG: missing or unreadable; without it the door stops with its configuration "
    "error (is this the door's directory?)";

enum class Weight {
  missing,  // a file the door needs and does not make
  damage,
  warning,
  lag,      // normal play, caught up by the next door
};

enum class Repair {
  none,                 // reported only; the sysop decides
  cut_player_file,      // cut QSOTRAK.DAT after its last whole record
  recompute_standings,  // write the recomputed standings to SYSTEM.DAT
  carry_out_win,        // done by taking the competition lock, as the door does
  clear_win_note,       // empty QSOTRAK.LCK of bytes that no run carries out
};

struct Finding {
  std::string text;  // the file named first; code page 437; lines after the
                     // first indented
  Weight weight;
  Repair repair;
};

// Every finding in the files read and the lock file's note, in the order
// QSOTRAK.CFG, QSOTRAK.DAT, SYSTEM.DAT, WINNERS.DAT, QSOTRAK.LCK. None when
// they are sound and up to date. The player file is read once (a file too
// long for the search for repeats to keep in memory, again for each part of
// it), and `recomputed` is left holding the standings that a recompute of
// it gives. `sizes` bounds the search for repeats (smaller for tests).
std::vector<Finding> find_problems(const Snapshot& snapshot, const WinNoteState& note,
                                   StandingsBlock& recomputed, const RepeatSizes& sizes = {});

// The finding of a win noted in QSOTRAK.LCK and not yet carried out.
Finding unfinished_win_finding(const WinnerBlock& won, const DoorConfig& config);

// A repair writes a copy of each file before it changes it: PLAYER_BACKUP,
// STANDINGS_BACKUP and NOTE_BACKUP (door/file_names.h).

// The check command: prints the findings and, with `repair`, makes the
// repairs under the competition lock, saying what it changed, what it could
// not change and where the copies are, and logging each change. Returns the
// exit code: CHECK_SOUND, CHECK_DAMAGED or CHECK_NO_DOOR.
int run_check(bool repair);

}  // namespace qsotrak
