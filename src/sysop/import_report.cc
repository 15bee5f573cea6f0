// Writing the report of an import.
#include "sysop/import_report.h"

#include <nlohmann/json.hpp>

#include "platform/cp437.h"
#include "sysop/record_texts.h"

namespace qsotrak {

namespace {

// Builds the report of a finished import from an ImportReport, once as text for people and once as
// JSON for scripts, and touches no file. Both forms walk the categories by number and take names
// from the same label function, so a category reads alike in both. Names held in CP437 are
// converted at the point of output. The text cuts its long lists at TEXT_LIST_LIMIT, while the
// JSON gives them whole.
constexpr Category YL = FIRST_MODE_CATEGORY + 5;
// How many damaged records and other stations the text names; JSON has all.
constexpr size_t TEXT_LIST_LIMIT = 20;

// The position in this table is the kind that also indexes r.passed_over and PASSED_OVER_KEYS. The
// three must keep one order, or a count is printed under the wrong reason.
const char* const PASSED_OVER_TEXTS[PASSED_OVER_KINDS] = {
    "not a US state", "no state", "a band not in the competition", "before the category's date",
    "not confirmed", "damaged"};
const char* const PASSED_OVER_KEYS[PASSED_OVER_KINDS] = {
    "not_us_state", "no_state", "band", "before_date", "not_confirmed", "damaged"};

// There is no range check: a negative value would turn into a huge index, so a caller must pass
// one already in range.
size_t index(int value) { return static_cast<size_t>(value); }

std::string codes(const std::vector<StateIndex>& states) {
  std::string out;
  for (StateIndex s : states) {
    if (!out.empty()) out += ' ';
    out += STATE_CODES[s];
  }
  return out;
}

nlohmann::json code_list(const std::vector<StateIndex>& states) {
  // Starting from an explicit array makes an empty list come out as [] and not as null.
  nlohmann::json list = nlohmann::json::array();
  for (StateIndex s : states) list.push_back(STATE_CODES[s]);
  return list;
}

std::string where(const AdifProblem& p) {
  // Record 0 stands for the header; the log's records count from 1. The casts match the argument
  // widths to %llu and %lld.
  if (p.record == 0) return formatted("the header, byte %llu", static_cast<unsigned long long>(p.offset));
  return formatted("record %lld, byte %llu", static_cast<long long>(p.record),
                   static_cast<unsigned long long>(p.offset));
}

std::string other_stations_text(const ImportReport& r) {
  int64_t contacts = 0;
  std::string names;
  for (size_t i = 0; i < r.other_stations.size(); ++i) {
    contacts += r.other_stations[i].second;
    // The mark for the rest is added once, at the 21st station. The loop still runs on after that,
    // because the total must include the stations that are not named.
    if (i == TEXT_LIST_LIMIT) names += ", ...";
    if (i >= TEXT_LIST_LIMIT) continue;
    names += (i == 0 ? "" : ", ") + shown_cp437(r.other_stations[i].first) +
             formatted(" (%lld)", static_cast<long long>(r.other_stations[i].second));
  }
  return formatted("Warning: %lld %s of this log name%s another station than %s as "
                   "STATION_CALLSIGN or OPERATOR: %s.\n",
                   static_cast<long long>(contacts), contacts == 1 ? "contact" : "contacts",
                   contacts == 1 ? "s" : "", shown_cp437(r.call_sign).c_str(), names.c_str());
}

}  // namespace

std::string import_category_label(Category category, const std::string& eighth_mode) {
  static const char* const LABELS[CATEGORY_COUNT - 1] = {
      "All", "80 m", "40 m", "30 m", "20 m", "17 m", "15 m", "12 m", "10 m",
      "CW",  "SSB",  "Digital", "SSTV", "QRP", "YL", "OSCAR"};
  // The last category's name is configured, so the table is one entry shorter than CATEGORY_COUNT
  // and must not be indexed with it. The name is returned unconverted; callers convert it for
  // their output.
  if (category == CATEGORY_COUNT - 1) return eighth_mode;
  return LABELS[index(category)];
}

std::string left_for_board_line(Category category, const ImportReport& report) {
  const CategoryChange& change = report.categories[index(category)];
  // Call this only when left_for_board is not negative, since it indexes STATE_NAMES directly. The
  // result has no line end and is not yet converted for display.
  return import_category_label(category, report.eighth_mode) +
         formatted(": %d of 50; he completes it by marking %s on the board.", change.count,
                   STATE_NAMES[change.left_for_board]);
}

std::string import_report_text(const ImportReport& r) {
  std::string out = "Import of " + r.log_path + " for " + shown_cp437(r.first_name) + " " +
                    shown_cp437(r.last_name) + " (" + shown_cp437(r.call_sign) + ")" +
                    (r.confirmed_only ? ", confirmed contacts only" : "") + "\n";
  // A dry run leaves changed false as well, so it must be tested first, or it would be reported as
  // having found nothing new.
  if (r.dry_run) {
    out += "Dry run: nothing was changed; this is what the import would do.\n";
  } else if (!r.changed) {
    out += "Nothing new: his record is as it was.\n";
  }
  out += formatted("%lld records read, %lld contacts counted.\n", static_cast<long long>(r.records),
                   static_cast<long long>(r.contacts_counted));
  if (!r.other_stations.empty()) out += other_stations_text(r);

  out += "\nCategory     new  already  now\n";
  for (Category c = 0; c < CATEGORY_COUNT; ++c) {
    const CategoryChange& change = r.categories[index(c)];
    // The count is his total after the import, not the sum of the two columns: 48 states on 20 m
    // and one new one give 1, 0 and 49 of 50.
    out += formatted("%-10s %5zu  %7zu  %2d of 50", shown_cp437(import_category_label(c, r.eighth_mode)).c_str(),
                     change.newly.size(), change.already.size(), change.count);
    if (c == YL) out += "  (no ADIF field says so: YL marks stay his own)";
    if (!change.newly.empty()) out += "  " + codes(change.newly);
    out += "\n";
  }
  // A second pass keeps these sentences below the finished table.
  for (Category c = 0; c < CATEGORY_COUNT; ++c) {
    // Negative means no state was left; 0 is a valid state index.
    if (r.categories[index(c)].left_for_board >= 0) {
      out += shown_cp437(left_for_board_line(c, r)) + "\n";
    }
  }

  int64_t passed = 0;
  for (int64_t n : r.passed_over) passed += n;
  out += formatted("\nPassed over: %lld %s\n", static_cast<long long>(passed),
                   passed == 1 ? "contact" : "contacts");
  for (int k = 0; k < PASSED_OVER_KINDS; ++k) {
    out += formatted("  %-30s %7lld\n", PASSED_OVER_TEXTS[k],
                     static_cast<long long>(r.passed_over[index(k)]));
  }
  // With 23 damaged records this names 20 and the line after it says 3 more; with exactly 20 that
  // line is left out.
  for (size_t i = 0; i < r.damaged.size() && i < TEXT_LIST_LIMIT; ++i) {
    out += "  damaged: " + where(r.damaged[i]) + ": " + r.damaged[i].what + "\n";
  }
  if (r.damaged.size() > TEXT_LIST_LIMIT) {
    out += formatted("  and %zu more damaged records\n", r.damaged.size() - TEXT_LIST_LIMIT);
  }
  return out;
}

std::string import_report_json(const ImportReport& r) {
  nlohmann::json doc;
  doc["log"] = r.log_path;
  doc["player"] = {{"first_name", cp437_to_utf8(r.first_name)},
                   {"last_name", cp437_to_utf8(r.last_name)},
                   {"call_sign", cp437_to_utf8(r.call_sign)}};
  doc["dry_run"] = r.dry_run;
  doc["confirmed_only"] = r.confirmed_only;
  doc["changed"] = r.changed;
  doc["records"] = r.records;
  doc["contacts_counted"] = r.contacts_counted;
  nlohmann::json others = nlohmann::json::array();
  for (const auto& [call, contacts] : r.other_stations) {
    others.push_back({{"call", call}, {"contacts", contacts}});
  }
  doc["other_stations"] = others;
  nlohmann::json categories = nlohmann::json::array();
  for (Category c = 0; c < CATEGORY_COUNT; ++c) {
    const CategoryChange& change = r.categories[index(c)];
    // The key is present for each category, with null when nothing was left, so a script need not
    // test whether it exists.
    nlohmann::json left = nullptr;
    if (change.left_for_board >= 0) {
      left = {{"code", STATE_CODES[change.left_for_board]},
              {"name", STATE_NAMES[change.left_for_board]}};
    }
    categories.push_back({{"category", c},
                          {"name", cp437_to_utf8(import_category_label(c, r.eighth_mode))},
                          {"new", code_list(change.newly)},
                          {"already", code_list(change.already)},
                          {"count", change.count},
                          {"left_for_board", left}});
  }
  doc["categories"] = categories;
  nlohmann::json passed = nlohmann::json::object();
  // Reasons with a count of 0 are written too, which keeps the set of keys fixed.
  for (int k = 0; k < PASSED_OVER_KINDS; ++k) passed[PASSED_OVER_KEYS[k]] = r.passed_over[index(k)];
  doc["passed_over"] = passed;
  nlohmann::json damaged = nlohmann::json::array();
  for (const AdifProblem& p : r.damaged) {
    damaged.push_back({{"record", p.record}, {"offset", p.offset}, {"problem", p.what}});
  }
  doc["damaged"] = damaged;
  // A log's bytes need not be UTF-8; what is not comes out as U+FFFD.
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace qsotrak
