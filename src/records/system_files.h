// SYSTEM.DAT and WINNERS.DAT: loading, saving, creating, and recomputing the
// standings from the whole player file. A file error ends the program
// with exit code 1 and its message.
#pragma once

namespace qsotrak {

// Reads SYSTEM.DAT into standings and WINNERS.DAT into winner.
void load_system_files();
// Writes standings to SYSTEM.DAT and winner to WINNERS.DAT.
void save_system_files();
// Gives both blocks their starting contents and writes both files.
void create_system_files();
// Reloads both files, recomputes the standings from QSOTRAK.DAT and saves.
void compute_standings();

}  // namespace qsotrak
