// The scores page as a real browser reads it: headless Chromium loads the
// file and dumps the document it built, whose tables are read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "program_run.h"
#include "support/sysop_fixture.h"

namespace qsotrak {
namespace {

using namespace testing_players;
using sysop_tests::run_binary;

using Table = std::vector<std::vector<std::string>>;

// Text as Chromium serialises it back to plain characters.
std::string unescape(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", "\xC2\xA0"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities) {
    for (size_t at; (at = text.find(entity)) != std::string::npos;) {
      text.replace(at, std::strlen(entity), plain);
    }
  }
  return text;
}

// The body rows of the first table after `marker` in the document.
Table table_after(const std::string& dom, const std::string& marker) {
  Table rows;
  const size_t from = dom.find(marker);
  if (from == std::string::npos) return rows;
  const size_t start = dom.find("<tbody>", from);
  const size_t end = dom.find("</tbody>", start);
  if (start == std::string::npos || end == std::string::npos) return rows;
  const std::string body = dom.substr(start, end - start);
  static const std::regex row_pattern("<tr>([\\s\\S]*?)</tr>");
  static const std::regex cell_pattern("<td[^>]*>([\\s\\S]*?)</td>");
  for (std::sregex_iterator r(body.begin(), body.end(), row_pattern), none; r != none; ++r) {
    const std::string row = (*r)[1];
    std::vector<std::string> cells;
    for (std::sregex_iterator c(row.begin(), row.end(), cell_pattern); c != none; ++c) {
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
  return dom.substr(from, dom.find("</section>", from) - from);
}

size_t count_of(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

class PageInBrowserTest : public SysopTest {
 protected:
  // The document Chromium builds from the page at `path`.
  std::string dom_of(const std::string& path) {
    const std::string chromium = sysop_tests::find_on_path("chromium");
    if (chromium.empty()) {
      ADD_FAILURE() << "chromium is not installed (scripts/ensure-packages.sh installs it)";
      return "";
    }
    char profile[] = "/tmp/qsotrak-chromium-XXXXXX";
    EXPECT_NE(mkdtemp(profile), nullptr);
    std::vector<std::string> argv{chromium,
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
    std::filesystem::remove_all(profile);
    EXPECT_EQ(browser.code, 0) << browser.err;
    return browser.out;
  }
};

TEST_F(PageInBrowserTest, TablesAndTileMapReadBackFromTheDocument) {
  std::vector<PlayerRecord> players = small_competition();
  PlayerRecord markup = make_player("EVE", "MARKUP", "K1<B>");
  store_text(markup.display_first, "<script>alert(1)</script>");
  store_text(markup.display_last, "& Co");
  mark(markup, 1, 0, 0x20);  // Digital
  players.push_back(markup);
  write_competition(players);

  const sysop_tests::ProgramResult made =
      run_binary({QSOTRAK_SYSOP_BINARY, "-C", dir, "scores", "--format", "html", "-o",
                   "scores.html"});
  ASSERT_EQ(made.code, 0) << made.err;
  const std::string dom = dom_of(dir + "/scores.html");
  ASSERT_NE(dom, "");

  EXPECT_EQ(dom.find("<script"), std::string::npos) << "a name became an element";
  EXPECT_NE(dom.find("<title>Test BBS WAS Competition: Worked All States standings</title>"),
            std::string::npos);

  const Table honor_roll = table_after(dom, "id=\"honor-roll-table\"");
  ASSERT_EQ(honor_roll.size(), 17u);
  const Table some_rows = {honor_roll[0], honor_roll[2], honor_roll[4], honor_roll[11],
                           honor_roll[16]};
  const Table expected_rows = {{"ALL", "KB9XYZ", "17", "5", "01/01/26"},
                               {"40 Meter", "KB9XYZ", "5", "1", "01/01/26"},
                               {"20 Meter", "W1AW", "12", "2", "01/01/26"},
                               {"Digital", "K1<B>", "1", "1", "01/01/26"},
                               {"RTTY", "DL1ABC", "2", "1", "01/01/26"}};
  EXPECT_EQ(some_rows, expected_rows);

  const Table twenty = {{"1", "JOHN SMITH", "W1AW", "12"}, {"2", "MARY JONES", "KB9XYZ", "12"}};
  EXPECT_EQ(table_after(dom, "id=\"category-4\""), twenty);
  const Table eighth = {{"1", "HANS Müller", "DL1ABC", "2"}};
  EXPECT_EQ(table_after(dom, "id=\"category-16\""), eighth);
  const Table digital = {{"1", "<script>alert(1)</script> & Co", "K1<B>", "1"}};
  EXPECT_EQ(table_after(dom, "id=\"category-11\""), digital);

  // John's twelve states on 20 m, as tiles among the fifty.
  const std::string map = section(dom, "id=\"category-4\"");
  EXPECT_EQ(count_of(map, "<span"), 50u);
  EXPECT_EQ(count_of(map, "<span class=\"w\""), 12u);
  EXPECT_NE(map.find("<span class=\"w\" style=\"grid-row: 7; grid-column: 7\" "
                     "title=\"ALABAMA\">AL</span>"),
            std::string::npos);
  EXPECT_NE(map.find("W1AW: 12 of 50 states"), std::string::npos);
  EXPECT_NE(section(dom, "id=\"category-3\"").find("Nobody has a state here yet."),
            std::string::npos);

  EXPECT_NE(dom.find("<strong class=\"winner-name\">John Smith</strong>"), std::string::npos);
}

}  // namespace
}  // namespace qsotrak
