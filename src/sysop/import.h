// qsotrak-sysop import FIRST LAST LOGFILE: a player's states marked from
// his log, an ADIF (.adi) file, by the award's rules (adif_rules.h), and
// never up to a win (import_plan.h).
//
// The player is found by his names as the door finds him; one who is not
// in the player file, or is on the lock-out list, gets nothing. The log is
// read and judged first, without the competition lock. Then his record is
// changed as the door's save changes it: under the lock, his record as it
// is in the file at that moment, marks only added, written in place and
// flushed, and the standings recomputed. --dry-run reads the same files
// and reports the same without the lock, changing nothing. An import that
// changes his record puts one line in QSOTRAK.LOG, after the lock is let go.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "logbook/adif_reader.h"
#include "logbook/adif_rules.h"
#include "logbook/import_plan.h"
#include "logbook/station_places.h"

namespace CLI {
class App;
}

namespace qsotrak {

struct ImportRequest {
  std::string first;
  std::string last;
  std::string log_path;
  std::string format = "text";
  bool dry_run = false;
  bool confirmed = false;
};

// Adds the import subcommand to the sysop's command line, its arguments
// and options going into `request`.
CLI::App* add_import_command(CLI::App& app, ImportRequest& request);

// Runs the import in the current directory and reports it on the standard
// output; the exit code. Every error ends the program with exit code 1 and
// its message, nothing changed.
int run_import(const ImportRequest& request);

// A log read and judged: every contact that counts somewhere as its dates
// allow, what they give, and what was passed over.
struct JudgedLog {
  AdifSummary adif;
  LogMarks marks;
  std::vector<Contact> contacts;  // those passed over for no other reason
  std::array<int64_t, PASSED_OVER_KINDS> passed_over{};  // all but before_date
  std::vector<AdifProblem> damaged;  // the reader's and the rules'
  std::vector<std::pair<std::string, int64_t>> other_stations;
  StationPlaces places;  // of the contacts judged to count as their dates allow
};

// Reads the ADIF `bytes` and judges each record by `rules`; `call_sign`
// is the player's, for the other stations.
JudgedLog judge_log(std::string_view bytes, const ImportRules& rules, std::string_view call_sign);

// The same for the log file at `path`, read a piece at a time, so that a
// log of any length is read in a few megabytes; none when there is no
// such file. An ADX file is not read (adif.xml). A file that cannot be
// read, or is no regular file (opened without waiting, so a FIFO never
// holds the program up), is an error that ends the program.
std::optional<JudgedLog> judge_log_file(const std::string& path, const ImportRules& rules,
                                        std::string_view call_sign);

}  // namespace qsotrak
