#include "sysop/check.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "records/shared_files.h"
#include "records/win_files.h"
#include "support/sysop_fixture.h"

namespace qsotrak {
namespace {

using namespace testing_players;

// Changes `width` bytes of a file at `at` to `fill`.
void overwrite(const char* name, size_t at, size_t width, char fill) {
  std::string bytes = read_bytes(name);
  // As many bytes go in as come out, so the file keeps its length and later offsets still hold,
  // provided the range lies inside the file.
  bytes.replace(at, width, std::string(width, fill));
  write_bytes(name, bytes);
}

// Goes through the decoded block and writes a whole one back, so the file stays well formed and
// only the values that `change` touches can differ.
void change_standings(const std::function<void(StandingsBlock&)>& change) {
  StandingsBlock b = standings_on_disk();
  change(b);
  write_bytes(STANDINGS_FILE, standings_image(b));
}

// SYSTEM.DAT as the door reads it: its texts up to their terminators and its
// numbers. Bytes after a terminator carry no meaning.
std::string standings_meaning(const std::string& bytes) {
  std::string padded = bytes;
  // The decoder is given no length. Zeros fill up a short image, such as the one cut to 650 bytes,
  // so that it reads a whole block.
  padded.resize(STANDINGS_BLOCK_SIZE);
  StandingsBlock b{};
  decode_standings(reinterpret_cast<const uint8_t*>(padded.data()), b);
  std::ostringstream out;
  out << field_text(b.overall_leader) << '|' << b.player_count;
  for (int c = 0; c < CATEGORY_COUNT; ++c) {
    out << '|' << field_text(b.begin_date[c]) << ' ' << field_text(b.leader_call[c]) << ' '
        << b.leader_count[c] << ' ' << b.competitors[c];
  }
  return out.str();
}

// With records of 287 bytes, record 3 begins at byte 861. Tests add offsetof to this to reach one
// field.
size_t record_at(int index) { return static_cast<size_t>(index) * PLAYER_RECORD_SIZE; }

// One row of the table: a way to harm the files, and what the check and the repair must make of
// it.
struct Damage {
  const char* name;
  // Runs after the sound competition is written and before the first check.
  std::function<void()> damage;
  std::vector<std::string> report;    // lines the check prints before its summary, in order
  size_t problems;                    // missing files and damage among them
  int code;                           // the check's exit code
  bool player_backup;                 // --repair copies QSOTRAK.DAT first
  bool standings_backup;              // --repair copies SYSTEM.DAT first
  bool standings_written;             // and writes the recomputed standings
  // These are also the lines that a check after the repair prints, in order. When empty, the
  // repair must exit with 0 and that check must find the files sound.
  std::vector<std::string> left;      // what --repair cannot mend
  // GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
  // message, in place of the raw bytes of the struct.
  friend void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }
};

class CheckTest : public SysopTest, public ::testing::WithParamInterface<Damage> {
 protected:
  void SetUp() override {
    // The override takes the place of the base set-up, so that has to be called by hand, before
    // this fixture writes its files.
    SysopTest::SetUp();
    // Rows count on this competition's four records by number and name, for instance record 3,
    // NORA NONE, and on the leaders it gives.
    write_competition(small_competition());
  }
};

// A finding may span several entries: the out-of-date standings are one finding, whose differences
// follow on lines that begin with two spaces.
std::string lines(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& line : texts) out += line + "\n";
  return out;
}

// The check's last lines: sound, or how many problems, and no door here.
std::string summary(size_t problems, int code) {
  // Warnings and lag do not count as problems, so this line may follow a report that is not empty.
  if (problems == 0) return "The files are sound.\n";
  std::string out = std::to_string(problems) + (problems == 1 ? " problem" : " problems") +
                    " found.\n";
  if (code == 2) {
    out += "No door can run here: a file that it needs and does not make itself is missing.\n";
  }
  return out;
}

// Only the head of the finding. The differences come after it as lines of their own, which the
// rows and tests add.
const std::string OUT_OF_DATE =
    "SYSTEM.DAT is out of date (the door's next save refreshes it; check --repair does now):";

