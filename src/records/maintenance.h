// Changes to records already in QSOTRAK.DAT: saving the caller's record,
// restarting a category in every record, deleting a player.
#pragma once

#include <cstdint>

namespace qsotrak {

// Writes current_player at `index`, saves the system files and recomputes
// the standings. A file error ends the program.
void save_player(int32_t index);

// Clears band_bits and mode_bits in every state of every record. 0, or -1
// when QSOTRAK.DAT cannot be opened.
int reset_category(uint8_t band_bits, uint8_t mode_bits);

// Removes every record of the player from QSOTRAK.DAT, recomputes the
// standings and adds him to WASNOT.TXT, with progress lines on the local
// standard output. 0, or -1 when a file cannot be opened.
int delete_player(const char* first, const char* last);

}  // namespace qsotrak
