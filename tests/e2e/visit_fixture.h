// A scratch door directory for one end-to-end test: the configuration, the
// drop file and the data files that the test writes, the door started in it,
// and the data files read back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "door_process.h"
#include "records/data_files.h"

namespace qsotrak::e2e {

// The door's prompts as the caller sees them.
constexpr const char* ANY_KEY = "Any key to continue . . .";
constexpr const char* CALLSIGN_PROMPT = "Enter your CALLSIGN only (ENTER for NONE) : ";
constexpr const char* LASTNAME_PROMPT = "Enter your LAST NAME only : ";
constexpr const char* BOARD_PROMPT_ALL = "[B]and   [M]ode   [Q]uit :";
constexpr const char* BOARD_PROMPT = "[B]and   [M]ode   [ST]ates   [Q]uit :";
constexpr const char* BAND_MENU = "[1] 80  [2] 40  [3] 30  [4] 20  [5] 17  [6] 15  [7] 12  [8] 10  [9] ALL";
// StateIndex of the states the tests mark.
constexpr int OHIO = 34;
constexpr int TEXAS = 42;

// The rule of 41 single lines under TIME LIMIT, row 11 of the time-expired
// screen.
std::string time_limit_rule();
// `text` filled with blanks to `width` characters.
std::string pad(std::string text, size_t width);

// Whether a terminal's settings are the same: modes, speeds and control
// characters.
::testing::AssertionResult same_settings(const termios& before, const termios& after);

// The lines of DORINFO1.DEF that the tests vary.
struct Caller {
  std::string first = "JOHN";
  std::string last = "SMITH";
  std::string com = "COM0";
  std::string line = "0 BAUD,N,8,1";
  int graphics = 1;
  int minutes = 60;
};

// DORINFO1.DEF's lines for the caller, with DOS line ends.
std::string drop_file_text(const Caller& caller);

// SYSTEM.DAT as bytes, read and written field by field at the offsets the
// file fixes, so that the tests do not take the door's own reading of it.
class SystemFile {
 public:
  // As the door creates it: every category from `begin_date`, no leaders.
  explicit SystemFile(const std::string& begin_date = "01/01/26");
  static SystemFile from_bytes(const std::string& bytes);

  SystemFile& overall_leader(const std::string& name);
  SystemFile& begin_date(int category, const std::string& date);
  SystemFile& leader(int category, const std::string& call, int count);
  SystemFile& competitors(int category, int count);
  SystemFile& player_count(int count);

  std::string overall_leader() const;
  std::string begin_date(int category) const;
  std::string leader_call(int category) const;
  int leader_count(int category) const;
  int competitors(int category) const;
  int player_count() const;
  const std::string& bytes() const { return bytes_; }

 private:
  void put_text(size_t offset, size_t width, const std::string& text);
  std::string text(size_t offset, size_t width) const;
  void put_int(size_t offset, int size, int value);
  int get_int(size_t offset, int size) const;
  std::string bytes_;
};

// WINNERS.DAT with one winner.
std::string winner_file(const std::string& name, const std::string& call, const std::string& date,
                        int category);

class VisitTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void write_file(const std::string& name, const std::string& bytes) const;
  // The file's bytes; empty when it does not exist.
  std::string read_file(const std::string& name) const;
  bool file_exists(const std::string& name) const;

  // QSOTRAK.CFG with DOS line ends; the drop file is looked for in the
  // door's own directory.
  void write_config(const std::string& title = "Test BBS WAS Competition", const std::string& eighth = "RTTY",
                    const std::string& begin_date = "01/01/26") const;
  // The drop file, by default DORINFO1.DEF in the door's directory; `name`
  // may lead into a directory of the test's.
  void write_drop_file(const Caller& caller = Caller(), const std::string& name = "DORINFO1.DEF") const;
  // The sample QSOTRAK.CFG and DORINFO1.DEF that the demo run starts with.
  void use_samples() const;
  // Both of the above with their defaults.
  void write_setup(const Caller& caller = Caller()) const {
    write_config();
    write_drop_file(caller);
  }

  // A player record as registration makes it, without marks, on category 0.
  static PlayerRecord make_player(const std::string& first, const std::string& last,
                                  const std::string& display_first, const std::string& display_last,
                                  const std::string& call);
  void write_players(const std::vector<PlayerRecord>& players) const;
  std::vector<PlayerRecord> read_players() const;

  // Starts the door in the scratch directory.
  DoorProcess& start(const std::vector<std::string>& args = {});
  DoorProcess& start(const std::vector<std::string>& args, const Launch& launch);

  const Terminal& screen() const { return door_->screen(); }
  // The door waits at one of its places: a key prompt on row 24, the title,
  // the honor roll, the board's prompt in category 0 or in a single one.
  ::testing::AssertionResult at_key_prompt();
  ::testing::AssertionResult at_title();
  ::testing::AssertionResult at_honor_roll();
  ::testing::AssertionResult at_board(bool all);
  // A new caller, with the door just started: the title, his call sign,
  // the board left at once, the honor roll, the goodbye.
  void new_caller_registers_and_quits(const std::string& call);
  // The goodbye screen, then the end of the visit with exit code 0 and, on
  // the local console, the sign-off banner.
  void leaves_normally(bool banner = true);
  // The time-expired screen, then the end of the visit with exit code 99 and
  // the sign-off banner.
  void leaves_by_time_expired(bool banner = true);

  // The screen shows `text` from (row, col); with a colour, its first cell
  // has that foreground and brightness.
  void expect_text(int row, int col, const std::string& text) const;
  void expect_text(int row, int col, const std::string& text, int fg, bool bold) const;

  std::string dir_;
  std::unique_ptr<DoorProcess> door_;
};

// The text of a fixed-width field up to its terminator.
template <size_t N>
std::string field(const char (&f)[N]) {
  size_t n = 0;
  while (n < N && f[n] != '\0') ++n;
  return std::string(f, n);
}

}  // namespace qsotrak::e2e