// The bytes read before and after the damage are the yardsticks for the rest: a plain check must
// leave the damaged ones alone, and a repair may change only what the row's flags allow.
TEST_P(CheckTest, ReportsTheDamageAndRepairsWhatItCan) {
  const Damage& d = GetParam();
  const std::string sound_players = read_bytes(PLAYER_FILE);
  const std::string sound_standings = read_bytes(STANDINGS_FILE);
  d.damage();
  const std::string damaged_players = read_bytes(PLAYER_FILE);
  const std::string damaged_standings = read_bytes(STANDINGS_FILE);
  const std::string damaged_winner = read_bytes(WINNER_FILE);

  const Run check = sysop({"check"});
  EXPECT_EQ(check.code, d.code);
  EXPECT_EQ(check.out, lines(d.report) + summary(d.problems, d.code));
  EXPECT_EQ(read_bytes(PLAYER_FILE), damaged_players) << "check alone changes nothing";
  EXPECT_EQ(read_bytes(STANDINGS_FILE), damaged_standings);

  const Run repair = sysop({"check", "--repair"});
  // A missing file that the door needs stops the repair before it plans a step, so 2 stays 2.
  // Otherwise what is left decides: TrailingPiece goes from 1 to 0, EmptyCallSign stays at 1, and
  // DuplicateNames has its standings written but still ends with 1.
  EXPECT_EQ(repair.code, d.code == 2 ? 2 : d.left.empty() ? 0 : 1) << repair.out;
  // A step that fails writes its reason to the error output, so an empty one shows that no step
  // failed.
  EXPECT_EQ(repair.err, "");
  // Tests both ways: the two lines must be there when the flag is set and absent when it is not.
  // They are neighbours only because no row needs both backups: the plan puts copies before
  // changes, so a copy of SYSTEM.DAT would come between them.
  EXPECT_EQ(repair.out.find("Copied QSOTRAK.DAT to QSOTRAK.BAK\nCut QSOTRAK.DAT to its 4 whole "
                            "records\n") != std::string::npos,
            d.player_backup)
      << repair.out;
  // Kept apart from the backup flag, since a missing SYSTEM.DAT is written with nothing to copy
  // first.
  EXPECT_EQ(repair.out.find("Wrote the recomputed standings to SYSTEM.DAT\n") != std::string::npos,
            d.standings_written)
      << repair.out;
  EXPECT_EQ(file_exists(PLAYER_BACKUP), d.player_backup);
  EXPECT_EQ(file_exists(STANDINGS_BACKUP), d.standings_backup);
  if (d.player_backup) {
    EXPECT_EQ(read_bytes(PLAYER_BACKUP), damaged_players);
    // Whole-number division drops the piece: 4 records and 100 bytes are 1248, 1248 / 287 gives 4,
    // and 4 * 287 keeps 1148 bytes.
    EXPECT_EQ(read_bytes(PLAYER_FILE), damaged_players.substr(0, damaged_players.size() /
                                                                    PLAYER_RECORD_SIZE *
                                                                    PLAYER_RECORD_SIZE));
  } else {
    EXPECT_EQ(read_bytes(PLAYER_FILE), damaged_players);
  }
  if (d.standings_backup) {
    EXPECT_EQ(read_bytes(STANDINGS_BACKUP), damaged_standings);
  }
  if (d.standings_written) {
    // What the door's own recompute writes over the repaired files.
    const std::string repaired = read_bytes(STANDINGS_FILE);
    // This writes SYSTEM.DAT again, so the repaired bytes had to be read before it.
    compute_standings();
    // Compares raw bytes, not meaning, so bytes after a terminator have to agree too.
    EXPECT_EQ(repaired, read_bytes(STANDINGS_FILE));
  } else {
    EXPECT_EQ(read_bytes(STANDINGS_FILE), damaged_standings);
  }
  EXPECT_EQ(read_bytes(WINNER_FILE), damaged_winner) << "WINNERS.DAT is never repaired";

  const Run again = sysop({"check"});
  if (d.left.empty()) {
    EXPECT_EQ(again.out, "The files are sound.\n");
    EXPECT_EQ(again.code, 0);
    // Only an unchanged player file has to bring the first standings back; with other players a
    // recompute may rightly differ. Meaning is compared here, because the damage may have altered
    // bytes after a terminator.
    if (d.standings_written && damaged_players == sound_players) {
      EXPECT_EQ(standings_meaning(read_bytes(STANDINGS_FILE)), standings_meaning(sound_standings))
          << "the door's standings again";
    }
  } else {
    // What could not be mended is reported again with the same exit code as before the repair.
    EXPECT_EQ(again.out, lines(d.left) + summary(d.left.size(), d.code));
    EXPECT_EQ(again.code, d.code);
  }
}

