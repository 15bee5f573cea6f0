// Gathering the scores from the door's files, and the plain-text and JSON
// forms of them.
#include "sysop/scores.h"

#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cp437.h"
#include "records/leader_calls.h"
#include "sysop/ranking.h"
#include "sysop/record_texts.h"
#include "sysop/tile_map.h"

namespace qsotrak {

namespace {

// Category 0 counts marks over every band and mode; the others count states.
const char* count_unit(Category c) { return c == 0 ? "marks" : "states"; }

// The noted win's category cleared in a copy of the records, as the next
// door to take the lock clears it in every record.
std::span<const PlayerRecord> cleared(std::span<const PlayerRecord> block, Category won,
                                      std::vector<PlayerRecord>& copy) {
  // The span returned views `copy`, so it holds until the next call with the same vector. `block`
  // must not itself be a view of `copy`, since it is read while `copy` is being overwritten.
  copy.assign(block.begin(), block.end());
  const Selection bits = category_selection(won);
  for (PlayerRecord& r : copy) {
    for (StateIndex st = 0; st < STATE_COUNT; ++st) {
      // Only the category's own bits go. A band selection of 0x04 inverts to a wide integer that
      // the cast cuts to 0xFB, so the other seven bits of the mark stay as they were.
      r.band_marks[st] &= static_cast<uint8_t>(~bits.band);
      r.mode_marks[st] &= static_cast<uint8_t>(~bits.mode);
    }
  }
  return copy;
}

// The records of a member BBS's callers: those whose last name ends with
// @TAG, in their order.
std::span<const PlayerRecord> callers_of(std::span<const PlayerRecord> block, const std::string& tag,
                                         std::vector<PlayerRecord>& kept) {
  // The @ belongs to the suffix, so that a tag matches whole: for AB, a last name ending in @AB is
  // kept and one ending in @XAB is not.
  const std::string suffix = "@" + tag;
  kept.clear();
  for (const PlayerRecord& r : block) {
    if (ends_with_folded(field_text(r.last_name), suffix)) kept.push_back(r);
  }
  // An empty result means only that this block has no such callers, not that the file has ended.
  return kept;
}

// A leader's member BBS in the JSON: its tag, or null for a leader by call
// sign alone.
nlohmann::ordered_json member_json(const LeaderCall& leader) {
  if (leader.tag.empty()) return nullptr;
  return std::string(leader.tag);
}

}  // namespace

// Makes one pass over the player file, feeding each block to the recount of the standings and to
// the ranked lists together, then copies the results out as texts. An empty `member` takes in
// every player.
Scores gather_scores(const Snapshot& snapshot, const WinNoteState& note, const Date& made,
                     const std::string& member) {
  // The files as the next door finds them once it holds the lock: the
  // noted win's WINNERS.DAT, its category's new beginning date, and its
  // category cleared in every record as the records stream by.
  const bool noted = note.note == WinNote::noted;
  WinnerBlock w = snapshot.winner;
  StandingsBlock stored = snapshot.standings;
  if (noted) {
    w = note.won;
    // `stored` is a copy, so the snapshot stays as read. The date is set before the recount is
    // built from `stored`, so that it can come out again in the finished standings.
    store_text(stored.begin_date[note.won.win_category], note.won.win_date);
  }
  StandingsRecount recount(stored);
  FirstPlaces first(TOP_PLACES);
  PlayerBlocks blocks(snapshot);
  std::vector<PlayerRecord> copy;
  std::vector<PlayerRecord> members;
  // The end of the file is tested on the block as read, before any filtering. A block in which no
  // record matches the member therefore does not stop the loop early.
  for (std::span<const PlayerRecord> block; !(block = blocks.next()).empty();) {
    if (!member.empty()) block = callers_of(block, member, members);
    // Clearing comes after the choice of callers, so only the records kept are copied. It reads
    // from `members` while writing `copy`, which is why there are two vectors.
    if (noted) block = cleared(block, note.won.win_category, copy);
    recount.add(block);
    first.add(block, blocks.first());
  }
  const StandingsBlock st = recount.finish();

  Scores scores;
  scores.made = made;
  scores.title = text_of(snapshot.config.board_title);
  // With a board title "Board" and the member AB this gives "Board: callers of AB"; without a
  // board title, just "callers of AB".
  if (!member.empty()) scores.title += (scores.title.empty() ? "" : ": ") + std::string("callers of ") + member;
  scores.overall_leader = text_of(st.overall_leader);
  // Leaders, counts and dates come from the recount, the lists from the ranking; both were given
  // the same filtered and cleared blocks.
  for (Category c = 0; c < CATEGORY_COUNT; ++c) {
    CategoryScores& cs = scores.categories[c];
    cs.category = c;
    cs.name = category_name(c, snapshot.config.eighth_mode);
    cs.leader_call = text_of(st.leader_call[c]);
    cs.leader_count = st.leader_count[c];
    cs.competitors = st.competitors[c];
    cs.begin_date = text_of(st.begin_date[c]);
    int place = 0;
    for (const Placing& p : first.of(c)) {
      const PlayerRecord& r = p.player;
      // Places simply run 1, 2, 3 in the ranking's order, so players with equal counts still get
      // different places.
      Placed placed{++place, p.record, display_name(r), text_of(r.call_sign), p.count, {}};
      for (StateIndex s = 0; s < STATE_COUNT; ++s) placed.worked[s] = worked_in(r, c, s);
      cs.top.push_back(std::move(placed));
    }
  }
  // An empty winner name stands for no win yet, and `scores.win` then stays unset; both output
  // forms test for that.
  if (w.winner_name[0] != '\0') {
    scores.win = LatestWin{text_of(w.winner_name), text_of(w.winner_call), text_of(w.win_date),
                           w.win_category, category_name(w.win_category, snapshot.config.eighth_mode)};
  }
  return scores;
}

std::string overall_leader_call(const Scores& scores) {
  // The overall leader is taken to be the leader of category 0, so the call comes from there; the
  // JSON takes its call and marks from the same category.
  return std::string(call_beside_name(scores.overall_leader, scores.categories[0].leader_call));
}

Scores current_scores(const std::string& member) {
  // The note first: a win carried out meanwhile is then in the files read.
  const WinNoteState note = read_lock_note();
  // The note is read in a statement of its own because C++ does not fix the order in which a
  // call's arguments are evaluated.
  return gather_scores(read_snapshot(), note, host().today(), member);
}

std::string made_text(const Date& made) {
  // The year keeps two digits: 5 March 2024 at 9:07 gives "03/05/24 09:07".
  return formatted("%02d/%02d/%02d %02d:%02d", made.month, made.day, made.year % 100, made.hour,
                   made.minute);
}

std::string made_iso(const Date& made) {
  // The text carries no zone offset, so a reader cannot tell from it which zone the time is in.
  return formatted("%04d-%02d-%02dT%02d:%02d:%02d", made.year, made.month, made.day, made.hour,
                   made.minute, made.second);
}

std::string scores_text(const Scores& scores) {
  std::string out;
  // Lines are put together in code page 437, where a character is one byte, and converted only
  // when complete. Padding and cutting by bytes thus keeps the columns straight even with accented
  // letters.
  auto line = [&out](const std::string& text) { out += shown_cp437(text) + "\n"; };

  if (!scores.title.empty()) line(scores.title);
  line("Worked All States competition: standings");
  line("Made " + made_text(scores.made));
  line("");
  line("Latest win");
  if (scores.win) {
    const LatestWin& w = *scores.win;
    line("  Congratulations to " + w.name + "!");
    line("  " + w.call + " is the latest to achieve WAS in our competition.");
    line("  The " + w.category_name + " competition has been reset and future contacts must");
    line("  be dated ON or AFTER " + w.date);
  } else {
    line("  Nobody has won a category yet.");
  }
  line("");
  line("Honor roll");
  line("  Overall leader: " +
       (scores.overall_leader.empty()
            ? std::string("none yet")
            : scores.overall_leader + ", " + overall_leader_call(scores)));
  line(formatted("  %-10s  %-20s  %6s  %11s  %s", "Category", "Leader", "Count", "Competitors",
              "Counts from"));
  for (const CategoryScores& c : scores.categories) {
    // The widths repeat those of the heading line. The precision, as in %-10.10s, also cuts a
    // longer text, so that it cannot push the later columns to the right.
    line(formatted("  %-10.10s  %-20.20s  %6d  %11d  %s", c.name.c_str(), c.leader_call.c_str(),
                c.leader_count, c.competitors, c.begin_date.c_str()));
  }
  for (const CategoryScores& c : scores.categories) {
    line("");
    line("First ten: " + c.name + " (" + count_unit(c.category) + ")");
    if (c.top.empty()) line("  Nobody has a state here yet.");
    for (const Placed& p : c.top) {
      line(formatted("  %2d. %-40.40s  %-20.20s  %3d", p.place, p.name.c_str(), p.call.c_str(),
                  p.count));
    }
  }
  return out;
}

std::string scores_json(const Scores& scores) {
  using Json = nlohmann::ordered_json;
  Json doc;
  doc["made"] = made_iso(scores.made);
  // The library takes strings as UTF-8, and its dump throws on bytes that are not. A lone 0x82, an
  // accented e in code page 437, would be such a byte.
  doc["title"] = cp437_to_utf8(scores.title);
  if (scores.overall_leader.empty()) {
    doc["overall_leader"] = nullptr;
  } else {
    const LeaderCall leader = split_leader_call(scores.categories[0].leader_call);
    // Braces holding only pairs that begin with a string become a JSON object, not an array of
    // arrays.
    doc["overall_leader"] = {{"name", cp437_to_utf8(scores.overall_leader)},
                             {"call", cp437_to_utf8(leader.call)},
                             {"member", member_json(leader)},
                             {"marks", scores.categories[0].leader_count}};
  }
  if (scores.win) {
    const LatestWin& w = *scores.win;
    doc["latest_win"] = {{"name", cp437_to_utf8(w.name)},
                         {"call", cp437_to_utf8(w.call)},
                         {"category", w.category},
                         {"category_name", cp437_to_utf8(w.category_name)},
                         {"date", cp437_to_utf8(w.date)}};
  } else {
    doc["latest_win"] = nullptr;
  }
  Json categories = Json::array();
  for (const CategoryScores& c : scores.categories) {
    // Begun as an array because a default value is null: a category without placings then gives []
    // here.
    Json top = Json::array();
    for (const Placed& p : c.top) {
      top.push_back({{"place", p.place},
                     {"record", p.record},
                     {"name", cp437_to_utf8(p.name)},
                     {"call", cp437_to_utf8(p.call)},
                     {"count", p.count}});
    }
    const LeaderCall leader = split_leader_call(c.leader_call);
    // The leader's worked states, as the page's tile map marks them.
    Json worked = Json::array();
    // The states are those of the first placing. The test is needed because front() on an empty
    // vector is undefined; the list then stays empty.
    if (!c.top.empty()) {
      for (StateIndex s = 0; s < STATE_COUNT; ++s) {
        if (c.top.front().worked[s]) worked.push_back(STATE_CODES[s]);
      }
    }
    categories.push_back({{"category", c.category},
                          {"name", cp437_to_utf8(c.name)},
                          {"counts", count_unit(c.category)},
                          {"leader_call", cp437_to_utf8(leader.call)},
                          {"leader_member", member_json(leader)},
                          {"leader_count", c.leader_count},
                          {"competitors", c.competitors},
                          {"begin_date", cp437_to_utf8(c.begin_date)},
                          {"leader_worked", std::move(worked)},
                          {"top", std::move(top)}});
  }
  doc["categories"] = std::move(categories);
  // Where the page's tile map draws each state: row from the north, column
  // from the west.
  Json tiles = Json::array();
  for (StateIndex s = 0; s < STATE_COUNT; ++s) {
    const TilePlace at = tile_place(s);
    tiles.push_back({{"state", STATE_CODES[s]}, {"row", at.row}, {"column", at.column}});
  }
  // The grid's size goes along with the tiles, so a reader need not work it out from the largest
  // row and column.
  doc["tile_map"] = {{"rows", TILE_ROWS}, {"columns", TILE_COLUMNS}, {"tiles", std::move(tiles)}};
  return doc.dump(2) + "\n";
}

}  // namespace qsotrak
