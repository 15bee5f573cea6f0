/*
 * Pins the byte layout of the three data files and the reading, writing and searching of player
 * records. The layout tests build images with offsets written out as numbers, so a wrong offset in
 * the codec cannot cancel itself out, and they check decoding and encoding against the same bytes.
 * The player file tests go through the fixture's files, and the search also depends on the global
 * current_player, which the test must set before each lookup. The last tests cover the text
 * helpers that the name comparison rests on.
 */
#include "records/data_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/door_fixture.h"
#include "support/test_players.h"

namespace qsotrak {
namespace {

// A SYSTEM.DAT image built byte by byte: distinct texts, junk after the
// terminators, a nonzero pad and integers whose bytes all differ.
std::string standings_image() {
  std::string b(STANDINGS_BLOCK_SIZE, '\0');
  // The length is given because the text has a terminator inside: 7 letters, the terminator and 4
  // bytes of junk make 12.
  std::memcpy(&b[0], "Ann Lee\0junk", 12);
  for (int c = 0; c < 17; ++c) {
    // The dates repeat after ten categories, 16 giving "06/15/96", but the calls carry the whole
    // number, so every call differs.
    std::string date = std::to_string(c % 10);
    date.insert(date.begin(), '0');
    date += "/15/96";
    std::memcpy(&b[61 + 9 * c], date.data(), 8);
    b[61 + 9 * c + 8] = '\0';
    std::string call = std::to_string(c);
    call.insert(call.begin(), 'K');
    call += "AB";
    std::memcpy(&b[214 + 21 * c], call.c_str(), call.size() + 1);
    // Offset 20 is the last byte of a 21-byte call field, so a copy one byte short would lose it.
    b[214 + 21 * c + 20] = 'Z';  // after the terminator
  }
  b[571] = '\x5A';
  // player_count 0x01020304
  b[572] = '\x04'; b[573] = '\x03'; b[574] = '\x02'; b[575] = '\x01';
  for (int c = 0; c < 17; ++c) {
    // competitors[c] = 0x7F000000 + c (little-endian), leader_count[c] = -2 - c
    b[576 + 4 * c] = static_cast<char>(c);
    b[576 + 4 * c + 3] = '\x7F';
    // For c = 16 the value is -18, or 0xFFEE, stored as EE then FF; negative counts show that the
    // sign survives decoding.
    const auto v = static_cast<uint16_t>(-2 - c);
    b[644 + 2 * c] = static_cast<char>(v & 0xFF);
    b[644 + 2 * c + 1] = static_cast<char>(v >> 8);
  }
  return b;
}

TEST(StandingsLayout, DecodesEveryFieldAtItsOffsetAndEncodesTheSameBytes) {
  const std::string image = standings_image();
  StandingsBlock block{};
  decode_standings(reinterpret_cast<const uint8_t*>(image.data()), block);

  EXPECT_STREQ(block.overall_leader, "Ann Lee");
  // The terminator is at 7, so the junk starts at 8; a copy that stopped at the terminator would
  // lose it.
  EXPECT_EQ(std::memcmp(block.overall_leader + 8, "junk", 4), 0);
  EXPECT_STREQ(block.begin_date[0], "00/15/96");
  EXPECT_STREQ(block.begin_date[16], "06/15/96");
  EXPECT_STREQ(block.leader_call[0], "K0AB");
  EXPECT_STREQ(block.leader_call[16], "K16AB");
  EXPECT_EQ(block.leader_call[5][20], 'Z');
  EXPECT_EQ(block.pad, 0x5A);
  EXPECT_EQ(block.player_count, 0x01020304);
  EXPECT_EQ(block.competitors[0], 0x7F000000);
  EXPECT_EQ(block.competitors[16], 0x7F000010);
  EXPECT_EQ(block.leader_count[0], -2);
  EXPECT_EQ(block.leader_count[16], -18);

  uint8_t out[STANDINGS_BLOCK_SIZE];
  // The filler makes any byte that encoding leaves unwritten differ from the image.
  std::memset(out, 0xEE, sizeof out);
  encode_standings(block, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), sizeof out), image);
}

