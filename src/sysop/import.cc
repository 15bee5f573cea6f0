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
    "within 10 seconds. Nothing is changed on any of these.\n";

[[noreturn]] void refuse(const std::string& why) {
  sysop_fail("qsotrak-sysop: " + why + "; nothing was changed.\n");
}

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
  door_config = DoorConfig{};
  if (read_door_config() != ConfigRead::read) return "SPECIAL";
  return std::string(field_text(door_config.eighth_mode));
}

// His record and its index, found by name as the door finds him at sign-on.
int32_t find_player(const ImportRequest& request, PlayerRecord& record) {
  std::unique_ptr<File> f = open_data_file(PLAYER_FILE, OpenMode::read);
  if (f == nullptr && errno != ENOENT) cannot("read", PLAYER_FILE);
  const int32_t at = f == nullptr ? PLAYER_NOT_FOUND
                                  : find_player_in(*f, request.first.c_str(),
                                                   request.last.c_str(), record);
  if (at == PLAYER_FILE_UNREADABLE) cannot("read", PLAYER_FILE);
  if (at == PLAYER_NOT_FOUND) refuse(player_name(request) + " is not in " + PLAYER_FILE);
  return at;
}

void refuse_if_locked_out(const ImportRequest& request) {
  const std::string name = player_name(request);
  const std::optional<std::string> list = read_text_file(LOCKOUT_LIST_FILE);
  if (list && list_names(*list, name)) {
    refuse(name + " is on the lock-out list " + LOCKOUT_LIST_FILE);
  }
}

// Each category's date in SYSTEM.DAT as YYYYMMDD.
std::array<uint32_t, CATEGORY_COUNT> category_starts() {
  const std::optional<std::string> image = read_text_file(STANDINGS_FILE);
  if (!image) refuse(std::string(STANDINGS_FILE) + " is missing (the door makes it at its next visit)");
  uint8_t padded[STANDINGS_BLOCK_SIZE] = {};
  std::memcpy(padded, image->data(), std::min(image->size(), STANDINGS_BLOCK_SIZE));
  StandingsBlock block{};
  decode_standings(padded, block);
  std::array<uint32_t, CATEGORY_COUNT> starts{};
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

struct Applied {
  PlayerRecord before;
  ImportPlan plan;
  std::array<uint32_t, CATEGORY_COUNT> starts;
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
  compute_standings();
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

bool same_call(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

// The piece the log is read in; a record longer than that makes it grow.
constexpr size_t LOG_PIECE = 1 << 20;

// Judges each record as the reader hands it on, and gathers what the log
// gives.
class LogJudge {
 public:
  LogJudge(const ImportRules& rules, std::string_view call_sign, JudgedLog& log)
      : rules_(rules), call_sign_(call_sign), log_(log) {}

  void operator()(const AdifRecord& record) {
    const Judgement j = judge_contact(record, rules_);
    if (j.passed_over == PassedOver::damaged) {
      log_.damaged.push_back({record.number, record.offset, j.damage});
    }
    if (j.passed_over) {
      ++log_.passed_over[static_cast<size_t>(*j.passed_over)];
    } else {
      log_.contacts.push_back(j.contact);
      log_.marks.add(j.contact);
    }
    for (std::string_view station : {j.station, j.operator_call}) {
      if (station.empty() || same_call(station, call_sign_)) continue;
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
    log_.other_stations.assign(others_.begin(), others_.end());
  }

 private:
  const ImportRules& rules_;
  std::string_view call_sign_;
  JudgedLog& log_;
  std::map<std::string, int64_t, std::less<>> others_;
};

}  // namespace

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
  std::unique_ptr<File> f = host().files().open(path, OpenMode::read);
  if (f == nullptr) {
    if (errno == ENOENT) return std::nullopt;
    cannot("read", path);
  }
  JudgedLog log;
  LogJudge judge(rules, call_sign, log);
  AdifReader reader([&](const AdifRecord& record) { judge(record); });
  // The buffer holds the file from byte `buffer_at` on: what is left of
  // the last piece after its last whole record, then the next piece.
  std::string buffer(LOG_PIECE, '\0');
  size_t filled = 0;
  uint64_t buffer_at = 0;
  for (;;) {
    if (filled == buffer.size()) buffer.resize(buffer.size() * 2);
    const int64_t got = f->read_at(buffer_at + filled, buffer.data() + filled, buffer.size() - filled);
    if (got < 0) cannot("read", path);
    filled += static_cast<size_t>(got);
    const bool last = got == 0;
    const std::string_view have(buffer.data(), filled);
    if (buffer_at == 0 && is_adx(have)) {
      log.adif.xml = true;
      return log;
    }
    const size_t cut = last ? filled : end_of_last_record(have);
    if (cut == 0 && !last) continue;
    reader.read(have.substr(0, cut), buffer_at, last);
    if (last) break;
    std::memmove(buffer.data(), buffer.data() + cut, filled - cut);
    filled -= cut;
    buffer_at += cut;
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
                   "count only contacts whose QSL_RCVD or LOTW_QSL_RCVD is Y");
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
  report.categories = a.plan.categories;
  report.passed_over = log.passed_over;
  report.damaged = log.damaged;
  for (const Contact& contact : log.contacts) {
    const Selection bits = counting_bits(contact, a.starts);
    if (bits.band == 0 && bits.mode == 0) {
      ++report.passed_over[static_cast<size_t>(PassedOver::before_date)];
    } else {
      ++report.contacts_counted;
    }
  }
  host().console_write(request.format == "json" ? import_report_json(report)
                                                : import_report_text(report));
  return 0;
}

}  // namespace qsotrak
