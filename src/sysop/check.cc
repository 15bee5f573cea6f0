// Checking the door's files, and repairing the two faults that have one
// right answer.
#include "sysop/check.h"

#include <cstring>
#include <map>

#include "platform/cp437.h"
#include "platform/fixed_text.h"
#include "records/categories.h"
#include "sysop/file_writes.h"
#include "sysop/ranking.h"
#include "sysop/record_texts.h"

namespace qsotrak {

namespace {

template <size_t N>
bool terminated(const char (&field)[N]) {
  return std::memchr(field, '\0', N) != nullptr;
}

template <size_t N>
std::string shown_text(const char (&field)[N]) {
  return shown_cp437(text_of(field));
}

std::string record_label(size_t index, const PlayerRecord& r) {
  return formatted("QSOTRAK.DAT record %zu (%s %s)", index, shown_text(r.first_name).c_str(),
                   shown_text(r.last_name).c_str());
}

// The name pair as the lookup compares it: each name cut to what its field
// holds, ASCII letters folded.
std::string lookup_key(const PlayerRecord& r) {
  std::string key;
  for (std::string_view name : {field_text(r.first_name), field_text(r.last_name)}) {
    for (char c : name.substr(0, sizeof r.first_name - 1)) key += ascii_upper(c);
    key += '\0';
  }
  return key;
}

void check_players(const Snapshot& s, std::vector<Problem>& problems) {
  if (!s.players_present) return;
  const size_t whole = s.players.size() * PLAYER_RECORD_SIZE;
  if (s.player_image.size() != whole) {
    problems.push_back(
        {formatted("QSOTRAK.DAT: %zu %s after its %zu whole records %s no record "
                   "(its length is not a multiple of %zu)",
                   s.player_image.size() - whole,
                   s.player_image.size() - whole == 1 ? "byte" : "bytes", s.players.size(),
                   s.player_image.size() - whole == 1 ? "is" : "are", PLAYER_RECORD_SIZE),
         Repair::cut_player_file});
  }
  std::map<std::string, size_t> first_of_name;
  for (size_t i = 0; i < s.players.size(); ++i) {
    const PlayerRecord& r = s.players[i];
    const struct {
      const char* name;
      bool ok;
    } fields[] = {{"first_name", terminated(r.first_name)},
                  {"last_name", terminated(r.last_name)},
                  {"display_first", terminated(r.display_first)},
                  {"display_last", terminated(r.display_last)},
                  {"call_sign", terminated(r.call_sign)}};
    for (const auto& f : fields) {
      if (!f.ok) {
        problems.push_back(
            {record_label(i, r) + ": " + f.name + " has no terminator", Repair::none});
      }
    }
    if (r.call_sign[0] == '\0') {
      problems.push_back({record_label(i, r) + ": the call sign is empty", Repair::none});
    }
    if (!is_board_selection(r.band_select, r.mode_select)) {
      problems.push_back(
          {record_label(i, r) + formatted(": selection %02X %02X is none of the 17 categories",
                                          r.band_select, r.mode_select),
           Repair::none});
    }
    const auto [first, added] = first_of_name.emplace(lookup_key(r), i);
    if (!added) {
      problems.push_back({record_label(i, r) +
                              formatted(": the same names as record %zu, so sign-on never finds it",
                                        first->second),
                          Repair::none});
    }
  }
}

std::string leader_text(const StandingsBlock& b, int c) {
  return formatted("%s [%d]", shown_text(b.leader_call[c]).c_str(), b.leader_count[c]);
}

// SYSTEM.DAT or WINNERS.DAT as a whole: missing, which `missing` tells of
// when that is a problem (else null), or of another length than its
// block. False when it is missing.
bool check_block_file(const char* file, bool present, const std::string& image, size_t size,
                      const char* block, const char* missing, Repair repair,
                      std::vector<Problem>& problems) {
  if (!present) {
    if (missing != nullptr) problems.push_back({std::string(file) + ": " + missing, repair});
    return false;
  }
  if (image.size() != size) {
    problems.push_back(
        {formatted("%s: %zu bytes, a %s block is %zu", file, image.size(), block, size), repair});
  }
  return true;
}

void check_standings(const Snapshot& s, std::vector<Problem>& problems) {
  // Without SYSTEM.DAT the door creates both system files anew, which
  // would lose the latest win.
  const char* missing = s.winner_present ? "missing; the door would create it anew together "
                                           "with an empty WINNERS.DAT, losing the latest win"
                                         : nullptr;
  if (!check_block_file(STANDINGS_FILE, s.standings_present, s.standings_image,
                        STANDINGS_BLOCK_SIZE, "standings", missing, Repair::recompute_standings,
                        problems)) {
    return;
  }
  const StandingsBlock& st = s.standings;
  if (!terminated(st.overall_leader)) {
    problems.push_back({"SYSTEM.DAT: the overall leader's name has no terminator",
                        Repair::recompute_standings});
  }
  for (int c = 0; c < CATEGORY_COUNT; ++c) {
    const std::string name = shown_cp437(category_name(c, s.config));
    if (!terminated(st.begin_date[c])) {
      problems.push_back({"SYSTEM.DAT: the " + name + " beginning date has no terminator",
                          Repair::none});
    }
    if (!terminated(st.leader_call[c])) {
      problems.push_back({"SYSTEM.DAT: the " + name + " leader's call sign has no terminator",
                          Repair::recompute_standings});
    }
  }

  const StandingsBlock fresh = recompute_standings(s.players, st);
  auto differs = [&](const std::string& what) {
    problems.push_back({"SYSTEM.DAT: " + what, Repair::recompute_standings});
  };
  if (field_text(st.overall_leader) != field_text(fresh.overall_leader)) {
    differs(formatted("overall leader \"%s\", a recompute gives \"%s\"",
                      shown_text(st.overall_leader).c_str(),
                      shown_text(fresh.overall_leader).c_str()));
  }
  if (st.player_count != fresh.player_count) {
    differs(
        formatted("player count %d, a recompute gives %d", st.player_count, fresh.player_count));
  }
  for (int c = 0; c < CATEGORY_COUNT; ++c) {
    const std::string name = shown_cp437(category_name(c, s.config));
    if (field_text(st.leader_call[c]) != field_text(fresh.leader_call[c]) ||
        st.leader_count[c] != fresh.leader_count[c]) {
      differs(formatted("%s leader %s, a recompute gives %s", name.c_str(),
                        leader_text(st, c).c_str(), leader_text(fresh, c).c_str()));
    }
    if (st.competitors[c] != fresh.competitors[c]) {
      differs(formatted("%s competitors %d, a recompute gives %d", name.c_str(), st.competitors[c],
                        fresh.competitors[c]));
    }
  }
}

void check_winner(const Snapshot& s, std::vector<Problem>& problems) {
  const char* missing = s.standings_present ? "missing; the door stops with a file error while "
                                              "SYSTEM.DAT is there without it"
                                            : nullptr;
  if (!check_block_file(WINNER_FILE, s.winner_present, s.winner_image, WINNER_BLOCK_SIZE, "winner",
                        missing, Repair::none, problems)) {
    return;
  }
  const WinnerBlock& w = s.winner;
  if (w.winner_name[0] == '\0') return;  // nobody has won: the rest means nothing
  if (!terminated(w.winner_name)) {
    problems.push_back({"WINNERS.DAT: the winner's name has no terminator", Repair::none});
  }
  if (!terminated(w.winner_call)) {
    problems.push_back({"WINNERS.DAT: the winner's call sign has no terminator", Repair::none});
  }
  if (!terminated(w.win_date)) {
    problems.push_back({"WINNERS.DAT: the date of the win has no terminator", Repair::none});
  }
  if (w.win_category < 0 || w.win_category >= CATEGORY_COUNT) {
    problems.push_back(
        {formatted("WINNERS.DAT: category %d is none of the 17 categories (the door names it ALL)",
                   w.win_category),
         Repair::none});
  }
}

bool calls_for(const std::vector<Problem>& problems, Repair repair) {
  for (const Problem& p : problems) {
    if (p.repair == repair) return true;
  }
  return false;
}

}  // namespace

std::vector<Problem> find_problems(const Snapshot& snapshot) {
  std::vector<Problem> problems;
  check_players(snapshot, problems);
  check_standings(snapshot, problems);
  check_winner(snapshot, problems);
  return problems;
}

Problem unfinished_win_problem(const WinnerBlock& won, const DoorConfig& config) {
  return {"QSOTRAK.LCK: the win of " + shown_cp437(category_name(won.win_category, config)) +
              " by " + shown_text(won.winner_name) + " (" + shown_text(won.winner_call) + ") on " +
              shown_text(won.win_date) + " is noted there but not yet carried out in every file",
          Repair::carry_out_win};
}

std::vector<std::string> repair_files(const Snapshot& snapshot,
                                      const std::vector<Problem>& problems) {
  const bool cut = calls_for(problems, Repair::cut_player_file);
  const bool recompute = calls_for(problems, Repair::recompute_standings);
  const bool standings_backup = recompute && snapshot.standings_present;
  // Every backup copy first: one that cannot be written leaves every file
  // as it was.
  std::vector<std::string> done;
  if (calls_for(problems, Repair::carry_out_win)) {
    done.push_back("The win noted in QSOTRAK.LCK is carried out in every file now");
  }
  if (cut) {
    replace_door_file(PLAYER_BACKUP, snapshot.player_image);
    done.push_back(std::string("Copied QSOTRAK.DAT to ") + PLAYER_BACKUP);
  }
  if (standings_backup) {
    replace_door_file(STANDINGS_BACKUP, snapshot.standings_image);
    done.push_back(std::string("Copied SYSTEM.DAT to ") + STANDINGS_BACKUP);
  }
  if (cut) {
    cut_door_file(PLAYER_FILE, snapshot.players.size() * PLAYER_RECORD_SIZE);
    done.push_back(formatted("Cut QSOTRAK.DAT to its %zu whole records", snapshot.players.size()));
  }
  if (recompute) {
    uint8_t image[STANDINGS_BLOCK_SIZE];
    encode_standings(recompute_standings(snapshot.players, snapshot.standings), image);
    replace_door_file(STANDINGS_FILE,
                      std::string_view(reinterpret_cast<const char*>(image), sizeof image));
    done.push_back("Wrote the recomputed standings to SYSTEM.DAT");
  }
  return done;
}

}  // namespace qsotrak
