// The table of ARRL sections and the states they lie in.
#include "logbook/arrl_sections.h"

#include <algorithm>
#include <iterator>

namespace qsotrak {

namespace {

constexpr SectionPlace IN = SectionPlace::one_state;
// Rows marked OUT or SEVERAL leave the state empty; state_of_section returns before reading it.
constexpr SectionPlace OUT = SectionPlace::outside_us;
// where_of takes such a section only together with DXCC 110, and then gets the state from the
// DXCC.
constexpr SectionPlace SEVERAL = SectionPlace::several;

// ADIF 3.1.6's ARRL sections, those since deleted (ON, NWT, MAR, ...)
// included, for older logs.
constexpr ArrlSection SECTIONS[] = {
    {"AB", OUT, ""},    {"AK", IN, "AK"},   {"AL", IN, "AL"},   {"AR", IN, "AR"},
    {"AZ", IN, "AZ"},   {"BC", OUT, ""},    {"CO", IN, "CO"},   {"CT", IN, "CT"},
    {"DE", IN, "DE"},   {"EB", IN, "CA"},   {"EMA", IN, "MA"},  {"ENY", IN, "NY"},
    {"EPA", IN, "PA"},  {"EWA", IN, "WA"},  {"GA", IN, "GA"},   {"GH", OUT, ""},
    {"GTA", OUT, ""},   {"IA", IN, "IA"},   {"ID", IN, "ID"},   {"IL", IN, "IL"},
    {"IN", IN, "IN"},   {"KS", IN, "KS"},   {"KY", IN, "KY"},   {"LA", IN, "LA"},
    {"LAX", IN, "CA"},  {"MAR", OUT, ""},   {"MB", OUT, ""},    {"MDC", IN, "MD"},
    {"ME", IN, "ME"},   {"MI", IN, "MI"},   {"MN", IN, "MN"},   {"MO", IN, "MO"},
    {"MS", IN, "MS"},   {"MT", IN, "MT"},   {"NB", OUT, ""},    {"NC", IN, "NC"},
    {"ND", IN, "ND"},   {"NE", IN, "NE"},   {"NFL", IN, "FL"},  {"NH", IN, "NH"},
    {"NL", OUT, ""},    {"NLI", IN, "NY"},  {"NM", IN, "NM"},   {"NNJ", IN, "NJ"},
    {"NNY", IN, "NY"},  {"NS", OUT, ""},    {"NT", OUT, ""},    {"NTX", IN, "TX"},
    {"NV", IN, "NV"},   {"NWT", OUT, ""},   {"OH", IN, "OH"},   {"OK", IN, "OK"},
    {"ON", OUT, ""},    {"ONE", OUT, ""},   {"ONN", OUT, ""},   {"ONS", OUT, ""},
    {"OR", IN, "OR"},   {"ORG", IN, "CA"},  {"PAC", SEVERAL, ""}, {"PE", OUT, ""},
    {"PR", OUT, ""},    {"QC", OUT, ""},    {"RI", IN, "RI"},   {"SB", IN, "CA"},
    {"SC", IN, "SC"},   {"SCV", IN, "CA"},  {"SD", IN, "SD"},   {"SDG", IN, "CA"},
    {"SF", IN, "CA"},   {"SFL", IN, "FL"},  {"SJV", IN, "CA"},  {"SK", OUT, ""},
    {"SNJ", IN, "NJ"},  {"STX", IN, "TX"},  {"SV", IN, "CA"},   {"TER", OUT, ""},
    {"TN", IN, "TN"},   {"UT", IN, "UT"},   {"VA", IN, "VA"},   {"VI", OUT, ""},
    {"VT", IN, "VT"},   {"WCF", IN, "FL"},  {"WI", IN, "WI"},   {"WMA", IN, "MA"},
    {"WNY", IN, "NY"},  {"WPA", IN, "PA"},  {"WTX", IN, "TX"},  {"WV", IN, "WV"},
    {"WWA", IN, "WA"},  {"WY", IN, "WY"},
};
// The binary search in arrl_section needs this order, so a row added in the wrong place stops the
// build. A code sorts before longer ones that begin with it, as NL before NLI. Two rows with the
// same code would still pass, and the search would find the first.
static_assert(std::is_sorted(std::begin(SECTIONS), std::end(SECTIONS),
                             [](const ArrlSection& a, const ArrlSection& b) { return a.code < b.code; }));

}  // namespace

// Letter case is folded here but blanks are not cut off; judge_contact trims the data beforehand.
std::optional<ArrlSection> arrl_section(std::string_view code) {
  char upper[3];
  // The longest code has three letters, so this check also keeps the copy below within the buffer.
  // An empty or unknown code gives none, and where_of then goes on to the DXCC.
  if (code.empty() || code.size() > sizeof upper) return std::nullopt;
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  // The buffer has no terminating zero, so the view must carry the length.
  const std::string_view key(upper, code.size());
  const auto* at = std::lower_bound(std::begin(SECTIONS), std::end(SECTIONS), key,
                                    [](const ArrlSection& s, std::string_view k) { return s.code < k; });
  // The search stops at the first code not less than the key, which need not be equal: MA lands on
  // MAR and gives none. The end has to be ruled out before the row is read.
  if (at == std::end(SECTIONS) || at->code != key) return std::nullopt;
  return *at;
}

// Turns the row's postal code into its index in STATE_CODES: MDC holds MD, which gives 19, the
// same index that state_of gives for DC.
StateIndex state_of_section(const ArrlSection& section) {
  if (section.place != SectionPlace::one_state) return -1;
  for (StateIndex s = 0; s < STATE_COUNT; ++s) {
    if (section.state == STATE_CODES[s]) return s;
  }
  // Reached only when a row names a state that STATE_CODES lacks; where_of treats a negative index
  // as no state found yet.
  return -1;
}

}  // namespace qsotrak
