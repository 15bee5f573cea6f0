// The door's files as the sysop's program sees them: every read of a data
// file by this program is here, through the host's files. Each file is read
// whole into memory, the binary ones decoded through the door's own record
// formats. A file that is missing is no error: it is recorded as missing. A
// file that is there but cannot be read is a file error that ends the
// program with exit code 1.
//
// Reading takes no competition lock: the commands that only read (scores,
// players, check without --repair) then need no write access to the lock
// file, never wait behind a door, and never write. Each file read is whole,
// since the doors replace SYSTEM.DAT and WINNERS.DAT in one step; what
// another node changes meanwhile is seen as the door's own honor roll sees
// it (a win being recorded may show its new winner before its restart).
// The commands that write read under the lock (sysop_command.cc).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "door/door_config.h"
#include "records/data_files.h"
#include "records/win_files.h"

namespace qsotrak {

// The door's configuration: without it no door runs in a directory.
constexpr const char* CONFIG_FILE = "QSOTRAK.CFG";

struct Snapshot {
  // QSOTRAK.DAT: its bytes as read, and the whole records among them.
  bool players_present = false;
  std::string player_image;
  std::vector<PlayerRecord> players;

  // SYSTEM.DAT. A short file fills the leading bytes of a zeroed block, as
  // the door reads it into its block at the start of a run; a missing one
  // gives the starting standings the door creates when it finds none.
  bool standings_present = false;
  std::string standings_image;
  StandingsBlock standings{};

  // WINNERS.DAT, read the same way; missing means nobody has won.
  bool winner_present = false;
  std::string winner_image;
  WinnerBlock winner{};

  // QSOTRAK.CFG: the board title and the eighth mode's name. Without the
  // file the title is empty and the eighth mode is called SPECIAL.
  bool config_present = false;
  DoorConfig config{};
};

// Reads QSOTRAK.DAT, SYSTEM.DAT, WINNERS.DAT and QSOTRAK.CFG from the
// current directory.
Snapshot read_snapshot();

// What QSOTRAK.LCK holds: no note (also when there is no lock file), a win
// noted and not yet carried out, or bytes that no run carries out. Never
// while this process holds the competition lock: a record lock ends when
// the process closes any descriptor of its file, so the lock file opened
// and closed again here would let the lock go (read lock_file() then).
WinNoteState read_lock_note();

// The bytes of a text file such as WASNOT.TXT; none when it is missing.
std::optional<std::string> read_text_file(const char* name);

}  // namespace qsotrak