// The values follow the order of Damage's fields. TrailingPiece, for one, expects 1 problem, exit
// code 1, a copy of the player file, no copy or rewrite of the standings, and nothing left. Fields
// are overwritten over their full width, 41 bytes for a name and 21 for a call sign, so that no
// terminator remains. In the standings the leaders' call signs start at byte 214, which puts
// category 5, 17 Meter, at 214 + 5 * 21 = 319.
const Damage DAMAGES[] = {
    {"TrailingPiece",
     [] { write_bytes(PLAYER_FILE, read_bytes(PLAYER_FILE) + std::string(100, 'x')); },
     {"QSOTRAK.DAT: 100 bytes after its 4 whole records are no record (its length is not a "
      "multiple of 287)"},
     1, 1, true, false, false, {}},
    {"NameWithoutTerminator",
     [] { overwrite(PLAYER_FILE, record_at(3) + offsetof(PlayerRecord, last_name), 41, 'N'); },
     {"QSOTRAK.DAT record 3 (NORA " + std::string(41, 'N') + "): last_name has no terminator"},
     1, 1, false, false, false,
     {"QSOTRAK.DAT record 3 (NORA " + std::string(41, 'N') + "): last_name has no terminator"}},
    {"EmptyCallSign",
     [] { overwrite(PLAYER_FILE, record_at(3) + offsetof(PlayerRecord, call_sign), 1, '\0'); },
     {"QSOTRAK.DAT record 3 (NORA NONE): the call sign is empty"},
     1, 1, false, false, false, {"QSOTRAK.DAT record 3 (NORA NONE): the call sign is empty"}},
    {"SelectionOfNoCategory",
     [] { overwrite(PLAYER_FILE, record_at(2) + offsetof(PlayerRecord, band_select), 1, '\x30'); },
     {"QSOTRAK.DAT record 2 (HANS MULLER): selection 30 FF is none of the 17 categories"},
     1, 1, false, false, false,
     {"QSOTRAK.DAT record 2 (HANS MULLER): selection 30 FF is none of the 17 categories"}},
    // A second record for John, which the lookup never reaches; the
    // standings, not yet recomputed, miss a player.
    {"DuplicateNames",
     [] {
       // Lower case shows that names are compared with letters folded. The call sign is record 0's
       // as well, yet no warning is expected: a record that sign-on never finds is left out of the
       // shared call signs.
       write_bytes(PLAYER_FILE,
                   read_bytes(PLAYER_FILE) + image(make_player("john", "smith", "W1AW")));
     },
     {"QSOTRAK.DAT record 4 (john smith): the same names as record 0, so sign-on never finds it",
      OUT_OF_DATE, "  player count 4, a recompute gives 5", "  ALL competitors 4, a recompute gives 5"},
     1, 1, false, true, true,
     {"QSOTRAK.DAT record 4 (john smith): the same names as record 0, so sign-on never finds "
      "it"}},
    // Standings that a recompute changes are out of date, not damage: the
    // door's next save writes them anew.
    {"StandingsDifferFromARecompute",
     [] {
       // The report follows the order of the comparison, not of these lines: overall leader first,
       // then by category. A leader's call sign and count share one line, while competitors have
       // their own, so four changes give three lines.
       change_standings([](StandingsBlock& b) {
         store_text(b.leader_call[4], "K1ABC");
         b.leader_count[4] = 13;
         b.competitors[11] = 7;
         store_text(b.overall_leader, "Someone Else");
       });
     },
     {OUT_OF_DATE, "  overall leader \"Someone Else\", a recompute gives \"MARY JONES\"",
      "  20 Meter leader K1ABC [13], a recompute gives W1AW [12]",
      "  Digital competitors 7, a recompute gives 0"},
     0, 0, false, true, true, {}},
    {"StandingsCallWithoutTerminator",
     [] { overwrite(STANDINGS_FILE, 214 + 5 * 21, 21, 'Z'); },
     {"SYSTEM.DAT: the 17 Meter leader's call sign has no terminator", OUT_OF_DATE,
      "  17 Meter leader " + std::string(21, 'Z') + " [0], a recompute gives ----- [0]"},
     1, 1, false, true, true, {}},
    {"ShortStandings",
     [] { write_bytes(STANDINGS_FILE, read_bytes(STANDINGS_FILE).substr(0, 650)); },
     {"SYSTEM.DAT: 650 bytes, a standings block is 678", OUT_OF_DATE,
      "  20 Meter leader W1AW [0], a recompute gives W1AW [12]",
      "  CW leader W1AW [0], a recompute gives W1AW [3]",
      "  RTTY leader DL1ABC [0], a recompute gives DL1ABC [2]"},
     1, 1, false, true, true, {}},
    {"StandingsFileMissing", [] { std::remove(STANDINGS_FILE); },
     {"SYSTEM.DAT: missing; the door would create it anew together with an empty WINNERS.DAT, "
      "losing the latest win"},
     1, 1, false, false, true, {}},
    // The door stops with a file error, and does not make the file: no
    // door can run here; --repair changes nothing.
    {"WinnerFileMissing", [] { std::remove(WINNER_FILE); },
     {"WINNERS.DAT: missing; the door stops with a file error while SYSTEM.DAT is there "
      "without it"},
     1, 2, false, false, false,
     {"WINNERS.DAT: missing; the door stops with a file error while SYSTEM.DAT is there "
      "without it"}},
    {"ShortWinnerFile",
     [] { write_bytes(WINNER_FILE, read_bytes(WINNER_FILE).substr(0, 80)); },
     {"WINNERS.DAT: 80 bytes, a winner block is 84"},
     1, 1, false, false, false, {"WINNERS.DAT: 80 bytes, a winner block is 84"}},
    {"WinnerOfNoCategory", [] { overwrite(WINNER_FILE, 82, 1, '\x11'); },
     {"WINNERS.DAT: category 17 is none of the 17 categories (the door names it ALL)"},
     1, 1, false, false, false,
     {"WINNERS.DAT: category 17 is none of the 17 categories (the door names it ALL)"}},
    {"WinnerNameWithoutTerminator", [] { overwrite(WINNER_FILE, 0, 61, 'W'); },
     {"WINNERS.DAT: the winner's name has no terminator"},
     1, 1, false, false, false, {"WINNERS.DAT: the winner's name has no terminator"}},
    // Standings that count players whose file is gone: nothing for a
    // recompute to mend.
    {"PlayerFileMissing", [] { std::remove(PLAYER_FILE); },
     {"QSOTRAK.DAT: missing, while SYSTEM.DAT counts 4 players"},
     1, 1, false, false, false, {"QSOTRAK.DAT: missing, while SYSTEM.DAT counts 4 players"}},
};

