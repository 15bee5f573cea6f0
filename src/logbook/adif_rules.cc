// The award's rules applied to one ADIF record at a time.
#include "logbook/adif_rules.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/fixed_text.h"

namespace qsotrak {

namespace {

// The mode categories, each with the bit 0x80 >> (category - FIRST_MODE_CATEGORY).
constexpr Category CW = FIRST_MODE_CATEGORY;
constexpr Category SSB = FIRST_MODE_CATEGORY + 1;
constexpr Category DIGITAL = FIRST_MODE_CATEGORY + 2;
constexpr Category SSTV = FIRST_MODE_CATEGORY + 3;
constexpr Category QRP = FIRST_MODE_CATEGORY + 4;
constexpr Category OSCAR = FIRST_MODE_CATEGORY + 6;
constexpr Category EIGHTH = FIRST_MODE_CATEGORY + 7;
constexpr ModeMask NO_MODE = 0;

constexpr ModeMask bit_of(Category mode_category) {
  return static_cast<ModeMask>(0x80 >> (mode_category - FIRST_MODE_CATEGORY));
}

struct ModeName {
  std::string_view name;  // upper case, as ADIF spells it
  ModeMask bit;
};

// Every mode that marks something, with the submodes that older logs give
// as their MODE, and the voice modes that mark nothing, in alphabetical
// order for the search. A MODE found here decides; a MODE not found here
// leaves it to the SUBMODE; a name found in neither marks nothing.
constexpr ModeName MODES[] = {
    {"AM", NO_MODE},           {"AMTORFEC", bit_of(DIGITAL)}, {"ARDOP", bit_of(DIGITAL)},
    {"ASCI", bit_of(DIGITAL)}, {"ATV", NO_MODE},              {"BPSK31", bit_of(DIGITAL)},
    {"C4FM", NO_MODE},         {"CHIP", bit_of(DIGITAL)},     {"CHIP128", bit_of(DIGITAL)},
    {"CHIP64", bit_of(DIGITAL)}, {"CLO", bit_of(DIGITAL)},    {"CONTESTI", bit_of(DIGITAL)},
    {"CW", bit_of(CW)},        {"DIGITALVOICE", NO_MODE},     {"DMR", NO_MODE},
    {"DOMINO", bit_of(DIGITAL)}, {"DOMINOEX", bit_of(DIGITAL)}, {"DOMINOF", bit_of(DIGITAL)},
    {"DSTAR", NO_MODE},        {"DYNAMIC", bit_of(DIGITAL)},  {"FAX", NO_MODE},
    {"FM", NO_MODE},           {"FMHELL", bit_of(DIGITAL)},   {"FREEDV", NO_MODE},
    {"FSK31", bit_of(DIGITAL)}, {"FSK441", bit_of(DIGITAL)},  {"FSKHELL", bit_of(DIGITAL)},
    {"FST4", bit_of(DIGITAL)}, {"FT4", bit_of(DIGITAL)},      {"FT8", bit_of(DIGITAL)},
    {"GTOR", bit_of(DIGITAL)}, {"HELL", bit_of(DIGITAL)},     {"HELL80", bit_of(DIGITAL)},
    {"HFSK", bit_of(DIGITAL)}, {"ISCAT", bit_of(DIGITAL)},    {"JS8", bit_of(DIGITAL)},
    {"JT4", bit_of(DIGITAL)},  {"JT44", bit_of(DIGITAL)},     {"JT65", bit_of(DIGITAL)},
    {"JT6M", bit_of(DIGITAL)}, {"JT9", bit_of(DIGITAL)},      {"LSB", bit_of(SSB)},
    {"M17", NO_MODE},          {"MFSK", bit_of(DIGITAL)},     {"MFSK16", bit_of(DIGITAL)},
    {"MFSK8", bit_of(DIGITAL)}, {"MSK144", bit_of(DIGITAL)},  {"MT63", bit_of(DIGITAL)},
    {"OLIVIA", bit_of(DIGITAL)}, {"OPERA", bit_of(DIGITAL)},  {"PAC", bit_of(DIGITAL)},
    {"PAC2", bit_of(DIGITAL)}, {"PAC3", bit_of(DIGITAL)},     {"PAX", bit_of(DIGITAL)},
    {"PAX2", bit_of(DIGITAL)}, {"PCW", bit_of(CW)},           {"PKT", bit_of(DIGITAL)},
    {"PSK", bit_of(DIGITAL)},  {"PSK10", bit_of(DIGITAL)},    {"PSK125", bit_of(DIGITAL)},
    {"PSK2K", bit_of(DIGITAL)}, {"PSK31", bit_of(DIGITAL)},   {"PSK63", bit_of(DIGITAL)},
    {"PSK63F", bit_of(DIGITAL)}, {"PSKAM10", bit_of(DIGITAL)}, {"PSKAM31", bit_of(DIGITAL)},
    {"PSKAM50", bit_of(DIGITAL)}, {"PSKFEC31", bit_of(DIGITAL)}, {"PSKHELL", bit_of(DIGITAL)},
    {"Q15", bit_of(DIGITAL)},  {"Q65", bit_of(DIGITAL)},      {"QPSK125", bit_of(DIGITAL)},
    {"QPSK31", bit_of(DIGITAL)}, {"QPSK63", bit_of(DIGITAL)}, {"QRA64", bit_of(DIGITAL)},
    {"ROS", bit_of(DIGITAL)},  {"RTTY", bit_of(DIGITAL)},     {"RTTYM", bit_of(DIGITAL)},
    {"SSB", bit_of(SSB)},      {"SSTV", bit_of(SSTV)},        {"T10", bit_of(DIGITAL)},
    {"THOR", bit_of(DIGITAL)}, {"THRB", bit_of(DIGITAL)},     {"THRBX", bit_of(DIGITAL)},
    {"TOR", bit_of(DIGITAL)},  {"USB", bit_of(SSB)},          {"V4", bit_of(DIGITAL)},
    {"WINMOR", bit_of(DIGITAL)}, {"WSPR", bit_of(DIGITAL)},
};
static_assert(std::is_sorted(std::begin(MODES), std::end(MODES),
                             [](const ModeName& a, const ModeName& b) { return a.name < b.name; }));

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

constexpr int USA = 291;
constexpr int ALASKA = 6;
constexpr int HAWAII = 110;
constexpr StateIndex ALASKA_STATE = 1;
constexpr StateIndex HAWAII_STATE = 10;
constexpr StateIndex MARYLAND_STATE = 19;

// The fields a contact is judged by, found in one pass over the record.
enum Key { STATE, DXCC, QSO_DATE, TIME_ON, BAND, FREQ, MODE, SUBMODE, TX_PWR, PROP_MODE,
           QSL_RCVD, LOTW_QSL_RCVD, STATION_CALLSIGN, OPERATOR, KEYS };
constexpr std::string_view KEY_NAMES[KEYS] = {
    "STATE", "DXCC", "QSO_DATE", "TIME_ON", "BAND", "FREQ", "MODE", "SUBMODE", "TX_PWR",
    "PROP_MODE", "QSL_RCVD", "LOTW_QSL_RCVD", "STATION_CALLSIGN", "OPERATOR"};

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
    case 4: return one_of({DXCC, BAND, FREQ, MODE});
    case 5: return one_of({STATE});
    case 6: return one_of({TX_PWR});
    case 7: return one_of({TIME_ON, SUBMODE});
    case 8: return one_of({QSO_DATE, QSL_RCVD, OPERATOR});
    case 9: return one_of({PROP_MODE});
    case 13: return one_of({LOTW_QSL_RCVD});
    case 16: return one_of({STATION_CALLSIGN});
    default: return KEYS;
  }
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

bool folded_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

// The digits of `text` as a number; none for anything else.
std::optional<uint32_t> digits_value(std::string_view text) {
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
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

bool is_date(int year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(month, year);
}

// QSO_DATE (YYYYMMDD) and TIME_ON (HHMM or HHMMSS) as YYYYMMDDHHMMSS; none
// without a valid date. A time that is not one counts as 0000.
std::optional<uint64_t> when_of(std::string_view date, std::string_view time) {
  if (date.size() != 8 || !all_digits(date)) return std::nullopt;
  const uint32_t ymd = *digits_value(date);
  const int year = static_cast<int>(ymd / 10000);
  if (year < 1900 || !is_date(year, static_cast<int>(ymd / 100 % 100), static_cast<int>(ymd % 100))) {
    return std::nullopt;
  }
  uint32_t hms = 0;
  if ((time.size() == 4 || time.size() == 6) && all_digits(time)) {
    hms = *digits_value(time) * (time.size() == 4 ? 100 : 1);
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
int entity_of(StateIndex state) {
  if (state == ALASKA_STATE) return ALASKA;
  if (state == HAWAII_STATE) return HAWAII;
  return USA;
}

// A mode name of the table, for a name found in it.
const ModeName* find_mode(std::string_view name) {
  char upper[16];
  if (name.empty() || name.size() > sizeof upper) return nullptr;
  for (size_t i = 0; i < name.size(); ++i) upper[i] = ascii_upper(name[i]);
  const std::string_view key(upper, name.size());
  const auto* at = std::lower_bound(std::begin(MODES), std::end(MODES), key,
                                    [](const ModeName& m, std::string_view k) { return m.name < k; });
  return at != std::end(MODES) && at->name == key ? at : nullptr;
}

bool is_yes(std::string_view flag) { return folded_equal(flag, "Y"); }

// Whether TX_PWR (watts, a trailing W allowed) is more than 0 and at most 5.
bool is_qrp(std::string_view power) {
  if (!power.empty() && (power.back() == 'W' || power.back() == 'w')) {
    power = trimmed(power.substr(0, power.size() - 1));
  }
  const std::optional<double> watts = decimal_value(power);
  return watts && *watts > 0 && *watts <= 5.0;
}

}  // namespace

ModeMask mode_bit_of(std::string_view mode, std::string_view submode) {
  const ModeName* found = find_mode(trimmed(mode));
  if (found == nullptr) found = find_mode(trimmed(submode));
  return found == nullptr ? NO_MODE : found->bit;
}

BandMask band_bit_of(std::string_view band, std::string_view freq) {
  band = trimmed(band);
  if (!band.empty()) {
    for (int k = 0; k < 8; ++k) {
      if (folded_equal(band, BANDS[k].name)) return category_selection(FIRST_BAND_CATEGORY + k).band;
    }
    return 0;
  }
  const std::optional<double> mhz = decimal_value(trimmed(freq));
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
    const std::string_view data = trimmed(field.data);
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

  // A DXCC of another entity says the contact is not in a state, whatever
  // its STATE (other countries' subdivisions share some of the codes).
  const bool has_dxcc = !get(DXCC).empty();
  const std::optional<uint32_t> dxcc = digits_value(get(DXCC));
  if (has_dxcc && !(dxcc && (*dxcc == USA || *dxcc == ALASKA || *dxcc == HAWAII))) {
    j.passed_over = PassedOver::not_us_state;
    return j;
  }
  if (get(STATE).empty()) {
    j.passed_over = PassedOver::no_state;
    return j;
  }
  const StateIndex state = state_of(get(STATE));
  if (state < 0 || (has_dxcc && static_cast<int>(*dxcc) != entity_of(state))) {
    j.passed_over = PassedOver::not_us_state;
    return j;
  }
  const std::optional<uint64_t> when = when_of(get(QSO_DATE), get(TIME_ON));
  if (!when) {
    j.passed_over = PassedOver::damaged;
    j.damage = "no QSO_DATE, or one that is not a date YYYYMMDD";
    return j;
  }
  if (rules.confirmed_only && !is_yes(get(QSL_RCVD)) && !is_yes(get(LOTW_QSL_RCVD))) {
    j.passed_over = PassedOver::not_confirmed;
    return j;
  }

  ModeMask mode = mode_bit_of(get(MODE), get(SUBMODE));
  if (is_qrp(get(TX_PWR))) mode |= bit_of(QRP);
  if (folded_equal(get(PROP_MODE), "SAT")) mode |= bit_of(OSCAR);
  const std::string_view eighth = trimmed(rules.eighth_mode);
  if (!eighth.empty() && (folded_equal(get(MODE), eighth) || folded_equal(get(SUBMODE), eighth))) {
    mode |= bit_of(EIGHTH);
  }
  const BandMask band = band_bit_of(get(BAND), get(FREQ));
  j.contact = {*when, record.number, state, band, mode};
  if (band == 0 && mode == 0) j.passed_over = PassedOver::band;
  return j;
}

int full_year(int two_digits, int this_year) {
  int year = this_year - this_year % 100 + two_digits;
  if (year > this_year + 20) year -= 100;
  if (year < this_year - 79) year += 100;
  return year;
}

std::optional<uint32_t> category_start(std::string_view mm_dd_yy, int this_year) {
  if (mm_dd_yy.size() != 8 || mm_dd_yy[2] != '/' || mm_dd_yy[5] != '/') return std::nullopt;
  const std::string_view mm = mm_dd_yy.substr(0, 2);
  const std::string_view dd = mm_dd_yy.substr(3, 2);
  const std::string_view yy = mm_dd_yy.substr(6, 2);
  if (!all_digits(mm) || !all_digits(dd) || !all_digits(yy)) return std::nullopt;
  const int month = static_cast<int>(*digits_value(mm));
  const int day = static_cast<int>(*digits_value(dd));
  const int year = full_year(static_cast<int>(*digits_value(yy)), this_year);
  if (!is_date(year, month, day)) return std::nullopt;
  return static_cast<uint32_t>(year * 10000 + month * 100 + day);
}

Selection counting_bits(const Contact& contact,
                        const std::array<uint32_t, CATEGORY_COUNT>& starts) {
  const uint32_t date = date_of(contact.when);
  Selection bits{0, 0};
  for (Category c = FIRST_BAND_CATEGORY; c < CATEGORY_COUNT; ++c) {
    const Selection own = category_selection(c);
    if ((contact.band & own.band) == 0 && (contact.mode & own.mode) == 0) continue;
    if (date < starts[static_cast<size_t>(c)]) continue;
    bits.band |= own.band;
    bits.mode |= own.mode;
  }
  return bits;
}

}  // namespace qsotrak
