// Test support for the board: a fixture for a signed-on caller in ANSI local
// mode, whose console output renders on the tests' ANSI terminal.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_commands.h"
#include "board/category_win.h"
#include "door/door_config.h"
#include "door/serial_port.h"
#include "records/data_files.h"
#include "records/maintenance.h"
#include "support/ansi_screen.h"
#include "support/door_fixture.h"
#include "support/test_players.h"

namespace qsotrak {

// A caller signed on in local mode with an ANSI terminal, his session window
// open for an hour, and the door's configuration in memory.
class BoardVisitTest : public DoorTest {
 protected:
  static constexpr const char* TITLE = "Test BBS WAS Competition";

  void SetUp() override {
    DoorTest::SetUp();
    drop_file.graphics = 1;
    door_state.local = true;
    door_state.session_end_time = sim.now_seconds() + 3600;
    snprintf(door_config.board_title, sizeof door_config.board_title, "%s", TITLE);
    snprintf(door_config.eighth_mode, sizeof door_config.eighth_mode, "%s", "RTTY");
    snprintf(door_config.begin_date, sizeof door_config.begin_date, "%s", "01/01/26");
  }

  // The board's part of a visit, in the order the visit runs it: the board,
  // the record saved with the standings, then the win when the caller
  // confirmed one. (The honor roll between the two is the session's.)
  static void board_visit() {
    run_board();
    save_player(current_index);
    if (winning_category != NO_CATEGORY) record_win();
  }

  static PlayerRecord player(const char* first, const char* last, const char* call) {
    return testing_players::make_player(first, last, call);
  }

  void write_players(const std::vector<PlayerRecord>& records) {
    std::string bytes;
    for (const auto& r : records) {
      bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    write_file(PLAYER_FILE, bytes);
  }

  std::vector<PlayerRecord> read_players() const {
    std::string bytes = read_file(PLAYER_FILE);
    std::vector<PlayerRecord> records(bytes.size() / sizeof(PlayerRecord));
    if (!records.empty()) memcpy(records.data(), bytes.data(), records.size() * sizeof(PlayerRecord));
    return records;
  }

  // A fresh start for the next case of a table: keys left over from the
  // last case dropped, the session window open again, the console empty.
  void next_case() {
    while (sim.key_ready()) sim.read_key();
    door_state.session_end_time = sim.now_seconds() + 3600;
    sim.console.clear();
  }

  // How many times `needle` went to the console.
  size_t sent_count(std::string_view needle) const {
    size_t n = 0;
    for (size_t at = sim.console.find(needle); at != std::string::npos;
         at = sim.console.find(needle, at + 1)) {
      ++n;
    }
    return n;
  }

  // Full redraws so far: only a full redraw writes the board's title.
  size_t redraws() const { return sent_count(TITLE); }

  test::AnsiScreen screen() const { return test::AnsiScreen(sim.console); }
};

}  // namespace qsotrak
