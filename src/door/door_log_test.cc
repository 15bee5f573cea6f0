// The door's log line by line: the stamp of every line, and the start of a
// visit with the caller's line.
#include "door/door_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "door/door_config.h"
#include "support/door_fixture.h"

namespace qsotrak {
namespace {

constexpr const char* STAMP = "12/22/26 00:00:00 [4242] ";

using DoorLogTest = DoorTest;

TEST_F(DoorLogTest, EveryLineHasTheDateTimeAndProcessAndGoesToTheDoorsLog) {
  sim.set_today({3, 7, 2027, 21, 5, 13});
  log_event("registered JOHN SMITH as KB9XYZ");
  ASSERT_EQ(sim.log.size(), 1u);
  EXPECT_EQ(sim.log[0], "03/07/27 21:05:13 [4242] registered JOHN SMITH as KB9XYZ");
  EXPECT_EQ(sim.log_name, "QSOTRAK.LOG");
}

TEST_F(DoorLogTest, VisitStartNamesTheDropFileTheCallerAndHisLine) {
  std::strcpy(drop_file.user_first, "JOHN");
  std::strcpy(drop_file.user_last, "SMITH");
  log_visit_start("/bbs/node1/DORINFO1.DEF");
  drop_file.com_port = 2;
  drop_file.baud_rate = 38400;
  drop_file.parity = 2;
  drop_file.data_bits = 7;
  drop_file.stop_bits = 1;
  log_visit_start("DORINFO1.DEF");
  ASSERT_EQ(sim.log.size(), 2u);
  EXPECT_EQ(sim.log[0], std::string(STAMP) +
                            "start: drop file /bbs/node1/DORINFO1.DEF, caller JOHN SMITH, "
                            "local console");
  EXPECT_EQ(sim.log[1], std::string(STAMP) +
                            "start: drop file DORINFO1.DEF, caller JOHN SMITH, COM2 38400 baud E-7-1");
}

// Names come from the drop file and the caller: whatever bytes they hold,
// each event stays one line of text.
TEST_F(DoorLogTest, ControlBytesInANameDoNotBreakTheLine) {
  log_event("registered JO\r\nHN\x1b[2J SMITH");
  ASSERT_EQ(sim.log.size(), 1u);
  EXPECT_EQ(sim.log[0], std::string(STAMP) + "registered JO  HN [2J SMITH");
}

}  // namespace
}  // namespace qsotrak
