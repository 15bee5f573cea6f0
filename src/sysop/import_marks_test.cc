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

// Counted from 0, so her record begins at byte 3 * PLAYER_RECORD_SIZE of the player file, with
// three other players' records before it.
constexpr int NORA = 3;  // her record in the small competition: no marks
// These index band_marks and mode_marks. The values fit the 50 states in alphabetical order of
// their names, counted from 0, with DC not among them; a different order would make the rows look
// for marks in the wrong state.
constexpr StateIndex ALASKA = 1;
constexpr StateIndex CALIFORNIA = 4;
constexpr StateIndex HAWAII = 10;
constexpr StateIndex MARYLAND = 19;
constexpr StateIndex OHIO = 34;
constexpr StateIndex WASHINGTON = 46;

// One contact and its expected outcome: either a reason, with her record left as it was, or a
// state with the band and mode bits it gains. The rows fill the members by position, so a new
// member belongs at the end with a default; a row that needs a late member has to fill the ones
// before it, as the FT4 row does with {} for its options.
struct Row {
  const char* what;
  // Rows give a field an empty value to test a contact without it, as {"STATE", ""} does for
  // no_state.
  Fields changes;                     // over the 20 m CW contact with Ohio
  // The text is the key under passed_over in the JSON report. A row's {} here is an empty
  // optional, meaning that the contact must count.
  std::optional<const char*> reason;  // passed over, or it marks:
  StateIndex state = OHIO;
  // One bit for each band, from 0x80 for 80 m through 0x10 for 20 m down to 0x01 for 10 m. It
  // stays 0 when the band has no category or the date is before the band's start.
  uint8_t band = 0;
  // CW is 0x80, phone 0x40, digital 0x20, image 0x10, QRP 0x08, satellite 0x02 and the configured
  // eighth mode 0x01. A contact can earn several: RTTY as the eighth mode gives 0x20 + 0x01 =
  // 0x21, and CW at 5 W gives 0x80 + 0x08 = 0x88.
  uint8_t mode = 0;
  // Added to the end of the import's command line.
  std::vector<std::string> options = {};
  const char* eighth_mode = "RTTY";
};

