// The character sets of the local console and the caller's line: a console
// whose locale speaks UTF-8 gets UTF-8 and types it; a caller's line gets
// code page 437 whatever the locale, unless --charset says otherwise.
#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

// The whole of `bytes` is UTF-8, beyond ASCII too.
::testing::AssertionResult all_utf8(const std::string& bytes) {
  size_t beyond_ascii = 0;
  for (size_t at = 0; at < bytes.size();) {
    const Utf8Char c = utf8_char_at(std::string_view(bytes).substr(at), false);
    if (c.code < 0) return ::testing::AssertionFailure() << "no UTF-8 at byte " << at;
    if (c.code >= 0x80) ++beyond_ascii;
    at += c.used;
  }
  if (beyond_ascii == 0) return ::testing::AssertionFailure() << "nothing beyond ASCII";
  return ::testing::AssertionSuccess();
}

class CharsetTest : public VisitTest {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    write_config();
    write_file(STANDINGS_FILE, SystemFile().bytes());
    write_file(WINNER_FILE, std::string(WINNER_BLOCK_SIZE, '\0'));
  }
  static Launch in_locale(const std::string& lang, bool utf8_screen) {
    Launch launch;
    launch.env = {"LANG=" + lang};
    launch.utf8_screen = utf8_screen;
    return launch;
  }
};

// A local visit under a UTF-8 locale: the boxes reach the console as UTF-8,
// and a name typed there in UTF-8 is stored in code page 437.
TEST_F(CharsetTest, AUtf8ConsoleSeesAndTypesUtf8) {
  Caller rene;
  rene.first = "RENE";
  rene.last = "W1AW";  // a call sign for a last name: the door asks for his name
  write_drop_file(rene);
  DoorProcess& door = start({}, in_locale("C.UTF-8", true));
  ASSERT_TRUE(at_title());
  expect_text(4, 27, "╓──────┐");
  expect_text(8, 27, "╙──────┴─ ──────┘");
  door.send(" ");
  ASSERT_TRUE(door.wait_for_prompt(LASTNAME_PROMPT, 24, 24, 29));
  door.send("Andr\xc3\xa9\r");
  ASSERT_TRUE(at_board(true));
  expect_text(21, 3, "[B]and");
  door.send("q\r");
  ASSERT_TRUE(at_honor_roll());
  door.send(" ");
  leaves_normally();
  EXPECT_TRUE(all_utf8(door.output()));
  auto players = read_players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(field(players[0].display_last), "Andr\x82");
}

// --charset cp437 on that console gives the bytes of code page 437.
TEST_F(CharsetTest, TheOptionOverridesTheLocale) {
  write_drop_file();
  DoorProcess& door = start({"--charset", "cp437"}, in_locale("C.UTF-8", false));
  ASSERT_TRUE(at_title());
  expect_text(4, 27, "╓──────┐");
  EXPECT_NE(door.output().find("\xD6\xC4\xC4\xC4\xC4\xC4\xC4\xBF"), std::string::npos);
  door.send("\xff");  // a 255 typed on a code page 437 console is still the time-expired key
  leaves_by_time_expired();
}

// A caller's line stays code page 437 under a UTF-8 locale, byte for byte
// as under any other; --charset utf-8 gives him UTF-8.
TEST_F(CharsetTest, ACallersLineIsCodePage437UnlessTheOptionSaysUtf8) {
  Caller remote;
  remote.com = "COM1";
  remote.line = "38400 BAUD,N,8,1";
  write_drop_file(remote);
  std::string title[2];
  for (int run = 0; run < 2; ++run) {
    DoorProcess& door = start({}, in_locale(run == 0 ? "C" : "C.UTF-8", false));
    ASSERT_TRUE(at_title());
    title[run] = door.output();
    door.send("\xff");
    leaves_by_time_expired(false);
  }
  EXPECT_EQ(title[0], title[1]);
  EXPECT_NE(title[1].find("\xD6\xC4\xC4\xC4\xC4\xC4\xC4\xBF"), std::string::npos);

  DoorProcess& door = start({"--charset", "utf-8"}, in_locale("C", true));
  ASSERT_TRUE(at_title());
  expect_text(4, 27, "╓──────┐");
  EXPECT_EQ(door.output(), cp437_to_utf8(title[0]));
  // A no-break space is no key, nor is a byte that is no UTF-8: the title
  // waits for the blank.
  door.send("\xc2\xa0\xff ");
  ASSERT_TRUE(door.wait_for_prompt(CALLSIGN_PROMPT, 24, 24, 45));
  door.hang_up();
  EXPECT_EQ(door.wait_for_exit(1000), 99) << door.failure_context();
}

}  // namespace
}  // namespace qsotrak::e2e
