// The award's rules applied to one ADIF record at a time.
#include "logbook/adif_rules.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "logbook/adif_modes.h"
#include "logbook/adif_text.h"
#include "logbook/arrl_sections.h"

namespace qsotrak {

namespace {

// The mode categories, each with the bit 0x80 >> (category - FIRST_MODE_CATEGORY).
constexpr Category QRP = FIRST_MODE_CATEGORY + 4;
constexpr Category OSCAR = FIRST_MODE_CATEGORY + 6;
constexpr Category EIGHTH = FIRST_MODE_CATEGORY + 7;

constexpr ModeMask bit_of(Category mode_category) {
  return static_cast<ModeMask>(0x80 >> (mode_category - FIRST_MODE_CATEGORY));
}

struct BandLimits {
  std::string_view name;  // as BAND gives it, upper case
  double low_mhz;
  double high_mhz;
};

// The competition's bands in category order, 80 m first, with ADIF's limits.
constexpr BandLimits BANDS[8] = {
    {"80M", 3.5, 4.0},       {"40M", 7.0, 7.3},   {"30M", 10.1, 10.15},   {"20M", 14.0, 14.35},
    {"17M", 18.068, 18.168}, {"15M", 21.0, 21.45}, {"12M", 24.89, 24.99}, {"10M", 28.0, 29.7},
};

constexpr uint32_t USA = 291;
constexpr uint32_t ALASKA = 6;
constexpr uint32_t HAWAII = 110;
constexpr StateIndex ALASKA_STATE = 1;
constexpr StateIndex HAWAII_STATE = 10;
constexpr StateIndex MARYLAND_STATE = 19;
// The days of statehood, from which the award counts their contacts.
constexpr uint32_t ALASKA_STATEHOOD = 19590103;
constexpr uint32_t HAWAII_STATEHOOD = 19590821;

// The fields a contact is judged by, found in one pass over the record.
enum Key { STATE, ARRL_SECT, DXCC, QSO_DATE, TIME_ON, BAND, FREQ, MODE, SUBMODE, TX_PWR,
           PROP_MODE, QSL_RCVD, LOTW_QSL_RCVD, CALL, STATION_CALLSIGN, OPERATOR, MY_STATE,
           MY_DXCC, MY_GRIDSQUARE, KEYS };
constexpr std::string_view KEY_NAMES[KEYS] = {
    "STATE",     "ARRL_SECT", "DXCC",          "QSO_DATE",         "TIME_ON",
    "BAND",      "FREQ",      "MODE",          "SUBMODE",          "TX_PWR",
    "PROP_MODE", "QSL_RCVD",  "LOTW_QSL_RCVD", "CALL",             "STATION_CALLSIGN",
    "OPERATOR",  "MY_STATE",  "MY_DXCC",       "MY_GRIDSQUARE"};

// The key of a field's name, KEYS for a field the rules do not look at.
// Most fields of a record are such; their length alone says so.
Key key_of(std::string_view name) {
  auto one_of = [&](std::initializer_list<Key> keys) {
    for (Key k : keys) {
      if (adif_name_is(name, KEY_NAMES[k])) return k;
    }
    return KEYS;
  };
  switch (name.size()) {
    case 4: return one_of({DXCC, BAND, FREQ, MODE, CALL});
    case 5: return one_of({STATE});
    case 6: return one_of({TX_PWR});
    case 7: return one_of({TIME_ON, SUBMODE, MY_DXCC});
    case 8: return one_of({QSO_DATE, QSL_RCVD, OPERATOR, MY_STATE});
    case 9: return one_of({PROP_MODE, ARRL_SECT});
    case 13: return one_of({LOTW_QSL_RCVD, MY_GRIDSQUARE});
    case 16: return one_of({STATION_CALLSIGN});
    default: return KEYS;
  }
}

std::optional<double> decimal_value(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int days_in_month(int month, int year) {
  static constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : DAYS[month - 1];
}

// QSO_DATE (YYYYMMDD, from 1930 as ADIF's dates are) and TIME_ON (HHMM or
// HHMMSS) as YYYYMMDDHHMMSS; none without a valid date. A time that is not
// one counts as 0000.
std::optional<uint64_t> when_of(std::string_view date, std::string_view time) {
  if (date.size() != 8 || !all_digits(date)) return std::nullopt;
  const uint32_t ymd = *adif_digits_value(date);
  const int year = static_cast<int>(ymd / 10000);
  const int month = static_cast<int>(ymd / 100 % 100);
  const int day = static_cast<int>(ymd % 100);
  if (year < 1930 || month < 1 || month > 12 || day < 1 || day > days_in_month(month, year)) {
    return std::nullopt;
  }
  uint32_t hms = 0;
  if ((time.size() == 4 || time.size() == 6) && all_digits(time)) {
    hms = *adif_digits_value(time) * (time.size() == 4 ? 100 : 1);
    if (hms / 10000 > 23 || hms / 100 % 100 > 59 || hms % 100 > 59) hms = 0;
  }
  return uint64_t{ymd} * 1'000'000 + hms;
}

// The state of every two letters A..Z, -1 for those that are no state.
struct StateTable {
  StateIndex of[26][26];
  StateTable() {
    for (auto& row : of) std::fill(std::begin(row), std::end(row), StateIndex{-1});
    for (StateIndex s = 0; s < STATE_COUNT; ++s) of[STATE_CODES[s][0] - 'A'][STATE_CODES[s][1] - 'A'] = s;
    of['D' - 'A']['C' - 'A'] = MARYLAND_STATE;
  }
};

// The state of a STATE, DC as Maryland; -1 for none of them.
StateIndex state_of(std::string_view code) {
  static const StateTable table;
  if (code.size() != 2) return -1;
  const int a = ascii_upper(code[0]) - 'A';
  const int b = ascii_upper(code[1]) - 'A';
  if (a < 0 || a >= 26 || b < 0 || b >= 26) return -1;
  return table.of[a][b];
}

// The DXCC entity a state's contacts are made with.
uint32_t entity_of(StateIndex state) {
  if (state == ALASKA_STATE) return ALASKA;
  if (state == HAWAII_STATE) return HAWAII;
  return USA;
}

struct Where {
  std::optional<PassedOver> passed_over;
  StateIndex state = -1;
};

// The state of a contact from its STATE or, without one, its ARRL_SECT or
// the entity of its DXCC when that is one state (Alaska, Hawaii); checked
// against its DXCC.
Where where_of(std::string_view state_code, std::string_view section_code, std::string_view dxcc_text) {
  const bool has_dxcc = !dxcc_text.empty();
  const std::optional<uint32_t> dxcc = adif_digits_value(dxcc_text);
  // A DXCC of another entity says the contact is not in a state, whatever
  // its STATE (other countries' subdivisions share some of the codes).
  if (has_dxcc && !(dxcc && (*dxcc == USA || *dxcc == ALASKA || *dxcc == HAWAII))) {
    return {PassedOver::not_us_state};
  }
  StateIndex state = -1;
  if (!state_code.empty()) {
    state = state_of(state_code);
    if (state < 0) return {PassedOver::not_us_state};
  } else if (const std::optional<ArrlSection> section = arrl_section(section_code)) {
    switch (section->place) {
      case SectionPlace::one_state: state = state_of_section(*section); break;
      case SectionPlace::outside_us: return {PassedOver::not_us_state};
      case SectionPlace::several:
        if (!(dxcc && *dxcc == HAWAII)) return {PassedOver::section_of_no_state};
        break;
    }
  }
  if (state < 0 && dxcc && *dxcc == ALASKA) state = ALASKA_STATE;
  if (state < 0 && dxcc && *dxcc == HAWAII) state = HAWAII_STATE;
  if (state < 0) return {PassedOver::no_state};
  if (has_dxcc && *dxcc != entity_of(state)) return {PassedOver::not_us_state};
  return {std::nullopt, state};
}

// A contact made through a relay: a repeater or transponder, the internet,
// EchoLink or IRLP.
bool is_relayed(std::string_view prop_mode) {
  for (std::string_view relay : {"RPT", "INTERNET", "ECH", "IRL"}) {
    if (adif_folded_equal(prop_mode, relay)) return true;
  }
  return false;
}

// A call sign of a ship (/MM) or an aircraft (/AM).
bool is_ship_or_aircraft(std::string_view call) {
  if (call.size() < 3) return false;
  const std::string_view end = call.substr(call.size() - 3);
  return adif_folded_equal(end, "/MM") || adif_folded_equal(end, "/AM");
}

// QSL_RCVD or LOTW_QSL_RCVD that confirms the contact: Y, or V (verified),
// which older logs write for a confirmation checked for an award.
bool is_confirmation(std::string_view flag) {
  return adif_folded_equal(flag, "Y") || adif_folded_equal(flag, "V");
}

// Whether TX_PWR (watts, a trailing W allowed) is more than 0 and at most 5.
bool is_qrp(std::string_view power) {
  if (!power.empty() && (power.back() == 'W' || power.back() == 'w')) {
    power = adif_trimmed(power.substr(0, power.size() - 1));
  }
  const std::optional<double> watts = decimal_value(power);
  return watts && *watts > 0 && *watts <= 5.0;
}

}  // namespace

uint32_t statehood_of(StateIndex state) {
  if (state == ALASKA_STATE) return ALASKA_STATEHOOD;
  if (state == HAWAII_STATE) return HAWAII_STATEHOOD;
  return 0;
}

BandMask band_bit_of(std::string_view band, std::string_view freq) {
  band = adif_trimmed(band);
  if (!band.empty()) {
    for (int k = 0; k < 8; ++k) {
      if (adif_folded_equal(band, BANDS[k].name)) return category_selection(FIRST_BAND_CATEGORY + k).band;
    }
    return 0;
  }
  const std::optional<double> mhz = decimal_value(adif_trimmed(freq));
  if (!mhz) return 0;
  for (int k = 0; k < 8; ++k) {
    if (*mhz >= BANDS[k].low_mhz && *mhz <= BANDS[k].high_mhz) {
      return category_selection(FIRST_BAND_CATEGORY + k).band;
    }
  }
  return 0;
}

Judgement judge_contact(const AdifRecord& record, const ImportRules& rules) {
  Judgement j;
  j.contact.record = record.number;
  std::array<std::optional<std::string_view>, KEYS> value;
  for (const AdifField& field : record.fields) {
    const Key k = key_of(field.name);
    if (k == KEYS) continue;
    const std::string_view data = adif_trimmed(field.data);
    if (value[k] && *value[k] != data) {
      j.passed_over = PassedOver::damaged;
      j.damage = "a field given twice, with different data";
      return j;
    }
    value[k] = data;
  }
  auto get = [&](Key k) { return value[k].value_or(std::string_view()); };
  j.station = get(STATION_CALLSIGN);
  j.operator_call = get(OPERATOR);
  j.my_state = get(MY_STATE);
  j.my_dxcc = get(MY_DXCC);
  j.my_gridsquare = get(MY_GRIDSQUARE);

  const std::optional<uint64_t> when = when_of(get(QSO_DATE), get(TIME_ON));
  if (!when) {
    j.passed_over = PassedOver::damaged;
    j.damage = "no QSO_DATE, or one that is not a date YYYYMMDD";
    return j;
  }
  if (is_relayed(get(PROP_MODE))) {
    j.passed_over = PassedOver::relayed;
    return j;
  }
  if (is_ship_or_aircraft(get(CALL))) {
    j.passed_over = PassedOver::not_land_station;
    return j;
  }
  const Where where = where_of(get(STATE), get(ARRL_SECT), get(DXCC));
  if (where.passed_over) {
    j.passed_over = where.passed_over;
    return j;
  }
  if (date_of(*when) < statehood_of(where.state)) {
    j.passed_over = PassedOver::before_statehood;
    return j;
  }
  if (rules.confirmed_only && !is_confirmation(get(QSL_RCVD)) &&
      !is_confirmation(get(LOTW_QSL_RCVD))) {
    j.passed_over = PassedOver::not_confirmed;
    return j;
  }

  BandMask band = 0;
  ModeMask mode = bit_of(OSCAR);
  if (!adif_folded_equal(get(PROP_MODE), "SAT")) {
    band = band_bit_of(get(BAND), get(FREQ));
    mode = mode_bit_of(get(MODE), get(SUBMODE));
    if (is_qrp(get(TX_PWR))) mode |= bit_of(QRP);
    const std::string_view eighth = adif_trimmed(rules.eighth_mode);
    if (!eighth.empty() &&
        (adif_folded_equal(get(MODE), eighth) || adif_folded_equal(get(SUBMODE), eighth))) {
      mode |= bit_of(EIGHTH);
    }
  }
  j.contact = {*when, record.number, where.state, band, mode, {}};
  if (band == 0 && mode == 0) j.passed_over = PassedOver::band;
  return j;
}

}  // namespace qsotrak
