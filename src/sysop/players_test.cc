#include "sysop/players.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "support/sysop_fixture.h"

namespace qsotrak {
namespace {

using namespace testing_players;

std::vector<std::string> lines_of(const std::string& text) {
  EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line has no line end";
  return split_lines(text, "\n");
}

class PlayersTest : public SysopTest {
 protected:
  void SetUp() override {
    SysopTest::SetUp();
    std::vector<PlayerRecord> players = small_competition();
    players[0].band_select = 0x10;  // John left the board on 20 m
    players[0].mode_select = 0x00;
    players[2].band_select = 0x00;  // Hans in the eighth mode
    players[2].mode_select = 0x01;
    PlayerRecord odd = make_player("ODD", "Name, \"Q\"", "K9ODD");
    odd.band_select = 0x30;  // no category of the board
    odd.mode_select = 0x00;
    players.push_back(odd);
    write_competition(players);
  }
  std::string players(const std::string& format) {
    const Run run = sysop({"players", "--format", format});
    EXPECT_EQ(run.code, 0) << run.err;
    return run.out;
  }
};

// Two lines a player within 80 columns: the record, his names as the BBS
// gives them, call sign, selection and lock-out; then his 17 counts.
TEST_F(PlayersTest, Text) {
  write_bytes(LOCKOUT_LIST_FILE, "mary jones\r\nJOHN SMITHSON\r\nHANS MULLER  moved away\r\n");
  const std::vector<std::string> lines = lines_of(players("text"));
  const std::vector<std::string> expected = {
      "   #  Name                            Call          Selection",
      "       ALL  80  40  30  20  17  15  12  10  CW SSB Dig SST QRP  YL OSC RTT",
      "   0  JOHN SMITH                      W1AW          20 Meter",
      "        15   0   0   0  12   0   0   0   0   3   0   0   0   0   0   0   0",
      "   1  MARY JONES                      KB9XYZ        ALL  locked out",
      "        17   0   5   0  12   0   0   0   0   0   0   0   0   0   0   0   0",
      "   2  HANS MULLER                     DL1ABC        RTTY  locked out",
      "         2   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   2",
      "   3  NORA NONE                       N0NE          ALL",
      "         0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0",
      "   4  ODD Name, \"Q\"                   K9ODD         ALL (30 00)",
      "         0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0",
  };
  EXPECT_EQ(lines, expected);
}

// The longest names and call sign still fit 80 columns, the names whole:
// what does not fit its line goes on over the next. The lock-out list
// names him, but the door reads a list line in pieces of 79 characters,
// so that names of 81 never match: he is not locked out.
TEST_F(PlayersTest, TextFitsEightyColumnsWithNamesWhole) {
  const std::string first(40, 'F');
  const std::string last = "VAN DER " + std::string(32, 'L');
  const std::string call(20, 'C');
  PlayerRecord longest = make_player(first.c_str(), last.c_str(), call.c_str());
  write_competition({longest});
  write_bytes(LOCKOUT_LIST_FILE, first + " " + last + "\r\n");
  const std::vector<std::string> lines = lines_of(players("text"));
  const std::vector<std::string> expected = {
      "   #  Name                            Call          Selection",
      "       ALL  80  40  30  20  17  15  12  10  CW SSB Dig SST QRP  YL OSC RTT",
      "   0  " + first + " VAN DER",
      "      " + std::string(32, 'L'),
      "      " + call + "  ALL",
      "         0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0",
  };
  EXPECT_EQ(lines, expected);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
}

TEST_F(PlayersTest, Csv) {
  const std::vector<std::string> lines = lines_of(players("csv"));
  const std::vector<std::string> expected = {
      "record,first_name,last_name,display_name,call_sign,selection,ALL,80 Meter,40 Meter,"
      "30 Meter,20 Meter,17 Meter,15 Meter,12 Meter,10 Meter,CW,SSB,Digital,SSTV,QRP,YL,OSCAR,"
      "RTTY",
      "0,JOHN,SMITH,JOHN SMITH,W1AW,20 Meter,15,0,0,0,12,0,0,0,0,3,0,0,0,0,0,0,0",
      "1,MARY,JONES,MARY JONES,KB9XYZ,ALL,17,0,5,0,12,0,0,0,0,0,0,0,0,0,0,0,0",
      "2,HANS,MULLER,HANS Müller,DL1ABC,RTTY,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2",
      "3,NORA,NONE,NORA NONE,N0NE,ALL,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
      "4,ODD,\"Name, \"\"Q\"\"\",\"ODD Name, \"\"Q\"\"\",K9ODD,ALL (30 00),"
      "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
  };
  EXPECT_EQ(lines, expected);
}

// A name that a spreadsheet program would take for a formula, its first
// character one of = + - @ (or a tab or CR), is quoted with a single quote
// in front, which such programs show as text; the same characters further
// on change nothing. The eighth mode's name is a cell of the header.
TEST_F(PlayersTest, CsvCellsAreNeverTakenForFormulas) {
  write_config("Test BBS WAS Competition", "=1+1", "01/01/26");
  write_bytes(PLAYER_FILE, images({make_player("=HYPERLINK(\"http://x\",\"y\")", "+SUM", "@W1AW"),
                                   make_player("-2", "\tTAB", "K1A=B"),
                                   make_player("A+B", "C-D", "E@F")}));
  const std::vector<std::string> lines = lines_of(players("csv"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[0].ends_with(",OSCAR,\"'=1+1\"")) << lines[0];
  const std::string zeros = ",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
  EXPECT_EQ(lines[1], "0,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",\"'+SUM\","
                      "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\") +SUM\",\"'@W1AW\",ALL" + zeros);
  EXPECT_EQ(lines[2], "1,\"'-2\",\"'\tTAB\",\"'-2 \tTAB\",K1A=B,ALL" + zeros);
  EXPECT_EQ(lines[3], "2,A+B,C-D,A+B C-D,E@F,ALL" + zeros);
}

TEST_F(PlayersTest, Json) {
  write_bytes(LOCKOUT_LIST_FILE, "MARY JONES\r\n");
  const nlohmann::json doc = nlohmann::json::parse(players("json"));
  expect_json_at(doc, {
      {"/categories/16", "RTTY"},
      {"/players/0/first_name", "JOHN"},
      {"/players/0/call_sign", "W1AW"},
      {"/players/0/selection", 4},
      {"/players/0/locked_out", false},
      {"/players/1/locked_out", true},
      {"/players/0/band_select", 0x10},
      {"/players/0/counts", {15, 0, 0, 0, 12, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}},
      {"/players/2/display_name", "HANS Müller"},
      {"/players/2/selection", 16},
      {"/players/4/last_name", "Name, \"Q\""},
      {"/players/4/selection", 0},
      {"/players/4/band_select", 0x30},
  });
  EXPECT_EQ(doc["players"].size(), 5u);
}

// The JSON is laid out exactly as the JSON library lays out the document
// it reads back, whatever bytes the names hold (every byte value from 1
// to 255 here, among more records than one block), and with no players.
TEST_F(PlayersTest, JsonIsLaidOutAsTheLibraryLaysItOut) {
  write_config("Test BBS\x01 \"WAS\"", "R\\TTY\x7f", "01/01/26");
  std::vector<PlayerRecord> records;
  for (int i = 0; i < 300; ++i) {
    char name[4] = {static_cast<char>(1 + i % 255), 'a', static_cast<char>(255 - i % 255), '\0'};
    PlayerRecord r = make_player(name, name + 1, name);
    mark(r, i % 51, 0x01, static_cast<uint8_t>(i));
    records.push_back(r);
  }
  write_bytes(PLAYER_FILE, images(records));
  write_bytes(LOCKOUT_LIST_FILE,
              std::string(records[7].first_name) + " " + records[7].last_name + "\r\n");
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "no players" : "300 players");
    if (empty) write_bytes(PLAYER_FILE, "");
    const std::string out = players("json");
    const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(out);
    EXPECT_EQ(out, doc.dump(2) + "\n");
    ASSERT_EQ(doc["players"].size(), empty ? 0u : records.size());
    for (size_t i = 0; i < doc["players"].size(); ++i) {
      EXPECT_EQ(doc["players"][i]["first_name"], cp437_to_utf8(records[i].first_name)) << i;
      EXPECT_EQ(doc["players"][i]["record"], i);
      EXPECT_EQ(doc["players"][i]["counts"][1 + 7], i % 51) << "10 m";
      EXPECT_EQ(doc["players"][i]["locked_out"], i % 255 == 7) << "the same names as 7";
    }
  }
}

// Every record in file order, over more records than one view of the
// player file holds, each row with its own counts.
TEST_F(PlayersTest, EveryRecordInFileOrderOverTheWholeFile) {
  std::vector<PlayerRecord> records;
  const size_t count = 15'000;
  for (size_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    PlayerRecord r = make_player(std::string("P").append(n).c_str(), "L",
                                 std::string("K").append(n).c_str());
    mark(r, static_cast<int>(i % 51), 0x10, 0);
    records.push_back(r);
  }
  write_bytes(PLAYER_FILE, images(records));
  const std::vector<std::string> lines = lines_of(players("csv"));
  ASSERT_EQ(lines.size(), count + 1);
  const std::string zeros = ",0,0,0,0";
  for (size_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    const std::string c = std::to_string(i % 51);
    const std::string row = n + ",P" + n + ",L,P" + n + " L,K" + n + ",ALL," + c + ",0,0,0," +
                            c + ",0,0,0,0" + zeros + zeros;
    ASSERT_EQ(lines[i + 1], row);
  }
  const std::vector<std::string> text = lines_of(players("text"));
  ASSERT_EQ(text.size(), 2 + 2 * count);
  const std::string& last = text[2 + 2 * (count - 1)];
  EXPECT_TRUE(last.starts_with("14999  P14999 L")) << last;
}

TEST_F(PlayersTest, NoPlayerFileListsNobody) {
  std::remove(PLAYER_FILE);
  EXPECT_EQ(lines_of(players("text")).size(), 2u) << "the header's two lines";
  EXPECT_EQ(lines_of(players("csv")).size(), 1u);
  EXPECT_TRUE(nlohmann::json::parse(players("json"))["players"].empty());
}

}  // namespace
}  // namespace qsotrak
