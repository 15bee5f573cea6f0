// ADIF's modes as the competition takes them: every MODE and SUBMODE of
// ADIF 3.1's Mode and Submode enumerations (as of 3.1.6), the MODEs that
// only older logs write (ADIF's import-only MODEs, such as JT65A) included,
// each with the door's mode category it marks:
// - CW: CW and its submode PCW;
// - SSB, the door's phone category, as the award's Phone: SSB (USB, LSB),
//   AM, FM and digital voice (DIGITALVOICE: C4FM, DMR, DSTAR, FREEDV, M17);
// - SSTV, the door's image category: SSTV, ATV and FAX;
// - Digital: every other mode, RTTY, FT8, PSK, MFSK (FT4, JS8, Q65 ...),
//   FSK (the SCAMP submodes), MTONE, the packet and ARQ modes and the rest.
// A submode always marks what its MODE marks.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "records/categories.h"

namespace qsotrak {

// How ADIF writes a name of the table.
enum class ModeWritten : uint8_t {
  mode,      // a MODE
  submode,   // a SUBMODE of its parent
  old_mode,  // a SUBMODE of its parent that older logs write as their MODE
};

struct AdifMode {
  std::string_view name;    // upper case, as ADIF spells it
  std::string_view parent;  // a submode's MODE; empty for a MODE
  ModeMask bit;             // the mode category it marks
  ModeWritten written;
};

// The whole table, in byte order of the names.
std::span<const AdifMode> adif_modes();

// The row of a MODE or SUBMODE, in any letter case; none for a name that
// ADIF does not have.
const AdifMode* find_adif_mode(std::string_view name);

// The mode bit of a contact's MODE and SUBMODE (blanks around them cut
// off): a MODE of the table decides, also a submode written as the MODE;
// a MODE the table does not know leaves it to the SUBMODE; 0 when neither
// is known.
ModeMask mode_bit_of(std::string_view mode, std::string_view submode);

}  // namespace qsotrak
