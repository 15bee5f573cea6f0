// The sysop's command line and what each command does with the files.
#include "sysop/sysop_command.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/host.h"
#include "platform/program_exit.h"
#include "records/shared_files.h"
#include "sysop/check.h"
#include "sysop/file_writes.h"
#include "sysop/import.h"
#include "sysop/lockout.h"
#include "sysop/players.h"
#include "sysop/scores.h"
#include "sysop/snapshot.h"
#include "sysop/sysop_errors.h"

namespace qsotrak {

namespace {

constexpr const char* PROGRAM = "qsotrak-sysop";

constexpr const char* FOOTER =
    "Run it in the door's directory, or name that directory with -C; relative\n"
    "paths (such as -o FILE) are then taken from there.\n"
    "\n"
    "Exit codes:\n"
    "  0  done; for check: the files are sound (or sound after --repair)\n"
    "  1  a wrong command line, a file that could not be read or written, the\n"
    "     door's lock (QSOTRAK.LCK) not had within 10 seconds, or files that\n"
    "     check found wrong\n"
    "\n"
    "check --repair, lock and unlock hold the door's lock while they read and\n"
    "write, as the doors do; scores, players and check only read.\n";

struct Options {
  std::string directory;
  std::string format;
  std::string output;
  bool repair = false;
  std::string first;
  std::string last;
};

void say(const std::string& text) { host().console_write(text); }

// Writes the result of scores or players to the -o file, or to the
// standard output.
void deliver(const Options& options, const std::string& bytes) {
  if (options.output.empty()) {
    say(bytes);
  } else {
    replace_output_file(options.output, bytes);
  }
}

void run_scores(const Options& options) {
  const Scores scores = gather_scores(read_snapshot());
  if (options.format == "ansi") {
    deliver(options, scores_ansi(scores));
  } else if (options.format == "html") {
    deliver(options, scores_html(scores));
  } else if (options.format == "json") {
    deliver(options, scores_json(scores));
  } else {
    deliver(options, scores_text(scores));
  }
}

void run_players(const Options& options) {
  const Snapshot snapshot = read_snapshot();
  if (options.format == "csv") {
    deliver(options, players_csv(snapshot));
  } else if (options.format == "json") {
    deliver(options, players_json(snapshot));
  } else {
    deliver(options, players_text(snapshot));
  }
}

void report(const std::vector<Problem>& problems) {
  for (const Problem& p : problems) say(p.text + "\n");
}

std::string count_of(size_t n) {
  return std::to_string(n) + (n == 1 ? " problem" : " problems");
}

// check reads without the lock; check --repair holds it from before its
// first read of the data files to after its last write, and taking it
// carries out a win noted in QSOTRAK.LCK first. That note is read before
// (read_unfinished_win) and reported with the rest.
int run_check(const Options& options) {
  const std::optional<WinnerBlock> noted = read_unfinished_win();
  std::optional<CompetitionLock> lock;
  if (options.repair) lock.emplace(SYSOP_LOCK_FAILURE);
  const Snapshot snapshot = read_snapshot();
  std::vector<Problem> problems = find_problems(snapshot);
  if (noted) problems.insert(problems.begin(), unfinished_win_problem(*noted, snapshot.config));
  if (problems.empty()) {
    say("The files are sound.\n");
    return 0;
  }
  report(problems);
  say(count_of(problems.size()) + " found.\n");
  if (!options.repair) return 1;

  const std::vector<std::string> done = repair_files(snapshot, problems);
  if (done.empty()) {
    say("None of them can be repaired here; nothing was changed.\n");
    return 1;
  }
  for (const std::string& line : done) say(line + "\n");
  const std::vector<Problem> left = find_problems(read_snapshot());
  if (left.empty()) {
    say("The files are sound now.\n");
    return 0;
  }
  say(count_of(left.size()) + " left for you to mend:\n");
  report(left);
  return 1;
}

// lock and unlock read WASNOT.TXT and write it under the competition lock,
// so that a deletion on another node, which adds to it, is never lost.
void run_lock(const Options& options) {
  CompetitionLock lock(SYSOP_LOCK_FAILURE);
  const std::string name = list_name(options.first, options.last);
  const std::string list = read_text_file(LOCKOUT_LIST_FILE).value_or("");
  if (list_names(list, name)) {
    say(name + " is on " + LOCKOUT_LIST_FILE + " already; nothing was changed.\n");
    return;
  }
  replace_door_file(LOCKOUT_LIST_FILE, list_with(list, name));
  say("Added " + name + " to " + LOCKOUT_LIST_FILE + ".\n");
}

void run_unlock(const Options& options) {
  CompetitionLock lock(SYSOP_LOCK_FAILURE);
  const std::string name = list_name(options.first, options.last);
  const auto list = read_text_file(LOCKOUT_LIST_FILE);
  int removed = 0;
  const std::string kept = list ? list_without(*list, name, removed) : "";
  if (removed == 0) {
    say(name + " is not on " + LOCKOUT_LIST_FILE + "; nothing was changed.\n");
    return;
  }
  replace_door_file(LOCKOUT_LIST_FILE, kept);
  say("Took " + std::to_string(removed) + (removed == 1 ? " line" : " lines") + " naming " +
      name + " off " + LOCKOUT_LIST_FILE + ".\n");
}

void change_directory(const std::string& directory) {
  if (directory.empty() || host().files().change_directory(directory)) return;
  const std::string message = std::string(PROGRAM) + ": cannot change to " + directory + ": " +
                              std::strerror(errno) + "\n";
  sysop_fail(message);
}

}  // namespace

void sysop_main(int argc, const char* const* argv) {
  Options options;
  CLI::App app("The sysop's side of the QSOTRAK door: score bulletins and a web page, the\n"
               "player list, a check of the data files, and the lock-out list.",
               PROGRAM);
  app.fallthrough();
  app.require_subcommand(1, 1);
  app.add_option("-C,--directory", options.directory, "the door's directory (default: here)")
      ->type_name("DIR");

  CLI::App* scores = app.add_subcommand(
      "scores", "the honor roll, the latest win and the first ten of every category");
  scores->add_option("--format", options.format, "ansi, text (the default), html or json")
      ->check(CLI::IsMember({"ansi", "text", "html", "json"}));
  scores->add_option("-o,--output", options.output,
                     "write to FILE, replacing it in one step, instead of the standard output")
      ->type_name("FILE");

  CLI::App* players = app.add_subcommand(
      "players", "every player: names, call sign, selection and count per category");
  players->add_option("--format", options.format, "text (the default), csv or json")
      ->check(CLI::IsMember({"text", "csv", "json"}));
  players->add_option("-o,--output", options.output,
                      "write to FILE, replacing it in one step, instead of the standard output")
      ->type_name("FILE");

  CLI::App* check = app.add_subcommand("check", "reads every data file and reports what is wrong");
  check->add_flag("--repair", options.repair,
                  "cut a trailing piece off QSOTRAK.DAT and write the recomputed standings,\n"
                  "after copying each file changed to QSOTRAK.BAK or SYSTEM.BAK");

  CLI::App* lock = app.add_subcommand("lock", "puts a player on the lock-out list WASNOT.TXT");
  CLI::App* unlock = app.add_subcommand("unlock", "takes a player off WASNOT.TXT");
  for (CLI::App* sub : {lock, unlock}) {
    sub->add_option("FIRST", options.first, "first name, as the BBS gives it")
        ->required()
        ->type_name("");
    sub->add_option("LAST", options.last, "last name, as the BBS gives it")
        ->required()
        ->type_name("");
  }

  ImportRequest import_request;
  CLI::App* import = add_import_command(app, import_request);

  app.footer(FOOTER);  // after the commands, which would take it over

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) {  // --help
      std::ostringstream out;
      std::ostringstream err;
      app.exit(e, out, err);
      say(out.str());
      end_program(0);
    }
    host().error_write(std::string(PROGRAM) + ": " + e.what() + "\nRun " + PROGRAM +
                       " --help for more.\n");
    end_program(1);
  }

  change_directory(options.directory);
  int code = 0;
  if (*scores) run_scores(options);
  if (*players) run_players(options);
  if (*check) code = run_check(options);
  if (*lock) run_lock(options);
  if (*unlock) run_unlock(options);
  if (*import) code = run_import(import_request);
  end_program(code);
}

}  // namespace qsotrak
