// The installed program's own ways: its output through a pipe, its exit
// codes, and -C.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "program_run.h"
#include "support/sysop_fixture.h"

namespace qsotrak {
namespace {

using sysop_tests::run_binary;

class RealProgramTest : public SysopTest {};

TEST_F(RealProgramTest, ResultsOnTheStandardOutputAndExitCodes) {
  write_competition(small_competition());
  sysop_tests::ProgramResult run =
      run_binary({QSOTRAK_SYSOP_BINARY, "-C", dir, "scores", "--format", "json"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out)["categories"][4]["leader_call"], "W1AW");

  run = run_binary({QSOTRAK_SYSOP_BINARY, "check", "-C", dir});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "The files are sound.\n");

  write_file(PLAYER_FILE, read_file(PLAYER_FILE) + "x");
  run = run_binary({QSOTRAK_SYSOP_BINARY, "-C", dir, "check"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("QSOTRAK.DAT: 1 byte after its 4 whole records is no record"), std::string::npos);

  run = run_binary({QSOTRAK_SYSOP_BINARY, "-C", dir, "lock", "Mary", "Jones"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(read_file(LOCKOUT_LIST_FILE), "Mary Jones\r\n");

  run = run_binary({QSOTRAK_SYSOP_BINARY, "frobnicate"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("qsotrak-sysop: "), std::string::npos);
}

}  // namespace
}  // namespace qsotrak
