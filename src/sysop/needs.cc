// The needs command: the player found, his needed states per category, and
// their plain-text and JSON forms.
#include "sysop/needs.h"

#include <cerrno>
#include <cstring>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "platform/cp437.h"
#include "platform/program_exit.h"
#include "records/data_files.h"
#include "records/needed_states.h"
#include "sysop/check.h"
#include "sysop/file_writes.h"
#include "sysop/lockout.h"
#include "sysop/record_texts.h"
#include "sysop/scores.h"
#include "sysop/sysop_errors.h"

namespace qsotrak {

namespace {

constexpr const char* FOOTER =
    "For ALL, which is never won, the states shown are those without any mark,\n"
    "on any band or in any mode.\n"
    "\n"
    "Exit codes: 0 done; 1 a player not in QSOTRAK.DAT, or a file that could not\n"
    "be read or written; 2 no door directory here (no QSOTRAK.CFG).\n";

// The state codes, a blank between them, 25 to a line after an indent of
// two: 76 columns.
constexpr size_t CODES_PER_LINE = 25;

// The needed states are counted and the worked ones follow from them: 38 needed gives 12 of 50.
// The cast keeps the subtraction in signed numbers.
std::string worked_of(const CategoryNeeds& c) {
  return std::to_string(STATE_COUNT - static_cast<int>(c.needed.size())) + " of 50";
}

// The first code of a line brings the indent and the last one the line end, so 38 codes make a
// line of 25 and one of 13. A list of exactly 25 meets both conditions for the line end at once
// and still gets just one; an empty list adds nothing.
void add_codes(std::string& out, const std::vector<StateIndex>& states) {
  for (size_t i = 0; i < states.size(); ++i) {
    out += i % CODES_PER_LINE == 0 ? "  " : " ";
    out += STATE_CODES[states[i]];
    if (i % CODES_PER_LINE == CODES_PER_LINE - 1 || i + 1 == states.size()) out += '\n';
  }
}

}  // namespace

CLI::App* add_needs_command(CLI::App& app, NeedsRequest& request) {
  CLI::App* needs = app.add_subcommand(
      "needs", "the states a player has still to mark in each category, with a map of them");
  needs->add_option("FIRST", request.first, "first name, as the BBS gives it")
      ->required()
      ->type_name("");
  needs->add_option("LAST", request.last, "last name, as the BBS gives it")
      ->required()
      ->type_name("");
  // The check lets no other word through, so the last branch of run_needs can take whatever is
  // neither json nor html as text.
  needs->add_option("--format", request.format, "text (the default), json or html")
      ->check(CLI::IsMember({"text", "json", "html"}));
  needs->add_option("-o,--output", request.output,
                    "write to FILE, replacing it in one step, instead of the standard output\n"
                    "(-o - is the standard output)")
      ->type_name("FILE");
  needs->footer(FOOTER);
  return needs;
}

// Works on copies: the record r and the standings are changed as the noted win demands, and the
// needed states are computed from them afterwards. The snapshot stays as it was read.
std::optional<PlayerNeeds> gather_needs(const Snapshot& snapshot, const WinNoteState& note,
                                        const std::string& first, const std::string& last,
                                        const Date& made) {
  // A missing player file counts as a player not found, so the sysop gets the same message for
  // both.
  if (snapshot.player_file == nullptr) return std::nullopt;
  PlayerRecord r;
  // Cleared so that an old error is not reported as the cause. A read that fails without setting
  // errno, such as one that comes up short, is then reported as EIO.
  errno = 0;
  const int32_t at = find_player_in(*snapshot.player_file, first.c_str(), last.c_str(), r);
  if (at == PLAYER_FILE_UNREADABLE) {
    if (errno == 0) errno = EIO;
    sysop_fail(std::string("qsotrak-sysop: cannot read ") + PLAYER_FILE + ": " +
               std::strerror(errno) + "\n");
  }
  if (at == PLAYER_NOT_FOUND) return std::nullopt;

  // A noted win as the next door to take the lock carries it out: the
  // category cleared in his record, and counted from the day of the win.
  StandingsBlock stored = snapshot.standings;
  // The win restarts the category for all players, so the marks go from this record whether or not
  // he is the winner.
  if (note.note == WinNote::noted) {
    const Selection won = category_selection(note.won.win_category);
    for (StateIndex s = 0; s < STATE_COUNT; ++s) {
      // Clears just the bits of the won category: with a band mask of 0x40, marks of 0x50 become
      // 0x10. The complement is an int, hence the cast back to a byte.
      r.band_marks[s] &= static_cast<uint8_t>(~won.band);
      r.mode_marks[s] &= static_cast<uint8_t>(~won.mode);
    }
    store_text(stored.begin_date[note.won.win_category], note.won.win_date);
  }

  PlayerNeeds needs;
  needs.made = made;
  needs.title = text_of(snapshot.config.board_title);
  // Both special values of at have left the function by now, so what remains is an index into the
  // player file, counted from 0.
  needs.record = static_cast<size_t>(at);
  needs.first_name = text_of(r.first_name);
  needs.last_name = text_of(r.last_name);
  needs.name = display_name(r);
  needs.call = text_of(r.call_sign);
  // Starts at 0, so ALL is filled too and each category stands at its own number in the array. The
  // marks in r must be cleared before this loop, since needed_states reads them.
  for (Category c = 0; c < CATEGORY_COUNT; ++c) {
    needs.categories[c] = {c, category_name(c, snapshot.config.eighth_mode), text_of(stored.begin_date[c]),
                           needed_states(r, c)};
  }
  return needs;
}

int run_needs(const NeedsRequest& request) {
  // The note first: a win carried out meanwhile is then in the files read.
  const WinNoteState note = read_lock_note();
  const Snapshot snapshot = read_snapshot();
  // Checked before the player is looked up, so a directory with a player file but no configuration
  // still ends with the code for no door directory. sysop_fail is not used here because its exit
  // code is 1.
  if (!snapshot.config_present) {
    const std::string message = std::string("qsotrak-sysop: ") + NO_DOOR_CONFIG + "\n";
    host().error_write(message);
    end_program(CHECK_NO_DOOR, message);
  }
  const std::optional<PlayerNeeds> needs =
      gather_needs(snapshot, note, request.first, request.last, host().today());
  if (!needs) {
    sysop_fail("qsotrak-sysop: " + list_name(request.first, request.last) + " is not in " +
               PLAYER_FILE + "\n");
  }
  // Made after the last refusal in this function, so an unknown player never gets as far as the
  // output.
  Output out(request.output);
  if (request.format == "json") {
    out.write(needs_json(*needs));
  } else if (request.format == "html") {
    out.write(needs_html(*needs));
  } else {
    out.write(needs_text(*needs));
  }
  out.finish();
  return 0;
}

std::string needs_text(const PlayerNeeds& n) {
  std::string out;
  // Names and titles come from the door's files as raw bytes, so each line passes through
  // shown_cp437. The state codes from add_codes are plain letters and are added to out directly.
  auto line = [&out](const std::string& text) { out += shown_cp437(text) + "\n"; };
  if (!n.title.empty()) line(n.title);
  line("States still needed by " + n.name + " (" + n.call + ")");
  line("Made " + made_text(n.made));
  for (Category c = FIRST_BAND_CATEGORY; c < CATEGORY_COUNT; ++c) {
    const CategoryNeeds& cn = n.categories[c];
    line("");
    // A finished category has no codes to follow, so its line ends without the date and the colon.
    if (cn.needed.empty()) {
      line(formatted("%-10s  %s, needs none", cn.name.c_str(), worked_of(cn).c_str()));
      continue;
    }
    line(formatted("%-10s  %s, needs %zu (contacts from %s):", cn.name.c_str(),
                   worked_of(cn).c_str(), cn.needed.size(), cn.begin_date.c_str()));
    add_codes(out, cn.needed);
  }
  const CategoryNeeds& all = n.categories[0];
  line("");
  line("ALL is never won; shown for it are the states without any mark, on any");
  line("band or in any mode.");
  // The colon stands only when codes follow; with all 50 marked this is the last line, as
  // add_codes then adds nothing.
  line(formatted("%-10s  %s marked, %zu without a mark%s", all.name.c_str(),
                 worked_of(all).c_str(), all.needed.size(), all.needed.empty() ? "" : ":"));
  add_codes(out, all.needed);
  return out;
}

// The ordered form of the JSON type writes keys in the order they are set here, not sorted by
// name. Its strings must be valid UTF-8, or dump throws, so the texts from the door's files are
// converted first.
std::string needs_json(const PlayerNeeds& n) {
  using Json = nlohmann::ordered_json;
  auto category = [](const CategoryNeeds& c) {
    Json needed = Json::array();
    for (StateIndex s : c.needed) needed.push_back(STATE_CODES[s]);
    return Json{{"category", c.category},
                {"name", cp437_to_utf8(c.name)},
                {"begin_date", cp437_to_utf8(c.begin_date)},
                {"worked", STATE_COUNT - static_cast<int>(c.needed.size())},
                {"needed", std::move(needed)}};
  };
  Json doc;
  doc["made"] = made_iso(n.made);
  doc["title"] = cp437_to_utf8(n.title);
  doc["player"] = {{"record", n.record},
                   {"first_name", cp437_to_utf8(n.first_name)},
                   {"last_name", cp437_to_utf8(n.last_name)},
                   {"name", cp437_to_utf8(n.name)},
                   {"call", cp437_to_utf8(n.call)}};
  Json categories = Json::array();
  // The array starts with category 1, so a position is one less than its category: 20 Meter,
  // category 4, is categories[3]. The category field lets a script look it up without counting.
  for (Category c = FIRST_BAND_CATEGORY; c < CATEGORY_COUNT; ++c) {
    categories.push_back(category(n.categories[c]));
  }
  doc["categories"] = std::move(categories);
  // Never won: its needed states are those without any mark.
  doc["all"] = category(n.categories[0]);
  return doc.dump(2) + "\n";
}

}  // namespace qsotrak
