// What the competition's files should hold after the visits and the sysop's
// runs that a test has made: every player with his marks and selection, the
// players deleted, the latest winner and the categories restarted. The
// files are compared with it and every difference is counted by its kind,
// so that a loop can tell how often each fault happened.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "records/data_files.h"
#include "scripted_visit.h"

namespace qsotrak::e2e {

// Differences found, counted by kind, with the first few of each kind
// described.
struct Faults {
  struct Detail {
    std::string kind, text;
  };
  std::map<std::string, int> counts;
  std::vector<Detail> details;
  void add(const std::string& kind, const std::string& detail);
  // Adds another's, each description after `where`.
  void add(const Faults& other, const std::string& where = "");
  int total() const;
  // One line per kind with its count, then the descriptions.
  std::string summary() const;
};

// A loop's setting from the environment (a seed, a number of rounds), or
// `fallback` when it is not set.
long loop_setting(const char* name, long fallback);

class CompetitionModel {
 public:
  explicit CompetitionModel(std::string begin_date) : begin_date_(std::move(begin_date)) {}

  struct Player {
    PlayerRecord record;
    int group;  // players of one group registered at the same moment, in no known order
  };

  // A record at the end of the file, as the test writes it or as
  // registration appends it. Players added with the same group number may
  // stand in either order.
  void add(const PlayerRecord& r, int group);
  int next_group() { return ++groups_; }
  // The player's expected record, or null when he is not (or no longer) in
  // the file.
  PlayerRecord* find(const std::string& key);
  const std::vector<Player>& players() const { return players_; }
  bool deleted(const std::string& key) const { return deleted_.count(key) != 0; }

  // The sysop deleted him: gone, and locked out.
  void remove(const std::string& key, const std::string& lockout_line);
  // His visit's changes, saved onto his record as it is now; nothing when he
  // is gone.
  void save_visit(const std::string& key, const VisitChanges& changes);
  // A win: the category restarted in every record from today, the winner
  // recorded.
  void win(int category, const PlayerRecord& winner, const std::string& date);

  // The files of the door's directory compared with what they should hold.
  Faults check(const std::string& dir) const;
  // After a check that found nothing: players of a group in the order the
  // file has them.
  void take_order(const std::string& dir);
  // Writes the player file, SYSTEM.DAT's dates and WINNERS.DAT as they
  // should be, after a round that left them otherwise.
  void restore(const std::string& dir) const;

  std::string player_file() const;
  std::string winner_file() const { return winner_; }
  std::string begin_date(int category) const;

 private:
  std::string begin_date_;
  std::vector<Player> players_;
  std::set<std::string> deleted_;
  std::vector<std::string> lockout_lines_;
  std::map<int, std::string> restarted_;  // category and the date of its latest win
  std::string winner_ = std::string(WINNER_BLOCK_SIZE, '\0');
  int groups_ = 0;
};

}  // namespace qsotrak::e2e
