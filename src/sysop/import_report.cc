// Writing the report of an import.
#include "sysop/import_report.h"

#include <nlohmann/json.hpp>

#include "platform/cp437.h"
#include "records/needed_states.h"
#include "sysop/record_texts.h"

namespace qsotrak {

namespace {

using Json = nlohmann::ordered_json;  // keys in the report's own order

// Five after CW, the first mode, which is YL's place in LABELS below; moving a label there moves
// the YL note in the text to another line unless this follows.
constexpr Category YL = FIRST_MODE_CATEGORY + 5;
// How many other stations the text names; JSON has all.
constexpr size_t TEXT_LIST_LIMIT = 20;
// How many needed states' codes a line of the text holds.
constexpr size_t NEEDED_PER_LINE = 20;
// The most marks a record has: 50 states in 16 categories.
constexpr int MOST_MARKS = STATE_COUNT * 16;

// The reasons, by PassedOver, in the order the rules test them.
const char* const PASSED_OVER_TEXTS[PASSED_OVER_KINDS] = {
    "damaged",
    "relayed (repeater, internet)",
    "a ship or aircraft (/MM, /AM)",
    "not a US state",
    "ARRL section of no one state",
    "no state",
    "before statehood (AK, HI)",
    "not confirmed",
    "no band or mode to mark",
    "before the category's date",
};
// The JSON names of the same reasons, entry for entry with PASSED_OVER_TEXTS. Scripts read these,
// so a reworded text leaves its key alone. "damaged" has to stay at 0 in both: the counts of
// damage not listed are taken from index 0.
const char* const PASSED_OVER_KEYS[PASSED_OVER_KINDS] = {
    "damaged",  "relayed",          "not_land_station", "not_us_state", "section_of_no_state",
    "no_state", "before_statehood", "not_confirmed",    "band",         "before_date"};

// Subscripts are size_t while categories and reasons are ints. A negative value would wrap to a
// huge subscript, so "no state" values are tested before they get here.
size_t index(int value) { return static_cast<size_t>(value); }

// "1 contact", "2 contacts".
std::string counted(int64_t n, const char* one, const char* more) {
  // Only exactly 1 is singular; zero takes the plural, as in "0 contacts counted".
  return formatted("%lld %s", static_cast<long long>(n), n == 1 ? one : more);
}

// Starts as an explicit array so that an empty list comes out as [] and not as null.
Json code_list(const std::vector<StateIndex>& states) {
  Json list = Json::array();
  for (StateIndex s : states) list.push_back(STATE_CODES[s]);
  return list;
}

// Records are numbered from 1, which leaves record 0 to stand for the header. The byte is an
// offset from the start of the log, the first byte being 0.
std::string where(const AdifProblem& p) {
  if (p.record == 0) return formatted("the header, byte %llu", static_cast<unsigned long long>(p.offset));
  return formatted("record %lld, byte %llu", static_cast<long long>(p.record),
                   static_cast<unsigned long long>(p.offset));
}

// Expects at least one other station. The total takes in every station, also those past the limit
// that the sentence does not name.
std::string other_stations_warning(const ImportReport& r) {
  int64_t contacts = 0;
  std::string names;
  for (size_t i = 0; i < r.other_stations.size(); ++i) {
    contacts += r.other_stations[i].second;
    // With 23 stations, the 21st (i = 20) adds ", ..." once; it and the last two then add only to
    // the total.
    if (i == TEXT_LIST_LIMIT) names += ", ...";
    if (i >= TEXT_LIST_LIMIT) continue;
    names += (i == 0 ? "" : ", ") + shown_cp437(r.other_stations[i].first) +
             formatted(" (%lld)", static_cast<long long>(r.other_stations[i].second));
  }
  // The verb agrees with the total: "1 contact of this log names", "2 contacts of this log name".
  return "Warning: " + counted(contacts, "contact", "contacts") + " of this log name" +
         (contacts == 1 ? "s" : "") + " another station than " + shown_cp437(r.call_sign) +
         " as STATION_CALLSIGN or OPERATOR: " + names + ".";
}

// Lists the places with their contacts and lumps the contacts from places not listed into one
// closing count. The wording before the list depends on the field, since grid squares are judged
// by distance and the other fields by being different.
std::string place_warning(const PlaceWarning& w) {
  std::string places;
  for (const PlaceCount& p : w.places) {
    places += (places.empty() ? "" : ", ") + shown_cp437(p.name) + " (" +
              counted(p.contacts, "contact", "contacts") + ")";
  }
  if (w.elsewhere > 0) places += ", and " + counted(w.elsewhere, "contact", "contacts") + " from other places";
  const char* field = place_field_name(w.field);
  // Two different squares may still lie close together, so this sentence gives the distance in
  // miles, which the other fields do not have.
  if (w.field == PlaceField::my_gridsquare) {
    return formatted("Warning: the contacts counted name %ss up to %d miles apart, but the award "
                     "asks that no two places they are made from be more than 50 miles apart: ",
                     field, w.miles) +
           places + ".";
  }
  return formatted("Warning: the contacts counted name more than one %s, but the award asks that "
                   "all be made from one place: ",
                   field) +
         places + ".";
}

// Every warning, in the order the text gives them.
std::vector<std::string> warnings(const ImportReport& r) {
  // Both the text and the JSON take their sentences from here, so a script sees the same warnings
  // in the same order as the sysop.
  std::vector<std::string> out;
  if (!r.other_stations.empty()) out.push_back(other_stations_warning(r));
  for (const PlaceWarning& w : r.place_warnings) out.push_back(place_warning(w));
  return out;
}

}  // namespace

// Takes 0 to CATEGORY_COUNT - 1. The configured name is returned just as it is stored, in CP437,
// so callers convert the result for the screen or for JSON.
std::string import_category_label(Category category, const std::string& eighth_mode) {
  static const char* const LABELS[CATEGORY_COUNT - 1] = {
      "All", "80 m", "40 m", "30 m", "20 m", "17 m", "15 m", "12 m", "10 m",
      "CW",  "SSB",  "Digital", "SSTV", "QRP", "YL", "OSCAR"};
  // LABELS has no entry for the last category, so this test must come before the lookup.
  if (category == CATEGORY_COUNT - 1) return eighth_mode;
  return LABELS[index(category)];
}

// Call it only when the category's left_for_board is 0 or more, because that value is used
// directly as a subscript of STATE_NAMES.
std::string left_for_board_line(Category category, const ImportReport& report) {
  const CategoryChange& change = report.categories[index(category)];
  return import_category_label(category, report.eighth_mode) +
         formatted(": %d of 50; he completes it by marking %s on the board.", change.count,
                   STATE_NAMES[change.left_for_board]);
}

std::string import_report_text(const ImportReport& r) {
  std::string out = "Import of " + r.log_path + " for " + shown_cp437(r.first_name) + " " +
                    shown_cp437(r.last_name) + " (" + shown_cp437(r.call_sign) + ")" +
                    (r.confirmed_only ? ", confirmed contacts only" : "") + "\n";
  // Tested before `changed`, which is false in a dry run even when there are new marks to report;
  // the other order would call such a log "Nothing new".
  if (r.dry_run) {
    out += "Dry run: nothing was changed; this is what the import would do.\n";
  } else if (!r.changed) {
    out += "Nothing new: his record is as it was.\n";
  }
  out += counted(r.records, "record", "records") + " read, " +
         counted(r.contacts_counted, "contact", "contacts") + " counted.\n";
  for (const std::string& warning : warnings(r)) out += warning + "\n";

  out += "\nCategory     new  already  now\n";
  // All is counted in marks out of 800, the rows below in states out of 50. "All (marks)" fills 11
  // columns, so it has no space of its own after it; 11 + 5 here and 10 + 1 + 5 below both end the
  // "new" column at 16.
  out += formatted("%-11s%5d  %7d  %2d of %d\n", "All (marks)", r.all.newly, r.all.already,
                   r.all.count, MOST_MARKS);
  for (Category c = FIRST_BAND_CATEGORY; c < CATEGORY_COUNT; ++c) {
    const CategoryChange& change = r.categories[index(c)];
    out += formatted("%-10s %5zu  %7zu  %2d of 50", shown_cp437(import_category_label(c, r.eighth_mode)).c_str(),
                     change.newly.size(), change.already.size(), change.count);
    if (c == YL) out += "  (no ADIF field says so: YL marks stay his own)";
    if (!change.newly.empty()) out += "  " + state_codes(change.newly);
    out += "\n";
  }
  // A loop of its own, so that these sentences come together under the finished table and do not
  // break up its rows.
  for (Category c = FIRST_BAND_CATEGORY; c < CATEGORY_COUNT; ++c) {
    if (r.categories[index(c)].left_for_board >= 0) {
      out += shown_cp437(left_for_board_line(c, r)) + "\n";
    }
  }

  out += "\nStill needed\n";
  for (Category c = FIRST_BAND_CATEGORY; c < CATEGORY_COUNT; ++c) {
    const std::vector<StateIndex>& needed = r.still_needed[index(c)];
    // Label, count and spaces take 14 columns and each code 3, so a full first line is 14 + 20 x 3
    // = 74 wide when the label fits its 10 columns.
    out += formatted("%-10s %2zu ", shown_cp437(import_category_label(c, r.eighth_mode)).c_str(),
                     needed.size());
    if (needed.empty()) out += " none";
    // 20 codes a line, so that the report stays within 80 columns.
    for (size_t i = 0; i < needed.size(); ++i) {
      // Breaks before codes 20 and 40 but not before the first: 48 needed states come out as lines
      // of 20, 20 and 8.
      if (i > 0 && i % NEEDED_PER_LINE == 0) out.append("\n").append(13, ' ');
      out.append(" ").append(STATE_CODES[needed[i]]);
    }
    out += "\n";
  }

  int64_t passed = 0;
  for (int64_t n : r.passed_over) passed += n;
  out += "\nPassed over: " + counted(passed, "contact", "contacts") + "\n";
  // Reasons with a count of 0 are printed too, so the block has the same lines for every log.
  for (int k = 0; k < PASSED_OVER_KINDS; ++k) {
    out += formatted("  %-30s %7lld\n", PASSED_OVER_TEXTS[k],
                     static_cast<long long>(r.passed_over[index(k)]));
  }
  for (const AdifProblem& p : r.damaged) out += "  damaged: " + where(p) + ": " + p.what + "\n";
  // The count takes in all damage while the list may stop short of it: 5 more counted than listed
  // gives "and 5 more damaged records". The size is cast to a signed type so that the subtraction
  // is signed.
  const int64_t unlisted = r.passed_over[index(0)] - static_cast<int64_t>(r.damaged.size());
  if (unlisted > 0) out += "  and " + counted(unlisted, "more damaged record", "more damaged records") + ", not listed\n";
  return out;
}

// Gives the text's facts as data: states as codes, the warnings as whole sentences. Strings known
// to be CP437 are converted to UTF-8 on the way in; those taken from the log go in as they are and
// are dealt with by the dump at the end.
std::string import_report_json(const ImportReport& r) {
  Json doc;
  doc["log"] = r.log_path;
  doc["player"] = {{"first_name", cp437_to_utf8(r.first_name)},
                   {"last_name", cp437_to_utf8(r.last_name)},
                   {"call_sign", cp437_to_utf8(r.call_sign)}};
  doc["dry_run"] = r.dry_run;
  doc["confirmed_only"] = r.confirmed_only;
  doc["changed"] = r.changed;
  doc["records"] = r.records;
  doc["contacts_counted"] = r.contacts_counted;
  Json others = Json::array();
  for (const auto& [call, contacts] : r.other_stations) {
    others.push_back({{"call", call}, {"contacts", contacts}});
  }
  doc["other_stations"] = others;
  Json places = Json::array();
  for (const PlaceWarning& w : r.place_warnings) {
    Json named = Json::array();
    for (const PlaceCount& p : w.places) named.push_back({{"name", p.name}, {"contacts", p.contacts}});
    // "miles" is present for every field but null for all except grid squares. Both arms are
    // wrapped in Json because the conditional needs one common type.
    places.push_back({{"field", place_field_name(w.field)},
                      {"places", named},
                      {"elsewhere", w.elsewhere},
                      {"miles", w.field == PlaceField::my_gridsquare ? Json(w.miles) : Json(nullptr)}});
  }
  doc["places"] = places;
  Json texts = Json::array();
  for (const std::string& warning : warnings(r)) texts.push_back(cp437_to_utf8(warning));
  doc["warnings"] = texts;
  Json categories = Json::array();
  // All goes first, so that an entry's place in the array is its category number. Its "new" and
  // "already" are numbers where the other categories have lists of codes, and it has no
  // "still_needed"; "unit" tells the two kinds apart.
  categories.push_back({{"category", 0},
                        {"name", "All"},
                        {"unit", "marks"},
                        {"new", r.all.newly},
                        {"already", r.all.already},
                        {"count", r.all.count},
                        {"of", MOST_MARKS},
                        {"left_for_board", nullptr}});
  for (Category c = FIRST_BAND_CATEGORY; c < CATEGORY_COUNT; ++c) {
    const CategoryChange& change = r.categories[index(c)];
    // Stays null unless a state is left, so a script can test the one key without checking the
    // count.
    Json left = nullptr;
    if (change.left_for_board >= 0) {
      left = {{"code", STATE_CODES[change.left_for_board]},
              {"name", STATE_NAMES[change.left_for_board]}};
    }
    categories.push_back({{"category", c},
                          {"name", cp437_to_utf8(import_category_label(c, r.eighth_mode))},
                          {"unit", "states"},
                          {"new", code_list(change.newly)},
                          {"already", code_list(change.already)},
                          {"count", change.count},
                          {"of", STATE_COUNT},
                          {"left_for_board", left},
                          {"still_needed", code_list(r.still_needed[index(c)])}});
  }
  doc["categories"] = categories;
  Json passed = Json::object();
  // The ordered JSON type keeps keys as they are inserted, so this loop is what puts the reasons
  // in the rules' order.
  for (int k = 0; k < PASSED_OVER_KINDS; ++k) passed[PASSED_OVER_KEYS[k]] = r.passed_over[index(k)];
  doc["passed_over"] = passed;
  Json damaged = Json::array();
  for (const AdifProblem& p : r.damaged) {
    damaged.push_back({{"record", p.record}, {"offset", p.offset}, {"problem", p.what}});
  }
  doc["damaged"] = damaged;
  doc["damaged_not_listed"] =
      std::max<int64_t>(0, r.passed_over[index(0)] - static_cast<int64_t>(r.damaged.size()));
  // A log's bytes need not be UTF-8; what is not comes out as U+FFFD.
  return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace qsotrak
