// The guide's wrapper script around the door, as a BBS starts it on a
// caller's line: it must outlive the caller's hang-up, which signals it
// too, to hand the door's exit code to the BBS.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

TEST_F(VisitTest, AWrapperThatIgnoresTheHangUpHandsTheDoorsCodeOn) {
  Caller remote;
  remote.com = "COM1";
  remote.line = "38400 BAUD,N,8,1";
  write_setup(remote);
  for (bool trap : {true, false}) {
    SCOPED_TRACE(trap ? "trap '' HUP" : "no trap");
    std::remove(path("status").c_str());
    const std::string script = std::string(trap ? "trap '' HUP\n" : "") + QSOTRAK_BINARY +
                               "\nstatus=$?\necho $status > status\nexit $status\n";
    Launch sh;
    sh.program = "/bin/sh";
    DoorProcess& wrapper = start({"-c", script}, sh);
    ASSERT_TRUE(at_title());
    wrapper.hang_up();
    const int code = wrapper.wait_for_exit(2000);
    if (trap) {
      EXPECT_EQ(code, 99) << wrapper.failure_context();
      EXPECT_EQ(read_file("status"), "99\n") << "the wrapper went on after the door";
    } else {
      // Without it the shell dies of the signal with the door.
      EXPECT_EQ(code, 128 + SIGHUP) << wrapper.failure_context();
      EXPECT_FALSE(file_exists("status"));
    }
  }
}

}  // namespace
}  // namespace qsotrak::e2e