TEST(StandingsLayout, EncodesValuesSetInMemoryAtTheirOffsets) {
  StandingsBlock block{};
  store_text(block.leader_call[3], "W1AW");
  block.player_count = 300;                // 0x012C
  block.competitors[2] = -1;
  block.leader_count[1] = 800;             // 0x0320
  uint8_t out[STANDINGS_BLOCK_SIZE];
  encode_standings(block, out);
  // Call 3 starts at 214 + 63 = 277, and the fifth byte compared is the terminator.
  EXPECT_EQ(std::memcmp(out + 214 + 3 * 21, "W1AW", 5), 0);
  EXPECT_EQ(out[572], 0x2C);
  EXPECT_EQ(out[573], 0x01);
  EXPECT_EQ(out[574], 0x00);
  // competitors[2] starts at 576 + 8 = 584, and -1 sets all four of its bytes.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[576 + 8 + i], 0xFF);
  // leader_count[1] sits at 644 + 2 = 646, low byte first: 0x20, then 0x03.
  EXPECT_EQ(out[646], 0x20);
  EXPECT_EQ(out[647], 0x03);
}

TEST(WinnerLayout, DecodesAndEncodesTheSameBytes) {
  std::string b(WINNER_BLOCK_SIZE, '\0');
  std::memcpy(&b[0], "Mary Jones\0old", 14);
  // Six letters, four zero bytes and the X fill the 11-byte field, so its last byte is checked as
  // well.
  std::memcpy(&b[61], "N0CALL\0\0\0\0X", 11);
  std::memcpy(&b[72], "07/04/96", 9);
  b[81] = '\x33';
  b[82] = '\x10';  // win_category 16
  b[83] = '\x00';

  WinnerBlock block{};
  decode_winner(reinterpret_cast<const uint8_t*>(b.data()), block);
  EXPECT_STREQ(block.winner_name, "Mary Jones");
  EXPECT_STREQ(block.winner_call, "N0CALL");
  EXPECT_EQ(block.winner_call[10], 'X');
  EXPECT_STREQ(block.win_date, "07/04/96");
  EXPECT_EQ(block.pad, 0x33);
  EXPECT_EQ(block.win_category, 16);

  uint8_t out[WINNER_BLOCK_SIZE];
  encode_winner(block, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), sizeof out), b);

  // -1 is NO_CATEGORY, which has to survive as a signed 16-bit value.
  block.win_category = -1;
  encode_winner(block, out);
  EXPECT_EQ(out[82], 0xFF);
  EXPECT_EQ(out[83], 0xFF);
}

TEST(PlayerLayout, FieldsSitAtTheirOffsets) {
  // Four names of 41 bytes end at 164 and the call of 21 at 185; the two arrays of 50 then end at
  // 235 and 285, with the selection in the last two bytes. The struct holds only bytes, so a plain
  // copy of the image is enough to load it.
  std::string b(PLAYER_RECORD_SIZE, '\0');
  std::memcpy(&b[0], "JOHN", 5);
  std::memcpy(&b[41], "SMITH", 6);
  std::memcpy(&b[82], "John", 5);
  std::memcpy(&b[123], "Smith", 6);
  std::memcpy(&b[164], "W1XYZ", 6);
  b[185] = '\x10';        // band_marks[0]
  b[185 + 49] = '\x01';   // band_marks[49]
  b[235] = '\x80';        // mode_marks[0]
  b[235 + 49] = '\x02';   // mode_marks[49]
  b[285] = '\x10';
  b[286] = '\x00';
  PlayerRecord r;
  std::memcpy(&r, b.data(), PLAYER_RECORD_SIZE);
  EXPECT_STREQ(r.first_name, "JOHN");
  EXPECT_STREQ(r.last_name, "SMITH");
  EXPECT_STREQ(r.display_first, "John");
  EXPECT_STREQ(r.display_last, "Smith");
  EXPECT_STREQ(r.call_sign, "W1XYZ");
  EXPECT_EQ(r.band_marks[0], 0x10);
  EXPECT_EQ(r.band_marks[49], 0x01);
  EXPECT_EQ(r.mode_marks[0], 0x80);
  EXPECT_EQ(r.mode_marks[49], 0x02);
  EXPECT_EQ(r.band_select, 0x10);
  EXPECT_EQ(r.mode_select, 0x00);
}

class PlayerFileTest : public DoorTest {};

