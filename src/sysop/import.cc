// The import: the player, his log, the change to his record and its report.
#include "sysop/import.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include <CLI/CLI.hpp>

#include "door/door_config.h"
#include "door/door_log.h"
#include "platform/bit_count.h"
#include "platform/fixed_text.h"
#include "platform/host.h"
#include "platform/program_exit.h"
#include "records/data_files.h"
#include "records/needed_states.h"
#include "records/shared_files.h"
#include "records/system_files.h"
#include "sysop/file_writes.h"
#include "sysop/import_report.h"
#include "sysop/lockout.h"
#include "sysop/record_texts.h"
#include "sysop/snapshot.h"
#include "sysop/sysop_errors.h"

namespace qsotrak {

namespace {

constexpr const char* FOOTER =
    "The log is an ADIF file in its tagged form (.adi), as logging programs\n"
    "export it. His marks are only added to, and no category is brought to 50\n"
    "states: the last state is left for him to mark on the board.\n"
    "\n"
    "Exit codes: 0 done (also when nothing was new); 1 a player not in\n"
    "QSOTRAK.DAT or on WASNOT.TXT, a log that cannot be read or is ADX (XML),\n"
    "a file that could not be read or written, or the door's lock not had\n"
    "within 10 seconds; 2 no door directory here (no QSOTRAK.CFG). Nothing is\n"
    "changed on any of these.\n";

// The message promises that nothing was changed, so call this only before write_player_at() has
// run; a failed write goes through cannot() instead.
[[noreturn]] void refuse(const std::string& why) {
  sysop_fail("qsotrak-sysop: " + why + "; nothing was changed.\n");
}

// The reason comes from errno, so nothing that may alter errno can stand between the failed call
// and this one.
[[noreturn]] void cannot(const char* what, const std::string& name) {
  sysop_fail("qsotrak-sysop: cannot " + std::string(what) + " " + name + ": " +
             std::strerror(errno) + "\n");
}

std::string player_name(const ImportRequest& request) {
  return list_name(request.first, request.last);
}

// The eighth mode's name from QSOTRAK.CFG; SPECIAL without the file, as
// the sysop's other commands name it.
std::string eighth_mode_name() {
  const std::optional<DoorConfig> config = load_door_config();
  if (!config) return "SPECIAL";
  return std::string(field_text(config->eighth_mode));
}

// His record and its index, found by name as the door finds him at sign-on.
int32_t find_player(const ImportRequest& request, PlayerRecord& record) {
  std::unique_ptr<File> f = open_data_file(PLAYER_FILE, OpenMode::read);
  // A missing player file is let through here and ends below as a player who is not in it; any
  // other open error is reported as such.
  if (f == nullptr && errno != ENOENT) cannot("read", PLAYER_FILE);
  const int32_t at = f == nullptr ? PLAYER_NOT_FOUND
                                  : find_player_in(*f, request.first.c_str(),
                                                   request.last.c_str(), record);
  if (at == PLAYER_FILE_UNREADABLE) cannot("read", PLAYER_FILE);
  if (at == PLAYER_NOT_FOUND) refuse(player_name(request) + " is not in " + PLAYER_FILE);
  return at;
}

// Called twice: before the log is read, so that a barred player is refused early, and again in
// apply_log(), since the list may have changed meanwhile. When read_text_file() gives no list,
// nobody is barred.
void refuse_if_locked_out(const ImportRequest& request) {
  const std::string name = player_name(request);
  const std::optional<std::string> list = read_text_file(LOCKOUT_LIST_FILE);
  if (list && list_names(*list, name)) {
    refuse(name + " is on the lock-out list " + LOCKOUT_LIST_FILE);
  }
}

// Each category's date in SYSTEM.DAT as YYYYMMDD.
CategoryStarts category_starts() {
  const std::optional<StandingsBlock> standings = read_standings();
  if (!standings) refuse(std::string(STANDINGS_FILE) + " is missing (the door makes it at its next visit)");
  const StandingsBlock& block = *standings;
  CategoryStarts starts{};
  const int this_year = host().today().year;
  for (Category c = 0; c < CATEGORY_COUNT; ++c) {
    const std::string_view date = field_text(block.begin_date[c]);
    const std::optional<uint32_t> start = category_start(date, this_year);
    if (!start) {
      refuse(std::string(STANDINGS_FILE) + " has no date MM/DD/YY for category " +
             std::to_string(c) + " but \"" + std::string(date) + "\"");
    }
    starts[static_cast<size_t>(c)] = *start;
  }
  return starts;
}

// The standings could not be recomputed after his record was written: the
// record is put back as it was, still under the lock, so that the player
// file and SYSTEM.DAT agree and the import has changed nothing. When even
// that fails, the message says what the files now hold.
[[noreturn]] void take_back(int32_t at, const PlayerRecord& before, const FileError& e) {
  const std::string why = "cannot recompute the standings in " + std::string(STANDINGS_FILE) +
                          (e.failure.empty() ? "" : " (" + e.failure + ")");
  std::unique_ptr<File> f = open_data_file(PLAYER_FILE, OpenMode::read_write);
  if (f != nullptr && write_player_at(*f, at, before) && f->sync() && f->close()) {
    refuse(why + "; his record was put back as it was");
  }
  sysop_fail("qsotrak-sysop: " + why + ", nor put his record back: " + PLAYER_FILE +
             " holds the imported marks, " + STANDINGS_FILE +
             " the standings from before them; qsotrak-sysop check --repair recomputes them.\n");
}

struct Applied {
  PlayerRecord before;
  ImportPlan plan;
  CategoryStarts starts;
  bool written = false;
};

// His record as it is in the file now, at `index` or, when records before
// his were deleted, found again by his names, with the log's marks added.
// Unless it is a dry run, all of it under the competition lock: the plan
// is made from the record read under it, written back in place and
// flushed, and the standings are recomputed before the lock is let go.
Applied apply_log(const ImportRequest& request, int32_t index, const PlayerRecord& found,
                  const LogMarks& marks) {
  std::optional<CompetitionLock> lock;
  if (!request.dry_run) lock.emplace(SYSOP_LOCK_FAILURE);
  refuse_if_locked_out(request);
  Applied a{};
  a.starts = category_starts();
  std::unique_ptr<File> f =
      open_data_file(PLAYER_FILE, request.dry_run ? OpenMode::read : OpenMode::read_write);
  if (f == nullptr) cannot(request.dry_run ? "read" : "write", PLAYER_FILE);
  current_player = found;  // whose names find_caller_in looks for
  const int32_t at = find_caller_in(*f, index, a.before);
  if (at == PLAYER_FILE_UNREADABLE) cannot("read", PLAYER_FILE);
  if (at == PLAYER_NOT_FOUND) refuse(player_name(request) + " is no longer in " + PLAYER_FILE);
  a.plan = plan_import(a.before, marks, a.starts);
  if (request.dry_run || !a.plan.changes(a.before)) return a;
  if (!host().files().exists(WINNER_FILE)) {
    refuse(std::string(WINNER_FILE) + " is missing (the door makes it at its next visit)");
  }
  if (!write_player_at(*f, at, a.plan.after) || !f->sync() || !f->close()) {
    cannot("write", PLAYER_FILE);
  }
  a.written = true;
  try {
    compute_standings();
  } catch (const FileError& e) {
    take_back(at, a.before, e);
  }
  return a;
}

int new_marks(const PlayerRecord& before, const PlayerRecord& after) {
  int marks = 0;
  for (int s = 0; s < STATE_COUNT; ++s) {
    marks += bits_set(static_cast<uint8_t>(after.band_marks[s] & ~before.band_marks[s]));
    marks += bits_set(static_cast<uint8_t>(after.mode_marks[s] & ~before.mode_marks[s]));
  }
  return marks;
}

// The piece the log is read in, after what the reader left of the last
// one (a record begun, at most its limit).
constexpr size_t LOG_PIECE = 1 << 20;

// Judges each record as the reader hands it on, and gathers what the log
// gives.
class LogJudge {
 public:
  // Keeps references to the rules and the log and a view of the call sign, so all three must
  // outlive the judge.
  LogJudge(const ImportRules& rules, std::string_view call_sign, JudgedLog& log)
      : rules_(rules), call_sign_(call_sign), log_(log) {}

