// One table of ADIF records and the marks each gives a player who has
// none, through the whole import: which contact counts where.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "records/categories.h"
#include "support/adif_log.h"
#include "support/sysop_fixture.h"

namespace qsotrak {
namespace {

using namespace testing_players;
using namespace testing_adif;

// Her position in the player file as well as in small_competition, so her bytes begin at NORA *
// PLAYER_RECORD_SIZE.
constexpr int NORA = 3;  // her record in the small competition: no marks
// State indexes count from 0 through the 50 states in alphabetical order, so Alabama is 0 and
// Alaska is 1.
constexpr StateIndex ALASKA = 1;
constexpr StateIndex HAWAII = 10;
constexpr StateIndex MARYLAND = 19;
constexpr StateIndex OHIO = 34;

// One contact and what it must do. With no reason, the three fields after it are the state marked
// and the exact mark bytes expected there. With a reason, those three are not looked at and her
// record must stay as it was.
struct Row {
  const char* what;
  Fields changes;                     // over the 20 m CW contact with Ohio
  std::optional<const char*> reason;  // passed over, or it marks:
  StateIndex state = OHIO;
  // The bits run from 0x80 for 80 m down to 0x01 for 10 m, so 20 m is 0x10. A zero here means that
  // the contact gives no band mark, though it may still count by its mode.
  uint8_t band = 0;
  // Marks for one contact add up: CW (0x80) at 5 W also earns the QRP bit (0x08), which makes
  // 0x88.
  uint8_t mode = 0;
  // Extra command line arguments, put after the ones that are the same for all rows.
  std::vector<std::string> options = {};
  // The sysop's own mode, bit 0x01. A contact in it gets this bit besides its usual one, so RTTY
  // gives 0x20 and 0x01, together 0x21. A row that names another mode has the configuration
  // written before its run.
  const char* eighth_mode = "RTTY";
};

// To test a band alone, a row uses FM, which gives no mode bit; to test a mode alone, it uses 2 m,
// which gives no band bit. An unexpected bit then shows up as a wrong byte and is not hidden by an
// expected one.
std::vector<Row> rows() {
  const Fields fm = {{"MODE", "FM"}};  // no mode bit: the band's alone
  // Joins two lists of changes by appending and does not merge them, so a field named in both
  // would be in the result twice. The rows below combine lists with no field in common.
  auto with = [](Fields a, const Fields& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // BAND is emptied so that FREQ has to decide the band. The edges matter here: 7.3 is still 40 m
  // and 14 already 20 m, while 14.3501 is outside.
  const Fields by_freq = {{"BAND", ""}, {"MODE", "FM"}};
  const Fields off_band = {{"BAND", "2m"}};  // no band bit: the mode's alone
  // Reasons are the keys under passed_over in the JSON report. A contact is passed over for its
  // date when no category it could count in had begun. The day before the 20 m restart therefore
  // still gives CW its 0x80, while 20251231 comes before every start and gives before_date.
  std::vector<Row> r = {
      {"80m", with(fm, {{"BAND", "80m"}}), {}, OHIO, 0x80, 0},
      {"40m", with(fm, {{"BAND", "40m"}}), {}, OHIO, 0x40, 0},
      {"30m", with(fm, {{"BAND", "30m"}}), {}, OHIO, 0x20, 0},
      {"20m", fm, {}, OHIO, 0x10, 0},
      {"20M", with(fm, {{"BAND", "20M"}}), {}, OHIO, 0x10, 0},
      {"17m", with(fm, {{"BAND", "17m"}}), {}, OHIO, 0x08, 0},
      {"15m", with(fm, {{"BAND", "15M"}}), {}, OHIO, 0x04, 0},
      {"12m", with(fm, {{"BAND", "12m"}}), {}, OHIO, 0x02, 0},
      {"10m", with(fm, {{"BAND", "10m"}}), {}, OHIO, 0x01, 0},
      {"FREQ 80 m", with(by_freq, {{"FREQ", "3.573"}}), {}, OHIO, 0x80, 0},
      {"FREQ 40 m top", with(by_freq, {{"FREQ", "7.3"}}), {}, OHIO, 0x40, 0},
      {"FREQ 30 m", with(by_freq, {{"FREQ", "10.136"}}), {}, OHIO, 0x20, 0},
      {"FREQ 20 m", with(by_freq, {{"FREQ", "14.074000"}}), {}, OHIO, 0x10, 0},
      {"FREQ 20 m bottom", with(by_freq, {{"FREQ", "14"}}), {}, OHIO, 0x10, 0},
      {"FREQ 17 m", with(by_freq, {{"FREQ", "18.1"}}), {}, OHIO, 0x08, 0},
      {"FREQ 15 m", with(by_freq, {{"FREQ", "21.074"}}), {}, OHIO, 0x04, 0},
      {"FREQ 12 m", with(by_freq, {{"FREQ", "24.915"}}), {}, OHIO, 0x02, 0},
      {"FREQ 10 m", with(by_freq, {{"FREQ", "29.7"}}), {}, OHIO, 0x01, 0},
      {"FREQ just above 20 m", with(by_freq, {{"FREQ", "14.3501"}}), "band"},
      {"FREQ on 6 m", with(by_freq, {{"FREQ", "50.313"}}), "band"},
      {"BAND decides over FREQ", with(fm, {{"BAND", "6m"}, {"FREQ", "14.074"}}), "band"},
      {"160 m in CW: CW only", {{"BAND", "160m"}}, {}, OHIO, 0, 0x80},
      {"CW", off_band, {}, OHIO, 0, 0x80},
      {"SSB", with(off_band, {{"MODE", "SSB"}}), {}, OHIO, 0, 0x40},
      {"SSB USB", with(off_band, {{"MODE", "SSB"}, {"SUBMODE", "USB"}}), {}, OHIO, 0, 0x40},
      {"SSB LSB", with(off_band, {{"MODE", "SSB"}, {"SUBMODE", "LSB"}}), {}, OHIO, 0, 0x40},
      {"USB as MODE", with(off_band, {{"MODE", "USB"}}), {}, OHIO, 0, 0x40},
      {"RTTY, the eighth mode", with(off_band, {{"MODE", "RTTY"}}), {}, OHIO, 0, 0x21},
      {"rtty", with(off_band, {{"MODE", "rtty"}}), {}, OHIO, 0, 0x21},
      {"FT8", with(off_band, {{"MODE", "FT8"}}), {}, OHIO, 0, 0x20},
      {"MFSK FT4", with(off_band, {{"MODE", "MFSK"}, {"SUBMODE", "FT4"}}), {}, OHIO, 0, 0x20},
      {"MFSK JS8", with(off_band, {{"MODE", "MFSK"}, {"SUBMODE", "JS8"}}), {}, OHIO, 0, 0x20},
      {"MFSK Q65", with(off_band, {{"MODE", "MFSK"}, {"SUBMODE", "Q65"}}), {}, OHIO, 0, 0x20},
      {"FT4 as MODE", with(off_band, {{"MODE", "FT4"}}), {}, OHIO, 0, 0x20},
      {"PSK PSK31", with(off_band, {{"MODE", "PSK"}, {"SUBMODE", "PSK31"}}), {}, OHIO, 0, 0x20},
      {"JT65", with(off_band, {{"MODE", "JT65"}}), {}, OHIO, 0, 0x20},
      {"JT9", with(off_band, {{"MODE", "JT9"}}), {}, OHIO, 0, 0x20},
      {"OLIVIA", with(off_band, {{"MODE", "OLIVIA"}}), {}, OHIO, 0, 0x20},
      {"CONTESTI", with(off_band, {{"MODE", "CONTESTI"}}), {}, OHIO, 0, 0x20},
      {"DOMINO", with(off_band, {{"MODE", "DOMINO"}}), {}, OHIO, 0, 0x20},
      {"HELL", with(off_band, {{"MODE", "HELL"}}), {}, OHIO, 0, 0x20},
      {"MT63", with(off_band, {{"MODE", "MT63"}}), {}, OHIO, 0, 0x20},
      {"THOR", with(off_band, {{"MODE", "THOR"}}), {}, OHIO, 0, 0x20},
      {"PKT", with(off_band, {{"MODE", "PKT"}}), {}, OHIO, 0, 0x20},
      {"PAC", with(off_band, {{"MODE", "PAC"}}), {}, OHIO, 0, 0x20},
      {"SSTV", with(off_band, {{"MODE", "SSTV"}}), {}, OHIO, 0, 0x10},
      {"AM", {{"MODE", "AM"}}, {}, OHIO, 0x10, 0},
      {"FM", {{"MODE", "FM"}}, {}, OHIO, 0x10, 0},
      {"digital voice", {{"MODE", "DIGITALVOICE"}, {"SUBMODE", "FREEDV"}}, {}, OHIO, 0x10, 0},
      {"FM off the bands", with(off_band, {{"MODE", "FM"}}), "band"},
      {"QRP at 5 W", {{"TX_PWR", "5"}}, {}, OHIO, 0x10, 0x88},
      {"QRP at 0.5 W", {{"TX_PWR", "0.5"}}, {}, OHIO, 0x10, 0x88},
      {"not QRP at 5.1 W", {{"TX_PWR", "5.1"}}, {}, OHIO, 0x10, 0x80},
      {"SAT", with(off_band, {{"MODE", "FM"}, {"PROP_MODE", "SAT"}}), {}, OHIO, 0, 0x02},
      {"sat on 10 m in SSB",
       {{"BAND", "10m"}, {"MODE", "SSB"}, {"PROP_MODE", "sat"}}, {}, OHIO, 0x01, 0x42},
      {"the eighth mode as SUBMODE", with(off_band, {{"MODE", "MFSK"}, {"SUBMODE", "ft4"}}), {},
       OHIO, 0, 0x21, {}, "FT4"},
      {"the eighth mode as MODE", with(off_band, {{"MODE", "AM"}}), {}, OHIO, 0, 0x01, {}, "am"},
      {"oh", {{"STATE", "oh"}}, {}, OHIO, 0x10, 0x80},
      {"DC counts as Maryland", {{"STATE", "DC"}, {"DXCC", "291"}}, {}, MARYLAND, 0x10, 0x80},
      {"Ohio, DXCC 291", {{"DXCC", "291"}}, {}, OHIO, 0x10, 0x80},
      {"Alaska, DXCC 6", {{"STATE", "AK"}, {"DXCC", "6"}}, {}, ALASKA, 0x10, 0x80},
      {"Hawaii, DXCC 110", {{"STATE", "HI"}, {"DXCC", "110"}}, {}, HAWAII, 0x10, 0x80},
      {"Alaska, DXCC 291", {{"STATE", "AK"}, {"DXCC", "291"}}, "not_us_state"},
      {"Hawaii, DXCC 291", {{"STATE", "HI"}, {"DXCC", "291"}}, "not_us_state"},
      {"Ohio, DXCC 6", {{"DXCC", "6"}}, "not_us_state"},
      {"Ontario", {{"STATE", "ON"}, {"DXCC", "1"}}, "not_us_state"},
      {"Puerto Rico", {{"STATE", "PR"}}, "not_us_state"},
      {"no STATE", {{"STATE", ""}}, "no_state"},
      {"20 m a day before its restart", {{"QSO_DATE", "20260303"}}, {}, OHIO, 0, 0x80},
      {"20 m on the day of its restart", {{"QSO_DATE", "20260304"}}, {}, OHIO, 0x10, 0x80},
      {"before every category", {{"QSO_DATE", "20251231"}}, "before_date"},
      {"on the first day", {{"QSO_DATE", "20260101"}, {"BAND", "40m"}}, {}, OHIO, 0x40, 0x80},
      {"no QSO_DATE", {{"QSO_DATE", ""}}, "damaged"},
      {"confirmed by card", {{"QSL_RCVD", "Y"}}, {}, OHIO, 0x10, 0x80, {"--confirmed"}},
      {"confirmed by LoTW", {{"LOTW_QSL_RCVD", "y"}}, {}, OHIO, 0x10, 0x80, {"--confirmed"}},
      {"card not received", {{"QSL_RCVD", "N"}}, "not_confirmed", OHIO, 0, 0, {"--confirmed"}},
      {"no QSL fields", {}, "not_confirmed", OHIO, 0, 0, {"--confirmed"}},
      {"unconfirmed counts without --confirmed", {{"QSL_RCVD", "N"}}, {}, OHIO, 0x10, 0x80},
  };
  return r;
}

class ImportMarksTest : public SysopTest {};

// Runs the command once for each row on the same starting files, then compares the player file
// byte for byte and checks the report, so that a mark in the wrong place or a changed field
// elsewhere in her record fails too.
TEST_F(ImportMarksTest, EachRecordGivesItsMarks) {
  // The files are needed first, because the standings changed below are read back from them.
  write_competition(small_competition());
  // 20 m restarted on 03/04/26; every other category counts from 01/01/26.
  StandingsBlock restarted = standings_on_disk();
  // Categories count from 0 for all, then 80, 40, 30 and 20 m, so 20 m is 4. The date is month
  // first: March 4, which the rows on either side of it write as 20260303 and 20260304.
  store_text(restarted.begin_date[4], "03/04/26");
  write_bytes(STANDINGS_FILE, standings_image(restarted));
  // Taken after the restart date is written, so that restoring brings that date back for each row.
  // Taken earlier, it would undo the restart, and the row for the day before would gain a 20 m
  // mark.
  const auto start = files_now();
  const PlayerRecord nora = small_competition()[NORA];

  for (const Row& row : rows()) {
    // Names the row in a failure message, since all rows share the same checks.
    SCOPED_TRACE(row.what);
    // The import really writes to the player file, so without this the marks of one row would
    // still be there for the next.
    restore_files(start);
    // Made a std::string because comparing two char pointers would compare addresses and not the
    // text.
    if (std::string(row.eighth_mode) != "RTTY") write_config("Test BBS", row.eighth_mode);
    // The log holds exactly one record, which is why the counts checked below are 0 or 1.
    write_file("log.adi", adif_header() + adif_record(contact(row.changes)));
    std::vector<std::string> args = {"import", "Nora", "None", "log.adi", "--format", "json"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const Run run = sysop(args);
    // A contact passed over is not an error, so the exit code is 0 for those rows too. A failed
    // run ends the test here, before its output is parsed as JSON.
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);

    // Starts from her untouched record, so a row with a reason expects no change at all.
    PlayerRecord expected = nora;
    if (!row.reason) {
      // Assigning is enough, with no need to combine bits, because she starts without marks.
      expected.band_marks[row.state] = row.band;
      expected.mode_marks[row.state] = row.mode;
    }
    const std::string players = read_bytes(PLAYER_FILE);
    // Records have a fixed size, so hers can be cut out by offset and compared whole, names and
    // other fields included.
    EXPECT_EQ(players.substr(NORA * PLAYER_RECORD_SIZE, PLAYER_RECORD_SIZE), image(expected));
    // The records ahead of hers must be the same bytes as before the import, which would show a
    // write at the wrong offset.
    EXPECT_EQ(players.substr(0, NORA * PLAYER_RECORD_SIZE),
              images(small_competition()).substr(0, NORA * PLAYER_RECORD_SIZE));
    EXPECT_EQ(report["contacts_counted"], row.reason ? 0 : 1);
    if (row.reason) {
      // A reason that the report lacks reads as null, which is not equal to 1, so a contact passed
      // over for another reason fails here.
      EXPECT_EQ(report["passed_over"][*row.reason], 1);
    }
    // Since she starts with no marks, a contact that counts must change her record; one passed
    // over must not.
    EXPECT_EQ(report["changed"], !row.reason);
  }
}

}  // namespace
}  // namespace qsotrak
