// The sysop's command line and what each command does with the files.
#include "sysop/sysop_command.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>

#include "door/door_log.h"
#include "platform/host.h"
#include "platform/program_exit.h"
#include "records/members.h"
#include "records/shared_files.h"
#include "sysop/check.h"
#include "sysop/command_hints.h"
#include "sysop/file_writes.h"
#include "sysop/howto.h"
#include "sysop/import.h"
#include "sysop/lockout.h"
#include "sysop/member_command.h"
#include "sysop/needs.h"
#include "sysop/players.h"
#include "sysop/scores.h"
#include "sysop/snapshot.h"
#include "sysop/sysop_errors.h"

namespace qsotrak {

namespace {

constexpr const char* PROGRAM = "qsotrak-sysop";
// QSOTRAK_VERSION has to be a string literal macro, because it is joined to the text beside it at
// compile time.
constexpr const char* VERSION_LINE = "qsotrak-sysop " QSOTRAK_VERSION;

// The numbers promised here are set elsewhere: 2 by NO_DOOR_DIRECTORY and by the codes check,
// needs and import return, 1 by the command line handling in sysop_main and by the file errors. A
// change to any of them has to be made in this text too.
constexpr const char* FOOTER =
    "Run it in the door's directory, or name that directory with -C; relative\n"
    "paths (such as -o FILE) are then taken from there.\n"
    "\n"
    "Exit codes:\n"
    "  0  done; for check: no damage (standings that a door has not refreshed\n"
    "     yet, a win that the next door carries out and warnings are none)\n"
    "  1  a wrong command line, a file that could not be read or written, the\n"
    "     door's lock (QSOTRAK.LCK) not had within 10 seconds, or damage that\n"
    "     check found\n"
    "  2  no door directory here (no QSOTRAK.CFG): scores, players, import,\n"
    "     needs and check; for check also a file missing that the door needs\n"
    "     and does not make itself (WINNERS.DAT beside SYSTEM.DAT)\n"
    "\n"
    "check --repair, lock and unlock hold the door's lock while they read and\n"
    "write, as the doors do; scores, players, needs and check only read.\n";

// One set of values for all commands whose options are declared in sysop_main. The parser keeps
// references to these fields and fills them during parse, so the object must outlive the parser's
// use of it.
struct Options {
  std::string directory;
  // Empty when --format is not given; the run functions then fall through to their last branch,
  // which is text.
  std::string format;
  std::string output;
  bool repair = false;
  std::string first;
  std::string last;
  std::string member;  // scores of one member BBS's callers
};

// Writes the result of scores to the -o file, or to the standard output
// (without -o, or with -o -).
void deliver(const Options& options, const std::string& bytes) {
  Output out(options.output);
  out.write(bytes);
  out.finish();
}

// Checks the member tag, gathers the scores once, and renders them into a single string before
// deliver opens the output, so a failure while gathering them leaves the output untouched.
void run_scores(const Options& options) {
  if (!options.member.empty()) {
    // Without a member list the tag cannot be checked, and the command goes on with it as typed;
    // only a list that lacks the tag ends the program.
    const std::optional<MemberList> list = read_members();
    if (list && find_member(*list, options.member) == nullptr) {
      sysop_fail("qsotrak-sysop: " + options.member + " is no member (qsotrak-sysop member list)\n",
                 NO_DOOR_DIRECTORY);
    }
  }
  // current_scores is given the tag in upper case, so "ab1" asks for "AB1". Without --member the
  // tag stays empty.
  std::string tag = options.member;
  for (char& c : tag) c = ascii_upper(c);
  const Scores scores = current_scores(tag);
  if (options.format == "ansi") {
    deliver(options, scores_ansi(scores));
  } else if (options.format == "html") {
    deliver(options, scores_html(scores));
  } else if (options.format == "json") {
    deliver(options, scores_json(scores));
  } else {
    // Taken for "text" and for no --format at all; the parser has already refused any other word.
    deliver(options, scores_text(scores));
  }
}

// The player list is written as the player file is read, a row at a time.
void run_players(const Options& options) {
  const Snapshot snapshot = read_snapshot();
  // A missing list counts as an empty one. It is read before the output is opened, so a list that
  // cannot be read ends the program first.
  const std::string lockout_list = read_text_file(LOCKOUT_LIST_FILE).value_or("");
  Output out(options.output);
  if (options.format == "csv") {
    players_csv(snapshot, out);
  } else if (options.format == "json") {
    players_json(snapshot, lockout_list, out);
  } else {
    players_text(snapshot, lockout_list, out);
  }
  out.finish();
}

// lock and unlock read WASNOT.TXT and write it under the competition lock,
// so that a deletion on another node, which adds to it, is never lost.
void run_lock(const Options& options) {
  CompetitionLock lock(SYSOP_LOCK_FAILURE);
  const std::string name = list_name(options.first, options.last);
  const std::string list = read_text_file(LOCKOUT_LIST_FILE).value_or("");
  // A name already listed is not added twice, and neither the file nor the log is touched.
  if (list_names(list, name)) {
    say(name + " is on " + LOCKOUT_LIST_FILE + " already; nothing was changed.\n");
    return;
  }
  // The list is replaced before the log and the screen report it, so a FileError thrown here
  // leaves no claim of a change that was not made.
  replace_door_file(LOCKOUT_LIST_FILE, list_with(list, name));
  const std::string done = "Added " + name + " to " + LOCKOUT_LIST_FILE;
  log_event(std::string(PROGRAM) + " lock: " + done);
  say(done + ".\n");
}

// The mirror of run_lock: the lock is taken before the list is read and held until the function
// returns, so no other holder can change the list between the reading and the replacing.
void run_unlock(const Options& options) {
  CompetitionLock lock(SYSOP_LOCK_FAILURE);
  const std::string name = list_name(options.first, options.last);
  const auto list = read_text_file(LOCKOUT_LIST_FILE);
  // list_without sets this count; it stays 0 when there is no list, so a missing file and an
  // unlisted name give the same answer.
  int removed = 0;
  const std::string kept = list ? list_without(*list, name, removed) : "";
  // The count decides, not the text kept: taking off the only name leaves kept empty, and that
  // empty list still has to be written.
  if (removed == 0) {
    say(name + " is not on " + LOCKOUT_LIST_FILE + "; nothing was changed.\n");
    return;
  }
  replace_door_file(LOCKOUT_LIST_FILE, kept);
  // With 1 removed this reads "Took 1 line naming ...", with 2 "Took 2 lines naming ...".
  const std::string done = "Took " + std::to_string(removed) +
                           (removed == 1 ? " line" : " lines") + " naming " + name + " off " +
                           LOCKOUT_LIST_FILE;
  log_event(std::string(PROGRAM) + " unlock: " + done);
  say(done + ".\n");
}

// An empty name means no -C was given, and the program stays where it was started.
void change_directory(const std::string& directory) {
  if (directory.empty() || host().files().change_directory(directory)) return;
  const std::string message = std::string(PROGRAM) + ": cannot change to " + directory + ": " +
                              std::strerror(errno) + "\n";
  sysop_fail(message);
}

// The commands that read the competition refuse a directory without
// QSOTRAK.CFG, as check finds it: there they would report an empty
// competition (an empty bulletin for a timer with a wrong -C).
void require_door_directory() {
  // check reports a missing door by its own constant; the build stops if the two differ, since the
  // footer promises one exit code for both.
  static_assert(NO_DOOR_DIRECTORY == CHECK_NO_DOOR);
  if (door_directory_here()) return;
  sysop_fail(std::string(PROGRAM) + ": " + CONFIG_FILE +
                 ": missing or unreadable (is this the door's directory?); nothing was done.\n",
             NO_DOOR_DIRECTORY);
}

}  // namespace

// Declares the command line, parses it, changes directory and runs the one command chosen. It
// leaves through end_program or sysop_fail, and the steps after each such call rely on its not
// coming back.
void sysop_main(int argc, const char* const* argv) {
  Options options;
  CLI::App app("The sysop's side of the QSOTRAK door: score bulletins and a web page, the\n"
               "player list, a check of the data files, and the lock-out list.",
               PROGRAM);
  // Lets an option of the program stand after the command as well, as in "qsotrak-sysop scores -C
  // DIR".
  app.fallthrough();
  // Exactly one command is accepted, so lock and unlock, or scores and players, can share fields
  // of options without mixing their values.
  app.require_subcommand(1, 1);
  app.set_version_flag("--version", VERSION_LINE, "the program's version");
  app.add_option("-C,--directory", options.directory, "the door's directory (default: here)")
      ->type_name("DIR");

  CLI::App* scores = app.add_subcommand(
      "scores", "the honor roll, the latest win and the first ten of every category");
  scores->add_option("--member", options.member,
                     "only the callers of this member BBS of a door server (its tag)")
      ->type_name("TAG");
  scores->add_option("--format", options.format, "ansi, text (the default), html or json")
      ->check(CLI::IsMember({"ansi", "text", "html", "json"}));
  scores->add_option("-o,--output", options.output,
                     "write to FILE, replacing it in one step, instead of the standard output\n"
                     "(-o - is the standard output)")
      ->type_name("FILE");

  CLI::App* players = app.add_subcommand(
      "players", "every player: names, call sign, selection and count per category");
  players->add_option("--format", options.format, "text (the default), csv or json")
      ->check(CLI::IsMember({"text", "csv", "json"}));
  players->add_option("-o,--output", options.output,
                      "write to FILE, replacing it in one step, instead of the standard output\n"
                      "(-o - is the standard output)")
      ->type_name("FILE");

  CLI::App* check = app.add_subcommand(
      "check", "reads every data file and reports damage, warnings and what is out of date");
  check->add_flag("--repair", options.repair,
                  "cut a trailing piece off QSOTRAK.DAT, write the recomputed standings and\n"
                  "clear a win note that no door carries out, after copying each file\n"
                  "changed to QSOTRAK.BAK, SYSTEM.BAK or WINNOTE.BAK; logged in QSOTRAK.LOG");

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

  // Each request is filled during parse and read again when its command runs, so it is declared
  // here and not in an inner scope.
  ImportRequest import_request;
  CLI::App* import = add_import_command(app, import_request);
  NeedsRequest needs_request;
  CLI::App* needs = add_needs_command(app, needs_request);
  HowtoRequest howto_request;
  CLI::App* howto = add_howto_command(app, howto_request);
  MemberRequest member_request;
  CLI::App* member = add_member_command(app, member_request);

  app.footer(FOOTER);  // after the commands, which would take it over

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // The parser reports --help and --version by throwing too, with exit code 0.
    if (e.get_exit_code() == 0) {  // --help or --version
      std::ostringstream out;
      std::ostringstream err;
      // Given streams of its own, the parser writes its text into memory, and say puts it out like
      // the program's other messages.
      app.exit(e, out, err);
      say(out.str());
      end_program(0);
    }
    // An empty hint means there is nothing better to offer than the parser's own message.
    const std::string hint = command_line_hint(app, PROGRAM, argc, argv);
    host().error_write(!hint.empty() ? hint
                                     : std::string(PROGRAM) + ": " + e.what() + "\nRun " + PROGRAM +
                                           " --help for more.\n");
    end_program(1);
  }

  // This comes before any data file is opened, since the files are named relative to the current
  // directory, and after parsing, so --help works whatever directory is named.
  change_directory(options.directory);
  // check and needs are not stopped here; they give their own exit codes.
  if (*scores || *players || *import) require_door_directory();
  int code = 0;
  try {
    if (*scores) run_scores(options);
    if (*players) run_players(options);
    if (*check) code = run_check(options.repair);
    if (*lock) run_lock(options);
    if (*unlock) run_unlock(options);
    if (*import) code = run_import(import_request);
    if (*needs) code = run_needs(needs_request);
    if (*howto) run_howto(howto_request);
    if (*member) code = run_member(member_request);
  } catch (const FileError& e) {
    // By now the command's locals are destroyed, so a competition lock held by lock or unlock is
    // released before the message is given.
    sysop_fail(e);
  }
  // Still 0 for the commands that return nothing: they either finish or end the program
  // themselves.
  end_program(code);
}

}  // namespace qsotrak
