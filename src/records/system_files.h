// SYSTEM.DAT and WINNERS.DAT: loading, saving, creating, and recomputing the
// standings from the whole player file. Each returns 0 or ends the program
// with exit code 1 and its message.
#pragma once

namespace qsotrak {

// Reads SYSTEM.DAT into standings and WINNERS.DAT into winner.
int load_system_files();
// Writes standings to SYSTEM.DAT and winner to WINNERS.DAT.
int save_system_files();
// Gives both blocks their starting contents and writes both files.
int create_system_files();
// Reloads both files, recomputes the standings from QSOTRAK.DAT and saves.
int compute_standings();

}  // namespace qsotrak