  void operator()(const AdifRecord& record) {
    const Judgement j = judge_contact(record, rules_);
    if (j.passed_over == PassedOver::damaged && log_.damaged.size() < ADIF_PROBLEMS_LISTED) {
      log_.damaged.push_back({record.number, record.offset, j.damage});
    }
    if (j.passed_over) {
      ++log_.passed_over[static_cast<size_t>(*j.passed_over)];
    } else {
      Contact contact = j.contact;
      contact.place = log_.places.add(j.my_state, j.my_dxcc, j.my_gridsquare);
      log_.contacts.push_back(contact);
      log_.marks.add(contact);
    }
    for (std::string_view station : {j.station, j.operator_call}) {
      if (station.empty() || equal_folded(station, call_sign_)) continue;
      auto it = others_.find(station);
      if (it == others_.end()) it = others_.emplace(std::string(station), 0).first;
      ++it->second;
      break;  // a contact counts once, whichever field names the other station
    }
  }

  void finish(const AdifSummary& summary) {
    log_.adif = summary;
    log_.passed_over[static_cast<size_t>(PassedOver::damaged)] += summary.damaged;
    log_.damaged.insert(log_.damaged.end(), summary.problems.begin(), summary.problems.end());
    std::sort(log_.damaged.begin(), log_.damaged.end(),
              [](const AdifProblem& a, const AdifProblem& b) { return a.offset < b.offset; });
    if (log_.damaged.size() > ADIF_PROBLEMS_LISTED) log_.damaged.resize(ADIF_PROBLEMS_LISTED);
    log_.other_stations.assign(others_.begin(), others_.end());
  }

