// The door's files as the sysop's program sees them: every read of a data
// file by this program is here, through the host's files. The small files
// are read whole into memory, the binary ones decoded through the door's own
// record formats. The player file, which may hold a million players, is
// never held whole: it is opened, and its records are looked at a block at
// a time, where they lie in the system's cache of the file (PlayerBlocks).
// A file that is missing is no error: it is recorded as missing. A file
// that is there but cannot be read is a file error that ends the program
// with exit code 1.
//
// Reading takes no competition lock: the commands that only read (scores,
// players, check without --repair) then need no write access to the lock
// file, never wait behind a door, and never write. Each small file is read
// whole, since the doors replace SYSTEM.DAT and WINNERS.DAT in one step;
// the player file is read as long as it was when opened, and records that
// a door writes meanwhile are seen before or after its write, as the
// door's own recompute sees them. What another node changes meanwhile is
// seen as the door's own honor roll sees it (a win being recorded may show
// its new winner before its restart). The commands that write read under
// the lock (sysop_command.cc).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "door/file_names.h"
#include "door/door_config.h"
#include "records/data_files.h"
#include "records/win_files.h"

namespace qsotrak {

// The door's configuration: without it no door runs in a directory.

struct Snapshot {
  // QSOTRAK.DAT, open for reading: its length when opened, and the whole
  // records within it.
  bool players_present = false;
  std::unique_ptr<File> player_file;
  uint64_t player_bytes = 0;
  size_t player_count = 0;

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

// Whether the current directory is a door's: QSOTRAK.CFG is there and
// reads.
bool door_directory_here();

// Reads QSOTRAK.CFG, SYSTEM.DAT and WINNERS.DAT from the current directory,
// and opens QSOTRAK.DAT.
Snapshot read_snapshot();

// SYSTEM.DAT alone, read and decoded as read_snapshot reads it; nullopt
// when it is missing.
std::optional<StandingsBlock> read_standings();

// The whole records of the snapshot's player file, in file order, a block
// of at most PLAYER_BLOCK_RECORDS at a time: each block small enough to stay
// in the processor's cache while every count and test of the command is
// made on it. They are viewed in place in windows of several blocks, so
// that the memory they take does not grow with the file. A read error is a
// file error that ends the program.
class PlayerBlocks {
 public:
  explicit PlayerBlocks(const Snapshot& snapshot);

  // The next block; empty at the end. It stays readable until the next
  // call. A PlayerRecord is the record's file image, bytes only, so the
  // records lie in the block as in the file.
  std::span<const PlayerRecord> next();
  // The index in the player file of the first record of the block last
  // given.
  size_t first() const { return block_first_; }

 private:
  File* file_;
  size_t records_;
  size_t window_first_ = 0;
  size_t window_count_ = 0;
  const uint8_t* window_ = nullptr;
  size_t block_first_ = 0;
  size_t next_ = 0;
};

// Record `index` of the snapshot's player file, read again for a second
// look; a read error is a file error that ends the program.
PlayerRecord read_player(const Snapshot& snapshot, size_t index);

// What QSOTRAK.LCK holds: no note (also when there is no lock file), a win
// noted and not yet carried out, or bytes that no run carries out. Never
// while this process holds the competition lock: a record lock ends when
// the process closes any descriptor of its file, so the lock file opened
// and closed again here would let the lock go (read lock_file() then).
WinNoteState read_lock_note();

// The bytes of a text file such as WASNOT.TXT; none when it is missing.
std::optional<std::string> read_text_file(const char* name);

}  // namespace qsotrak
