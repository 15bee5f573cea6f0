// The records layer's state that lives for the whole run: the caller's
// record and its index, the record as sign-on loaded it, and the in-memory
// SYSTEM.DAT and WINNERS.DAT. Each is declared in data_files.h; all are
// defined in records_globals.cc.
#pragma once

namespace qsotrak {

// Puts all of them back to their state at program start.
void reset_records_globals();

}  // namespace qsotrak
