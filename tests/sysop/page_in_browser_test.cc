// The scores and needs pages as a real browser reads them: headless
// Chromium loads the file and dumps the document it built, whose tables
// are read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "program_run.h"
#include "records/categories.h"
#include "support/sysop_fixture.h"

namespace qsotrak {
namespace {

using namespace testing_players;
using sysop_tests::run_binary;

using Table = std::vector<std::vector<std::string>>;

// Text as Chromium serialises it back to plain characters.
std::string unescape(std::string text) {
  // The ampersand entity comes last, so that a escaped entity in the text loses one layer of
  // escaping: "&amp;lt;" turns into "&lt;". Were it first, the same text would go on to become
  // "<".
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", "\xC2\xA0"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities) {
    // Each entity is longer than the text put in its place, so every replacement shortens the
    // string and the search comes to an end.
    for (size_t at; (at = text.find(entity)) != std::string::npos;) {
      text.replace(at, std::strlen(entity), plain);
    }
  }
  return text;
}

// The body rows of the first table after `marker` in the document.
Table table_after(const std::string& dom, const std::string& marker) {
  // Stays empty when the marker or a table body is not found. A caller that indexes the rows has
  // to assert their number first.
  Table rows;
  const size_t from = dom.find(marker);
  if (from == std::string::npos) return rows;
  // The search is for a tbody tag even if the page was written without one: an HTML parser puts it
  // into the document it builds.
  const size_t start = dom.find("<tbody>", from);
  const size_t end = dom.find("</tbody>", start);
  if (start == std::string::npos || end == std::string::npos) return rows;
  const std::string body = dom.substr(start, end - start);
  // A dot would not match a line break, hence [\s\S], and the lazy repeat stops at the nearest
  // closing tag. Rows match by a bare tr tag, while cells may carry attributes; th cells are left
  // out.
  static const std::regex row_pattern("<tr>([\\s\\S]*?)</tr>");
  static const std::regex cell_pattern("<td[^>]*>([\\s\\S]*?)</td>");
  // The default-made iterator "none" marks the end of both this loop and the one over the cells.
  for (std::sregex_iterator r(body.begin(), body.end(), row_pattern), none; r != none; ++r) {
    // The row is copied into a named string because the cell iterator keeps pointing into it; a
    // temporary would be gone after the loop's first line.
    const std::string row = (*r)[1];
    std::vector<std::string> cells;
    for (std::sregex_iterator c(row.begin(), row.end(), cell_pattern); c != none; ++c) {
      // Entities are decoded after the row has been cut into cells, so a name that holds "<" or
      // ">" cannot be mistaken for a tag that ends its cell.
      cells.push_back(unescape((*c)[1]));
    }
    rows.push_back(cells);
  }
  return rows;
}

// The part of the document from `marker` to the end of its section.
std::string section(const std::string& dom, const std::string& marker) {
  const size_t from = dom.find(marker);
  if (from == std::string::npos) return "";
  // With no closing tag the search gives npos, the length becomes larger than what is left, and
  // substr returns everything to the end of the document.
  return dom.substr(from, dom.find("</section>", from) - from);
}

// The search moves on by one character after a match, so overlapping matches count as well: "aa"
// is found twice in "aaa".
size_t count_of(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// Tests here have the real program write a page, pass that file or a wrapper around it through
// dom_of, and compare what the browser made of it with the competition set up before.
class PageInBrowserTest : public SysopTest {
 protected:
  // The document Chromium builds from the page at `path`.
  std::string dom_of(const std::string& path) {
    const std::string chromium = sysop_tests::find_on_path("chromium");
    if (chromium.empty()) {
      // A missing browser fails the test instead of skipping it. ASSERT macros cannot be used in a
      // function that returns a value, so an empty document is returned and the caller's own
      // assertion stops the test.
      ADD_FAILURE() << "chromium is not installed (scripts/ensure-packages.sh installs it)";
      return "";
    }
    // A writable array, since mkdtemp puts the directory's real name over the X characters. A
    // fresh profile for each call keeps the run apart from any other Chromium and its settings.
    char profile[] = "/tmp/qsotrak-chromium-XXXXXX";
    EXPECT_NE(mkdtemp(profile), nullptr);
    std::vector<std::string> argv{chromium,
                                  "--no-default-browser-check",
                                  "--headless",
                                  "--disable-gpu",
                                  "--no-first-run",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  std::string("--user-data-dir=") + profile};
    // Chromium's sandbox refuses to run as root.
    if (geteuid() == 0) argv.push_back("--no-sandbox");
    argv.push_back("--dump-dom");
    argv.push_back("file://" + path);
    const sysop_tests::ProgramResult browser = run_binary(argv);
    // run_binary has waited for the browser's end, so the profile can go now, before the exit code
    // is looked at.
    std::filesystem::remove_all(profile);
    EXPECT_EQ(browser.code, 0) << browser.err;
    return browser.out;
  }
};

TEST_F(PageInBrowserTest, TablesAndTileMapReadBackFromTheDocument) {
  std::vector<PlayerRecord> players = small_competition();
  PlayerRecord markup = make_player("EVE", "MARKUP", "K1<B>");
  // The first name, the last name and the callsign all hold characters that HTML treats as markup,
  // so the page has to escape each of the three to pass.
  store_text(markup.display_first, "<script>alert(1)</script>");
  store_text(markup.display_last, "& Co");
  // One state with a mode mark and no band mark: this player leads Digital with 1 and leaves the
  // band standings as they were.
  mark(markup, 1, 0, 0x20);  // Digital
  players.push_back(markup);
  write_competition(players);

  const sysop_tests::ProgramResult made =
      run_binary({QSOTRAK_SYSOP_BINARY, "-C", dir, "scores", "--format", "html", "-o",
                   "scores.html"});
  ASSERT_EQ(made.code, 0) << made.err;
  const std::string dom = dom_of(dir + "/scores.html");
  ASSERT_NE(dom, "");

  // Chromium writes a "<" in text back as "&lt;", so this finds real script elements and not the
  // player's name shown as text.
  EXPECT_EQ(dom.find("<script"), std::string::npos) << "a name became an element";
  EXPECT_NE(dom.find("<title>Test BBS WAS Competition: Worked All States standings</title>"),
            std::string::npos);

  const Table honor_roll = table_after(dom, "id=\"honor-roll-table\"");
  // Asserted, not expected, because the rows picked out below go up to index 16.
  ASSERT_EQ(honor_roll.size(), 17u);
  const Table some_rows = {honor_roll[0], honor_roll[2], honor_roll[4], honor_roll[11],
                           honor_roll[16]};
  // Category, leader's callsign, leader's states, players with a state there, date. The 2 for 20
  // Meter, for example, agrees with the two rows of the category-4 table below.
  const Table expected_rows = {{"ALL", "KB9XYZ", "17", "5", "01/01/26"},
                               {"40 Meter", "KB9XYZ", "5", "1", "01/01/26"},
                               {"20 Meter", "W1AW", "12", "2", "01/01/26"},
                               {"Digital", "K1<B>", "1", "1", "01/01/26"},
                               {"RTTY", "DL1ABC", "2", "1", "01/01/26"}};
  EXPECT_EQ(some_rows, expected_rows);

  // Both have 12 states and still get ranks 1 and 2; John, the first of the two, is also the
  // leader in the honor roll.
  const Table twenty = {{"1", "JOHN SMITH", "W1AW", "12"}, {"2", "MARY JONES", "KB9XYZ", "12"}};
  EXPECT_EQ(table_after(dom, "id=\"category-4\""), twenty);
  const Table eighth = {{"1", "HANS Müller", "DL1ABC", "2"}};
  EXPECT_EQ(table_after(dom, "id=\"category-16\""), eighth);
  const Table digital = {{"1", "<script>alert(1)</script> & Co", "K1<B>", "1"}};
  EXPECT_EQ(table_after(dom, "id=\"category-11\""), digital);

  // John's twelve states on 20 m, as tiles among the fifty.
  const std::string map = section(dom, "id=\"category-4\"");
  // A closing tag begins with "</", so counting "<span" counts one per tile.
  EXPECT_EQ(count_of(map, "<span"), 50u);
  EXPECT_EQ(count_of(map, "<span class=\"w\""), 12u);
  EXPECT_NE(map.find("<span class=\"w\" style=\"grid-row: 7; grid-column: 7\" "
                     "title=\"ALABAMA\">AL</span>"),
            std::string::npos);
  EXPECT_NE(map.find("W1AW: 12 of 50 states"), std::string::npos);
  // The closing quote belongs to the search: without it the id "category-3-empty", which is
  // expected to be there, would match too.
  EXPECT_EQ(dom.find("id=\"category-3\""), std::string::npos) << "no section of its own";
  EXPECT_NE(dom.find("<span class=\"empty\" id=\"category-3-empty\">30 Meter</span>"),
            std::string::npos);

  EXPECT_NE(dom.find("<strong class=\"winner-name\">John Smith</strong>"), std::string::npos);
}

// Measures the page in frames of the given widths, as a phone and a desk
// show it, and reads its tables and tile map back from each. The page is
// the frame's srcdoc, so that the wrapper's script may read it; the
// results go into the wrapper's document, which Chromium dumps.
constexpr const char* MEASURE = R"(
<pre id="measures"></pre>
<script>
window.addEventListener('load', () => {
  const results = [];
  for (const frame of document.querySelectorAll('iframe')) {
    const d = frame.contentDocument;
    const width = d.documentElement.clientWidth;
    const cut = [];
    const label = e => e.tagName + (e.id ? '#' + e.id : '') + (e.className ? '.' + e.className : '');
    for (const e of d.body.querySelectorAll('*')) {
      const box = e.closest('.scroll');
      if (box && box !== e) continue;  // it scrolls inside its own box
      const r = e.getBoundingClientRect();
      if (r.width === 0 && r.height === 0) continue;
      if (r.left < -0.5 || r.right > width + 0.5) cut.push(label(e) + ' ' + r.left + '..' + r.right);
      if (box && getComputedStyle(box).overflowX !== 'auto') cut.push(label(e) + ' does not scroll');
    }
    const rows = table => table ? [...table.tBodies[0].rows].map(
        row => [...row.cells].map(c => c.textContent)) : [];
    const map = d.querySelector('#category-4 .map');
    const tiles = map ? [...map.querySelectorAll('span')] : [];
    const mapBox = map ? map.getBoundingClientRect() : null;
    const outside = tiles.filter(t => {
      const r = t.getBoundingClientRect();
      return r.left < mapBox.left - 0.5 || r.right > mapBox.right + 0.5;
    });
    results.push({
      width: width,
      document: d.documentElement.scrollWidth,
      cut: cut,
      honor_roll: rows(d.getElementById('honor-roll-table')),
      twenty: rows(d.querySelector('#category-4 table')),
      worked: tiles.filter(t => t.classList.contains('w')).map(t => t.textContent),
      tiles: tiles.length,
      tiles_outside: outside.length,
      smallest_tile: Math.min(...tiles.map(t => t.getBoundingClientRect().width)),
      empty: (d.getElementById('empty-categories') || {}).textContent || ''
    });
  }
  document.getElementById('measures').textContent = JSON.stringify(results);
});
</script>
)";

// Makes text fit for a double-quoted attribute, where "&" and the quote are the characters that
// matter and "<" may stand as it is. One pass over the input never escapes its own output: "&lt;"
// becomes "&amp;lt;", which the browser decodes back to the page's exact source.
std::string attribute(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '"') {
      out += "&quot;";
    } else {
      out += c;
    }
  }
  return out;
}

