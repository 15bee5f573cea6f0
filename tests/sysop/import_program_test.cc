// The installed program's import: run from anywhere with -C, the log's
// path taken from the door's directory, the player's record changed on
// disk and the standings with it.
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "program_run.h"
#include "support/adif_log.h"
#include "support/sysop_fixture.h"

namespace qsotrak {
namespace {

using namespace testing_adif;
using sysop_tests::run_binary;

class ImportProgramTest : public SysopTest {};

TEST_F(ImportProgramTest, MarksHisStatesFromALogInTheDoorsDirectory) {
  write_competition(small_competition());
  write_file("nora.adi", adif_header() +
                             adif_record(contact({{"STATE", "TX"}, {"STATION_CALLSIGN", "N0NE"}})) +
                             adif_record(contact({{"STATE", "AK"}, {"DXCC", "6"}, {"BAND", "15m"},
                                                  {"STATION_CALLSIGN", "N0NE"}})));
  sysop_tests::ProgramResult run =
      run_binary({QSOTRAK_SYSOP_BINARY, "import", "Nora", "None", "nora.adi", "-C", dir,
                  "--format", "json"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report["categories"][0]["new"], 4) << "All in marks: 15 m, 20 m and CW twice";
  EXPECT_EQ(report["categories"][9]["new"], nlohmann::json({"AK", "TX"}));
  EXPECT_EQ(report["other_stations"], nlohmann::json::array());

  PlayerRecord nora;
  std::memcpy(&nora, read_file(PLAYER_FILE).data() + 3 * PLAYER_RECORD_SIZE, PLAYER_RECORD_SIZE);
  EXPECT_EQ(nora.band_marks[42], 0x10);  // Texas, 20 m
  EXPECT_EQ(nora.band_marks[1], 0x04);   // Alaska, 15 m
  EXPECT_EQ(nora.mode_marks[42], 0x80);
  EXPECT_EQ(nora.mode_marks[1], 0x80);
  EXPECT_EQ(testing_players::standings_on_disk().leader_count[6], 1) << "15 m";

  run = run_binary({QSOTRAK_SYSOP_BINARY, "-C", dir, "import", "Nobody", "Here", "nora.adi"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "qsotrak-sysop: Nobody Here is not in QSOTRAK.DAT; nothing was changed.\n");
}

}  // namespace
}  // namespace qsotrak