 private:
  const ImportRules& rules_;
  std::string_view call_sign_;
  JudgedLog& log_;
  std::map<std::string, int64_t, std::less<>> others_;
};

}  // namespace

// The same judging for a log already in memory, handed to the reader as one last piece at offset
// 0; it makes no is_adx() test of its own.
JudgedLog judge_log(std::string_view bytes, const ImportRules& rules, std::string_view call_sign) {
  JudgedLog log;
  LogJudge judge(rules, call_sign, log);
  AdifReader reader([&](const AdifRecord& record) { judge(record); });
  reader.read(bytes, 0, true);
  judge.finish(reader.summary());
  return log;
}

std::optional<JudgedLog> judge_log_file(const std::string& path, const ImportRules& rules,
                                        std::string_view call_sign) {
  std::unique_ptr<File> f = host().files().open(path, OpenMode::read_regular);
  if (f == nullptr) {
    if (errno == ENOENT) return std::nullopt;
    if (errno == ENXIO || errno == EISDIR) {
      sysop_fail("qsotrak-sysop: cannot read " + path + ": it is not a regular file\n");
    }
    cannot("read", path);
  }
  JudgedLog log;
  LogJudge judge(rules, call_sign, log);
  AdifReader reader([&](const AdifRecord& record) { judge(record); });
  // The buffer holds the file from byte `buffer_at` on: what the reader
  // left of the last piece, then the next piece. Left uninitialised, it
  // takes memory only as far as the log fills it.
  const size_t buffer_size = reader.limits().max_item + LOG_PIECE;
  const std::unique_ptr<char[]> buffer(new char[buffer_size]);
  size_t filled = 0;
  uint64_t buffer_at = 0;
  for (;;) {
    const size_t room = buffer_size - filled;
    const int64_t got = f->read_at(buffer_at + filled, buffer.get() + filled, room);
    if (got < 0) cannot("read", path);
    filled += static_cast<size_t>(got);
    const bool last = static_cast<size_t>(got) < room;  // a read is short only at the end
    const size_t used = reader.read(std::string_view(buffer.get(), filled), buffer_at, last);
    if (last || reader.summary().xml) break;
    std::memmove(buffer.get(), buffer.get() + used, filled - used);
    filled -= used;
    buffer_at += used;
  }
  judge.finish(reader.summary());
  return log;
}

CLI::App* add_import_command(CLI::App& app, ImportRequest& request) {
  CLI::App* import = app.add_subcommand(
      "import", "marks a player's states from his log (ADIF .adi), by the award's rules");
  import->add_option("FIRST", request.first, "first name, as the BBS gives it")
      ->required()
      ->type_name("");
  import->add_option("LAST", request.last, "last name, as the BBS gives it")
      ->required()
      ->type_name("");
  import->add_option("LOGFILE", request.log_path, "his log, an ADIF file (.adi)")
      ->required()
      ->type_name("");
  import->add_flag("--dry-run", request.dry_run, "report what the import would do; change nothing");
  import->add_flag("--confirmed", request.confirmed,
                   "count only contacts whose QSL_RCVD or LOTW_QSL_RCVD is Y or V");
  import->add_option("--format", request.format, "text (the default) or json")
      ->check(CLI::IsMember({"text", "json"}));
  import->footer(FOOTER);
  return import;
}

int run_import(const ImportRequest& request) {
  const ImportRules rules{request.confirmed, eighth_mode_name()};
  PlayerRecord found{};
  const int32_t index = find_player(request, found);
  refuse_if_locked_out(request);

  const std::optional<JudgedLog> judged =
      judge_log_file(request.log_path, rules, field_text(found.call_sign));
  if (!judged) {
    errno = ENOENT;
    cannot("read", request.log_path);
  }
  if (judged->adif.xml) {
    refuse(request.log_path +
           " is an ADX (XML) file; export the log from the logging program as ADIF (.adi)");
  }
  const JudgedLog& log = *judged;

  const Applied a = apply_log(request, index, found, log.marks);
  if (a.written) {
    log_event(formatted("imported %d marks for %s %s from %s", new_marks(a.before, a.plan.after),
                        text_of(a.before.first_name).c_str(), text_of(a.before.last_name).c_str(),
                        request.log_path.c_str()));
  }

  ImportReport report;
  report.log_path = request.log_path;
  report.first_name = text_of(a.before.first_name);
  report.last_name = text_of(a.before.last_name);
  report.call_sign = text_of(a.before.call_sign);
  report.eighth_mode = rules.eighth_mode;
  report.dry_run = request.dry_run;
  report.confirmed_only = request.confirmed;
  report.changed = a.written;
  report.records = log.adif.records + log.adif.damaged;
  report.other_stations = log.other_stations;
  report.all = a.plan.all;
  report.categories = a.plan.categories;
  for (Category c = FIRST_BAND_CATEGORY; c < CATEGORY_COUNT; ++c) {
    report.still_needed[static_cast<size_t>(c)] = needed_states(a.plan.after, c);
  }
  report.passed_over = log.passed_over;
  report.damaged = log.damaged;
  StationPlaces places = log.places;
  for (const Contact& contact : log.contacts) {
    const Selection bits = counting_bits(contact, a.starts);
    if (bits.band == 0 && bits.mode == 0) {
      ++report.passed_over[static_cast<size_t>(PassedOver::before_date)];
    } else {
      ++report.contacts_counted;
      places.count(contact.place);
    }
  }
  report.place_warnings = places.warnings();
  host().console_write(request.format == "json" ? import_report_json(report)
                                                : import_report_text(report));
  return 0;
}

}  // namespace qsotrak