// Where a row is about one rule, the shared changes below keep the other byte at 0, so that a
// wrong bit can't hide behind a right one. Rows with two grounds for passing over fix which one is
// reported: a bad date wins over Ontario, a repeater wins over Ontario, a date before statehood
// wins over a missing confirmation, and a missing confirmation wins over having no band or mode.
std::vector<Row> rows() {
  const Fields no_mode = {{"MODE", "XMODE"}};  // a mode ADIF does not have: the band's bit alone
  // Appends and does not replace: a field named in both lists would be there twice. The first list
  // is taken by value, so the shared constants stay unchanged for the next row.
  auto with = [](Fields a, const Fields& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // With BAND empty, FREQ has to give the band. The rows probe the edges: 14 and 7.3 MHz still
  // count, while 14.3501 is off the band and, with no mode bit either, is passed over as "band".
  const Fields by_freq = {{"BAND", ""}, {"MODE", "XMODE"}};
  // A contact off the bands still counts when its mode gives a bit. Only together with XMODE does
  // nothing remain, and the reason is then "band".
  const Fields off_band = {{"BAND", "2m"}};  // no band bit: the mode's alone
  // Leaves DXCC or ARRL_SECT to give the state. DXCC 6 alone is enough for Alaska and 110 for
  // Hawaii, but section PAC needs DXCC 110 beside it to become Hawaii.
  const Fields no_state = {{"STATE", ""}};
  // The flag makes the difference for QSL_RCVD N: passed over with it, counted without it in the
  // last row.
  const std::vector<std::string> confirmed = {"--confirmed"};
  std::vector<Row> r = {
      // Bands, by BAND or FREQ.
      {"80m", with(no_mode, {{"BAND", "80m"}}), {}, OHIO, 0x80, 0},
      {"40m", with(no_mode, {{"BAND", "40m"}}), {}, OHIO, 0x40, 0},
      {"30m", with(no_mode, {{"BAND", "30m"}}), {}, OHIO, 0x20, 0},
      {"20m", no_mode, {}, OHIO, 0x10, 0},
      {"20M", with(no_mode, {{"BAND", "20M"}}), {}, OHIO, 0x10, 0},
      {"17m", with(no_mode, {{"BAND", "17m"}}), {}, OHIO, 0x08, 0},
      {"15m", with(no_mode, {{"BAND", "15M"}}), {}, OHIO, 0x04, 0},
      {"12m", with(no_mode, {{"BAND", "12m"}}), {}, OHIO, 0x02, 0},
      {"10m", with(no_mode, {{"BAND", "10m"}}), {}, OHIO, 0x01, 0},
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
      {"BAND decides over FREQ", with(no_mode, {{"BAND", "6m"}, {"FREQ", "14.074"}}), "band"},
      {"160 m in CW: CW only", {{"BAND", "160m"}}, {}, OHIO, 0, 0x80},
      // Modes and submodes, the MODEs of older logs among them.
      {"CW", off_band, {}, OHIO, 0, 0x80},
      {"PCW as MODE", with(off_band, {{"MODE", "PCW"}}), {}, OHIO, 0, 0x80},
      {"SSB", with(off_band, {{"MODE", "SSB"}}), {}, OHIO, 0, 0x40},
      {"SSB USB", with(off_band, {{"MODE", "SSB"}, {"SUBMODE", "USB"}}), {}, OHIO, 0, 0x40},
      {"SSB LSB", with(off_band, {{"MODE", "SSB"}, {"SUBMODE", "LSB"}}), {}, OHIO, 0, 0x40},
      {"USB as MODE", with(off_band, {{"MODE", "USB"}}), {}, OHIO, 0, 0x40},
      {"AM: phone", {{"MODE", "AM"}}, {}, OHIO, 0x10, 0x40},
      {"FM: phone", {{"MODE", "FM"}}, {}, OHIO, 0x10, 0x40},
      {"FM off the bands: phone alone", with(off_band, {{"MODE", "FM"}}), {}, OHIO, 0, 0x40},
      {"digital voice: phone", {{"MODE", "DIGITALVOICE"}, {"SUBMODE", "FREEDV"}}, {}, OHIO, 0x10, 0x40},
      {"DSTAR as MODE: phone", with(off_band, {{"MODE", "DSTAR"}}), {}, OHIO, 0, 0x40},
      {"DIGITALVOICE C4FM", with(off_band, {{"MODE", "DIGITALVOICE"}, {"SUBMODE", "C4FM"}}), {},
       OHIO, 0, 0x40},
      {"RTTY, the eighth mode", with(off_band, {{"MODE", "RTTY"}}), {}, OHIO, 0, 0x21},
      {"rtty", with(off_band, {{"MODE", "rtty"}}), {}, OHIO, 0, 0x21},
      {"FT8", with(off_band, {{"MODE", "FT8"}}), {}, OHIO, 0, 0x20},
      {"MFSK FT4", with(off_band, {{"MODE", "MFSK"}, {"SUBMODE", "FT4"}}), {}, OHIO, 0, 0x20},
      {"MFSK JS8", with(off_band, {{"MODE", "MFSK"}, {"SUBMODE", "JS8"}}), {}, OHIO, 0, 0x20},
      {"MFSK Q65", with(off_band, {{"MODE", "MFSK"}, {"SUBMODE", "Q65"}}), {}, OHIO, 0, 0x20},
      {"FT4 as MODE", with(off_band, {{"MODE", "FT4"}}), {}, OHIO, 0, 0x20},
      {"PSK PSK31", with(off_band, {{"MODE", "PSK"}, {"SUBMODE", "PSK31"}}), {}, OHIO, 0, 0x20},
      {"JT65", with(off_band, {{"MODE", "JT65"}}), {}, OHIO, 0, 0x20},
      {"JT65A as MODE", with(off_band, {{"MODE", "JT65A"}}), {}, OHIO, 0, 0x20},
      {"JT65C as MODE", with(off_band, {{"MODE", "jt65c"}}), {}, OHIO, 0, 0x20},
      {"JT4A as MODE", with(off_band, {{"MODE", "JT4A"}}), {}, OHIO, 0, 0x20},
      {"JT4G as MODE", with(off_band, {{"MODE", "JT4G"}}), {}, OHIO, 0, 0x20},
      {"FSK SCAMP_FAST", with(off_band, {{"MODE", "FSK"}, {"SUBMODE", "SCAMP_FAST"}}), {}, OHIO, 0,
       0x20},
      {"MTONE SCAMP_OO", with(off_band, {{"MODE", "MTONE"}, {"SUBMODE", "SCAMP_OO"}}), {}, OHIO, 0,
       0x20},
      {"DYNAMIC VARA HF", with(off_band, {{"MODE", "DYNAMIC"}, {"SUBMODE", "VARA HF"}}), {}, OHIO, 0,
       0x20},
      {"JT9", with(off_band, {{"MODE", "JT9"}}), {}, OHIO, 0, 0x20},
      {"OLIVIA", with(off_band, {{"MODE", "OLIVIA"}}), {}, OHIO, 0, 0x20},
      {"CONTESTI", with(off_band, {{"MODE", "CONTESTI"}}), {}, OHIO, 0, 0x20},
      {"PKT", with(off_band, {{"MODE", "PKT"}}), {}, OHIO, 0, 0x20},
      {"SSTV", with(off_band, {{"MODE", "SSTV"}}), {}, OHIO, 0, 0x10},
      {"ATV: image", with(off_band, {{"MODE", "ATV"}}), {}, OHIO, 0, 0x10},
      {"FAX: image", with(off_band, {{"MODE", "FAX"}}), {}, OHIO, 0, 0x10},
      {"a mode ADIF does not have, off the bands", with(off_band, no_mode), "band"},
      {"QRP at 5 W", {{"TX_PWR", "5"}}, {}, OHIO, 0x10, 0x88},
      {"QRP at 0.5 W", {{"TX_PWR", "0.5"}}, {}, OHIO, 0x10, 0x88},
      {"not QRP at 5.1 W", {{"TX_PWR", "5.1"}}, {}, OHIO, 0x10, 0x80},
      {"the eighth mode as SUBMODE", with(off_band, {{"MODE", "MFSK"}, {"SUBMODE", "ft4"}}), {},
       OHIO, 0, 0x21, {}, "FT4"},
      {"the eighth mode as MODE", with(off_band, {{"MODE", "AM"}}), {}, OHIO, 0, 0x41, {}, "am"},
      // Satellites mark OSCAR alone; relayed contacts count for nothing.
      {"SAT", with(off_band, {{"MODE", "FM"}, {"PROP_MODE", "SAT"}}), {}, OHIO, 0, 0x02},
      {"sat on 10 m in SSB", {{"BAND", "10m"}, {"MODE", "SSB"}, {"PROP_MODE", "sat"}}, {}, OHIO, 0,
       0x02},
      {"SAT in RTTY at 5 W", {{"MODE", "RTTY"}, {"TX_PWR", "5"}, {"PROP_MODE", "SAT"}}, {}, OHIO, 0,
       0x02},
      {"through a repeater", {{"PROP_MODE", "RPT"}}, "relayed"},
      {"internet-assisted", {{"PROP_MODE", "internet"}}, "relayed"},
      {"EchoLink", {{"PROP_MODE", "ECH"}}, "relayed"},
      {"IRLP", {{"PROP_MODE", "IRL"}}, "relayed"},
      {"relayed, and with Ontario", {{"PROP_MODE", "RPT"}, {"STATE", "ON"}, {"DXCC", "1"}},
       "relayed"},
      {"moonbounce counts", {{"PROP_MODE", "EME"}}, {}, OHIO, 0x10, 0x80},
      // Land stations only.
      {"a ship", {{"CALL", "K8ABC/MM"}}, "not_land_station"},
      {"an aircraft", {{"CALL", "k8abc/am"}}, "not_land_station"},
      {"a mobile on land counts", {{"CALL", "K8ABC/M"}}, {}, OHIO, 0x10, 0x80},
      // The state.
      {"oh", {{"STATE", "oh"}}, {}, OHIO, 0x10, 0x80},
      {"DC counts as Maryland", {{"STATE", "DC"}, {"DXCC", "291"}}, {}, MARYLAND, 0x10, 0x80},
      {"Ohio, DXCC 291", {{"DXCC", "291"}}, {}, OHIO, 0x10, 0x80},
      {"Alaska, DXCC 6", {{"STATE", "AK"}, {"DXCC", "6"}}, {}, ALASKA, 0x10, 0x80},
      {"Hawaii, DXCC 110", {{"STATE", "HI"}, {"DXCC", "110"}}, {}, HAWAII, 0x10, 0x80},
      {"DXCC 6 without a STATE", with(no_state, {{"DXCC", "6"}}), {}, ALASKA, 0x10, 0x80},
      {"DXCC 110 without a STATE", with(no_state, {{"DXCC", "110"}}), {}, HAWAII, 0x10, 0x80},
      {"Alaska, DXCC 291", {{"STATE", "AK"}, {"DXCC", "291"}}, "not_us_state"},
      {"Hawaii, DXCC 291", {{"STATE", "HI"}, {"DXCC", "291"}}, "not_us_state"},
      {"Ohio, DXCC 6", {{"DXCC", "6"}}, "not_us_state"},
      {"Ontario", {{"STATE", "ON"}, {"DXCC", "1"}}, "not_us_state"},
      {"Puerto Rico", {{"STATE", "PR"}}, "not_us_state"},
      {"no STATE", no_state, "no_state"},
      // ARRL sections, for a contact without a STATE.
      {"section EB: California", with(no_state, {{"ARRL_SECT", "EB"}}), {}, CALIFORNIA, 0x10, 0x80},
      {"section MDC: Maryland", with(no_state, {{"ARRL_SECT", "MDC"}}), {}, MARYLAND, 0x10, 0x80},
      {"section wwa: Washington", with(no_state, {{"ARRL_SECT", "wwa"}}), {}, WASHINGTON, 0x10, 0x80},
      {"section ONE: Canada", with(no_state, {{"ARRL_SECT", "ONE"}}), "not_us_state"},
      {"section PR", with(no_state, {{"ARRL_SECT", "PR"}}), "not_us_state"},
      {"section VI", with(no_state, {{"ARRL_SECT", "VI"}}), "not_us_state"},
      {"section PAC", with(no_state, {{"ARRL_SECT", "PAC"}}), "section_of_no_state"},
      {"section PAC, DXCC 110: Hawaii", with(no_state, {{"ARRL_SECT", "PAC"}, {"DXCC", "110"}}), {},
       HAWAII, 0x10, 0x80},
      {"section PAC, DXCC 103 (Guam)", with(no_state, {{"ARRL_SECT", "PAC"}, {"DXCC", "103"}}),
       "not_us_state"},
      {"section EB, DXCC 6", with(no_state, {{"ARRL_SECT", "EB"}, {"DXCC", "6"}}), "not_us_state"},
      {"a section ADIF does not have", with(no_state, {{"ARRL_SECT", "XYZ"}}), "no_state"},
      {"STATE decides over the section", {{"ARRL_SECT", "WPA"}}, {}, OHIO, 0x10, 0x80},
      // Statehood, with CW counting from 01/01/50.
      {"Alaska the day before statehood", {{"STATE", "AK"}, {"QSO_DATE", "19590102"}},
       "before_statehood"},
      {"Alaska on statehood: CW", {{"STATE", "AK"}, {"QSO_DATE", "19590103"}}, {}, ALASKA, 0, 0x80},
      {"Hawaii the day before statehood", {{"STATE", "HI"}, {"QSO_DATE", "19590820"}},
       "before_statehood"},
      {"Hawaii on statehood: CW", {{"STATE", "HI"}, {"QSO_DATE", "19590821"}}, {}, HAWAII, 0, 0x80},
      {"Hawaii by section before statehood, unconfirmed",
       with(no_state, {{"ARRL_SECT", "PAC"}, {"DXCC", "110"}, {"QSO_DATE", "19590101"}}),
       "before_statehood", OHIO, 0, 0, confirmed},
      {"Ohio in 1958: CW", {{"QSO_DATE", "19580101"}}, {}, OHIO, 0, 0x80},
      // The categories' dates.
      {"20 m a day before its restart", {{"QSO_DATE", "20260303"}}, {}, OHIO, 0, 0x80},
      {"20 m on the day of its restart", {{"QSO_DATE", "20260304"}}, {}, OHIO, 0x10, 0x80},
      {"before every category", with(no_mode, {{"QSO_DATE", "20251231"}}), "before_date"},
      {"on the first day", {{"QSO_DATE", "20260101"}, {"BAND", "40m"}}, {}, OHIO, 0x40, 0x80},
      // A record that is no contact comes first, whatever else is wrong with it.
      {"no QSO_DATE", {{"QSO_DATE", ""}}, "damaged"},
      {"a date before ADIF's dates", {{"QSO_DATE", "19291231"}}, "damaged"},
      {"ADIF's first year, before every category", {{"QSO_DATE", "19300101"}}, "before_date"},
      {"a bad date with Ontario", {{"QSO_DATE", "2026061"}, {"STATE", "ON"}, {"DXCC", "1"}},
       "damaged"},
      // Confirmation.
      {"confirmed by card", {{"QSL_RCVD", "Y"}}, {}, OHIO, 0x10, 0x80, confirmed},
      {"confirmed by LoTW", {{"LOTW_QSL_RCVD", "y"}}, {}, OHIO, 0x10, 0x80, confirmed},
      {"card verified", {{"QSL_RCVD", "V"}}, {}, OHIO, 0x10, 0x80, confirmed},
      {"LoTW verified", {{"LOTW_QSL_RCVD", "v"}}, {}, OHIO, 0x10, 0x80, confirmed},
      {"card not received", {{"QSL_RCVD", "N"}}, "not_confirmed", OHIO, 0, 0, confirmed},
      {"card requested", {{"QSL_RCVD", "R"}}, "not_confirmed", OHIO, 0, 0, confirmed},
      {"eQSL alone", {{"EQSL_QSL_RCVD", "Y"}}, "not_confirmed", OHIO, 0, 0, confirmed},
      {"no QSL fields", {}, "not_confirmed", OHIO, 0, 0, confirmed},
      {"unconfirmed off the bands", with(off_band, {{"MODE", "XMODE"}}), "not_confirmed", OHIO, 0, 0,
       confirmed},
      {"unconfirmed counts without --confirmed", {{"QSL_RCVD", "N"}}, {}, OHIO, 0x10, 0x80},
  };
  return r;
}

// Adds nothing to the fixture; it gives the table a suite name of its own.
class ImportMarksTest : public SysopTest {};

// Runs every row through the command itself and compares the player file byte for byte as well as
// the report. The rows share one set of starting files, put back before each run, so their order
// doesn't matter.
TEST_F(ImportMarksTest, EachRecordGivesItsMarks) {
  // Has to come first, because the standings changed below are read back from the files this
  // writes.
  write_competition(small_competition());
  // 20 m restarted on 03/04/26; CW counts from 01/01/50, before statehood;
  // every other category counts from 01/01/26.
  StandingsBlock restarted = standings_on_disk();
  // Category 4 is 20 m, so the base contact dated 20260303 gains CW alone (band 0, mode 0x80), and
  // one dated 20260304 gains both.
  store_text(restarted.begin_date[4], "03/04/26");
  // Category 9 is CW. The year 50 has to be read as 1950, or the 1958 and 1959 contacts would give
  // no mark. This early start is also why the row for 20251231 uses a mode without a bit: in CW it
  // would count.
  store_text(restarted.begin_date[9], "01/01/50");
  write_bytes(STANDINGS_FILE, standings_image(restarted));
  // Taken after the dates are changed, so that each restore brings the changed dates back too.
  const auto start = files_now();
  const PlayerRecord nora = small_competition()[NORA];

  for (const Row& row : rows()) {
    SCOPED_TRACE(row.what);
    // An import only adds marks. Without this, the row "20M" would find 0x10 already set by "20m"
    // and report nothing changed.
    restore_files(start);
    // Comes after the restore, which would otherwise put the starting configuration back over it.
    // The std::string makes this a comparison of text; two const char* would be compared by
    // address.
    if (std::string(row.eighth_mode) != "RTTY") write_config("Test BBS", row.eighth_mode);
    // One record in each log, so the counts in the report can only be 0 or 1.
    write_file("log.adi", adif_header() + adif_record(contact(row.changes)));
    std::vector<std::string> args = {"import", "Nora", "None", "log.adi", "--format", "json"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const Run run = sysop(args);
    // A contact passed over is no error, so rows with a reason must exit with 0 too. A failure
    // here ends the whole test, since there may be no JSON to parse, whereas the EXPECT checks
    // below let the later rows run.
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);

    // Starts from her unmarked record each time; for a passed-over contact this is already the
    // expected result.
    PlayerRecord expected = nora;
    if (!row.reason) {
      // Plain assignment is enough because she has no marks to keep. All other states stay at 0,
      // so a mark given to the wrong state shows up as a difference.
      expected.band_marks[row.state] = row.band;
      expected.mode_marks[row.state] = row.mode;
    }
    const std::string players = read_bytes(PLAYER_FILE);
    // Compares her whole record, so a change to a field other than the marks fails as well.
    EXPECT_EQ(players.substr(NORA * PLAYER_RECORD_SIZE, PLAYER_RECORD_SIZE), image(expected));
    // The three records before hers must be untouched, which catches a write at the wrong index.
    EXPECT_EQ(players.substr(0, NORA * PLAYER_RECORD_SIZE),
              images(small_competition()).substr(0, NORA * PLAYER_RECORD_SIZE));
    EXPECT_EQ(report["contacts_counted"], row.reason ? 0 : 1);
    if (row.reason) {
      // The report gathers these from two places: before_date is counted by run_import once the
      // categories' dates are known, the other reasons while the log is judged.
      EXPECT_EQ(report["passed_over"][*row.reason], 1);
    }
    // Each row without a reason expects at least one bit, and she starts with none, so a contact
    // that counts must also change her record.
    EXPECT_EQ(report["changed"], !row.reason);
  }
}

}  // namespace
}  // namespace qsotrak
