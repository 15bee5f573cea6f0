// Changes to records already in QSOTRAK.DAT: saving the caller's record,
// restarting a category in every record, deleting a player.
#pragma once

#include <cstdint>

namespace qsotrak {

// Saves the caller's visit into his record as it is in the file now, found
// at `index` or, when records before his were deleted, by his names: the
// marks he set and cleared since sign-on, and his selection. Nothing is
// written when he is no longer in the file. Then recomputes the standings.
// current_player and current_index then hold the record as written. A file
// error is a FileError (platform/file_failures.h) with the door's message.
void save_player(int32_t index);

// Clears band_bits and mode_bits in every state of every record; the new
// player file replaces the old one whole. 0, or -1 when QSOTRAK.DAT cannot
// be opened or may not be written. A file error is a FileError.
int reset_category(uint8_t band_bits, uint8_t mode_bits);

// Removes every record of the player from QSOTRAK.DAT (QSOTRAK.TMP, written
// whole, replaces it), recomputes the standings and adds him to WASNOT.TXT,
// with progress lines on the local standard output. 0, or -1 when a file
// cannot be opened. A file error while the new player file is written is a
// FileError, the old one in place.
int delete_player(const char* first, const char* last);

}  // namespace qsotrak
