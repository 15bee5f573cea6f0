#include "sysop/check.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/sysop_fixture.h"

namespace qsotrak {
namespace {

using namespace testing_players;

// Changes `width` bytes of a file at `at` to `fill`.
void overwrite(const char* name, size_t at, size_t width, char fill) {
  std::string bytes = read_bytes(name);
  bytes.replace(at, width, std::string(width, fill));
  write_bytes(name, bytes);
}

void change_standings(const std::function<void(StandingsBlock&)>& change) {
  StandingsBlock b = standings_on_disk();
  change(b);
  write_bytes(STANDINGS_FILE, standings_image(b));
}

// SYSTEM.DAT as the door reads it: its texts up to their terminators and its
// numbers. Bytes after a terminator carry no meaning.
std::string standings_meaning(const std::string& bytes) {
  std::string padded = bytes;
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

size_t record_at(int index) { return static_cast<size_t>(index) * PLAYER_RECORD_SIZE; }

struct Damage {
  const char* name;
  std::function<void()> damage;
  std::vector<std::string> problems;  // lines the check prints, in order
  bool player_backup;                 // --repair copies QSOTRAK.DAT first
  bool standings_backup;              // --repair copies SYSTEM.DAT first
  bool standings_written;             // and writes the recomputed standings
  std::vector<std::string> left;      // what --repair cannot mend
  friend void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }
};

class CheckTest : public SysopTest, public ::testing::WithParamInterface<Damage> {
 protected:
  void SetUp() override {
    SysopTest::SetUp();
    write_competition(small_competition());
  }
};

std::string problem_count(size_t n) {
  return std::to_string(n) + (n == 1 ? " problem" : " problems") + " found.";
}

TEST_P(CheckTest, ReportsTheDamageAndRepairsWhatItCan) {
  const Damage& d = GetParam();
  const std::string sound_players = read_bytes(PLAYER_FILE);
  const std::string sound_standings = read_bytes(STANDINGS_FILE);
  d.damage();
  const std::string damaged_players = read_bytes(PLAYER_FILE);
  const std::string damaged_standings = read_bytes(STANDINGS_FILE);
  const std::string damaged_winner = read_bytes(WINNER_FILE);

  std::string report;
  for (const std::string& line : d.problems) report += line + "\n";
  const Run check = sysop({"check"});
  EXPECT_EQ(check.code, 1);
  EXPECT_EQ(check.out, report + problem_count(d.problems.size()) + "\n");
  EXPECT_EQ(read_bytes(PLAYER_FILE), damaged_players) << "check alone changes nothing";
  EXPECT_EQ(read_bytes(STANDINGS_FILE), damaged_standings);

  const Run repair = sysop({"check", "--repair"});
  EXPECT_EQ(repair.code, d.left.empty() ? 0 : 1) << repair.out;
  EXPECT_EQ(repair.err, "");
  EXPECT_EQ(repair.out.find("Copied QSOTRAK.DAT to QSOTRAK.BAK\nCut QSOTRAK.DAT to its 4 whole "
                            "records\n") != std::string::npos,
            d.player_backup)
      << repair.out;
  EXPECT_EQ(repair.out.find("Wrote the recomputed standings to SYSTEM.DAT\n") != std::string::npos,
            d.standings_written)
      << repair.out;
  EXPECT_EQ(file_exists(PLAYER_BACKUP), d.player_backup);
  EXPECT_EQ(file_exists(STANDINGS_BACKUP), d.standings_backup);
  if (d.player_backup) {
    EXPECT_EQ(read_bytes(PLAYER_BACKUP), damaged_players);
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
    compute_standings();
    EXPECT_EQ(repaired, read_bytes(STANDINGS_FILE));
  } else {
    EXPECT_EQ(read_bytes(STANDINGS_FILE), damaged_standings);
  }
  EXPECT_EQ(read_bytes(WINNER_FILE), damaged_winner) << "WINNERS.DAT is never repaired";

  const Run again = sysop({"check"});
  if (d.left.empty()) {
    EXPECT_EQ(again.out, "The files are sound.\n");
    EXPECT_EQ(again.code, 0);
    if (d.standings_written && damaged_players == sound_players) {
      EXPECT_EQ(standings_meaning(read_bytes(STANDINGS_FILE)), standings_meaning(sound_standings))
          << "the door's standings again";
    }
  } else {
    std::string left;
    for (const std::string& line : d.left) left += line + "\n";
    EXPECT_EQ(again.out, left + problem_count(d.left.size()) + "\n");
  }
}

const Damage DAMAGES[] = {
    {"TrailingPiece",
     [] { write_bytes(PLAYER_FILE, read_bytes(PLAYER_FILE) + std::string(100, 'x')); },
     {"QSOTRAK.DAT: 100 bytes after its 4 whole records are no record (its length is not a "
      "multiple of 287)"},
     true, false, false, {}},
    {"NameWithoutTerminator",
     [] { overwrite(PLAYER_FILE, record_at(3) + offsetof(PlayerRecord, last_name), 41, 'N'); },
     {"QSOTRAK.DAT record 3 (NORA " + std::string(41, 'N') + "): last_name has no terminator"},
     false, false, false,
     {"QSOTRAK.DAT record 3 (NORA " + std::string(41, 'N') + "): last_name has no terminator"}},
    {"EmptyCallSign",
     [] { overwrite(PLAYER_FILE, record_at(3) + offsetof(PlayerRecord, call_sign), 1, '\0'); },
     {"QSOTRAK.DAT record 3 (NORA NONE): the call sign is empty"},
     false, false, false, {"QSOTRAK.DAT record 3 (NORA NONE): the call sign is empty"}},
    {"SelectionOfNoCategory",
     [] { overwrite(PLAYER_FILE, record_at(2) + offsetof(PlayerRecord, band_select), 1, '\x30'); },
     {"QSOTRAK.DAT record 2 (HANS MULLER): selection 30 FF is none of the 17 categories"},
     false, false, false,
     {"QSOTRAK.DAT record 2 (HANS MULLER): selection 30 FF is none of the 17 categories"}},
    // A second record for John, which the lookup never reaches; the
    // standings then miss a player.
    {"DuplicateNames",
     [] {
       write_bytes(PLAYER_FILE,
                   read_bytes(PLAYER_FILE) + image(make_player("john", "smith", "W1AW")));
     },
     {"QSOTRAK.DAT record 4 (john smith): the same names as record 0, so sign-on never finds it",
      "SYSTEM.DAT: player count 4, a recompute gives 5",
      "SYSTEM.DAT: ALL competitors 4, a recompute gives 5"},
     false, true, true,
     {"QSOTRAK.DAT record 4 (john smith): the same names as record 0, so sign-on never finds "
      "it"}},
    {"StandingsDifferFromARecompute",
     [] {
       change_standings([](StandingsBlock& b) {
         store_text(b.leader_call[4], "K1ABC");
         b.leader_count[4] = 13;
         b.competitors[11] = 7;
         store_text(b.overall_leader, "Someone Else");
       });
     },
     {"SYSTEM.DAT: overall leader \"Someone Else\", a recompute gives \"MARY JONES\"",
      "SYSTEM.DAT: 20 Meter leader K1ABC [13], a recompute gives W1AW [12]",
      "SYSTEM.DAT: Digital competitors 7, a recompute gives 0"},
     false, true, true, {}},
    {"StandingsCallWithoutTerminator",
     [] { overwrite(STANDINGS_FILE, 214 + 5 * 21, 21, 'Z'); },
     {"SYSTEM.DAT: the 17 Meter leader's call sign has no terminator",
      "SYSTEM.DAT: 17 Meter leader " + std::string(21, 'Z') + " [0], a recompute gives ----- [0]"},
     false, true, true, {}},
    {"ShortStandings",
     [] { write_bytes(STANDINGS_FILE, read_bytes(STANDINGS_FILE).substr(0, 650)); },
     {"SYSTEM.DAT: 650 bytes, a standings block is 678",
      "SYSTEM.DAT: 20 Meter leader W1AW [0], a recompute gives W1AW [12]",
      "SYSTEM.DAT: CW leader W1AW [0], a recompute gives W1AW [3]",
      "SYSTEM.DAT: RTTY leader DL1ABC [0], a recompute gives DL1ABC [2]"},
     false, true, true, {}},
    {"StandingsFileMissing", [] { std::remove(STANDINGS_FILE); },
     {"SYSTEM.DAT: missing; the door would create it anew together with an empty WINNERS.DAT, "
      "losing the latest win"},
     false, false, true, {}},
    {"WinnerFileMissing", [] { std::remove(WINNER_FILE); },
     {"WINNERS.DAT: missing; the door stops with a file error while SYSTEM.DAT is there "
      "without it"},
     false, false, false,
     {"WINNERS.DAT: missing; the door stops with a file error while SYSTEM.DAT is there "
      "without it"}},
    {"ShortWinnerFile",
     [] { write_bytes(WINNER_FILE, read_bytes(WINNER_FILE).substr(0, 80)); },
     {"WINNERS.DAT: 80 bytes, a winner block is 84"},
     false, false, false, {"WINNERS.DAT: 80 bytes, a winner block is 84"}},
    {"WinnerOfNoCategory", [] { overwrite(WINNER_FILE, 82, 1, '\x11'); },
     {"WINNERS.DAT: category 17 is none of the 17 categories (the door names it ALL)"},
     false, false, false,
     {"WINNERS.DAT: category 17 is none of the 17 categories (the door names it ALL)"}},
    {"WinnerNameWithoutTerminator", [] { overwrite(WINNER_FILE, 0, 61, 'W'); },
     {"WINNERS.DAT: the winner's name has no terminator"},
     false, false, false, {"WINNERS.DAT: the winner's name has no terminator"}},
};

INSTANTIATE_TEST_SUITE_P(Damages, CheckTest, ::testing::ValuesIn(DAMAGES),
                         [](const auto& p) { return std::string(p.param.name); });

class CheckSoundTest : public SysopTest {};

TEST_F(CheckSoundTest, SoundFilesAndAFreshDirectory) {
  Run run = sysop({"check"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "The files are sound.\n") << "no files yet: the door creates them";

  write_competition(small_competition());
  run = sysop({"check", "--repair"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "The files are sound.\n");
  EXPECT_FALSE(file_exists(PLAYER_BACKUP));
  EXPECT_FALSE(file_exists(STANDINGS_BACKUP));
}

TEST_F(CheckSoundTest, NothingToRepairChangesNothing) {
  write_competition(small_competition());
  std::remove(WINNER_FILE);
  const Run run = sysop({"check", "--repair"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("None of them can be repaired here; nothing was changed.\n"),
            std::string::npos);
  EXPECT_FALSE(file_exists(PLAYER_BACKUP));
  EXPECT_FALSE(file_exists(STANDINGS_BACKUP));
}

}  // namespace
}  // namespace qsotrak
