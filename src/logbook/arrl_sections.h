// What an ARRL section (ADIF's ARRL_SECT) says of the state a contact was
// with, for a contact without a STATE. Each section of ADIF 3.1's ARRL
// Section enumeration lies in one state (MDC, Maryland-DC, in Maryland, as
// DC counts for Maryland), outside the 50 states (the Canadian sections,
// Puerto Rico, the US Virgin Islands), or across more than one entity:
// PAC, Pacific, is Hawaii and the US islands of the Pacific.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "records/categories.h"

namespace qsotrak {

enum class SectionPlace : uint8_t {
  one_state,   // within one state
  outside_us,  // outside the 50 states
  several,     // across Hawaii and other entities
};

struct ArrlSection {
  std::string_view code;   // upper case, as ADIF spells it
  SectionPlace place;
  std::string_view state;  // one_state: its postal code
};

// The section of a code, in any letter case; none for a code ADIF does not
// have.
std::optional<ArrlSection> arrl_section(std::string_view code);

// The state of a section within one state; -1 for any other.
StateIndex state_of_section(const ArrlSection& section);

}  // namespace qsotrak
