/*
 * Runs the needs command on a small competition on the simulated disk and checks its text, JSON
 * and HTML output, its refusals and its treatment of a noted win. NeedsTest writes the competition
 * before each test, and its needs helper expects a run without errors and returns the output. The
 * refusal tests build their own directory from the name of the case. Several tests compare the
 * files before and after a run, because the command must leave the door's files alone. John, with
 * twelve states on 20 m and three in CW, gives most of the expected numbers.
 */
#include "sysop/needs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/sim_files.h"
#include "records/shared_files.h"
#include "records/win_files.h"
#include "support/sysop_fixture.h"

namespace qsotrak {
namespace {

using namespace testing_players;

// The part of a page from its section `id` to the section's end.
std::string section_of(const std::string& page, const std::string& id) {
  const size_t from = page.find("<section class=\"category\" id=\"" + id + "\">");
  // A section that is not on the page gives an empty string, so the searches made in it fail
  // instead of matching another category.
  if (from == std::string::npos) return "";
  return page.substr(from, page.find("</section>", from) - from);
}

size_t count_of(const std::string& text, const std::string& piece) {
  size_t n = 0;
  // Moves on by one character after each find, so overlapping matches would count too; the pieces
  // searched for here cannot overlap themselves.
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

class NeedsTest : public SysopTest {
 protected:
  // The base fixture is set up first, since the competition is written into the directory it
  // prepares.
  void SetUp() override {
    SysopTest::SetUp();
    write_competition(small_competition());
  }
  std::string needs(const std::string& first, const std::string& last, const std::string& format) {
    const Run run = sysop({"needs", first, last, "--format", format});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return run.out;
  }
};

// John: the first twelve states on 20 m, the first three in CW.
TEST_F(NeedsTest, TextListsEachCategorysNeededStatesAndAllApart) {
  const std::string out = needs("john", "SMITH", "text");
  const std::vector<std::string> lines = split_lines(out, "\n");
  // Each entry is a block of lines that must stand together in this order; the categories between
  // the blocks are not compared. The blank lines inside the blocks check the spacing between
  // categories as well.
  const std::vector<std::vector<std::string>> runs = {
      {"Test BBS WAS Competition", "States still needed by JOHN SMITH (W1AW)",
       "Made 12/22/26 00:00", "", "80 Meter    0 of 50, needs 50 (contacts from 01/01/26):",
       "  AL AK AZ AR CA CO CT DE FL GA HI ID IL IN IA KS KY LA ME MD MA MI MN MS MO",
       "  MT NE NV NH NJ NM NY NC ND OH OK OR PA RI SC SD TN TX UT VT VA WA WV WI WY", ""},
      {"20 Meter    12 of 50, needs 38 (contacts from 01/01/26):",
       "  IL IN IA KS KY LA ME MD MA MI MN MS MO MT NE NV NH NJ NM NY NC ND OH OK OR",
       "  PA RI SC SD TN TX UT VT VA WA WV WI WY", ""},
      {"CW          3 of 50, needs 47 (contacts from 01/01/26):"},
      {"RTTY        0 of 50, needs 50 (contacts from 01/01/26):"},
      {"ALL is never won; shown for it are the states without any mark, on any",
       "band or in any mode.", "ALL         12 of 50 marked, 38 without a mark:",
       "  IL IN IA KS KY LA ME MD MA MI MN MS MO MT NE NV NH NJ NM NY NC ND OH OK OR",
       "  PA RI SC SD TN TX UT VT VA WA WV WI WY"},
  };
  for (const std::vector<std::string>& run : runs) {
    // std::search finds the whole block as neighbouring lines, so a stray line inside it makes the
    // test fail.
    EXPECT_NE(std::search(lines.begin(), lines.end(), run.begin(), run.end()), lines.end())
        << run.front() << "\n" << out;
  }
  EXPECT_EQ(lines.back(), "  PA RI SC SD TN TX UT VT VA WA WV WI WY") << "ALL comes last";
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;

  // A category with every state: nothing to list.
  std::vector<PlayerRecord> players = small_competition();
  // Gives John the 40 m mark in all 50 states. One mark of any kind is enough for ALL, so ALL has
  // nothing left to list either.
  mark(players[0], STATE_COUNT, 0x40, 0);
  write_competition(players);
  const std::vector<std::string> full = split_lines(needs("John", "Smith", "text"), "\n");
  EXPECT_NE(std::find(full.begin(), full.end(), "40 Meter    50 of 50, needs none"), full.end());
  EXPECT_EQ(full.back(), "ALL         50 of 50 marked, 0 without a mark");
}

TEST_F(NeedsTest, JsonGivesTheSameForScripts) {
  // He is found by the names the BBS gives, Hans Muller, while the name shown is the one with the
  // umlaut; that also checks the change from code page 437 to UTF-8.
  const nlohmann::json doc = nlohmann::json::parse(needs("Hans", "Muller", "json"));
  std::vector<std::string> rtty_needed;
  // Hans has worked the first two states in RTTY, so the needed codes run from index 2 to the end,
  // 48 in all. He has no other marks, which is why the same list is expected for ALL.
  for (StateIndex s = 2; s < STATE_COUNT; ++s) rtty_needed.push_back(STATE_CODES[s]);
  expect_json_at(doc, {
      {"/made", "2026-12-22T00:00:00"},
      {"/title", "Test BBS WAS Competition"},
      {"/player/record", 2},
      {"/player/first_name", "HANS"},
      {"/player/name", "HANS Müller"},
      {"/player/call", "DL1ABC"},
      {"/categories/0/category", 1},
      {"/categories/15/category", 16},
      {"/categories/15/name", "RTTY"},
      {"/categories/15/begin_date", "01/01/26"},
      {"/categories/15/worked", 2},
      {"/categories/15/needed", rtty_needed},
      {"/all/category", 0},
      {"/all/worked", 2},
      {"/all/needed", rtty_needed},
  });
  EXPECT_EQ(doc["categories"].size(), 16u);
  EXPECT_EQ(doc["categories"][3]["needed"].size(), 50u) << "20 m";
}

// Each category's map is the scores page's tile map, its needed states
// marked; names are escaped.
TEST_F(NeedsTest, HtmlMarksTheNeededStatesOnEachMap) {
  std::vector<PlayerRecord> players = small_competition();
  // Changes the name that is shown, not the one the lookup uses, so John Smith still finds the
  // record and the markup has to come out escaped.
  store_text(players[0].display_first, "<b>JOHN</b>");
  write_competition(players);
  const std::string page = needs("John", "Smith", "html");
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(page.find("<h1>States needed by &lt;b&gt;JOHN&lt;/b&gt; SMITH (W1AW)</h1>"),
            std::string::npos);
  // One map for each of the 16 categories and one for ALL.
  EXPECT_EQ(count_of(page, "<div class=\"map\""), 17u);

  const std::string twenty = section_of(page, "category-4");
  // The section has one span for each state. The 38 with the class are the needed ones, which
  // leaves 12 tiles without it, Alabama among them.
  EXPECT_EQ(count_of(twenty, "<span"), 50u);
  EXPECT_EQ(count_of(twenty, "<span class=\"need\""), 38u);
  EXPECT_NE(twenty.find("<span style=\"grid-row: 7; grid-column: 7\" title=\"ALABAMA\">AL</span>"),
            std::string::npos)
      << "worked: not marked";
  EXPECT_NE(twenty.find("<span class=\"need\" style=\"grid-row: 8; grid-column: 4\" "
                        "title=\"TEXAS\">TX</span>"),
            std::string::npos);
  EXPECT_NE(twenty.find("W1AW: needs 38 of 50 states"), std::string::npos);
  EXPECT_NE(twenty.find("contacts count from 01/01/26"), std::string::npos);
  EXPECT_EQ(count_of(section_of(page, "category-16"), "<span class=\"need\""), 50u);

  const std::string all = section_of(page, "category-0");
  EXPECT_NE(all.find("ALL is never won"), std::string::npos);
  // The same 38 as on 20 m, because his three CW states are among the twelve he worked there.
  EXPECT_EQ(count_of(all, "<span class=\"need\""), 38u);
  EXPECT_GT(page.find("id=\"category-0\""), page.find("id=\"category-16\"")) << "ALL comes last";
}

// He is found as the door finds him: letter case aside, the first record
// of his names; the lookup and the files read change nothing.
TEST_F(NeedsTest, TheFirstRecordOfHisNamesAsTheDoorFindsHim) {
  std::vector<PlayerRecord> players = small_competition();
  // A second John Smith, placed last and with another call sign and more marks, so taking the
  // wrong record would show in the record number and the call.
  PlayerRecord again = make_player("John", "Smith", "K2ND");
  mark(again, STATE_COUNT, 0x10, 0);
  players.push_back(again);
  write_competition(players);
  const auto before = files_now();
  const nlohmann::json doc = nlohmann::json::parse(needs("JOHN", "smith", "json"));
  EXPECT_EQ(doc["player"]["record"], 0);
  EXPECT_EQ(doc["player"]["call"], "W1AW");
  EXPECT_EQ(doc["categories"][3]["worked"], 12);
  EXPECT_EQ(files_now(), before);
}

struct Refusal {
  const char* name;
  std::vector<std::string> args;
  int code;
  std::string err;
};

// The parameter comes in through WithParamInterface because SysopTest is already a test class;
// TestWithParam would bring in the Test base a second time.
class NeedsRefusalTest : public SysopTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(NeedsRefusalTest, SaysWhyAndWritesNothing) {
  const Refusal& r = GetParam();
  // The name of the case also chooses the directory it runs in, so renaming a case here or in the
  // list below changes what it tests.
  const std::string name = r.name;
  if (name != "NoDoorDirectory") write_competition(small_competition());
  if (name == "NoPlayerFile") std::remove(PLAYER_FILE);
  // Writes the player file without a configuration, so exit code 2 can come only from the missing
  // QSOTRAK.CFG and not from an unknown player.
  if (name == "NoDoorDirectory") write_bytes(PLAYER_FILE, images(small_competition()));
  if (name == "UnreadablePlayerFile") sim.disk.fail(FileOp::read, 0, EIO, PLAYER_FILE);
  // Taken after the case has set up its files, so the comparison shows what the command itself
  // changed.
  const auto before = files_now();
  const Run run = sysop(r.args);
  EXPECT_EQ(run.code, r.code);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, r.err);
  EXPECT_EQ(files_now(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, NeedsRefusalTest,
    ::testing::Values(
        Refusal{"UnknownPlayer", {"needs", "Nobody", "Here"}, 1,
                "qsotrak-sysop: Nobody Here is not in QSOTRAK.DAT\n"},
        Refusal{"LastNameOfAnother", {"needs", "John", "Jones"}, 1,
                "qsotrak-sysop: John Jones is not in QSOTRAK.DAT\n"},
        Refusal{"NoPlayerFile", {"needs", "John", "Smith"}, 1,
                "qsotrak-sysop: John Smith is not in QSOTRAK.DAT\n"},
        Refusal{"NoDoorDirectory", {"needs", "John", "Smith", "--format", "html"}, 2,
                "qsotrak-sysop: QSOTRAK.CFG: missing or unreadable; without it the door stops "
                "with its configuration error (is this the door's directory?)\n"},
        Refusal{"UnreadablePlayerFile", {"needs", "John", "Smith"}, 1,
                "qsotrak-sysop: cannot read QSOTRAK.DAT: Input/output error\n"},
        Refusal{"NoLastName", {"needs", "John"}, 1,
                "qsotrak-sysop: LAST is required\nRun qsotrak-sysop --help for more.\n"},
        Refusal{"UnknownFormat", {"needs", "John", "Smith", "--format", "csv"}, 1,
                "qsotrak-sysop: --format: csv not in {text,json,html}\n"
                "Run qsotrak-sysop --help for more.\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// A win noted in QSOTRAK.LCK and not yet carried out: his needs are shown
// as the next door leaves them, the category restarted from the day of the
// win, and no file is changed.
TEST_F(NeedsTest, NotedWinIsShownCarriedOut) {
  write_competition_before_a_win();
  // With this file not to be opened, recording the win stops partway: the program ends with 1 and
  // the note stays in QSOTRAK.LCK. The check further down that the lock file is not empty makes
  // sure that there is a note to carry out.
  sim.disk.fail(FileOp::open, 0, ENOSPC, WINNER_TEMP_FILE);
  ASSERT_EQ(exit_code_of([] { record_category_win(4, "12/24/26"); }), 1);
  sim.disk.clear_faults();
  reset_layers_under_test();
  const auto before = files_now();
  ASSERT_NE(read_bytes(LOCK_FILE), "");

  nlohmann::json doc = nlohmann::json::parse(needs("Win", "Ner", "json"));
  EXPECT_EQ(doc["categories"][3]["worked"], 0);
  EXPECT_EQ(doc["categories"][3]["begin_date"], "12/24/26");
  EXPECT_EQ(doc["all"]["worked"], 0) << "20 m was all he had";
  // John did not win, yet his 20 m count is 0 as well, since the restart applies to all players.
  // His three CW states stay, because just the won category's bits are cleared.
  doc = nlohmann::json::parse(needs("John", "Smith", "json"));
  EXPECT_EQ(doc["categories"][3]["worked"], 0);
  EXPECT_EQ(doc["categories"][8]["worked"], 3) << "CW stays";
  EXPECT_EQ(files_now(), before);
}

TEST_F(NeedsTest, OutputFileIsThePageWritten) {
  const Run run = sysop({"needs", "John", "Smith", "--format", "html", "-o", "john.html"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // The second run prints the page to the standard output, and the two must agree byte for byte,
  // the time of making included.
  EXPECT_EQ(read_file("john.html"), needs("John", "Smith", "html"));
}

}  // namespace
}  // namespace qsotrak
