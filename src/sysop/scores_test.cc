/*
 * Runs the sysop program's scores command on small competitions written to the test's files and
 * compares its text, JSON, ANSI and HTML output with expected lines, values and markup. The base
 * fixture writes one competition before each test; a test that needs other players calls
 * write_competition again, which replaces it, and then runs the command. Besides fixed
 * expectations, some tests hold the output against itself: the honor roll against the first ten,
 * and the states marked on the page's map against the JSON list. The tests about wins rely on
 * order: the win or its note must be on disk before the scores are made.
 */
#include "sysop/scores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/sim_files.h"
#include "records/members.h"
#include "records/shared_files.h"
#include "records/win_files.h"
#include "support/sysop_fixture.h"

namespace qsotrak {
namespace {

using namespace testing_players;

// What a terminal shows of a line: the text without its escape sequences.
std::string visible(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    // Only an ESC followed by [ is taken as a sequence. A lone ESC stays in the result, where
    // expect_one_screen reports it as a control character.
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      // Both ESC and [ are stepped over before the search for the final byte, because [ (0x5B)
      // itself lies between @ and ~ and would end the sequence at once.
      i += 2;
      while (i < line.size() && !(line[i] >= '@' && line[i] <= '~')) ++i;
      // Here i stands on the final byte, such as the m of ESC[0;1;34m, and the loop's own ++i
      // passes it. A sequence cut off by the end of the line takes the rest of the line with it.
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
  // The exit code is checked with EXPECT, since ASSERT needs a function returning void. After a
  // failed run the caller still gets whatever was printed.
  std::string scores(const std::string& format) {
    const Run run = sysop({"scores", "--format", format});
    EXPECT_EQ(run.code, 0) << run.err;
    return run.out;
  }
};

// One expected block of the text output. Its first line is also the search key, and the first
// equal line of the output is taken, so it should be a line that does not occur earlier in another
// part.
struct TextCase {
  const char* what;
  std::vector<std::string> lines;  // consecutive lines of the output
};

// A door server's bulletin for one member BBS ranks that member's callers
// only; a tag that is no member is refused.
TEST_F(ScoresTest, OneMembersCallers) {
  std::vector<PlayerRecord> players = {make_player("John", "Smith@W1AW", "K1AAA"),
                                       make_player("John", "Smith@K2BBS", "K2BBB"),
                                       make_player("Mary", "Jones@W1AW", "K1CCC")};
  // In mark's two bit masks the highest bit is the lowest category: the first byte covers 1 to 8,
  // the second 9 to 16. So 0x10 in the first is category 4 (20 m) and 0x80 in the second is
  // category 9 (CW). The other BBS's caller gets 30 states against 10, so a ranking that let him
  // in would show him as leader.
  mark(players[1], 30, 0x10, 0);
  mark(players[0], 10, 0x10, 0);
  write_competition(players);
  // The tag given to --member is looked up among these members, so the file must exist before the
  // command runs.
  write_bytes(MEMBER_FILE, members_file_text({{"W1AW", "The Hub", 4, 15, "h"},
                                              {"K2BBS", "Second", 4, 15, "h"}}));
  // The tag is given in lower case on purpose: it has to find W1AW and the players whose last
  // names end in @W1AW.
  const Run run = sysop({"scores", "--member", "w1aw", "--format", "json"});
  ASSERT_EQ(run.code, 0) << run.err;
  expect_json_at(nlohmann::json::parse(run.out), {{"/categories/4/leader_call", "K1AAA"},
                                                  {"/categories/4/competitors", 1},
                                                  {"/categories/4/top/0/call", "K1AAA"}});
  // The whole output is searched, so the other member's caller may not turn up in any category or
  // in the overall list.
  EXPECT_EQ(run.out.find("K2BBB"), std::string::npos);
  // Without a tag both callers compete again and the one with 30 states leads. Mary Jones has no
  // state and is not counted, hence 2 competitors and not 3.
  const Run all = sysop({"scores", "--format", "json"});
  expect_json_at(nlohmann::json::parse(all.out), {{"/categories/4/leader_call", "K2BBB"},
                                                  {"/categories/4/competitors", 2}});
  const Run unknown = sysop({"scores", "--member", "N0NE"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_EQ(unknown.err, "qsotrak-sysop: N0NE is no member (qsotrak-sysop member list)\n");
}

// Two kinds of count appear here: a band or mode counts states, ALL counts marks over all
// categories. Mary Jones ties John Smith with 12 states on 20 m and stands second there, yet leads
// overall with 17 marks to his 15. Names are expected in code page 437, where \x81 is the u with
// umlaut.
TEST_F(ScoresTest, Text) {
  const std::vector<std::string> out = split_lines(scores("text"), "\n");
  const TextCase cases[] = {
      {"title and when it was made",
       {"Test BBS WAS Competition", "Worked All States competition: standings",
        "Made 12/22/26 00:00"}},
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
    // The first line finds the place, and the rest must follow without a gap. A case that ends in
    // an empty line thereby also proves that its list stops there.
    auto first = std::find(out.begin(), out.end(), c.lines[0]);
    ASSERT_NE(first, out.end()) << c.what << ": no line \"" << c.lines[0] << "\"";
    // Guards the range built below, which would otherwise run past the end of the output when the
    // block is cut short.
    ASSERT_LE(c.lines.size(), static_cast<size_t>(out.end() - first)) << c.what;
    EXPECT_EQ(std::vector<std::string>(first, first + c.lines.size()), c.lines) << c.what;
  }
}

TEST_F(ScoresTest, Json) {
  const nlohmann::json doc = nlohmann::json::parse(scores("json"));
  // The index in categories is the category's number: 0 is ALL, 1 to 8 the bands, 9 to 16 the
  // modes. For ALL, competitors is 4 while its list has 3 entries, because a player without a mark
  // is counted as a competitor but not placed.
  expect_json_at(doc, {
      {"/made", "2026-12-22T00:00:00"},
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
      {"/categories/4/leader_worked",
       {"AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA", "HI", "ID"}},
      {"/categories/3/leader_worked", nlohmann::json::array()},
      {"/tile_map/rows", 8},
      {"/tile_map/columns", 11},
      {"/tile_map/tiles/0", {{"state", "AL"}, {"row", 7}, {"column", 7}}},
      {"/tile_map/tiles/1", {{"state", "AK"}, {"row", 1}, {"column", 1}}},
  });
  EXPECT_EQ(doc["tile_map"]["tiles"].size(), 50u);
  EXPECT_EQ(doc["categories"].size(), 17u);
  EXPECT_EQ(doc["categories"][0]["top"].size(), 3u);
}

TEST_F(ScoresTest, JsonWithoutWinnerOrMarks) {
  // The second argument, false, writes the competition without a latest win. The one player has no
  // mark, so the overall leader is missing as well.
  write_competition({make_player("NORA", "NONE", "N0NE")}, false);
  const nlohmann::json doc = nlohmann::json::parse(scores("json"));
  EXPECT_TRUE(doc["latest_win"].is_null());
  EXPECT_TRUE(doc["overall_leader"].is_null());
  // The missing winner and overall leader are null, but an empty category keeps the honor roll's
  // dashes as its leader.
  EXPECT_EQ(doc["categories"][4]["leader_call"], "-----");
}

// One screen: 23 lines of at most 79 columns, each ending CR LF, so that
// the BBS's prompt still fits on a 24-line screen; no control character but
// the escape sequences and the line ends.
void expect_one_screen(const std::string& ansi) {
  // With a start position of 0, rfind can match at the very beginning only, which makes this a
  // test for the prefix.
  EXPECT_EQ(ansi.rfind("\x1b[0m\x1b[2J\x1b[H", 0), 0u) << "clears the screen first";
  EXPECT_EQ(ansi.substr(ansi.size() - 2), "\r\n");
  const std::vector<std::string> lines = split_lines(ansi, "\r\n");
  EXPECT_EQ(lines.size(), 23u);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Bytes equal columns here, since code page 437 has one byte for each character. The 79 are
    // the 77 columns inside the box and its two sides.
    const std::string shown = visible(lines[i]);
    EXPECT_EQ(shown.size(), 79u) << "line " << i + 1 << ": " << shown;
    for (char c : shown) {
      // The cast matters where char is signed: the box characters, such as 0xC9, would be negative
      // and count as below 0x20.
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
  // Rows count from 1. Band i stands on row 5 + i beside mode i + 8, so 20 m (4) shares row 9 with
  // SSTV (12). A top ten entry takes 19 columns, and four of them with the leading blank fill the
  // 77 exactly, which is why the blanks in row 20 are spelled out.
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
      {23, "\xCD Made 12/22/26 00:00 \xCD\xBC"},
  };
  for (const Row& r : rows) {
    EXPECT_NE(visible(lines[r.row - 1]).find(r.text), std::string::npos)
        << "row " << r.row << " lacks \"" << r.text << "\": " << visible(lines[r.row - 1]);
  }
}

TEST_F(ScoresTest, AnsiStaysOneScreenWithLongAndHostileTexts) {
  // The call is longer than the ten columns it gets in the top ten, and the name carries escape
  // sequences that would clear the screen and change the colour if they reached a terminal.
  PlayerRecord long_name = make_player("A", "B", "VERYLONGCALLSIGN1234");
  store_text(long_name.display_first, std::string(40, 'F').c_str());
  store_text(long_name.display_last, "\x1b[2J\x1b[31mEVIL");
  // All 50 states in all 16 bands and modes give 800 marks, which fills the three columns of the
  // count.
  mark(long_name, 50, 0xFF, 0xFF);
  write_competition({long_name});
  const std::string ansi = scores("ansi");
  expect_one_screen(ansi);
  // The bulletin's own clear-screen sequence starts at byte 4, after the four bytes of ESC[0m.
  // Searching from 10 passes it, so a hit can come only from the player's name.
  EXPECT_EQ(ansi.find("\x1b[2J", 10), std::string::npos) << "a name's escape sequence went out";
  // Each ESC has become a blank and the harmless rest of its sequence is printed. Of the two
  // blanks before [2J, one separates the names and one replaces the ESC. The row is cut at 77
  // columns, after the part compared here.
  EXPECT_NE(visible(ansi).find("Overall Leader: " + std::string(40, 'F') + "  [2J [31mEVIL"),
            std::string::npos);
  EXPECT_NE(visible(ansi).find(" 1. VERYLONGCA 800 "), std::string::npos);
}

// A member's caller leads as CALL@TAG in the text, the ANSI screen and the
// page; JSON gives his call alone in leader_call and his BBS's tag in
// leader_member, null for a leader by call sign alone.
TEST_F(ScoresTest, MembersCallersLeadWithTheirTag) {
  // The lengths are chosen to fill the value's 24 columns to the last: ten for the call, nine for
  // @HUBBBS01 and five for the count with its blank, " [30]".
  std::vector<PlayerRecord> players = {make_player("John", "Smith@HUBBBS01", "K1ABCDEFGH"),
                                       make_player("Mary", "Jones", "KB9XYZ")};
  mark(players[0], 30, 0x10, 0x10);  // 20 m and SSTV
  mark(players[1], 5, 0, 0x80);      // CW
  write_competition(players, false);

  expect_json_at(nlohmann::json::parse(scores("json")),
                 {{"/categories/4/leader_call", "K1ABCDEFGH"},
                  {"/categories/4/leader_member", "HUBBBS01"},
                  {"/categories/9/leader_call", "KB9XYZ"},
                  {"/categories/9/leader_member", nullptr},
                  {"/categories/3/leader_call", "-----"},
                  {"/categories/3/leader_member", nullptr},
                  {"/overall_leader/call", "K1ABCDEFGH"},
                  {"/overall_leader/member", "HUBBBS01"}});

  const std::vector<std::string> text = split_lines(scores("text"), "\n");
  for (const std::string& line :
       {std::string("  Overall leader: John Smith@HUBBBS01, K1ABCDEFGH"),
        std::string("  20 Meter    K1ABCDEFGH@HUBBBS01       30            1  01/01/26"),
        std::string("  CW          KB9XYZ                     5            1  01/01/26")}) {
    EXPECT_NE(std::find(text.begin(), text.end(), line), text.end()) << line;
  }

  const std::string ansi = scores("ansi");
  expect_one_screen(ansi);
  // Index 8 is row 9. The three blanks before SSTV are one that pads the band's value from 24 to
  // 25 columns and two that begin the mode's label.
  const std::string row = visible(split_lines(ansi, "\r\n")[8]);
  EXPECT_NE(row.find("20 Meter  : K1ABCDEFGH@HUBBBS01 [30]   SSTV      : K1ABCDEFGH@HUBBBS01 [30]"),
            std::string::npos)
      << row;
  // A leader without a tag keeps the call padded to ten columns, so the counts of such leaders
  // stay in line.
  EXPECT_NE(visible(split_lines(ansi, "\r\n")[5]).find("CW        : KB9XYZ     [5]"),
            std::string::npos);

  // The blank after the call shows that the tag is not repeated there, as the name already has it.
  // On the page, the closing tag right after the call proves the same.
  EXPECT_NE(visible(ansi).find("Overall Leader: John Smith@HUBBBS01, K1ABCDEFGH "), std::string::npos);

  const std::string html = scores("html");
  EXPECT_NE(html.find("<td>K1ABCDEFGH@HUBBBS01</td>"), std::string::npos);
  EXPECT_NE(html.find("John Smith@HUBBBS01</strong>, K1ABCDEFGH</p>"), std::string::npos);
}

TEST_F(ScoresTest, HtmlEscapesAndConvertsNames) {
  PlayerRecord markup = make_player("A", "B", "K1<I>");
  store_text(markup.display_first, "<script>alert(1)</script>");
  // The bell character, \x07, must come out as a blank between the ampersand and the quotation
  // mark, and \x81 as a UTF-8 letter. Each of the characters &, < and " has to arrive as an
  // entity.
  store_text(markup.display_last, "Tom &\x07\"Jerry\" M\x81ller");
  mark(markup, 7, 0x10, 0);
  write_competition({markup});
  const std::string page = scores("html");
  // The search leaves out the closing bracket, so a script element with attributes would be found
  // too.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt; Tom &amp; &quot;Jerry&quot; Müller"),
            std::string::npos);
  EXPECT_NE(page.find("K1&lt;I&gt;"), std::string::npos);
  EXPECT_EQ(page.find("K1<I>"), std::string::npos);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
}

// The leader in the honor roll is the first of the category's first ten,
// with the same count, in every category.
void expect_honor_roll_agrees_with_first_ten(const nlohmann::json& doc) {
  for (const auto& c : doc["categories"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    if (c["top"].empty()) {
      EXPECT_EQ(c["leader_call"], "-----");
      EXPECT_EQ(c["leader_count"], 0);
      // An empty band or mode must have no competitors. ALL is compared with itself, which leaves
      // its number open, because players without a mark count as its competitors.
      EXPECT_EQ(c["competitors"], c["category"] == 0 ? c["competitors"] : nlohmann::json(0));
    } else {
      EXPECT_EQ(c["leader_call"], c["top"][0]["call"]);
      EXPECT_EQ(c["leader_count"], c["top"][0]["count"]);
    }
  }
}

class ScoresAfterAWinTest : public ScoresTest {
 protected:
  static constexpr int TWENTY_METERS = 4;
  // Win Ner has just won 20 m: the door has recorded the win, and SYSTEM.DAT
  // still holds the standings of his save, which name him 20 m leader with
  // 50, until the next visit's save.
  void SetUp() override {
    ScoresTest::SetUp();
    write_competition_before_a_win();
  }
  // Records the win and then checks the premise of the test: SYSTEM.DAT still says 50 for 20 m.
  // Scores that copied the stored standings would therefore show the winner as leader, and the
  // expectations of an empty category would fail.
  void win() {
    ASSERT_TRUE(record_category_win(TWENTY_METERS, "12/24/26"));
    reset_layers_under_test();
    ASSERT_EQ(standings_on_disk().leader_count[TWENTY_METERS], 50) << "the standings lag";
  }
};

TEST_F(ScoresAfterAWinTest, HonorRollAndFirstTenAgree) {
  win();
  const nlohmann::json doc = nlohmann::json::parse(scores("json"));
  expect_json_at(doc, {
      {"/latest_win/name", "WIN NER"},
      {"/latest_win/category", TWENTY_METERS},
      {"/categories/4/leader_call", "-----"},
      {"/categories/4/leader_count", 0},
      {"/categories/4/competitors", 0},
      {"/categories/4/begin_date", "12/24/26"},
      {"/categories/4/top", nlohmann::json::array()},
      {"/categories/0/leader_call", "KB9XYZ"},
      {"/categories/0/competitors", 5},
      {"/overall_leader/name", "MARY JONES"},
  });
  expect_honor_roll_agrees_with_first_ten(doc);

  const std::vector<std::string> text = split_lines(scores("text"), "\n");
  for (const std::string& line :
       {std::string("  20 Meter    -----                      0            0  12/24/26"),
        std::string("  Overall leader: MARY JONES, KB9XYZ")}) {
    EXPECT_NE(std::find(text.begin(), text.end(), line), text.end()) << line;
  }
  // The line right after the heading must be the notice, so no player may be left in the list of
  // the category just won.
  const auto twenty = std::find(text.begin(), text.end(), "First ten: 20 Meter (states)");
  ASSERT_NE(twenty, text.end());
  EXPECT_EQ(*(twenty + 1), "  Nobody has a state here yet.");
}

// A win noted in QSOTRAK.LCK and not yet carried out (its door was killed,
// or is recording it right now): the scores show it carried out, as the
// next door will, and change no file.
TEST_F(ScoresAfterAWinTest, NotedWinIsShownCarriedOut) {
  // Opening the winner's temporary file fails as on a full disk. The recording stops with exit
  // code 1 at a point where the note is already in the lock file but the win is not yet carried
  // out.
  sim.disk.fail(FileOp::open, 0, ENOSPC, WINNER_TEMP_FILE);
  ASSERT_EQ(exit_code_of([] { record_category_win(TWENTY_METERS, "12/24/26"); }), 1);
  sim.disk.clear_faults();
  reset_layers_under_test();
  // Taken after the interrupted recording and before the scores are made, so that the comparison
  // at the end covers just what the scores command does.
  const auto before = files_now();
  // Without a note in the lock file there would be nothing to carry out, and the test would not
  // reach the case it is for.
  ASSERT_NE(read_bytes(LOCK_FILE), "");

  const nlohmann::json doc = nlohmann::json::parse(scores("json"));
  expect_json_at(doc, {
      {"/latest_win/name", "WIN NER"},
      {"/latest_win/date", "12/24/26"},
      {"/categories/4/begin_date", "12/24/26"},
      {"/categories/4/top", nlohmann::json::array()},
      {"/categories/4/leader_call", "-----"},
  });
  expect_honor_roll_agrees_with_first_ten(doc);
  EXPECT_EQ(files_now(), before);
  EXPECT_NE(read_bytes(LOCK_FILE), "") << "left for the next door";
}

TEST_F(ScoresTest, TheLeadersWorkedStatesAreThoseTheMapMarks) {
  const nlohmann::json doc = nlohmann::json::parse(scores("json"));
  const std::string page = scores("html");
  for (const auto& c : doc["categories"]) {
    // The closing quotation mark belongs to the key: it keeps category-1 from matching
    // category-16, and category-3 from matching the category-3-empty of the line that names the
    // empty categories.
    const std::string id = "id=\"category-" + std::to_string(c["category"].get<int>()) + "\"";
    const size_t at = page.find(id);
    if (c["top"].empty()) {
      EXPECT_EQ(at, std::string::npos) << "no section of its own for " << id;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << id;
    const std::string section = page.substr(at, page.find("</section>", at) - at);
    std::vector<std::string> marked;
    // Left open at the end because more may follow the class within the tag. The state's two
    // letters are then read from just after the next closing bracket.
    const std::string tile = "<span class=\"w\"";
    for (size_t t = section.find(tile); t != std::string::npos; t = section.find(tile, t + 1)) {
      const size_t code = section.find('>', t) + 1;
      marked.push_back(section.substr(code, 2));
    }
    // The lists are compared in order, so the map's tiles must come in the same sequence of states
    // as the JSON list.
    EXPECT_EQ(nlohmann::json(marked), c["leader_worked"]) << id;
    // ALL counts marks, as the table beside the map does; the caption says
    // both its marks and the states the map shows.
    const std::string call = c["leader_call"].get<std::string>();
    const std::string states = std::to_string(marked.size()) + " of 50 states";
    const std::string caption =
        c["category"] == 0 ? std::to_string(c["leader_count"].get<int>()) + " marks, in " + states
                           : states;
    EXPECT_NE(section.find("<figcaption>" + call + ": " + caption + "</figcaption>"),
              std::string::npos)
        << id;
  }
}

// The first ten over a file of several blocks: of equal counts the
// earlier record first, wherever the records lie, and a later one placed
// only with a greater count. A win noted in QSOTRAK.LCK clears its category
// in every record as the records are read: the player who led overall by
// his CW marks alone falls out of the overall list.
TEST_F(ScoresTest, FirstTenOverTheWholeFileBreakTiesByTheEarlierRecord) {
  std::vector<PlayerRecord> players;
  for (int i = 0; i < 700; ++i) {
    const std::string n = std::to_string(i);
    players.push_back(make_player(std::string("P").append(n).c_str(),
                                  std::string("L").append(n).c_str(),
                                  std::string("K").append(n).append("X").c_str()));
  }
  // Record 5 leads with 7. Record 698, near the end of the file, has 6 and must still pass the
  // earlier records with 5.
  mark(players[5], 7, 0x10, 0);
  mark(players[698], 6, 0x10, 0);
  // Twelve players tie at 5, but only eight places are left after the two above, so records 470,
  // 480, 490 and 499 drop out.
  for (int i : {10, 20, 229, 300, 310, 320, 456, 457, 470, 480, 490, 499}) {
    mark(players[i], 5, 0x10, 0);
  }
  // These 30 marks are in CW alone: record 600 leads overall and does not appear on 20 m.
  mark(players[600], 30, 0, 0x80);
  write_competition(players, false);

  auto places = [](const nlohmann::json& top) {
    std::vector<std::pair<int, int>> records;
    for (const auto& p : top) records.emplace_back(p["record"].get<int>(), p["count"].get<int>());
    return records;
  };
  const std::vector<std::pair<int, int>> twenty = {{5, 7},    {698, 6}, {10, 5},  {20, 5},
                                                    {229, 5}, {300, 5}, {310, 5}, {320, 5},
                                                    {456, 5}, {457, 5}};
  nlohmann::json doc = nlohmann::json::parse(scores("json"));
  EXPECT_EQ(places(doc["categories"][4]["top"]), twenty);
  // Record 600 takes the first overall place and moves the others down by one. The tenth of the 20
  // m list, record 457, falls off, hence end() - 1.
  std::vector<std::pair<int, int>> overall = {{600, 30}};
  overall.insert(overall.end(), twenty.begin(), twenty.end() - 1);
  EXPECT_EQ(places(doc["categories"][0]["top"]), overall);
  EXPECT_EQ(doc["categories"][0]["leader_call"], "K600X");
  expect_honor_roll_agrees_with_first_ten(doc);

  // The note is written by hand, as if a door had stopped right after noting the win. Nothing else
  // on disk changes between the two runs.
  WinnerBlock won{};
  store_text(won.winner_name, "P600 L600");
  store_text(won.winner_call, "K600X");
  store_text(won.win_date, "12/24/26");
  won.win_category = 9;  // CW
  uint8_t note[WIN_NOTE_SIZE];
  encode_win_note(won, note);
  // The length is passed along because the note is binary, and a zero byte in it would otherwise
  // end the string early.
  write_bytes(LOCK_FILE, std::string(reinterpret_cast<const char*>(note), sizeof note));
  doc = nlohmann::json::parse(scores("json"));
  EXPECT_EQ(places(doc["categories"][4]["top"]), twenty);
  // With his CW marks cleared, record 600 has none left. Everyone moves up, record 457 returns in
  // tenth place, and the overall list equals that of 20 m.
  EXPECT_EQ(places(doc["categories"][0]["top"]), twenty);
  EXPECT_TRUE(doc["categories"][9]["top"].empty());
  EXPECT_EQ(doc["categories"][0]["leader_call"], "K5X");
  EXPECT_EQ(doc["categories"][9]["begin_date"], "12/24/26");
  expect_honor_roll_agrees_with_first_ten(doc);
}

}  // namespace
}  // namespace qsotrak
