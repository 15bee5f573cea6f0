// Finding what is missing, damaged, worth a warning or not yet caught up in
// the door's files.
#include "sysop/check.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/cp437.h"
#include "platform/fixed_text.h"
#include "records/categories.h"
#include "records/shared_files.h"
#include "sysop/file_writes.h"
#include "sysop/ranking.h"
#include "sysop/record_keys.h"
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

void damage(std::vector<Finding>& problems, std::string text, Repair repair = Repair::none) {
  problems.push_back({std::move(text), Weight::damage, repair});
}

// A finding about one record, to be put in record order.
struct RecordFinding {
  size_t record;
  Finding finding;
};

void record_damage(std::vector<RecordFinding>& found, size_t i, std::string text) {
  found.push_back({i, {std::move(text), Weight::damage, Repair::none}});
}

// What the look at a record's text fields finds.
void check_texts(size_t i, const PlayerRecord& r, const TextLook& texts,
                 std::vector<RecordFinding>& found) {
  for (size_t f = 0; f < std::size(TEXT_FIELDS); ++f) {
    if ((texts.unterminated >> f & 1) != 0) {
      record_damage(found, i, record_label(i, r) + ": " + TEXT_FIELDS[f] + " has no terminator");
    }
  }
  if (texts.call_empty) record_damage(found, i, record_label(i, r) + ": the call sign is empty");
}

void check_selection(size_t i, const PlayerRecord& r, std::vector<RecordFinding>& found) {
  if (!is_board_selection(r.band_select, r.mode_select)) {
    record_damage(found, i,
                  record_label(i, r) + formatted(": selection %02X %02X is none of the 17 "
                                                 "categories",
                                                 r.band_select, r.mode_select));
  }
}

// The look at a record takes about as long as the memory takes to bring in
// a record that is not in the processor's cache: the record this many
// ahead is asked for before each look, so that it has arrived by its turn.
constexpr size_t ASK_AHEAD = 4;
constexpr size_t CACHE_LINE = 64;

void ask_for(const PlayerRecord& r) {
  const auto* bytes = reinterpret_cast<const char*>(&r);
  for (size_t at = 0; at < sizeof r; at += CACHE_LINE) __builtin_prefetch(bytes + at);
  __builtin_prefetch(bytes + sizeof r - 1);
}

void add_keys(const TextLook& texts, RepeatFinder& names, RepeatFinder& calls) {
  names.add(texts.names_hash);
  if (texts.call_empty) {
    calls.add_none();
  } else {
    calls.add(texts.call_hash);
  }
}

// The keys of every record again, for as many more passes over the file as
// the finders ask for (a file of more than one part).
void add_keys_again(const Snapshot& s, RepeatFinder& names, RepeatFinder& calls) {
  for (;;) {
    const bool names_again = names.another_pass();
    const bool calls_again = calls.another_pass();
    if (!names_again && !calls_again) return;
    PlayerBlocks blocks(s);
    for (std::span<const PlayerRecord> block; !(block = blocks.next()).empty();) {
      for (const PlayerRecord& r : block) add_keys(look_at_texts(r), names, calls);
    }
  }
}

