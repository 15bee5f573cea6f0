#include "sysop/scores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/sysop_fixture.h"

namespace qsotrak {
namespace {

using namespace testing_players;

// What a terminal shows of a line: the text without its escape sequences.
std::string visible(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      i += 2;
      while (i < line.size() && !(line[i] >= '@' && line[i] <= '~')) ++i;
      continue;
    }
    out += line[i];
  }
  return out;
}

class ScoresTest : public SysopTest {
 protected:
  void SetUp() override {
    SysopTest::SetUp();
    write_competition(small_competition());
  }
  std::string scores(const std::string& format) {
    const Run run = sysop({"scores", "--format", format});
    EXPECT_EQ(run.code, 0) << run.err;
    return run.out;
  }
};

struct TextCase {
  const char* what;
  std::vector<std::string> lines;  // consecutive lines of the output
};

TEST_F(ScoresTest, Text) {
  const std::vector<std::string> out = split_lines(scores("text"), "\n");
  const TextCase cases[] = {
      {"title", {"Test BBS WAS Competition", "Worked All States competition: standings"}},
      {"latest win",
       {"Latest win", "  Congratulations to John Smith!",
        "  W1AW is the latest to achieve WAS in our competition.",
        "  The CW competition has been reset and future contacts must",
        "  be dated ON or AFTER 03/04/26"}},
      {"overall leader", {"  Overall leader: MARY JONES, KB9XYZ"}},
      {"honor roll, 20 m and 30 m",
       {"  20 Meter    W1AW                      12            2  01/01/26",
        "  17 Meter    -----                      0            0  01/01/26"}},
      {"the eighth mode by its configured name",
       {"  RTTY        DL1ABC                     2            1  01/01/26"}},
      {"20 m, the earlier of two equal counts first",
       {"First ten: 20 Meter (states)",
        "   1. JOHN SMITH                                W1AW                   12",
        "   2. MARY JONES                                KB9XYZ                 12", ""}},
      {"overall, by marks, without the player who has none",
       {"First ten: ALL (marks)",
        "   1. MARY JONES                                KB9XYZ                 17",
        "   2. JOHN SMITH                                W1AW                   15",
        "   3. HANS M\x81ller                               DL1ABC                  2", ""}},
      {"a category without states", {"First ten: 30 Meter (states)", "  Nobody has a state here yet."}},
  };
  for (const TextCase& c : cases) {
    auto first = std::find(out.begin(), out.end(), c.lines[0]);
    ASSERT_NE(first, out.end()) << c.what << ": no line \"" << c.lines[0] << "\"";
    ASSERT_LE(c.lines.size(), static_cast<size_t>(out.end() - first)) << c.what;
    EXPECT_EQ(std::vector<std::string>(first, first + c.lines.size()), c.lines) << c.what;
  }
}

TEST_F(ScoresTest, Json) {
  const nlohmann::json doc = nlohmann::json::parse(scores("json"));
  expect_json_at(doc, {
      {"/title", "Test BBS WAS Competition"},
      {"/overall_leader/name", "MARY JONES"},
      {"/overall_leader/call", "KB9XYZ"},
      {"/overall_leader/marks", 17},
      {"/latest_win/name", "John Smith"},
      {"/latest_win/category", 9},
      {"/latest_win/category_name", "CW"},
      {"/latest_win/date", "03/04/26"},
      {"/categories/4/name", "20 Meter"},
      {"/categories/4/leader_call", "W1AW"},
      {"/categories/4/leader_count", 12},
      {"/categories/4/competitors", 2},
      {"/categories/4/top/0/call", "W1AW"},
      {"/categories/4/top/1/call", "KB9XYZ"},
      {"/categories/4/top/1/record", 1},
      {"/categories/3/top", nlohmann::json::array()},
      {"/categories/16/name", "RTTY"},
      {"/categories/16/top/0/name", "HANS Müller"},
      {"/categories/0/competitors", 4},
      {"/categories/0/begin_date", "01/01/26"},
      {"/categories/0/top/2/count", 2},
  });
  EXPECT_EQ(doc["categories"].size(), 17u);
  EXPECT_EQ(doc["categories"][0]["top"].size(), 3u);
}

