// The scores as the sysop publishes them: the honor roll, the latest winner
// and the first ten players of every category as the next caller finds
// them, as an ANSI bulletin, plain text, a web page or JSON.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "records/categories.h"
#include "records/win_files.h"
#include "sysop/snapshot.h"

namespace qsotrak {

constexpr size_t TOP_PLACES = 10;

// Texts hold the bytes of the door's files (code page 437); each output
// converts or cleans them.
struct Placed {
  int place;          // 1..10
  size_t record;      // index in the player file
  std::string name;   // display_first, one space, display_last
  std::string call;
  int count;
  std::array<bool, STATE_COUNT> worked;  // the states he has in the category
};

struct CategoryScores {
  Category category;
  std::string name;         // as the door names it; the configured eighth mode
  std::string leader_call;  // the honor roll, recomputed from the player file: CALL or CALL@TAG
  int leader_count;
  int competitors;
  std::string begin_date;   // from SYSTEM.DAT
  std::vector<Placed> top;  // from the same player file: its first is the leader
};

struct LatestWin {
  std::string name;
  std::string call;
  std::string date;  // the win, from which the category counts again
  Category category;
  std::string category_name;
};

struct Scores {
  Date made;                   // when, local time
  std::string title;           // QSOTRAK.CFG's board title; may be empty
  std::string overall_leader;  // empty when nobody has a mark
  std::array<CategoryScores, CATEGORY_COUNT> categories;
  std::optional<LatestWin> win;
};

// The scores of `snapshot` as the next caller finds them: a win noted in
// `note` and not yet carried out in every file is carried out first (in
// memory), as the next door to take the lock does; the honor roll is then
// recomputed from the player file, as the save of his visit does, so that
// it and the first-ten lists agree, beside WINNERS.DAT and the beginning
// dates of SYSTEM.DAT.
// With a `member` tag, only the callers of that member BBS of a door
// server are ranked (the players whose last name ends with @TAG), for a
// bulletin that its sysop posts; the latest win stays the competition's.
Scores gather_scores(const Snapshot& snapshot, const WinNoteState& note, const Date& made,
                     const std::string& member = "");
// The scores of the door's files in the current directory, now.
Scores current_scores(const std::string& member = "");

// The overall leader's call beside his name, without the tag his name
// already shows.
std::string overall_leader_call(const Scores& scores);

// When the scores were made: MM/DD/YY HH:MM, as the door writes dates, and
// in ISO 8601 local time (2026-12-24T21:05:13).
std::string made_text(const Date& made);
std::string made_iso(const Date& made);

// One screen for a BBS menu in code page 437, CR LF line ends: the honor
// roll, the latest win and the overall top ten, within 80 columns and 23
// lines, so that the BBS's own prompt still fits on a 24-line screen.
std::string scores_ansi(const Scores& scores);
// Every part, plain text with LF line ends, names in code page 437.
std::string scores_text(const Scores& scores);
// Every part, one self-contained UTF-8 HTML page without scripts; each
// category's leader with his worked states as a tile map of the states.
std::string scores_html(const Scores& scores);
// Every part as a JSON document, names in UTF-8.
std::string scores_json(const Scores& scores);

}  // namespace qsotrak