// Every record alone, the names that sign-on would never find (a record
// with the same names as an earlier one) and call signs that two players
// share, in one pass over the player file, which also recounts the
// standings (and, for a file longer than a part of the search for repeats,
// further passes that take only the keys); the findings in record order.
void check_players(const Snapshot& s, const RepeatSizes& sizes, StandingsRecount& recount,
                   std::vector<Finding>& problems) {
  if (!s.players_present) {
    // The door starts a new player file at the next registration; the
    // players that the standings count would be gone.
    if (s.standings_present && s.standings.player_count > 0) {
      damage(problems, formatted("QSOTRAK.DAT: missing, while SYSTEM.DAT counts %d players",
                                 s.standings.player_count));
    }
    return;
  }
  const uint64_t whole = s.player_count * PLAYER_RECORD_SIZE;
  if (s.player_bytes != whole) {
    const uint64_t piece = s.player_bytes - whole;
    damage(problems,
           formatted("QSOTRAK.DAT: %zu %s after its %zu whole records %s no record "
                     "(its length is not a multiple of %zu)",
                     static_cast<size_t>(piece), piece == 1 ? "byte" : "bytes", s.player_count,
                     piece == 1 ? "is" : "are", PLAYER_RECORD_SIZE),
           Repair::cut_player_file);
  }
  std::vector<RecordFinding> found;
  RepeatFinder names(s.player_count, sizes);
  RepeatFinder calls(s.player_count, sizes);
  PlayerBlocks blocks(s);
  for (std::span<const PlayerRecord> block; !(block = blocks.next()).empty();) {
    // Each record from its start: the text fields, then the marks, then
    // the selection after them. In this order, which was measured the
    // quickest, the processor's cache has the record's later bytes by the
    // time they are looked at.
    for (size_t b = 0; b < block.size(); ++b) {
      if (b + ASK_AHEAD < block.size()) ask_for(block[b + ASK_AHEAD]);
      const TextLook texts = look_at_texts(block[b]);
      check_texts(blocks.first() + b, block[b], texts, found);
      add_keys(texts, names, calls);
    }
    recount.add(block);
    for (size_t b = 0; b < block.size(); ++b) check_selection(blocks.first() + b, block[b], found);
  }
  add_keys_again(s, names, calls);

  const std::vector<Repeat> same_names = names.repeats([&](size_t a, size_t b) {
    return lookup_key(read_player(s, a)) == lookup_key(read_player(s, b));
  });
  for (const Repeat& repeat : same_names) {
    record_damage(found, repeat.record,
                  record_label(repeat.record, read_player(s, repeat.record)) +
                      formatted(": the same names as record %zu, so sign-on never finds it",
                                repeat.first));
  }
  // A record that sign-on never finds is never shown under his call sign
  // either.
  auto never_found = [&](size_t record) {
    return std::binary_search(same_names.begin(), same_names.end(), Repeat{record, 0},
                              [](const Repeat& a, const Repeat& b) { return a.record < b.record; });
  };
  const std::vector<Repeat> same_calls = calls.repeats(
      [&](size_t a, size_t b) {
        return folded_call(read_player(s, a)) == folded_call(read_player(s, b));
      },
      never_found);
  for (const Repeat& repeat : same_calls) {
    const PlayerRecord r = read_player(s, repeat.record);
    found.push_back({repeat.record,
                     {record_label(repeat.record, r) +
                          formatted(": shares the call sign %s with record %zu (a warning, not "
                                    "damage)",
                                    shown_text(r.call_sign).c_str(), repeat.first),
                      Weight::warning, Repair::none}});
  }
  std::stable_sort(found.begin(), found.end(), [](const RecordFinding& a, const RecordFinding& b) {
    return a.record < b.record;
  });
  for (RecordFinding& f : found) problems.push_back(std::move(f.finding));
}

std::string leader_text(const StandingsBlock& b, int c) {
  return formatted("%s [%d]", shown_text(b.leader_call[c]).c_str(), b.leader_count[c]);
}

// SYSTEM.DAT or WINNERS.DAT as a whole: missing, which `missing` tells of
// when that is a problem (else null, `weight` saying how it counts), or of
// another length than its block. False when it is missing.
bool check_block_file(const char* file, bool present, const std::string& image, size_t size,
                      const char* block, const char* missing, Weight weight, Repair repair,
                      std::vector<Finding>& problems) {
  if (!present) {
    if (missing != nullptr) problems.push_back({std::string(file) + ": " + missing, weight, repair});
    return false;
  }
  if (image.size() != size) {
    damage(problems, formatted("%s: %zu bytes, a %s block is %zu", file, image.size(), block, size),
           repair);
  }
  return true;
}

// The standings as a recompute of the player file gives them, where they
// differ: a registration, a deletion or a win leaves them so until the
// door's next save.
void compare_standings(const Snapshot& s, const StandingsBlock& fresh,
                       std::vector<Finding>& problems) {
  const StandingsBlock& st = s.standings;
  std::string lines;
  auto differs = [&](const std::string& what) { lines += "\n  " + what; };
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
    const std::string name = shown_cp437(category_name(c, s.config.eighth_mode));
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
  if (lines.empty()) return;
  problems.push_back({"SYSTEM.DAT is out of date (the door's next save refreshes it; check "
                      "--repair does now):" + lines,
                      Weight::lag, Repair::recompute_standings});
}