TEST_F(ScoresTest, JsonWithoutWinnerOrMarks) {
  write_competition({make_player("NORA", "NONE", "N0NE")}, false);
  const nlohmann::json doc = nlohmann::json::parse(scores("json"));
  EXPECT_TRUE(doc["latest_win"].is_null());
  EXPECT_TRUE(doc["overall_leader"].is_null());
  EXPECT_EQ(doc["categories"][4]["leader_call"], "-----");
}

// One screen: 23 lines of at most 79 columns, each ending CR LF, so that
// the BBS's prompt still fits on a 24-line screen; no control character but
// the escape sequences and the line ends.
void expect_one_screen(const std::string& ansi) {
  EXPECT_EQ(ansi.rfind("\x1b[0m\x1b[2J\x1b[H", 0), 0u) << "clears the screen first";
  EXPECT_EQ(ansi.substr(ansi.size() - 2), "\r\n");
  const std::vector<std::string> lines = split_lines(ansi, "\r\n");
  EXPECT_EQ(lines.size(), 23u);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string shown = visible(lines[i]);
    EXPECT_EQ(shown.size(), 79u) << "line " << i + 1 << ": " << shown;
    for (char c : shown) {
      EXPECT_GE(static_cast<unsigned char>(c), 0x20) << "line " << i + 1;
    }
  }
}

TEST_F(ScoresTest, Ansi) {
  const std::string ansi = scores("ansi");
  expect_one_screen(ansi);
  const std::vector<std::string> lines = split_lines(ansi, "\r\n");
  struct Row {
    int row;
    std::string text;
  };
  const Row rows[] = {
      {1, "\xC9\xCD\xCD"},
      {2, "Test BBS WAS Competition"},
      {5, "Overall Leader: MARY JONES, KB9XYZ"},
      {9, "20 Meter  : W1AW       [12]"},
      {9, "SSTV      : -----      [0]"},
      {13, "10 Meter  : -----      [0]"},
      {13, "RTTY      : DL1ABC     [2]"},
      {14, "Latest win"},
      {15, "Congratulations to John Smith!"},
      {17, "The CW competition has been reset"},
      {18, "be dated ON or AFTER 03/04/26"},
      {20, " 1. KB9XYZ      17  2. W1AW        15  3. DL1ABC       2 "},
      {23, "\xC8\xCD\xCD"},
  };
  for (const Row& r : rows) {
    EXPECT_NE(visible(lines[r.row - 1]).find(r.text), std::string::npos)
        << "row " << r.row << " lacks \"" << r.text << "\": " << visible(lines[r.row - 1]);
  }
}

TEST_F(ScoresTest, AnsiStaysOneScreenWithLongAndHostileTexts) {
  PlayerRecord long_name = make_player("A", "B", "VERYLONGCALLSIGN1234");
  store_text(long_name.display_first, std::string(40, 'F').c_str());
  store_text(long_name.display_last, "\x1b[2J\x1b[31mEVIL");
  mark(long_name, 50, 0xFF, 0xFF);
  write_competition({long_name});
  const std::string ansi = scores("ansi");
  expect_one_screen(ansi);
  EXPECT_EQ(ansi.find("\x1b[2J", 10), std::string::npos) << "a name's escape sequence went out";
  EXPECT_NE(visible(ansi).find("Overall Leader: " + std::string(40, 'F') + "  [2J [31mEVIL"),
            std::string::npos);
  EXPECT_NE(visible(ansi).find(" 1. VERYLONGCA 800 "), std::string::npos);
}

TEST_F(ScoresTest, HtmlEscapesAndConvertsNames) {
  PlayerRecord markup = make_player("A", "B", "K1<I>");
  store_text(markup.display_first, "<script>alert(1)</script>");
  store_text(markup.display_last, "Tom &\x07\"Jerry\" M\x81ller");
  mark(markup, 7, 0x10, 0);
  write_competition({markup});
  const std::string page = scores("html");
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt; Tom &amp; &quot;Jerry&quot; Müller"),
            std::string::npos);
  EXPECT_NE(page.find("K1&lt;I&gt;"), std::string::npos);
  EXPECT_EQ(page.find("K1<I>"), std::string::npos);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
}

}  // namespace
}  // namespace qsotrak
