// The README's first command, scripts/demo.sh, in a UTF-8 terminal: the door
// runs on its own, with nothing between it and the terminal, and the boxes
// show as boxes.
#include <gtest/gtest.h>

#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

TEST_F(VisitTest, TheDemoShowsItsBoxesInAUtf8Terminal) {
  Launch demo;
  demo.program = "/bin/bash";
  demo.env = {"LANG=C.UTF-8"};
  demo.utf8_screen = true;
  // The door already built, and a scratch directory of the test's.
  DoorProcess& door = start({std::string(QSOTRAK_SCRIPTS_DIR) + "/demo.sh", "--fresh", "--door", QSOTRAK_BINARY,
                             "--dir", path("demo")},
                            demo);
  ASSERT_TRUE(at_title());
  expect_text(4, 27, "╓──────┐");
  expect_text(9, 28, "──╥── ╓────┐ ╓────┐ ╥  ┌┘");
  EXPECT_TRUE(screen().find("┌"));
  EXPECT_EQ(door.output().find("Warning"), std::string::npos);
  EXPECT_EQ(door.error_output().find("Warning"), std::string::npos) << door.error_output();
  EXPECT_EQ(door.error_output().find("luit"), std::string::npos) << door.error_output();
  door.send(" ");
  ASSERT_TRUE(door.wait_for_prompt(CALLSIGN_PROMPT, 24, 24, 45));
  door.send("kb9xyz\r");
  ASSERT_TRUE(at_board(true));
  door.send("q\r");
  ASSERT_TRUE(at_honor_roll());
  door.send(" ");
  leaves_normally();
  EXPECT_TRUE(file_exists("demo/QSOTRAK.DAT"));
}

}  // namespace
}  // namespace qsotrak::e2e
