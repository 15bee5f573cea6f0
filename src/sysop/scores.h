// The scores as the sysop publishes them: the honor roll and the latest
// winner as the door shows them, and the first ten players of every
// category, as an ANSI bulletin, plain text, a web page or JSON.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "records/categories.h"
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
  std::string leader_call;  // the honor roll, from SYSTEM.DAT
  int leader_count;
  int competitors;
  std::string begin_date;
  std::vector<Placed> top;  // from the player file
};

struct LatestWin {
  std::string name;
  std::string call;
  std::string date;  // the win, from which the category counts again
  Category category;
  std::string category_name;
};

struct Scores {
  std::string title;           // QSOTRAK.CFG's board title; may be empty
  std::string overall_leader;  // empty when nobody has a mark
  std::array<CategoryScores, CATEGORY_COUNT> categories;
  std::optional<LatestWin> win;
};

Scores gather_scores(const Snapshot& snapshot);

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