// The row's name becomes the end of the test's name. GoogleTest needs these names to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Damages, CheckTest, ::testing::ValuesIn(DAMAGES),
                         [](const auto& p) { return std::string(p.param.name); });

// Writes no competition of its own, so a test can begin without data files or configuration.
class CheckSoundTest : public SysopTest {};

TEST_F(CheckSoundTest, SoundFilesAndAFreshDoorDirectory) {
  write_config("Test BBS WAS Competition", "RTTY", "01/01/26");
  Run run = sysop({"check"});
  EXPECT_EQ(run.code, 0);
  // A missing data file is reported only when another one shows that it should be there: players
  // against the count in SYSTEM.DAT, SYSTEM.DAT against WINNERS.DAT and the other way round. With
  // none of them present there is nothing to say.
  EXPECT_EQ(run.out, "The files are sound.\n") << "no data files yet: the door creates them";

  write_competition(small_competition());
  run = sysop({"check", "--repair"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "The files are sound.\n");
  EXPECT_FALSE(file_exists(PLAYER_BACKUP));
  EXPECT_FALSE(file_exists(STANDINGS_BACKUP));
  EXPECT_TRUE(sim.log.empty()) << "nothing changed, nothing logged";
}

// No QSOTRAK.CFG: no door runs here, and --repair leaves the directory
// alone, lock file and all.
TEST_F(CheckSoundTest, NoDoorDirectoryHere) {
  const std::string report =
      "QSOTRAK.CFG: missing or unreadable; without it the door stops with its configuration "
      "error (is this the door's directory?)\n" + summary(1, 2);
  Run run = sysop({"check"});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.out, report);

  run = sysop({"check", "--repair"});
  EXPECT_EQ(run.code, 2);
  // The missing file ends the run right after the usual closing lines, before any repair is
  // planned.
  EXPECT_EQ(run.out, report + "Nothing was changed.\n");
  EXPECT_TRUE(files_now().empty());
  EXPECT_FALSE(file_exists(LOCK_FILE));
}

