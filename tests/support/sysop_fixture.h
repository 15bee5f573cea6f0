// The fixture of the sysop program's tests: the door's scratch directory
// and simulated host, the program run in-process, and a small competition
// whose files the door's own code writes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "door/door_config.h"
#include "platform/program_exit.h"
#include "records/system_files.h"
#include "support/door_fixture.h"
#include "support/test_players.h"
#include "sysop/sysop_command.h"

namespace qsotrak {

// The lines of `text`, each ended by `end`; a last piece without it too.
inline std::vector<std::string> split_lines(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t next; (next = text.find(end, at)) != std::string::npos; at = next + end.size()) {
    lines.push_back(text.substr(at, next - at));
  }
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

// A value that a JSON document must hold at a JSON pointer.
struct JsonAt {
  const char* pointer;
  nlohmann::json value;
};

inline void expect_json_at(const nlohmann::json& doc, const std::vector<JsonAt>& expected) {
  for (const JsonAt& e : expected) {
    const nlohmann::json::json_pointer at(e.pointer);
    ASSERT_TRUE(doc.contains(at)) << e.pointer;
    EXPECT_EQ(doc[at], e.value) << e.pointer;
  }
}

class SysopTest : public DoorTest {
 protected:
  struct Run {
    int code;
    std::string out;  // the standard output
    std::string err;  // the standard error stream
  };

  Run sysop(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"qsotrak-sysop"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    sim.console.clear();
    sim.errors.clear();
    const int code =
        exit_code_of([&] { sysop_main(static_cast<int>(argv.size()), argv.data()); });
    return {code, sim.console, sim.errors};
  }

  // John leads 20 m (12 states, registered first), Mary ties him there and
  // leads 40 m and overall, Hans works two states in the eighth mode and
  // has a code page 437 name, Nora has no mark at all.
  static std::vector<PlayerRecord> small_competition() {
    using namespace testing_players;
    PlayerRecord john = make_player("JOHN", "SMITH", "W1AW");
    mark(john, 12, 0x10, 0);
    mark(john, 3, 0, 0x80);
    PlayerRecord mary = make_player("MARY", "JONES", "KB9XYZ");
    mark(mary, 12, 0x10, 0);
    mark(mary, 5, 0x40, 0);
    PlayerRecord hans = make_player("HANS", "MULLER", "DL1ABC");
    store_text(hans.display_last, "M\x81ller");  // ü in code page 437
    mark(hans, 2, 0, 0x01);
    PlayerRecord nora = make_player("NORA", "NONE", "N0NE");
    return {john, mary, hans, nora};
  }

  // QSOTRAK.CFG (eighth mode RTTY), the players, and SYSTEM.DAT and
  // WINNERS.DAT as the door makes them: created, then recomputed. With
  // `winner`, John has won CW on 03/04/26.
  void write_competition(const std::vector<PlayerRecord>& players, bool winner_too = true) {
    write_config("Test BBS WAS Competition", "RTTY", "01/01/26");
    testing_players::write_bytes(PLAYER_FILE, testing_players::images(players));
    std::strcpy(door_config.begin_date, "01/01/26");
    create_system_files();
    if (winner_too) {
      store_text(winner.winner_name, "John Smith");
      store_text(winner.winner_call, "W1AW");
      store_text(winner.win_date, "03/04/26");
      winner.win_category = 9;
      save_system_files();
    }
    compute_standings();
    reset_layers_under_test();
  }

  // The small competition and Win Ner, record 4, with all 50 states on
  // 20 m: the caller at hand, whose win is not yet recorded.
  void write_competition_before_a_win() {
    using namespace testing_players;
    std::vector<PlayerRecord> players = small_competition();
    PlayerRecord win = make_player("WIN", "NER", "W1WIN");
    mark(win, STATE_COUNT, 0x10, 0);
    players.push_back(win);
    write_competition(players);
    current_player = win;
    current_index = 4;
  }
};

}  // namespace qsotrak
