// qsotrak-sysop needs FIRST LAST: the states a player has still to mark in
// each category, for the sysop to tell him, as text, JSON or a web page
// with the tile map of the states.
//
// The player is found by his names as the door finds him at sign-on; one
// who is not in the player file is an error. Without QSOTRAK.CFG this is
// no door's directory, refused as check refuses it. The files are read as
// the scores read them, without the competition lock: a win noted in
// QSOTRAK.LCK and not yet carried out is shown carried out, its category
// cleared in his record and counted from its new date.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "records/categories.h"
#include "records/win_files.h"
#include "sysop/snapshot.h"

namespace CLI {
class App;
}

namespace qsotrak {

struct NeedsRequest {
  std::string first;
  std::string last;
  std::string format = "text";
  std::string output;
};

// Adds the needs subcommand to the sysop's command line, its arguments and
// options going into `request`.
CLI::App* add_needs_command(CLI::App& app, NeedsRequest& request);

// Runs it in the current directory; the exit code. An unknown player and
// a file error end the program with exit code 1 and a message, no door
// directory with exit code 2.
int run_needs(const NeedsRequest& request);

// Texts hold the bytes of the door's files (code page 437); each output
// converts or cleans them.
struct CategoryNeeds {
  Category category;
  std::string name;                // as the door names it
  std::string begin_date;          // from SYSTEM.DAT: contacts count from it
  std::vector<StateIndex> needed;  // needed_states()
};

struct PlayerNeeds {
  Date made;  // when, local time
  std::string title;  // QSOTRAK.CFG's board title; may be empty
  size_t record;      // index in the player file
  std::string first_name;  // as the BBS gives them
  std::string last_name;
  std::string name;  // as the standings show it
  std::string call;
  // By Category. Category 0 (every band and mode) is never won: its
  // needed states are those without any mark at all.
  std::array<CategoryNeeds, CATEGORY_COUNT> categories;
};

// The needs of the first player of the snapshot's player file whose names
// are `first` and `last`, as the next caller finds his record once a win
// noted in `note` is carried out; none when there is no such player.
std::optional<PlayerNeeds> gather_needs(const Snapshot& snapshot, const WinNoteState& note,
                                        const std::string& first, const std::string& last,
                                        const Date& made);

// Plain text, LF line ends, within 80 columns, names in code page 437.
std::string needs_text(const PlayerNeeds& needs);
// A JSON document, names in UTF-8.
std::string needs_json(const PlayerNeeds& needs);
// One self-contained UTF-8 HTML page without scripts: a tile map of the
// states for each category, the needed ones marked.
std::string needs_html(const PlayerNeeds& needs);

}  // namespace qsotrak
