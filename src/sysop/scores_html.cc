// The scores as a web page: one self-contained HTML file, UTF-8, with its
// style sheet inside and no scripts. Every text from the door's files is
// converted from code page 437 and escaped.
#include <string>

#include "records/categories.h"
#include "sysop/html_page.h"
#include "sysop/scores.h"

namespace qsotrak {

namespace {

// On a narrow screen (a phone, 400 px or less) nothing is cut off and the
// page is no wider than the screen: a table that does not fit scrolls
// inside its own box, and the tile map's squares shrink to its width.
constexpr const char* STYLE_HEAD = R"(
body { font-family: sans-serif; color: #111; background: #fafafa; max-width: 64em;
       margin: 1em auto; padding: 0 1em; overflow-wrap: anywhere; }
h1 { font-size: 1.6em; }
h2 { font-size: 1.2em; margin-top: 1.5em; }
.scroll { max-width: 100%; overflow-x: auto; }
table { border-collapse: collapse; margin: 0.5em 0; }
th, td { padding: 0.2em 0.6em; border-bottom: 1px solid #ccc; text-align: left;
         overflow-wrap: normal; }
td.n, th.n { text-align: right; }
td.name { overflow-wrap: anywhere; }
.category .parts { display: flex; flex-wrap: wrap; gap: 1em 2em; align-items: flex-start; }
.category .parts > * { min-width: 0; max-width: 100%; }
)";
// After the tile map's own style: the leader's worked states.
constexpr const char* STYLE_TAIL = R"(.map span.w { background: #1f8a5b; color: #fff; font-weight: bold; }
@media (max-width: 32em) {
  body { padding: 0 0.5em; }
  table { font-size: 0.9em; }
  th, td { padding: 0.2em 0.3em; }
}
)";

// A text of the door's files as HTML text or attribute value.
std::string html(const std::string& cp437) { return html_text(cp437); }

// The text goes in as it is, so callers pass it through html first.
std::string cell(const std::string& text) { return "<td>" + text + "</td>"; }
std::string number(int n) { return "<td class=\"n\">" + std::to_string(n) + "</td>"; }

std::string latest_win(const Scores& scores) {
  std::string out = "<section id=\"latest-win\">\n<h2>Latest win</h2>\n";
  if (scores.win) {
    const LatestWin& w = *scores.win;
    out += "<p>Congratulations to <strong class=\"winner-name\">" + html(w.name) +
           "</strong>! <span class=\"winner-call\">" + html(w.call) +
           "</span> is the latest to achieve WAS in our competition.</p>\n"
           "<p>The <span class=\"winner-category\">" + html(w.category_name) +
           "</span> competition has been reset and future contacts must be dated ON or "
           "AFTER <span class=\"winner-date\">" + html(w.date) + "</span>.</p>\n";
  } else {
    out += "<p>Nobody has won a category yet.</p>\n";
  }
  return out + "</section>\n";
}

std::string honor_roll(const Scores& scores) {
  std::string out = "<section id=\"honor-roll\">\n<h2>Honor roll</h2>\n<p>Overall leader: ";
  if (scores.overall_leader.empty()) {
    out += "none yet";
  } else {
    out += "<strong id=\"overall-leader\">" + html(scores.overall_leader) + "</strong>, " +
           html(overall_leader_call(scores));
  }
  out += "</p>\n<div class=\"scroll\">\n<table id=\"honor-roll-table\">\n<thead><tr><th>Category</th><th>Leader</th>"
         "<th class=\"n\">Count</th><th class=\"n\">Competitors</th><th>Counts from</th>"
         "</tr></thead>\n<tbody>\n";
  for (const CategoryScores& c : scores.categories) {
    out += "<tr>" + cell(html(c.name)) + cell(html(c.leader_call)) + number(c.leader_count) +
           number(c.competitors) + cell(html(c.begin_date)) + "</tr>\n";
  }
  return out + "</tbody>\n</table>\n</div>\n</section>\n";
}

std::string tile_map(const CategoryScores& c, const Placed& leader) {
  int worked = 0;
  for (bool w : leader.worked) worked += w ? 1 : 0;
  // ALL counts marks, as the honor roll and the table beside the map do;
  // its map shows the states that have any mark, and the caption says both.
  const std::string caption =
      c.category == 0 ? std::to_string(leader.count) + " marks, in " + std::to_string(worked) +
                            " of 50 states"
                      : std::to_string(worked) + " of 50 states";
  return "<figure>\n" +
         tile_map_html(leader.worked, "w",
                       "States worked by " + html(leader.call) + " in " + html(c.name)) +
         "\n<figcaption>" + html(leader.call) + ": " + caption + "</figcaption>\n</figure>\n";
}

// A category in which somebody has a state: its first ten and its
// leader's tile map.
std::string category(const CategoryScores& c) {
  // The list must not be empty, since the map is drawn for its first entry; scores_html calls this
  // only for categories with entries.
  std::string out = "<section class=\"category\" id=\"category-" + std::to_string(c.category) +
                    "\">\n<h2>" + html(c.name) + "</h2>\n";
  out += "<div class=\"parts\">\n<div class=\"scroll\">\n<table class=\"standings\">\n<thead><tr>"
         "<th class=\"n\">Place</th><th>Name</th><th>Call</th><th class=\"n\">" +
         std::string(c.category == 0 ? "Marks" : "States") + "</th></tr></thead>\n<tbody>\n";
  for (const Placed& p : c.top) {
    out += "<tr>" + number(p.place) + "<td class=\"name\">" + html(p.name) + "</td>" +
           cell(html(p.call)) +
           number(p.count) + "</tr>\n";
  }
  out += "</tbody>\n</table>\n</div>\n" + tile_map(c, c.top.front());
  return out + "</div>\n</section>\n";
}

// The categories in which nobody has a state, on one line.
std::string empty_categories(const Scores& scores) {
  // The names are gathered first, because the sentence around them is written only if there is at
  // least one.
  std::string names;
  for (const CategoryScores& c : scores.categories) {
    if (!c.top.empty()) continue;
    if (!names.empty()) names += ", ";
    // The id ends in -empty, so it differs from that of a category's own section and a search for
    // the quoted section id does not find it.
    names += "<span class=\"empty\" id=\"category-" + std::to_string(c.category) + "-empty\">" +
             html(c.name) + "</span>";
  }
  if (names.empty()) return "";
  return "<p id=\"empty-categories\">Nobody has a state yet in " + names + ".</p>\n";
}

}  // namespace

std::string scores_html(const Scores& scores) {
  const std::string title = scores.title.empty() ? "QSOTRAK" : html(scores.title);
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                    "<title>" + title + ": Worked All States standings</title>\n<style>" +
                    STYLE_HEAD + TILE_MAP_STYLE + STYLE_TAIL +
                    "</style>\n</head>\n<body>\n<h1>" + title +
                    "</h1>\n<p>Worked All States competition: standings, made <time id=\"made\" "
                    "datetime=\"" + made_iso(scores.made) + "\">" + made_text(scores.made) +
                    "</time></p>\n";
  out += latest_win(scores) + honor_roll(scores);
  for (const CategoryScores& c : scores.categories) {
    if (!c.top.empty()) out += category(c);
  }
  return out + empty_categories(scores) + "</body>\n</html>\n";
}

}  // namespace qsotrak
