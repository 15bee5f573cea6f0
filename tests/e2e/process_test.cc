// The harness's process side on a small shell script instead of the door:
// keys typed on the line, the screen, standard error, exit codes, hang-up.
#include <gtest/gtest.h>

#include "door_process.h"
#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

using ProcessTest = VisitTest;

TEST_F(ProcessTest, TypedLineScreenErrorsAndExitCode) {
  DoorProcess p(dir_, {"-c", "printf 'name? '; read x; echo \"got $x\" >&2; printf '\\033[5;7Hdone'; exit 3"},
                "/bin/sh");
  // The line starts as a BBS hands it over: echo and output translation on.
  EXPECT_TRUE(p.initial_line_settings().c_lflag & ECHO);
  EXPECT_TRUE(p.initial_line_settings().c_oflag & ONLCR);
  ASSERT_TRUE(p.wait_for_prompt("name?", 1, 1, 7));
  p.send("W1AW\r");
  ASSERT_TRUE(p.wait_for_text("done", 5));
  EXPECT_EQ(p.wait_for_exit(), 3);
  EXPECT_EQ(p.screen().text_at(1, 1, 11), "name? W1AW ");
  EXPECT_EQ(p.screen().text_at(5, 7, 4), "done");
  EXPECT_EQ(p.error_output(), "got W1AW\n");
  EXPECT_NE(p.output().find("name? W1AW\r\n"), std::string::npos);
  EXPECT_EQ(p.line_settings().c_lflag, p.initial_line_settings().c_lflag);
}

TEST_F(ProcessTest, HangUpReachesTheProgram) {
  DoorProcess p(dir_, {"-c", "printf ready; read x; exit 0"}, "/bin/sh");
  ASSERT_TRUE(p.wait_for_text("ready", 1));
  p.hang_up();
  EXPECT_EQ(p.wait_for_exit(), 128 + SIGHUP);
  EXPECT_FALSE(p.running());
}

}  // namespace
}  // namespace qsotrak::e2e