void check_standings(const Snapshot& s, const StandingsBlock& fresh,
                     std::vector<Finding>& problems) {
  // Without SYSTEM.DAT the door creates both system files anew, which
  // would lose the latest win.
  const char* missing = s.winner_present ? "missing; the door would create it anew together "
                                           "with an empty WINNERS.DAT, losing the latest win"
                                         : nullptr;
  if (!check_block_file(STANDINGS_FILE, s.standings_present, s.standings_image,
                        STANDINGS_BLOCK_SIZE, "standings", missing, Weight::damage,
                        Repair::recompute_standings, problems)) {
    return;
  }
  const StandingsBlock& st = s.standings;
  if (!terminated(st.overall_leader)) {
    damage(problems, "SYSTEM.DAT: the overall leader's name has no terminator",
           Repair::recompute_standings);
  }
  for (int c = 0; c < CATEGORY_COUNT; ++c) {
    const std::string name = shown_cp437(category_name(c, s.config.eighth_mode));
    if (!terminated(st.begin_date[c])) {
      damage(problems, "SYSTEM.DAT: the " + name + " beginning date has no terminator");
    }
    if (!terminated(st.leader_call[c])) {
      damage(problems, "SYSTEM.DAT: the " + name + " leader's call sign has no terminator",
             Repair::recompute_standings);
    }
  }
  // Standings without their player file say nothing a recompute could
  // mend (check_players reports it).
  if (s.players_present || st.player_count <= 0) compare_standings(s, fresh, problems);
}

void check_winner(const Snapshot& s, std::vector<Finding>& problems) {
  const char* missing = s.standings_present ? "missing; the door stops with a file error while "
                                              "SYSTEM.DAT is there without it"
                                            : nullptr;
  if (!check_block_file(WINNER_FILE, s.winner_present, s.winner_image, WINNER_BLOCK_SIZE, "winner",
                        missing, Weight::missing, Repair::none, problems)) {
    return;
  }
  const WinnerBlock& w = s.winner;
  if (w.winner_name[0] == '\0') return;  // nobody has won: the rest means nothing
  if (!terminated(w.winner_name)) {
    damage(problems, "WINNERS.DAT: the winner's name has no terminator");
  }
  if (!terminated(w.winner_call)) {
    damage(problems, "WINNERS.DAT: the winner's call sign has no terminator");
  }
  if (!terminated(w.win_date)) {
    damage(problems, "WINNERS.DAT: the date of the win has no terminator");
  }
  if (w.win_category < 0 || w.win_category >= CATEGORY_COUNT) {
    damage(problems,
           formatted("WINNERS.DAT: category %d is none of the 17 categories (the door names it ALL)",
                     w.win_category));
  }
}

void check_note(const Snapshot& s, const WinNoteState& note, std::vector<Finding>& problems) {
  if (note.note == WinNote::noted) problems.push_back(unfinished_win_finding(note.won, s.config));
  if (note.note == WinNote::damaged) {
    damage(problems,
           std::string(LOCK_FILE) + ": " + note.damage +
               "; no door carries it out (check --repair clears it, keeping a copy in " +
               NOTE_BACKUP + ")",
           Repair::clear_win_note);
  }
}

}  // namespace

std::vector<Finding> find_problems(const Snapshot& snapshot, const WinNoteState& note,
                                   StandingsBlock& recomputed, const RepeatSizes& sizes) {
  std::vector<Finding> problems;
  StandingsRecount recount(snapshot.standings);
  if (!snapshot.config_present) {
    problems.push_back({NO_DOOR_CONFIG, Weight::missing, Repair::none});
  }
  check_players(snapshot, sizes, recount, problems);
  recomputed = recount.finish();
  check_standings(snapshot, recomputed, problems);
  check_winner(snapshot, problems);
  check_note(snapshot, note, problems);
  return problems;
}

Finding unfinished_win_finding(const WinnerBlock& won, const DoorConfig& config) {
  return {std::string(LOCK_FILE) + ": the win of " +
              shown_cp437(category_name(won.win_category, config.eighth_mode)) + " by " +
              shown_text(won.winner_name) + " (" + shown_text(won.winner_call) + ") on " +
              shown_text(won.win_date) +
              " is noted there but not yet carried out in every file\n"
              "  (the next door to take the lock carries it out; check --repair does now)",
          Weight::lag, Repair::carry_out_win};
}

}  // namespace qsotrak
