// Which contact of a log counts where in the competition, by the award's
// rules. A contact counts only when
// - its STATE is one of the 50 postal codes; DC counts as Maryland;
// - its DXCC, when it has one, is the entity of that state: 6 for Alaska,
//   110 for Hawaii, 291 (the USA) for the 48 others and DC;
// - with --confirmed, its QSL_RCVD or LOTW_QSL_RCVD is Y;
// - its QSO_DATE is on or after the date of the category it would count
//   for (SYSTEM.DAT's date of each category, MM/DD/YY).
// It then sets, for its state:
// - the bit of its BAND (80m to 10m, in any case), or without a BAND, of
//   the band its FREQ (MHz) falls in; no band bit for any other band;
// - the bit of its mode, from one table of ADIF's modes: CW, SSB (with the
//   submodes USB and LSB), Digital for the data modes, SSTV; AM, FM and
//   digital voice set none;
// - QRP when its TX_PWR is more than 0 and at most 5 W;
// - OSCAR when its PROP_MODE is SAT;
// - the eighth mode when its MODE or SUBMODE is the configured name,
//   folding case;
// - never YL: no ADIF field says so, and those marks stay the player's own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/categories.h"
#include "logbook/adif_reader.h"

namespace qsotrak {

// Why a contact counts nowhere, in the order the report gives them.
enum class PassedOver : uint8_t {
  not_us_state,   // a STATE that is none of the 50, or a DXCC of another entity
  no_state,       // no STATE
  band,           // nothing to mark: a band not in the competition and no mode that is
  before_date,    // before the date of every category it would count for
  not_confirmed,  // --confirmed, and neither QSL_RCVD nor LOTW_QSL_RCVD is Y
  damaged,        // not readable as a contact
};
constexpr int PASSED_OVER_KINDS = 6;

struct ImportRules {
  bool confirmed_only = false;
  std::string eighth_mode;  // the configured name
};

// A contact as the competition takes it, before the categories' dates.
struct Contact {
  uint64_t when = 0;    // QSO_DATE and TIME_ON, as YYYYMMDDHHMMSS
  int64_t record = 0;   // its number in the log
  StateIndex state = -1;
  BandMask band = 0;    // the bit of its band, or none
  ModeMask mode = 0;    // the bits of its mode, QRP, OSCAR, the eighth mode
};

struct Judgement {
  std::optional<PassedOver> passed_over;  // none: it counts, as its dates allow
  const char* damage = "";                // what is wrong, for a damaged one
  Contact contact;
  std::string_view station;   // STATION_CALLSIGN, blanks cut off
  std::string_view operator_call;  // OPERATOR
};

Judgement judge_contact(const AdifRecord& record, const ImportRules& rules);

// QSO_DATE of a `when`, YYYYMMDD.
constexpr uint32_t date_of(uint64_t when) { return static_cast<uint32_t>(when / 1'000'000); }

// The year of a two-digit year YY: the one ending in YY from 79 years
// before `this_year` to 20 years after it (in 2026: 47..99 are 1947..1999,
// 00..46 are 2000..2046).
int full_year(int two_digits, int this_year);

// A category's date MM/DD/YY as YYYYMMDD; none when it is no such date.
std::optional<uint32_t> category_start(std::string_view mm_dd_yy, int this_year);

// Of the contact's bits, those whose category's start it is on or after;
// `starts` is indexed by Category.
Selection counting_bits(const Contact& contact,
                        const std::array<uint32_t, CATEGORY_COUNT>& starts);

// The kind of mark a MODE or SUBMODE of ADIF gives, for the guide and the
// tests: its mode bit (CW, SSB, Digital or SSTV), 0 for one that sets
// none (AM, FM, digital voice, or a name the table does not know).
ModeMask mode_bit_of(std::string_view mode, std::string_view submode);

// The band bit of a BAND or, without one, of a FREQ in MHz; 0 for none.
BandMask band_bit_of(std::string_view band, std::string_view freq);

}  // namespace qsotrak
