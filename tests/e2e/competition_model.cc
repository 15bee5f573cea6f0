/*
 * Keeps a copy in memory of what the door's files should contain and compares the files on disk
 * with it. The calls that change the model (add, remove, save_visit, win) alter only memory, and
 * check() then reads the directory and returns the differences as Faults. After a check without
 * faults, take_order() adopts the file's order of players; after one with faults, restore()
 * overwrites the files from the model. Players are matched by player_key() throughout, so a key
 * must stand for one player.
 */
#include "competition_model.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "player_file.h"
#include "visit_fixture.h"

namespace qsotrak::e2e {

namespace {

// Limits the descriptions kept for a kind of fault, not its count, so a long loop still reports
// true totals.
constexpr int DETAILS_PER_KIND = 3;

// A field without a terminator is taken at its full width, since find() then returns npos.
std::string text_of(const std::string& bytes, size_t offset, size_t width) {
  std::string f = bytes.substr(offset, width);
  return f.substr(0, f.find('\0'));
}

// XOR leaves a bit set where the two records disagree, so 0x10 against 0x30 counts as one mark.
int bits_differing(const uint8_t* a, const uint8_t* b) {
  int n = 0;
  for (int s = 0; s < STATE_COUNT; ++s) n += __builtin_popcount(static_cast<unsigned>(a[s] ^ b[s]));
  return n;
}

// The latest winner as WINNERS.DAT holds it: the texts up to their
// terminators and the category.
std::string winner_of(const std::string& bytes) {
  // Low byte first. The casts to uint8_t keep a byte of 0x80 or more from being sign-extended into
  // the high half; bytes 04 00 give 4, and FF FF give -1.
  const int category = static_cast<int16_t>(static_cast<uint8_t>(bytes[82]) | static_cast<uint8_t>(bytes[83]) << 8);
  std::string text(1, '"');
  text.append(text_of(bytes, 0, 61)).append("\" ").append(text_of(bytes, 61, 11)).append(" ");
  return text.append(text_of(bytes, 72, 9)).append(" category ").append(std::to_string(category));
}

}  // namespace

void Faults::add(const std::string& kind, const std::string& detail) {
  if (++counts[kind] <= DETAILS_PER_KIND) details.push_back({kind, detail});
}

void Faults::add(const Faults& other, const std::string& where) {
  for (const Detail& d : other.details) {
    // The limit applies to the merged list, so a description may be dropped here while its fault
    // is still counted below.
    if (counts[d.kind] < DETAILS_PER_KIND) details.push_back({d.kind, where + d.text});
    ++counts[d.kind];
  }
  // Kinds counted beyond their descriptions.
  for (const auto& [kind, n] : other.counts) {
    // The loop above counted one fault for each description. With 5 faults and 3 descriptions in
    // the other, it added 3 and this adds the remaining 2.
    int described = 0;
    for (const Detail& d : other.details) described += d.kind == kind;
    counts[kind] += n - described;
  }
}

int Faults::total() const {
  int n = 0;
  for (const auto& [kind, count] : counts) n += count;
  return n;
}

std::string Faults::summary() const {
  std::string out;
  for (const auto& [kind, n] : counts) out += "  " + std::to_string(n) + " x " + kind + "\n";
  for (const Detail& d : details) out += "- " + d.kind + ": " + d.text + "\n";
  return out;
}

long loop_setting(const char* name, long fallback) {
  const char* value = std::getenv(name);
  // An empty variable counts as unset, but text that is no number gives 0 and not the fallback.
  return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

void CompetitionModel::add(const PlayerRecord& r, int group) { players_.push_back(Player{r, group}); }

// The pointer leads into the vector of players, so a later add() or remove() may leave it
// dangling.
PlayerRecord* CompetitionModel::find(const std::string& key) {
  for (Player& p : players_) {
    if (player_key(p.record) == key) return &p.record;
  }
  return nullptr;
}

void CompetitionModel::remove(const std::string& key, const std::string& lockout_line) {
  players_.erase(std::remove_if(players_.begin(), players_.end(),
                                [&](const Player& p) { return player_key(p.record) == key; }),
                 players_.end());
  // The key is kept after the player is gone, so that check() can tell a deleted player who came
  // back from a record nobody knows.
  deleted_.insert(key);
  lockout_lines_.push_back(lockout_line);
}

void CompetitionModel::save_visit(const std::string& key, const VisitChanges& changes) {
  if (PlayerRecord* r = find(key)) changes.apply_to(*r);
}

void CompetitionModel::win(int category, const PlayerRecord& winner, const std::string& date) {
  // The winner's own record is cleared too, so his visit must be saved before this call, or its
  // marks would survive the restart.
  for (Player& p : players_) clear_category(p.record, category);
  restarted_[category] = date;
  const std::string name = std::string(winner.display_first) + " " + winner.display_last;
  // The cuts to 60 and 10 characters leave room for a terminator in the fields of 61 and 11 bytes
  // that winner_of() reads.
  winner_ = e2e::winner_file(name.substr(0, 60), std::string(winner.call_sign).substr(0, 10), date, category);
}

std::string CompetitionModel::begin_date(int category) const {
  auto it = restarted_.find(category);
  return it == restarted_.end() ? begin_date_ : it->second;
}

std::string CompetitionModel::player_file() const {
  std::string bytes;
  for (const Player& p : players_) bytes += image(p.record);
  return bytes;
}

Faults CompetitionModel::check(const std::string& dir) const {
  Faults faults;
  const std::string path = dir + "/" + PLAYER_FILE;
  if (!std::filesystem::exists(path)) {
    faults.add("player file missing", "");
    return faults;
  }
  const std::string bytes = read_bytes(path);
  // An incomplete record at the end is reported here and then ignored, as the division below
  // rounds down.
  if (bytes.size() % PLAYER_RECORD_SIZE != 0) {
    faults.add("player file length not a whole number of records", std::to_string(bytes.size()) + " bytes");
  }
  std::map<std::string, const Player*> expected;
  for (const Player& p : players_) expected[player_key(p.record)] = &p;

  std::map<std::string, int> seen;
  int last_group = 0;
  bool order_reported = false;
  const size_t records = bytes.size() / PLAYER_RECORD_SIZE;
  for (size_t i = 0; i < records; ++i) {
    const PlayerRecord r = record_at(bytes, i);
    const std::string key = player_key(r);
    // Tested before the lookup, because a deleted key is also missing from the expected players
    // and would be reported as the wrong kind.
    if (deleted_.count(key)) {
      faults.add("deleted player back", key + " at record " + std::to_string(i));
      continue;
    }
    auto it = expected.find(key);
    if (it == expected.end()) {
      faults.add("record of no player", "\"" + key + "\" at record " + std::to_string(i));
      continue;
    }
    if (++seen[key] > 1) {
      faults.add("player in the file twice", key + " again at record " + std::to_string(i));
      continue;
    }
    const Player& p = *it->second;
    // Groups may repeat but not go down: 1, 2, 2, 3 passes, while 1, 3, 2 is reported at the last
    // record. One report is enough, since a single misplaced record can put many after it out of
    // order.
    if (p.group < last_group && !order_reported) {
      faults.add("players out of order", key + " at record " + std::to_string(i));
      order_reported = true;
    }
    last_group = std::max(last_group, p.group);
    // The record a lookup finds: his first.
    const int wrong = bits_differing(r.band_marks, p.record.band_marks) +
                      bits_differing(r.mode_marks, p.record.mode_marks);
    if (wrong != 0) {
      faults.add("marks not as saved", key + ": " + std::to_string(wrong) + " marks differ");
    }
    if (r.band_select != p.record.band_select || r.mode_select != p.record.mode_select) {
      faults.add("selection not as saved", key);
    }
    if (std::strncmp(r.call_sign, p.record.call_sign, sizeof r.call_sign) != 0) {
      faults.add("call sign changed", key + ": " + field(r.call_sign));
    }
  }
  for (const Player& p : players_) {
    if (seen.count(player_key(p.record)) == 0) faults.add("player lost", player_key(p.record));
  }

  const std::string winners = read_bytes(dir + "/" + WINNER_FILE);
  // The size is checked first because winner_of() indexes bytes 82 and 83.
  if (winners.size() != WINNER_BLOCK_SIZE) {
    faults.add("WINNERS.DAT short or missing", std::to_string(winners.size()) + " bytes");
  } else if (winner_of(winners) != winner_of(winner_)) {
    faults.add("latest win not in WINNERS.DAT", winner_of(winners) + " where " + winner_of(winner_) + " won");
  }
  const std::string system = read_bytes(dir + "/" + STANDINGS_FILE);
  if (system.size() != STANDINGS_BLOCK_SIZE) {
    faults.add("SYSTEM.DAT short or missing", std::to_string(system.size()) + " bytes");
  } else {
    const SystemFile sys = SystemFile::from_bytes(system);
    for (int c = 0; c < CATEGORY_COUNT; ++c) {
      if (sys.begin_date(c) == begin_date(c)) continue;
      faults.add(restarted_.count(c) ? "restart date lost from SYSTEM.DAT" : "beginning date changed",
                 "category " + std::to_string(c) + " begins " + sys.begin_date(c) + ", not " + begin_date(c));
    }
  }
  const std::string lockouts = read_bytes(dir + "/" + LOCKOUT_LIST_FILE);
  for (const std::string& line : lockout_lines_) {
    // Including the line end keeps a name from matching the beginning of a longer one.
    if (lockouts.find(line + "\r\n") == std::string::npos) faults.add("deleted player not locked out", line);
  }
  return faults;
}

void CompetitionModel::take_order(const std::string& dir) {
  const std::string bytes = read_bytes(dir + "/" + PLAYER_FILE);
  std::map<std::string, size_t> place;
  // emplace() keeps the first place of a key that occurs twice.
  for (size_t i = 0; i < bytes.size() / PLAYER_RECORD_SIZE; ++i) place.emplace(player_key(record_at(bytes, i)), i);
  std::stable_sort(players_.begin(), players_.end(), [&](const Player& a, const Player& b) {
    // A key missing from the file would get place 0 and sort to the front, hence the need for a
    // faultless check beforehand.
    return place[player_key(a.record)] < place[player_key(b.record)];
  });
}

void CompetitionModel::restore(const std::string& dir) const {
  write_bytes(dir + "/" + PLAYER_FILE, player_file());
  write_bytes(dir + "/" + WINNER_FILE, winner_);
  SystemFile sys;
  // Only the dates are carried over; the rest of the block is whatever a new SystemFile holds.
  for (int c = 0; c < CATEGORY_COUNT; ++c) sys.begin_date(c, begin_date(c));
  write_bytes(dir + "/" + STANDINGS_FILE, sys.bytes());
  std::string lockouts;
  for (const std::string& line : lockout_lines_) lockouts += line + "\r\n";
  write_bytes(dir + "/" + LOCKOUT_LIST_FILE, lockouts);
}

}  // namespace qsotrak::e2e
