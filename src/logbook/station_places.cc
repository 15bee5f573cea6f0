// The places a log's contacts were made from, and how far apart they lie.
#include "logbook/station_places.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "logbook/adif_text.h"

namespace qsotrak {

namespace {

// Cannot clash with the other ids: 0 means not given, and places in the table have ids from 1 to
// LIMIT.
constexpr uint16_t ELSEWHERE = 0xFFFF;  // a place beyond those kept
constexpr size_t LONGEST_NAME = 32;     // of a place as kept; longer ones are cut
constexpr double EARTH_RADIUS_MILES = 3958.8;

// A Maidenhead square: its south-west corner and size, in degrees.
struct Square {
  double south;
  double west;
  double height;
  double width;
};

bool letter_in(char c, char last) {
  const char up = ascii_upper(c);
  return up >= 'A' && up <= last;
}
bool digit(char c) { return c >= '0' && c <= '9'; }

// The square of a locator of 2, 4, 6 or 8 characters: field (A..R), square
// (digits), subsquare (A..X), extended square (digits).
std::optional<Square> square_of(std::string_view loc) {
  // The even length lets the loop below read its characters in pairs without running past the end.
  if (loc.size() != 2 && loc.size() != 4 && loc.size() != 6 && loc.size() != 8) return std::nullopt;
  if (!letter_in(loc[0], 'R') || !letter_in(loc[1], 'R')) return std::nullopt;
  // The first letter of a pair gives the longitude and the second the latitude. FN31: F is 5, so
  // west is -80; N is 13, so south is 40. The digits then cut the square to 2 by 1 degrees, and 3
  // and 1 move its corner to -74 and 41.
  Square s{(ascii_upper(loc[1]) - 'A') * 10.0 - 90, (ascii_upper(loc[0]) - 'A') * 20.0 - 180, 10, 20};
  for (size_t at = 2; at < loc.size(); at += 2) {
    const bool letters = at == 4;
    const char a = loc[at];
    const char b = loc[at + 1];
    if (letters ? !(letter_in(a, 'X') && letter_in(b, 'X')) : !(digit(a) && digit(b))) {
      return std::nullopt;
    }
    // The size is divided before the corner is moved, because each step is one square of the new,
    // smaller size.
    const int parts = letters ? 24 : 10;
    s.width /= parts;
    s.height /= parts;
    s.west += (letters ? ascii_upper(a) - 'A' : a - '0') * s.width;
    s.south += (letters ? ascii_upper(b) - 'A' : b - '0') * s.height;
  }
  return s;
}

// A locator as it is usually written: FN31pr, FN31pr45.
std::string locator_name(std::string_view loc) {
  std::string name(loc);
  for (size_t i = 0; i < name.size(); ++i) {
    const char up = ascii_upper(name[i]);
    name[i] = i == 4 || i == 5 ? static_cast<char>(up - 'A' + 'a') : up;
  }
  return name;
}

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// The great-circle distance between the centres of two squares.
double miles_between(const Square& a, const Square& b) {
  const double lat1 = radians(a.south + a.height / 2);
  const double lat2 = radians(b.south + b.height / 2);
  const double dlat = lat2 - lat1;
  // The difference may pass 180 degrees across the date line. Its half enters only as a squared
  // sine, so 358 degrees gives the same distance as 2.
  const double dlon = radians((b.west + b.width / 2) - (a.west + a.width / 2));
  const double h = std::sin(dlat / 2) * std::sin(dlat / 2) +
                   std::cos(lat1) * std::cos(lat2) * std::sin(dlon / 2) * std::sin(dlon / 2);
  // Rounding can lift the root slightly above 1 for opposite points, where asin would give no
  // number; min prevents that.
  return 2 * EARTH_RADIUS_MILES * std::asin(std::min(1.0, std::sqrt(h)));
}

// MY_STATE in capitals; MY_DXCC as its number when it is one; a locator
// in its usual letters; empty for a field not given or a locator that is
// none.
std::string place_name(PlaceField field, std::string_view data) {
  data = adif_trimmed(data);
  if (data.empty()) return "";
  if (field == PlaceField::my_gridsquare) return square_of(data) ? locator_name(data) : "";
  if (field == PlaceField::my_dxcc) {
    // Data that is no number falls through and is kept as a name in capitals.
    if (const std::optional<uint32_t> number = adif_digits_value(data)) return std::to_string(*number);
  }
  std::string name(data.substr(0, LONGEST_NAME));
  for (char& c : name) c = ascii_upper(c);
  return name;
}

}  // namespace

const char* place_field_name(PlaceField field) {
  switch (field) {
    case PlaceField::my_state: return "MY_STATE";
    case PlaceField::my_dxcc: return "MY_DXCC";
    case PlaceField::my_gridsquare: return "MY_GRIDSQUARE";
  }
  return "";
}

double locator_miles(std::string_view a, std::string_view b) {
  const std::optional<Square> sa = square_of(a);
  const std::optional<Square> sb = square_of(b);
  if (!sa || !sb) return -1;
  const std::string na = locator_name(a);
  const std::string nb = locator_name(b);
  // A shared beginning means one square lies within the other, or both are the same. Without this
  // test FN31 and FN31pr would be set apart by the distance between their centres.
  if (na.starts_with(nb) || nb.starts_with(na)) return 0;
  return miles_between(*sa, *sb);
}

uint16_t StationPlaces::enter(PlaceField field, std::string name) {
  if (name.empty()) return 0;
  Field& f = fields_[static_cast<size_t>(field)];
  const auto it = f.ids.find(name);
  if (it != f.ids.end()) return it->second;
  // Asked only after the lookup, so a full table still finds the names it has; only a new name
  // goes elsewhere.
  if (f.places.size() == LIMIT) return ELSEWHERE;
  f.places.push_back({name, 0});
  // Taken after the push, so the first place gets id 1 and its index is id - 1. The count starts
  // at 0, because entering a place does not count a contact.
  const auto id = static_cast<uint16_t>(f.places.size());
  f.ids.emplace(std::move(name), id);
  return id;
}

PlaceIds StationPlaces::add(std::string_view my_state, std::string_view my_dxcc,
                            std::string_view my_gridsquare) {
  PlaceIds ids;
  ids.id[0] = enter(PlaceField::my_state, place_name(PlaceField::my_state, my_state));
  ids.id[1] = enter(PlaceField::my_dxcc, place_name(PlaceField::my_dxcc, my_dxcc));
  ids.id[2] = enter(PlaceField::my_gridsquare, place_name(PlaceField::my_gridsquare, my_gridsquare));
  return ids;
}

void StationPlaces::count(const PlaceIds& ids) {
  for (size_t k = 0; k < PLACE_FIELDS; ++k) {
    Field& f = fields_[k];
    if (ids.id[k] == ELSEWHERE) {
      ++f.elsewhere;
    } else if (ids.id[k] != 0 && ids.id[k] <= f.places.size()) {
      ++f.places[ids.id[k] - 1u].contacts;
    }
  }
}

std::vector<PlaceWarning> StationPlaces::warnings() const {
  std::vector<PlaceWarning> out;
  for (size_t k = 0; k < PLACE_FIELDS; ++k) {
    const Field& f = fields_[k];
    PlaceWarning w{static_cast<PlaceField>(k), {}, f.elsewhere, 0};
    for (const PlaceCount& p : f.places) {
      // A place that was entered but had no counting contact is left out, so it cannot cause a
      // warning.
      if (p.contacts > 0) w.places.push_back(p);
    }
    // Contacts from elsewhere stand for at least one further name, so one named place and some
    // elsewhere make 2 and call for a warning.
    const size_t named = w.places.size() + (w.elsewhere > 0 ? 1 : 0);
    if (w.field == PlaceField::my_gridsquare) {
      // Grid squares are judged by distance alone: the widest of all pairs decides, so several
      // squares within 50 miles give no warning. Elsewhere has no locator to measure and plays no
      // part.
      double farthest = 0;
      for (size_t i = 0; i < w.places.size(); ++i) {
        for (size_t j = i + 1; j < w.places.size(); ++j) {
          farthest = std::max(farthest, locator_miles(w.places[i].name, w.places[j].name));
        }
      }
      if (farthest <= 50) continue;
      w.miles = static_cast<int>(std::lround(farthest));
    } else if (named < 2) {
      continue;
    }
    // The stable sort leaves places with equal counts in the order they were entered.
    std::stable_sort(w.places.begin(), w.places.end(),
                     [](const PlaceCount& a, const PlaceCount& b) { return a.contacts > b.contacts; });
    out.push_back(std::move(w));
  }
  return out;
}

}  // namespace qsotrak
