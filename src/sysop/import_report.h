// The report of an import, as text for the sysop and as JSON for scripts:
// his count in All (in marks, as the honor roll counts All), and for each
// band and mode category the states newly marked, those already marked,
// the new count and the state left for the board; the warnings (contacts
// of other stations, contacts made from more than one place); then the
// contacts passed over, by reason in the order the rules test them, and
// every damaged record with where it is.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "logbook/adif_reader.h"
#include "logbook/adif_rules.h"
#include "logbook/import_plan.h"
#include "logbook/station_places.h"

namespace qsotrak {

struct ImportReport {
  std::string log_path;
  std::string first_name;  // the player's names as the BBS gives them
  std::string last_name;
  std::string call_sign;
  std::string eighth_mode;  // the configured name, for its category
  bool dry_run = false;
  bool confirmed_only = false;
  bool changed = false;  // his record was written

  int64_t records = 0;           // in the log, damaged ones included
  int64_t contacts_counted = 0;  // that count in at least one category
  // STATION_CALLSIGN and OPERATOR values other than his call sign, with
  // the number of contacts that give each.
  std::vector<std::pair<std::string, int64_t>> other_stations;
  std::vector<PlaceWarning> place_warnings;  // of the contacts counted

  MarkChange all;
  std::array<CategoryChange, CATEGORY_COUNT> categories;  // [0] unused: see `all`
  // The states he still needs in each band and mode after the import (as
  // the import would leave him, in a dry run); [0] unused.
  std::array<std::vector<StateIndex>, CATEGORY_COUNT> still_needed;
  std::array<int64_t, PASSED_OVER_KINDS> passed_over{};
  std::vector<AdifProblem> damaged;
};

// The category as the report names it: "All", "80 m" .. "10 m", the
// modes, the eighth mode by its configured name.
std::string import_category_label(Category category, const std::string& eighth_mode);

// The sentence for a band or mode category left at 49: "20 m: 49 of 50; he
// completes it by marking OHIO on the board."
std::string left_for_board_line(Category category, const ImportReport& report);

std::string import_report_text(const ImportReport& report);
std::string import_report_json(const ImportReport& report);

}  // namespace qsotrak
