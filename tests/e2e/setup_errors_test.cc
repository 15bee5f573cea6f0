// Visits that end before they begin: the configuration or a data file
// missing. Exit code 1 and the message on standard error.
#include <gtest/gtest.h>

#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

struct SetupError {
  const char* name;
  friend void PrintTo(const SetupError& e, std::ostream* os) { *os << e.name; }
  bool config;
  bool drop_file;
};

class ConfigurationErrorTest : public VisitTest, public ::testing::WithParamInterface<SetupError> {};

TEST_P(ConfigurationErrorTest, EndsWithTheMessageAndExitCode1) {
  if (GetParam().config) write_config();
  if (GetParam().drop_file) write_drop_file();
  DoorProcess& door = start();
  EXPECT_EQ(door.wait_for_exit(), 1);
  EXPECT_EQ(door.error_output(), "SysOp: There is a configuration error!Returning to BBS......");
  EXPECT_TRUE(same_settings(door.initial_line_settings(), door.line_settings()));
  EXPECT_FALSE(file_exists(STANDINGS_FILE));
  EXPECT_FALSE(file_exists(WINNER_FILE));
  EXPECT_FALSE(door.screen().find("Welcome to"));
}

INSTANTIATE_TEST_SUITE_P(Missing, ConfigurationErrorTest,
                         ::testing::Values(SetupError{"NoConfiguration", false, true},
                                           SetupError{"NoDropFile", true, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// SYSTEM.DAT without WINNERS.DAT: nothing is created, the title shows and
// the load ends the run.
TEST_F(VisitTest, MissingWinnersFileEndsAfterTheTitle) {
  write_setup();
  write_file(STANDINGS_FILE, SystemFile().bytes());
  DoorProcess& door = start();
  EXPECT_EQ(door.wait_for_exit(), 1);
  EXPECT_EQ(door.error_output(), "\n\acouldn't open file\n\a");
  EXPECT_TRUE(same_settings(door.initial_line_settings(), door.line_settings())) << "console given back";
  expect_text(3, 35, "Welcome to");
  EXPECT_FALSE(screen().find(ANY_KEY));
  EXPECT_FALSE(file_exists(WINNER_FILE));
}

}  // namespace
}  // namespace qsotrak::e2e