TEST_F(PlayerFileTest, ReadsWholeRecordsAndStopsBeforeAShortPiece) {
  const std::string one(PLAYER_RECORD_SIZE, 'a');
  const std::string two(PLAYER_RECORD_SIZE, 'b');
  // 287 + 287 + 100 = 674 bytes: two records and a piece that must not count as a third.
  write_file("P.DAT", one + two + std::string(100, 'c'));
  std::unique_ptr<File> f = open_data_file("P.DAT", OpenMode::read_write);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(whole_records(*f), 2);
  PlayerRecord r;
  ASSERT_TRUE(read_player_at(*f, 0, r));
  EXPECT_EQ(r.first_name[0], 'a');
  ASSERT_TRUE(read_player_at(*f, 1, r));
  EXPECT_EQ(r.mode_select, 'b');
  EXPECT_FALSE(read_player_at(*f, 2, r));
  EXPECT_FALSE(read_player_at(*f, -1, r));
  EXPECT_EQ(r.first_name[0], 'b');  // the short piece did not land in it
  uint8_t block[3 * PLAYER_RECORD_SIZE];
  // Three records are asked for each time, but only whole ones count: 674 bytes give 2, the 387
  // from record 1 give 1, and the 100 from record 2 give 0.
  EXPECT_EQ(read_player_block(*f, 0, block, 3), 2);
  EXPECT_EQ(read_player_block(*f, 1, block, 3), 1);
  EXPECT_EQ(read_player_block(*f, 2, block, 3), 0);

  // `r` still holds the 'b' record from the last read that succeeded, so record 0 becomes a copy
  // of record 1 and the trailing piece stays.
  ASSERT_TRUE(write_player_at(*f, 0, r));
  EXPECT_EQ(read_file("P.DAT"), two + two + std::string(100, 'c'));
}

TEST_F(PlayerFileTest, FindsTheCallerAgainWhereverHisRecordIsNow) {
  using testing_players::image, testing_players::images, testing_players::make_player;
  PlayerRecord al = make_player("Al", "One", "K1A");
  PlayerRecord bo = make_player("Bo", "Two", "K2B");
  PlayerRecord cy = make_player("Cy", "Three", "K3C");
  write_file("P.DAT", images({al, bo, cy}));
  std::unique_ptr<File> f = open_data_file("P.DAT", OpenMode::read);
  ASSERT_NE(f, nullptr);
  // find_caller_in takes only the two names from current_player; the empty call sign plays no part
  // in the match.
  current_player = make_player("CY", "THREE", "");  // the names in any letter case
  PlayerRecord found;
  EXPECT_EQ(find_caller_in(*f, 2, found), 2);
  // The whole image is compared, so the result must be the file's record, with its own spelling
  // and call, and not a copy of current_player.
  EXPECT_EQ(image(found), image(cy));
  // Records before his were deleted, or his index is past the end.
  EXPECT_EQ(find_caller_in(*f, 0, found), 2);
  // Index 7 is past the three records, so the direct read fails and the search from the start
  // finds him at 2.
  EXPECT_EQ(find_caller_in(*f, 7, found), 2);
  current_player = make_player("Di", "Four", "");
  EXPECT_EQ(find_caller_in(*f, 1, found), PLAYER_NOT_FOUND);
  // A failing disk must not look like a deleted player: save_player stops with a message on the
  // first and skips the write on the second.
  sim.disk.fail(FileOp::read, 0);
  EXPECT_EQ(find_caller_in(*f, 1, found), PLAYER_FILE_UNREADABLE);
}

TEST(StoreText, CutsTerminatesAndKeepsTheBytesAfter) {
  char field[8];
  std::memset(field, 'x', sizeof field);
  store_text(field, "abc");
  EXPECT_EQ(std::string(field, 8), std::string("abc\0xxxx", 8));
  // An 8-byte field keeps 7 characters and the terminator.
  store_text(field, "0123456789");
  EXPECT_EQ(std::string(field, 8), std::string("0123456\0", 8));
  store_text(field, "");
  // An empty text writes only the terminator. The literal is split so that the digits after \0 are
  // not read as part of an octal escape.
  EXPECT_EQ(std::string(field, 8), std::string("\0" "123456\0", 8));
}

TEST(FoldedNames, FoldOnlyAsciiLetters) {
  EXPECT_TRUE(names_equal("JOHN", "john"));
  EXPECT_TRUE(names_equal("", ""));
  EXPECT_FALSE(names_equal("JOHN", "JOHNS"));
  EXPECT_FALSE(names_equal("JOHNS", "JOHN"));
  // These two bytes differ by 32, just as an ASCII letter pair does, yet must stay distinct.
  EXPECT_FALSE(names_equal("\xC9MILE", "\xE9mile"));  // not ASCII: as it is
  EXPECT_FALSE(names_equal("[", "{"));               // '[' + 32 == '{'
  EXPECT_TRUE(names_equal("O'BRIEN-2", "o'brien-2"));

  EXPECT_TRUE(starts_with_folded("JOHN SMITHSON", "john smith"));
  EXPECT_TRUE(starts_with_folded("abc", ""));
  // The second argument is the prefix; a text shorter than it does not match.
  EXPECT_FALSE(starts_with_folded("JOHN", "john smith"));
  // '@' and '`' also lie 32 apart, just below 'A' and 'a', and so test the lower edge of the
  // letter range.
  EXPECT_FALSE(starts_with_folded("@BC", "`bc"));
}

}  // namespace
}  // namespace qsotrak
