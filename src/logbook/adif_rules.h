// Which contact of a log counts where in the competition, by the award's
// rules. A contact is passed over for the first of these that holds, in
// this order (the report gives them in the same order):
// 1. damaged: not readable as a contact (a field given twice with
//    different data, no QSO_DATE that is a date YYYYMMDD from 1930 on), or
//    a record the reader skipped;
// 2. relayed: its PROP_MODE is RPT, INTERNET, ECH or IRL (a repeater, the
//    internet, EchoLink, IRLP): the award counts no contact made through a
//    relay;
// 3. not a land station: its CALL ends in /MM or /AM (a ship or an
//    aircraft), which the award does not count;
// 4. not a US state: a STATE that is none of the 50 postal codes nor DC, a
//    DXCC of another entity than the state's (6 Alaska, 110 Hawaii, 291 the
//    USA for the others and DC), or without a STATE an ARRL_SECT outside
//    the 50 states;
// 5. an ARRL section of no one state: without a STATE, an ARRL_SECT across
//    several entities (PAC, unless DXCC 110 says Hawaii);
// 6. no state: no STATE, no ARRL_SECT of a state, no DXCC 6 or 110;
// 7. before statehood: Alaska before 3 January 1959, Hawaii before 21
//    August 1959, whatever the categories' dates allow;
// 8. not confirmed: with --confirmed, neither QSL_RCVD nor LOTW_QSL_RCVD is
//    Y or V (verified);
// 9. nothing to mark: a band not in the competition and no mode that is;
// 10. before the category's date: before the date of every category it
//    would count for (import_plan.h).
// DC counts as Maryland, and so does the section MDC.
//
// A contact that counts sets, for its state:
// - PROP_MODE SAT: OSCAR, and nothing else: no band, no other mode;
// - otherwise the bit of its BAND (80m to 10m, in any case) or, without a
//   BAND, of the band its FREQ (MHz) falls in; the bit of its mode
//   (adif_modes.h); QRP when its TX_PWR is more than 0 and at most 5 W;
//   the eighth mode when its MODE or SUBMODE is the configured name,
//   folding case;
// - never YL: no ADIF field says so, and those marks stay the player's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "logbook/adif_reader.h"
#include "logbook/station_places.h"
#include "records/categories.h"

namespace qsotrak {

// Why a contact counts nowhere, in the order they are tested.
enum class PassedOver : uint8_t {
  damaged,
  relayed,
  not_land_station,
  not_us_state,
  section_of_no_state,
  no_state,
  before_statehood,
  not_confirmed,
  band,
  before_date,
};
constexpr int PASSED_OVER_KINDS = 10;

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
  PlaceIds place;       // where it was made from, as the log's StationPlaces has it
};

struct Judgement {
  std::optional<PassedOver> passed_over;  // none: it counts, as its dates allow
  const char* damage = "";                // what is wrong, for a damaged one
  Contact contact;
  std::string_view station;        // STATION_CALLSIGN, blanks cut off
  std::string_view operator_call;  // OPERATOR
  std::string_view my_state;       // MY_STATE, MY_DXCC, MY_GRIDSQUARE
  std::string_view my_dxcc;
  std::string_view my_gridsquare;
};

Judgement judge_contact(const AdifRecord& record, const ImportRules& rules);

// QSO_DATE of a `when`, YYYYMMDD.
constexpr uint32_t date_of(uint64_t when) { return static_cast<uint32_t>(when / 1'000'000); }

// The first day a state's contacts count, YYYYMMDD: its statehood for
// Alaska and Hawaii, 0 for the others.
uint32_t statehood_of(StateIndex state);

// The band bit of a BAND or, without one, of a FREQ in MHz; 0 for none.
BandMask band_bit_of(std::string_view band, std::string_view freq);

}  // namespace qsotrak