TEST_F(PageInBrowserTest, FitsAPhoneAndADeskWithNothingCutOff) {
  std::vector<PlayerRecord> players = small_competition();
  PlayerRecord longest = make_player("BART", "LONG", "K1LONG");
  store_text(longest.display_first, "BARTHOLOMEW-MAXIMILIAN-ALEXANDER-JOHNSON");
  store_text(longest.display_last, "FEATHERSTONEHAUGH-WORTHINGTON-SMYTHE");
  // Thirteen states against the twelve of John and Mary put the longest name in the first row of
  // the 20 m table and its callsign in the honor roll.
  mark(longest, 13, 0x10, 0);  // 20 m, ahead of John and Mary
  players.push_back(longest);
  write_competition(players);
  write_config(std::string(60, 'W').c_str(), "RTTY", "01/01/26");  // a title without a blank

  const sysop_tests::ProgramResult made = run_binary(
      {QSOTRAK_SYSOP_BINARY, "-C", dir, "scores", "--format", "html", "-o", "scores.html"});
  ASSERT_EQ(made.code, 0) << made.err;
  const std::string page = read_file("scores.html");
  std::string wrapper = "<!DOCTYPE html>\n<html><body>\n";
  // The script measures the frames in document order, so the results come back with the 400 px
  // frame first and the 1280 px one second.
  for (int width : {400, 1280}) {
    wrapper += "<iframe style=\"width: " + std::to_string(width) +
               "px; height: 900px; border: 0\" srcdoc=\"" + attribute(page) + "\"></iframe>\n";
  }
  // The script waits for the wrapper's load event, which comes after the frames have loaded, so it
  // measures finished pages.
  write_file("measure.html", wrapper + MEASURE + "</body></html>\n");

  const std::string dom = dom_of(dir + "/measure.html");
  const size_t from = dom.find("<pre id=\"measures\">");
  ASSERT_NE(from, std::string::npos) << dom.substr(0, 2000);
  const size_t start = from + std::strlen("<pre id=\"measures\">");
  // The results were stored as text and dumped as HTML, so their entities must be decoded before
  // they are JSON again. If the script did not run, the element is empty and the parse throws,
  // which fails the test.
  const nlohmann::json measures =
      nlohmann::json::parse(unescape(dom.substr(start, dom.find("</pre>", start) - start)));
  ASSERT_EQ(measures.size(), 2u);

  const std::string long_name =
      "BARTHOLOMEW-MAXIMILIAN-ALEXANDER-JOHNSON FEATHERSTONEHAUGH-WORTHINGTON-SMYTHE";
  const std::vector<std::string> twenty_row = {"20 Meter", "K1LONG", "13", "3", "01/01/26"};
  const std::vector<std::vector<std::string>> twenty = {{"1", long_name, "K1LONG", "13"},
                                                       {"2", "JOHN SMITH", "W1AW", "12"},
                                                       {"3", "MARY JONES", "KB9XYZ", "12"}};
  // The order is that of the states' full names, not of their codes: Alabama comes before Alaska,
  // so AL stands before AK.
  const std::vector<std::string> thirteen = {"AL", "AK", "AZ", "AR", "CA", "CO", "CT",
                                             "DE", "FL", "GA", "HI", "ID", "IL"};
  for (const nlohmann::json& m : measures) {
    SCOPED_TRACE("frame " + m["width"].dump() + " px wide");
    // A scroll width above the client width would mean that the whole page scrolls sideways.
    EXPECT_LE(m["document"].get<int>(), m["width"].get<int>()) << "the page is wider than the screen";
    // The script lists elements that reach more than half a pixel past either side of the frame.
    // Content within a scrolling box is exempt, but the box itself is not.
    EXPECT_EQ(m["cut"], nlohmann::json::array()) << "cut off";
    ASSERT_EQ(m["honor_roll"].size(), 17u);
    EXPECT_EQ(m["honor_roll"][4], twenty_row);
    EXPECT_EQ(m["twenty"], twenty);
    EXPECT_EQ(m["tiles"], 50);
    EXPECT_EQ(m["tiles_outside"], 0);
    EXPECT_GE(m["smallest_tile"].get<double>(), 20.0) << "a tile too small to read";
    EXPECT_EQ(m["worked"], thirteen);
    // Twelve of the 17 categories. Digital is among them here because this competition lacks the
    // player who leads it in the test above.
    EXPECT_EQ(m["empty"], "Nobody has a state yet in 80 Meter, 30 Meter, 17 Meter, 15 Meter, "
                          "12 Meter, 10 Meter, SSB, Digital, SSTV, QRP, YL, OSCAR.");
  }
  // At most, not exactly: a vertical scroll bar may take some of the frame's width.
  EXPECT_LE(measures[0]["width"].get<int>(), 400);
}


