// SYSTEM.DAT and WINNERS.DAT: loading, saving, creating, and recomputing the
// standings from the whole player file. A file error is a FileError
// (platform/file_failures.h) that carries the door's message for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/data_files.h"

namespace qsotrak {

// The standings of a new competition: no leaders, every category counting
// from `begin_date`.
StandingsBlock starting_standings(const char* begin_date);

// Reads SYSTEM.DAT into standings and WINNERS.DAT into winner.
void load_system_files();
// Writes standings to SYSTEM.DAT and winner to WINNERS.DAT. Only for
// blocks just loaded under the same competition lock: a copy loaded earlier
// would undo what another node wrote since.
void save_system_files();
// Gives both blocks their starting contents and writes both files.
void create_system_files();
// create_system_files, when SYSTEM.DAT is missing or cannot be written.
void create_missing_system_files();
// Reloads both files, recomputes the standings from QSOTRAK.DAT and saves
// them to SYSTEM.DAT.
void compute_standings();

// The same recompute from records that another pass over the player file
// hands in as it reads them (a deletion reads every record anyway), under
// the competition lock that pass holds: begin_recount reloads both files
// and clears the results, recount_records takes whole record images in
// file order, finish_recount saves the standings to SYSTEM.DAT.
void begin_recount();
void recount_records(const uint8_t* records, size_t count);
void finish_recount();

}  // namespace qsotrak
