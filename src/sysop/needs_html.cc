// A player's needs as a web page: one self-contained HTML file, UTF-8, with
// its style sheet inside and no scripts; for each category the scores
// page's tile map of the states, the needed ones marked.
#include <string>

#include "records/needed_states.h"
#include "sysop/html_page.h"
#include "sysop/needs.h"
#include "sysop/scores.h"

namespace qsotrak {

namespace {

// The maps stand side by side as the screen's width allows; on a phone
// (400 px or less) one to a row, shrunk to its width.
constexpr const char* STYLE_HEAD = R"(
body { font-family: sans-serif; color: #111; background: #fafafa; max-width: 84em;
       margin: 1em auto; padding: 0 1em; overflow-wrap: anywhere; }
h1 { font-size: 1.6em; }
h2 { font-size: 1.2em; margin: 0.5em 0 0.2em; }
.categories { display: flex; flex-wrap: wrap; gap: 1em 2em; align-items: flex-start; }
.category { width: 24em; max-width: 100%; min-width: 0; }
.category p { margin: 0.2em 0; }
)";
// After the tile map's own style: each map as wide as its category, the
// needed states marked.
constexpr const char* STYLE_TAIL = R"(figure { width: auto; }
.map span.need { background: #c2410c; color: #fff; font-weight: bold; }
.codes { font-family: monospace; font-size: 0.9em; }
@media (max-width: 32em) {
  body { padding: 0 0.5em; }
}
)";

int worked(const CategoryNeeds& c) { return STATE_COUNT - static_cast<int>(c.needed.size()); }

// A category's section: its count, its date and the map; for ALL, what
// its marked tiles are instead.
std::string category(const PlayerNeeds& n, const CategoryNeeds& c) {
  std::array<bool, STATE_COUNT> needed{};
  for (StateIndex s : c.needed) needed[s] = true;
  const std::string call = html_text(n.call);
  const std::string name = html_text(c.name);
  std::string out = "<section class=\"category\" id=\"category-" + std::to_string(c.category) +
                    "\">\n<h2>" + name + "</h2>\n";
  std::string caption;
  if (c.category == 0) {
    out += "<p>ALL is never won. Marked here: the states without any mark, on any band or in "
           "any mode.</p>\n";
    caption = std::to_string(c.needed.size()) + " of 50 states without a mark";
  } else {
    out += "<p>" + std::to_string(worked(c)) + " of 50 states worked; contacts count from " +
           html_text(c.begin_date) + ".</p>\n";
    caption = c.needed.empty() ? std::string("needs none of the 50 states")
                               : "needs " + std::to_string(c.needed.size()) + " of 50 states";
  }
  out += "<figure>\n" +
         tile_map_html(needed, "need",
                       (c.category == 0 ? "States without a mark of " : "States needed by ") +
                           call + " in " + name) +
         "\n<figcaption>" + call + ": " + caption + "</figcaption>\n</figure>\n";
  if (!c.needed.empty()) out += "<p class=\"codes\">" + state_codes(c.needed) + "</p>\n";
  return out + "</section>\n";
}

}  // namespace

std::string needs_html(const PlayerNeeds& n) {
  const std::string who = html_text(n.name) + " (" + html_text(n.call) + ")";
  const std::string board = n.title.empty() ? "QSOTRAK" : html_text(n.title);
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                    "<title>" + board + ": states needed by " + who + "</title>\n<style>" +
                    STYLE_HEAD + TILE_MAP_STYLE + STYLE_TAIL +
                    "</style>\n</head>\n<body>\n<h1>States needed by " + who + "</h1>\n<p>" +
                    board + ", Worked All States competition; made <time id=\"made\" datetime=\"" +
                    made_iso(n.made) + "\">" + made_text(n.made) + "</time></p>\n"
                    "<div class=\"categories\">\n";
  for (Category c = FIRST_BAND_CATEGORY; c < CATEGORY_COUNT; ++c) out += category(n, n.categories[c]);
  out += category(n, n.categories[0]);
  return out + "</div>\n</body>\n</html>\n";
}

}  // namespace qsotrak