// The needs page as Chromium lays it out: each category's tile map drawn,
// its needed states in their own colour. The real program refuses an
// unknown player (1) and a directory without QSOTRAK.CFG (2).
constexpr const char* NEEDS_MEASURE = R"(
<pre id="measures"></pre>
<script>
window.addEventListener('load', () => {
  const d = document.querySelector('iframe').contentDocument;
  const maps = [...d.querySelectorAll('.map')].map(map => {
    const tiles = [...map.querySelectorAll('span')];
    const drawn = tiles.filter(t => t.getBoundingClientRect().width >= 20);
    const colour = t => getComputedStyle(t).backgroundColor;
    const needed = tiles.filter(t => t.classList.contains('need'));
    const others = tiles.filter(t => !t.classList.contains('need'));
    return {
      section: map.closest('section').id,
      drawn: drawn.length,
      needed: needed.map(t => t.textContent),
      apart: needed.every(t => others.every(o => colour(o) !== colour(t)))
    };
  });
  document.getElementById('measures').textContent = JSON.stringify(maps);
});
</script>
)";

TEST_F(PageInBrowserTest, NeedsPageDrawsEachCategorysMap) {
  write_competition(small_competition());
  // The name is given in lower case and must still find John Smith's record.
  const sysop_tests::ProgramResult made = run_binary(
      {QSOTRAK_SYSOP_BINARY, "-C", dir, "needs", "john", "smith", "--format", "html", "-o",
       "needs.html"});
  ASSERT_EQ(made.code, 0) << made.err;
  write_file("measure.html", "<!DOCTYPE html>\n<html><body>\n<iframe style=\"width: 1280px; "
                             "height: 900px; border: 0\" srcdoc=\"" +
                                 attribute(read_file("needs.html")) + "\"></iframe>\n" +
                                 NEEDS_MEASURE + "</body></html>\n");
  const std::string dom = dom_of(dir + "/measure.html");
  const size_t from = dom.find("<pre id=\"measures\">");
  ASSERT_NE(from, std::string::npos) << dom.substr(0, 2000);
  const size_t start = from + std::strlen("<pre id=\"measures\">");
  const nlohmann::json maps =
      nlohmann::json::parse(unescape(dom.substr(start, dom.find("</pre>", start) - start)));
  ASSERT_EQ(maps.size(), 17u);
  std::vector<std::string> twenty;  // all but John's first twelve
  // John's marks cover indexes 0 to 11, so the needed states run from index 12 to the end, 38 of
  // the 50.
  for (StateIndex s = 12; s < STATE_COUNT; ++s) twenty.push_back(STATE_CODES[s]);
  for (const nlohmann::json& map : maps) {
    SCOPED_TRACE(map["section"].get<std::string>());
    EXPECT_EQ(map["drawn"], 50);
    // Holds trivially where a map has tiles of one kind, as when all 50 states are needed; in
    // category-4, with 12 worked and 38 needed, the colours are really compared.
    EXPECT_TRUE(map["apart"].get<bool>()) << "needed tiles look like the others";
  }
  // This page puts category-1 first and category-0 last, so index 3 is category-4 and index 16 is
  // category-0, unlike the honor roll, where category-0 leads.
  EXPECT_EQ(maps[3]["section"], "category-4");
  EXPECT_EQ(maps[3]["needed"], twenty);
  EXPECT_EQ(maps[16]["section"], "category-0");

  sysop_tests::ProgramResult run =
      run_binary({QSOTRAK_SYSOP_BINARY, "-C", dir, "needs", "Nobody", "Here"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "qsotrak-sysop: Nobody Here is not in QSOTRAK.DAT\n");
  // Removed last, since the runs above need it. John Smith is known to the player file, so the
  // missing configuration is what gives 2 here instead of 1.
  std::filesystem::remove(dir + "/QSOTRAK.CFG");
  run = run_binary({QSOTRAK_SYSOP_BINARY, "-C", dir, "needs", "John", "Smith"});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace qsotrak