TEST_F(CheckSoundTest, NothingToRepairChangesNothing) {
  write_competition(small_competition());
  overwrite(PLAYER_FILE, record_at(3) + offsetof(PlayerRecord, call_sign), 1, '\0');
  // Taken after the damage, so the comparison below covers what the repair did and not the harm
  // done here.
  const auto before = files_now();
  const Run run = sysop({"check", "--repair"});
  EXPECT_EQ(run.code, 1);
  // The damage has no repair attached, so the plan is empty and the run ends before its second
  // look at the files.
  EXPECT_EQ(run.out, "QSOTRAK.DAT record 3 (NORA NONE): the call sign is empty\n1 problem found.\n"
                     "None of them can be repaired here; nothing was changed.\n");
  EXPECT_EQ(files_now(), before);
  EXPECT_TRUE(sim.log.empty());
}

// The door's recompute names a member's caller CALL@TAG, and so does the
// check's: they agree. Standings that name him by call alone, as a door
// that showed no tags saved them, are out of date.
TEST_F(CheckSoundTest, MembersCallersLeadWithTheirTag) {
  std::vector<PlayerRecord> players = {make_player("JOHN", "SMITH@W1AW", "K1ABC"),
                                       make_player("MARY", "JONES", "KB9XYZ")};
  mark(players[0], 30, 0x10, 0);
  mark(players[1], 5, 0, 0x80);
  write_competition(players, false);
  ASSERT_STREQ(standings_on_disk().leader_call[4], "K1ABC@W1AW");
  Run run = sysop({"check"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "The files are sound.\n");

  change_standings([](StandingsBlock& b) {
    store_text(b.leader_call[4], "K1ABC");
    store_text(b.leader_call[0], "K1ABC");
  });
  run = sysop({"check"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, lines({OUT_OF_DATE,
                            "  ALL leader K1ABC [30], a recompute gives K1ABC@W1AW [30]",
                            "  20 Meter leader K1ABC [30], a recompute gives K1ABC@W1AW [30]"}) +
                         summary(0, 0));
}

// Two players under one call sign are worth knowing, but no fault: the
// door keeps them apart by their names.
TEST_F(CheckSoundTest, SharedCallSignIsAWarning) {
  write_competition(small_competition());
  std::string players = read_bytes(PLAYER_FILE);
  // Written in place over four bytes, so the record keeps its size and the rest of the field
  // stays. Lower case makes the match with record 0's W1AW depend on folding, while the report
  // shows the call sign as stored.
  players.replace(record_at(3) + offsetof(PlayerRecord, call_sign), 4, "w1aw");
  write_bytes(PLAYER_FILE, players);
  const Run run = sysop({"check"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "QSOTRAK.DAT record 3 (NORA NONE): shares the call sign w1aw with record 0 "
                     "(a warning, not damage)\nThe files are sound.\n");
}

// A win by the door's own code, and a caller registered since the last
// save: the standings lag the player file, as in any normal play, and
// that is no fault. --repair refreshes them and logs it.
TEST_F(CheckSoundTest, StandingsLaggingNormalPlayAreSound) {
  write_competition_before_a_win();
  ASSERT_TRUE(record_category_win(4, "12/24/26"));
  reset_layers_under_test();
  write_bytes(PLAYER_FILE, read_bytes(PLAYER_FILE) + image(make_player("NEW", "COMER", "K1NEW")));

  Run run = sysop({"check"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, OUT_OF_DATE + "\n"
                     "  overall leader \"WIN NER\", a recompute gives \"MARY JONES\"\n"
                     "  player count 5, a recompute gives 6\n"
                     "  ALL leader W1WIN [50], a recompute gives KB9XYZ [5]\n"
                     "  ALL competitors 5, a recompute gives 6\n"
                     "  20 Meter leader W1WIN [50], a recompute gives ----- [0]\n"
                     "  20 Meter competitors 3, a recompute gives 0\n"
                     "The files are sound.\n");

  run = sysop({"check", "--repair"});
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.out.find("Copied SYSTEM.DAT to SYSTEM.BAK\n"
                         "Wrote the recomputed standings to SYSTEM.DAT\n"
                         "The files are sound now.\n"),
            std::string::npos)
      << run.out;
  const std::string stamp = "12/22/26 00:00:00 [4242] ";
  EXPECT_EQ(sim.log, (std::vector<std::string>{
                         stamp + "check --repair: copied SYSTEM.DAT to SYSTEM.BAK",
                         stamp + "check --repair: wrote the recomputed standings to SYSTEM.DAT"}));
  EXPECT_EQ(sysop({"check"}).out, "The files are sound.\n");
}

// The lock file's bytes that no run carries out: damage, since the win they
// were to record is lost and they stay there for good. --repair keeps a
// copy and clears them.
TEST_F(CheckSoundTest, NoteThatCannotBeCarriedOutIsDamageThatRepairClears) {
  WinnerBlock won{};
  store_text(won.winner_name, "John Smith");
  store_text(won.winner_call, "W1AW");
  // Fills the date to its last byte. The note is encoded from this block, so its check sum fits
  // and only the missing terminator makes it unusable.
  std::memset(won.win_date, 'D', sizeof won.win_date);
  won.win_category = 4;
  uint8_t unterminated[WIN_NOTE_SIZE];
  encode_win_note(won, unterminated);
  std::string bad_sum(reinterpret_cast<const char*>(unterminated), WIN_NOTE_SIZE);
  // One flipped bit after encoding makes the sum wrong. Byte 20 lies behind the eight characters
  // that open a note, so it still begins as one. The date lacks its terminator here too, but the
  // sum is the fault reported.
  bad_sum[20] ^= 1;
  // One entry for each way a note is found unusable: too short (8 + 40 = 48 bytes), a wrong
  // opening at full length, a wrong sum, and a field without terminator.
  const struct {
    std::string bytes;
    std::string damage;
  } notes[] = {
      {"QSOWIN01" + std::string(40, '\x04'), "48 bytes, less than a whole win note"},
      {std::string(WIN_NOTE_SIZE, 'x'), "bytes that do not begin as a win note"},
      {bad_sum, "a win note whose check sum is wrong"},
      {std::string(reinterpret_cast<const char*>(unterminated), WIN_NOTE_SIZE),
       "a win note in which the date of the win has no terminator"},
  };
  const std::string stamp = "12/22/26 00:00:00 [4242] ";
  for (const auto& note : notes) {
    SCOPED_TRACE(note.damage);
    // Removes the last round's copy, so that the one read below must come from this round.
    std::remove(NOTE_BACKUP);
    write_competition(small_competition());
    write_bytes(LOCK_FILE, note.bytes);
    const std::string line = "QSOTRAK.LCK: " + note.damage +
                             "; no door carries it out (check --repair clears it, keeping a copy "
                             "in WINNOTE.BAK)\n";
    Run run = sysop({"check"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, line + "1 problem found.\n");

    // The log gathers lines over the rounds and is compared whole, so it has to start empty.
    sim.log.clear();
    run = sysop({"check", "--repair"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, line + "1 problem found.\n"
                              "Copied the bytes of QSOTRAK.LCK to WINNOTE.BAK\n"
                              "Cleared QSOTRAK.LCK of the note that no door carries out\n"
                              "The files are sound now.\n");
    // The copy is written before the lock file is emptied, and must hold the note byte for byte.
    EXPECT_EQ(read_bytes(NOTE_BACKUP), note.bytes);
    EXPECT_EQ(read_bytes(LOCK_FILE), "");
    EXPECT_EQ(sim.log,
              (std::vector<std::string>{
                  stamp + "check --repair: copied the bytes of QSOTRAK.LCK to WINNOTE.BAK",
                  stamp + "check --repair: cleared QSOTRAK.LCK of the note that no door carries "
                          "out"}));
    EXPECT_EQ(sysop({"check"}).out, "The files are sound.\n");
  }
}

}  // namespace
}  // namespace qsotrak

namespace qsotrak {
namespace {

// Adds nothing to the base fixture; the test builds its own large player file.
class CheckRepeatsTest : public SysopTest {};

// Repeated names anywhere in a large file, as the lookup compares them:
// letter case aside, each name cut to the 40 characters its field holds,
// bytes after a terminator passed over. Each repeat is named with the
// first record of its names, after what the record alone shows. A record
// that sign-on never finds is left out of the shared call signs.
TEST_F(CheckRepeatsTest, RepeatedNamesAndSharedCallSignsAnywhereInTheFile) {
  std::vector<PlayerRecord> players;
  // Three blocks long, so the file is read in several goes and a record's number must come from
  // its block's first record plus its place there. The number in the names and call sign makes the
  // records differ, so only the repeats placed below can be found.
  for (int i = 0; i < 3 * static_cast<int>(PLAYER_BLOCK_RECORDS); ++i) {
    const std::string n = std::to_string(i);
    players.push_back(make_player(std::string("P").append(n).c_str(),
                                  std::string("L").append(n).c_str(),
                                  std::string("K").append(n).append("X").c_str()));
  }
  // The longest name that still leaves room for a terminator in the field of 41 bytes.
  const std::string forty(40, 'F');
  store_text(players[7].first_name, forty.c_str());
  store_text(players[7].last_name, "SEVEN");

  PlayerRecord& lower = players[450];  // record 3's names in lower case
  // The short names are stored over this fill. Folding a field puts zeros after the terminator, so
  // no leftover z can reach the hash.
  std::memset(lower.first_name, 'z', sizeof lower.first_name);
  std::memset(lower.last_name, 'z', sizeof lower.last_name);
  store_text(lower.first_name, "p3");
  store_text(lower.last_name, "l3");
  PlayerRecord& long_name = players[500];  // record 7's, uncut, no terminator
  // All 41 bytes are F. Cut to 40 for the lookup they equal record 7's name, so this record gets
  // two findings: no terminator, and a repeat.
  std::memset(long_name.first_name, 'F', sizeof long_name.first_name);
  store_text(long_name.last_name, "seven");
  // Must be named with record 3, the first of the names, and not with 450.
  store_text(players[520].first_name, "P3");  // the same names a third time
  store_text(players[520].last_name, "L3");
  // Record 450 still has the call sign K450X, but it is passed over as a repeat of names, so
  // record 530 shares with nobody and is not reported.
  store_text(players[530].call_sign, "k450x");  // shared with the repeat 450 only
  store_text(players[600].call_sign, "k10X");   // shared with record 10
  // Like record 600 this is named with record 10, the first to hold the call sign.
  store_text(players[680].call_sign, "K10x");   // and again
  write_competition(players, false);

  const Run run = sysop({"check"});
  // Four findings are damage: one for 450, two for 500 and one for 520. The two warnings do not
  // count.
  EXPECT_EQ(run.code, 1);
  // The label shows the unterminated name at its full 41 letters, although the lookup cuts it to
  // 40.
  const std::string long_first(41, 'F');
  // Damage is printed before warnings, and by record within each. For record 500 the missing
  // terminator comes first, because the look at the record alone precedes the search for repeats
  // and the sort is stable.
  EXPECT_EQ(run.out,
            "QSOTRAK.DAT record 450 (p3 l3): the same names as record 3, so sign-on never finds "
            "it\n"
            "QSOTRAK.DAT record 500 (" + long_first + " seven): first_name has no terminator\n"
            "QSOTRAK.DAT record 500 (" + long_first + " seven): the same names as record 7, so "
            "sign-on never finds it\n"
            "QSOTRAK.DAT record 520 (P3 L3): the same names as record 3, so sign-on never finds "
            "it\n"
            "QSOTRAK.DAT record 600 (P600 L600): shares the call sign k10X with record 10 (a "
            "warning, not damage)\n"
            "QSOTRAK.DAT record 680 (P680 L680): shares the call sign K10x with record 10 (a "
            "warning, not damage)\n"
            "4 problems found.\n");
}

}  // namespace
}  // namespace qsotrak

namespace qsotrak {
namespace {

class CheckRepeatsInPartsTest : public SysopTest {};

// However small the search for repeats is made, the findings are the same:
// a filter of one word, which every player's keys fill, and a file taken in
// parts that the check reads again for each.
TEST_F(CheckRepeatsInPartsTest, SameFindingsWhateverTheSearchsSize) {
  std::vector<PlayerRecord> players;
  for (int i = 0; i < 2 * static_cast<int>(PLAYER_BLOCK_RECORDS) + 17; ++i) {
    const std::string n = std::to_string(i);
    players.push_back(make_player(std::string("P").append(n).c_str(),
                                  std::string("L").append(n).c_str(),
                                  std::string("K").append(n).c_str()));
  }
  for (int i = 5; i < static_cast<int>(players.size()); i += 37) {
    const int earlier = i / 3;
    store_text(players[i].first_name, std::string("p").append(std::to_string(earlier)).c_str());
    store_text(players[i].last_name, std::string("l").append(std::to_string(earlier)).c_str());
    store_text(players[i + 1].call_sign, std::string("k").append(std::to_string(earlier)).c_str());
  }
  players[300].call_sign[0] = '\0';  // takes no part among the call signs
  write_competition(players, false);

  const Snapshot snapshot = read_snapshot();
  const WinNoteState note = read_lock_note();
  StandingsBlock recomputed{};
  std::vector<std::string> as_built;
  for (const Finding& f : find_problems(snapshot, note, recomputed)) as_built.push_back(f.text);
  ASSERT_EQ(as_built.size(), 2 * 13 + 1u);
  EXPECT_EQ(as_built[0],
            "QSOTRAK.DAT record 5 (p1 l1): the same names as record 1, so sign-on never finds it");
  EXPECT_EQ(as_built[1],
            "QSOTRAK.DAT record 6 (P6 L6): shares the call sign k1 with record 1 (a warning, not "
            "damage)");

  for (const RepeatSizes sizes : {RepeatSizes{PART_RECORDS, SMALLEST_FILTER_LOG},
                                  RepeatSizes{100, 0}, RepeatSizes{64, SMALLEST_FILTER_LOG}}) {
    std::vector<std::string> texts;
    for (const Finding& f : find_problems(snapshot, note, recomputed, sizes)) {
      texts.push_back(f.text);
    }
    EXPECT_EQ(texts, as_built) << sizes.part_records << " records a part, filter of 2^"
                               << sizes.filter_log;
  }
}

}  // namespace
}  // namespace qsotrak
