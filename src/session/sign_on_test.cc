#include "session/sign_on.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "door/door_config.h"
#include "door/serial_port.h"
#include "platform/program_exit.h"
#include "records/data_files.h"
#include "records/player_lists.h"
#include "records/shared_files.h"
#include "records/system_files.h"
#include "support/door_fixture.h"
#include "support/test_players.h"

namespace qsotrak {
namespace {

using testing_players::image;
using testing_players::make_player;

PlayerRecord record_at(const std::string& file, size_t index) {
  PlayerRecord p{};
  std::memcpy(&p, file.data() + index * PLAYER_RECORD_SIZE, PLAYER_RECORD_SIZE);
  return p;
}

class SignOnTest : public DoorTest {
 protected:
  // A local caller whose visit window is open, as after door_open.
  void caller(const std::string& first, const std::string& last) {
    write_config();
    write_drop_file(first, last);
    ASSERT_EQ(read_door_config(), ConfigRead::read);
    ASSERT_EQ(read_configured_drop_file(), DropFileRead::read);
    door_open();
  }
  // What the caller types at the registration's prompt, once it is shown.
  void answer(const std::string& keys) { sim.type_keys_once_shown("Enter your ", keys); }
  void players(std::initializer_list<PlayerRecord> list) {
    std::string bytes;
    for (const PlayerRecord& p : list) bytes += image(p);
    write_file(PLAYER_FILE, bytes);
  }
};

TEST_F(SignOnTest, FindPlayerTakesTheFirstMatchInAnyLetterCase) {
  EXPECT_EQ(find_player("JOHN", "SMITH"), -1);  // no player file
  players({make_player("MARY", "JONES", "KB9XYZ"), make_player("john", "smith", "N0AAA"),
           make_player("JOHN", "SMITH", "N0BBB")});
  EXPECT_EQ(find_player("JOHN", "SMITH"), 1);
  EXPECT_STREQ(current_player.call_sign, "N0AAA");
  EXPECT_EQ(find_player("Mary", "Jones"), 0);
  EXPECT_EQ(find_player("JOHN", "SMITHSON"), -1);
  EXPECT_EQ(find_player("MARY", ""), -1);
}

TEST_F(SignOnTest, FindPlayerIgnoresATrailingPieceAndUnterminatedFields) {
  PlayerRecord full;
  std::memset(&full, 'A', sizeof full);  // no terminator anywhere
  write_file(PLAYER_FILE, image(full) + image(make_player("JOHN", "SMITH", "N0AAA")) +
                              std::string(100, 'J'));
  EXPECT_EQ(find_player(std::string(40, 'A').c_str(), std::string(40, 'A').c_str()), 0);
  EXPECT_EQ(find_player("JOHN", "SMITH"), 1);
  EXPECT_EQ(find_player("JJJ", "JJJ"), -1);
}

TEST_F(SignOnTest, ListsAdmitAndLockOutOnlyWholeNames) {
  caller("JOHN", "SMITH");
  players({make_player("JOHN", "SMITH", "KB9XYZ")});
  const std::string long_line = std::string(79, 'x') + "JOHN SMITH\r\n";
  struct Case {
    const char* allow;   // null: no WASSO.TXT
    const char* lockout; // null: no WASNOT.TXT
    int result;
  } cases[] = {
      {nullptr, nullptr, 0},
      {"", nullptr, -1},  // an empty allow list refuses everybody
      {"MARY JONES\r\njohn smith  the sysop's friend\r\n", nullptr, 0},
      {"JOHN SMITHSON\r\n", nullptr, -1},
      {"JOHN SMITH\r\n", "JOHN SMITH\r\n", -1},
      {nullptr, "JOHN SMITHSON\r\n", 0},
      {nullptr, "Mary Jones\r\nJohn Smith\r\n", -1},
      {nullptr, "JOHN SMITH\x1a\r\n", -1},
      // Read in pieces of 79: the second piece of this line names him.
      {nullptr, long_line.c_str(), -1},
      {long_line.c_str(), nullptr, 0},
      {nullptr, "x\x1aJOHN SMITH\r\n", 0},  // after the end of the file
  };
  for (const Case& c : cases) {
    std::remove(ALLOW_LIST_FILE);
    std::remove(LOCKOUT_LIST_FILE);
    if (c.allow != nullptr) write_file(ALLOW_LIST_FILE, c.allow);
    if (c.lockout != nullptr) write_file(LOCKOUT_LIST_FILE, c.lockout);
    EXPECT_EQ(sign_on(), c.result) << (c.allow ? c.allow : "-") << " / "
                                   << (c.lockout ? c.lockout : "-");
  }
  EXPECT_EQ(read_file(PLAYER_FILE).size(), PLAYER_RECORD_SIZE);  // nobody registered
  EXPECT_EQ(sim.keys_pending(), 0u);
}

TEST_F(SignOnTest, ListThatCannotBeOpenedEndsTheProgram) {
  caller("JOHN", "SMITH");
  mkdir(ALLOW_LIST_FILE, 0755);
  EXPECT_EQ(exit_code_of([] { sign_on(); }), 1);
  EXPECT_EQ(sim.errors, COULDNT_OPEN_UPPER);

  rmdir(ALLOW_LIST_FILE);
  sim.errors.clear();
  write_file(LOCKOUT_LIST_FILE, "MARY JONES\r\n");
  chmod(LOCKOUT_LIST_FILE, 0);
  EXPECT_EQ(exit_code_of([] { sign_on(); }), 1);
  EXPECT_EQ(sim.errors, COULDNT_OPEN_UPPER);
}

TEST_F(SignOnTest, NewCallerTypesHisCallSign) {
  caller("JOHN", "SMITH");
  players({make_player("MARY", "JONES", "KB9XYZ")});
  answer("n0aaa\r");
  EXPECT_EQ(sign_on(), 0);
  EXPECT_EQ(current_index, 1);
  const std::string file = read_file(PLAYER_FILE);
  ASSERT_EQ(file.size(), 2 * PLAYER_RECORD_SIZE);
  PlayerRecord p = record_at(file, 1);
  EXPECT_STREQ(p.first_name, "JOHN");
  EXPECT_STREQ(p.last_name, "SMITH");
  EXPECT_STREQ(p.display_first, "John");
  EXPECT_STREQ(p.display_last, "Smith");
  EXPECT_STREQ(p.call_sign, "N0AAA");
  EXPECT_EQ(p.band_select, 0xFF);
  EXPECT_EQ(p.mode_select, 0xFF);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p.band_marks), 50), std::string(50, '\0'));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p.mode_marks), 50), std::string(50, '\0'));
  EXPECT_EQ(std::memcmp(&p, &current_player, PLAYER_RECORD_SIZE), 0);
  EXPECT_NE(sim.console.find("Enter your CALLSIGN only (ENTER for NONE) : "), std::string::npos);
  EXPECT_EQ(sim.console.find("Enter your LAST NAME only"), std::string::npos);
  EXPECT_EQ(sim.errors, "");

  // His next visit finds him without asking again.
  sim.console.clear();
  EXPECT_EQ(sign_on(), 0);
  EXPECT_EQ(current_index, 1);
  EXPECT_EQ(sim.console, "");
}

// A new caller's record is looked for once before he registers and once
// inside the lock as it is appended; the append is flushed under the lock,
// and sign-on then takes his record from where it was written.
TEST_F(SignOnTest, RegistrationScansThePlayerFileOnceInsideTheLockAndFlushesTheRecord) {
  caller("JOHN", "SMITH");
  players({make_player("MARY", "JONES", "KB9XYZ"), make_player("BOB", "BROWN", "K5BOB")});
  sim.disk.events.clear();
  answer("n0aaa\r");
  EXPECT_EQ(sign_on(), 0);
  EXPECT_EQ(current_index, 2);
  EXPECT_STREQ(current_player.call_sign, "N0AAA");

  std::vector<bool> opens_locked;
  int syncs = 0;
  for (const auto& e : sim.disk.events) {
    if (e.name != PLAYER_FILE) continue;
    if (e.op == FileOp::open) opens_locked.push_back(e.locked);
    if (e.op == FileOp::sync) {
      ++syncs;
      EXPECT_TRUE(e.locked);
    }
  }
  EXPECT_EQ(opens_locked, (std::vector<bool>{false, true}));  // the lookup, then the append
  EXPECT_EQ(syncs, 1);
  // Nothing of the player file is read after the append is flushed.
  bool after_flush = false;
  for (const auto& e : sim.disk.events) {
    if (e.name == PLAYER_FILE && e.op == FileOp::sync) after_flush = true;
    EXPECT_FALSE(after_flush && e.name == PLAYER_FILE && e.op == FileOp::read);
  }
}

TEST_F(SignOnTest, CallSignAsLastNameAsksForTheLastName) {
  caller("JOHN", "W1AW");
  answer("smith\r");
  EXPECT_EQ(sign_on(), 0);
  EXPECT_EQ(current_index, 0);  // the player file is created with him as record 0
  const std::string file = read_file(PLAYER_FILE);
  ASSERT_EQ(file.size(), PLAYER_RECORD_SIZE);
  PlayerRecord p = record_at(file, 0);
  EXPECT_STREQ(p.last_name, "W1AW");
  EXPECT_STREQ(p.display_first, "John");
  EXPECT_STREQ(p.display_last, "Smith");
  EXPECT_STREQ(p.call_sign, "W1AW");
  EXPECT_NE(sim.console.find("Enter your LAST NAME only : "), std::string::npos);
  EXPECT_EQ(sim.console.find("CALLSIGN"), std::string::npos);
}

TEST_F(SignOnTest, EmptyLastNameIsAcceptedAndLongLinesAreCut) {
  caller("JOHN", "W1AW");
  answer("\r");
  EXPECT_EQ(sign_on(), 0);
  EXPECT_STREQ(current_player.display_last, "");

  std::remove(PLAYER_FILE);
  caller("JOHN", "SMITH");
  answer("abcdefghijklmnopqrstuvwxyz1234\r");  // 30 characters
  EXPECT_EQ(sign_on(), 0);
  // Cut to 20 first, then normalised: the digits cut off do not count.
  EXPECT_STREQ(record_at(read_file(PLAYER_FILE), 0).call_sign, "Abcdefghijklmnopqrst");

  std::remove(PLAYER_FILE);
  caller("JOHN", "K1ABC");
  answer(std::string(45, 'q') + "7\r");
  EXPECT_EQ(sign_on(), 0);
  EXPECT_EQ(std::string(record_at(read_file(PLAYER_FILE), 0).display_last),
            std::string(1, 'Q').append(39, 'q'));
}

TEST_F(SignOnTest, NoCallSignLocksTheCallerOut) {
  caller("john", "Smith");
  write_file(LOCKOUT_LIST_FILE, "MARY JONES\r\n");
  answer("\r");
  EXPECT_EQ(sign_on(), -1);
  EXPECT_FALSE(file_exists(PLAYER_FILE));
  EXPECT_EQ(read_file(LOCKOUT_LIST_FILE), "MARY JONES\r\njohn Smith\r\n");

  // Refused at once on his next visit.
  sim.console.clear();
  EXPECT_EQ(sign_on(), -1);
  EXPECT_EQ(sim.console, "");
}

// An Enter that came with the key answering an earlier prompt (a telnet
// client in line mode sends the key and CR LF together), or a second Enter,
// is no answer to the call-sign prompt: the caller registers with the call
// sign he types at it. The last-name prompt keeps what was typed ahead.
TEST_F(SignOnTest, KeysTypedBeforeTheCallSignPromptAreNoAnswer) {
  struct Case {
    const char* what;
    int com_port;
    const char* ahead;
  };
  const Case cases[] = {
      {"console, Enter twice", 0, "\r\r"},
      {"line, CR LF left of x CR LF", 1, "\r\n"},
      {"line, Enter twice", 1, "\r\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_layers_under_test();
    std::remove(PLAYER_FILE);
    write_config();
    write_drop_file("JOHN", "SMITH", c.com_port, c.com_port == 0 ? 0 : 2400);
    ASSERT_EQ(read_door_config(), ConfigRead::read);
    ASSERT_EQ(read_configured_drop_file(), DropFileRead::read);
    door_open();
    if (c.com_port == 0) {
      sim.type_keys(c.ahead);
      sim.type_keys_once_shown("Enter your CALLSIGN", "n0aaa\r");
    } else {
      sim.line_receive(c.ahead);
      sim.line_receive_once_shown("Enter your CALLSIGN", "n0aaa\r");
    }
    EXPECT_EQ(sign_on(), 0);
    EXPECT_STREQ(current_player.call_sign, "N0AAA");
    EXPECT_FALSE(file_exists(LOCKOUT_LIST_FILE));
  }

  caller("JOHN", "W1AW");
  sim.type_keys("smith\r");
  EXPECT_EQ(sign_on(), 0);
  EXPECT_STREQ(current_player.display_last, "Smith");
}

// The sysop's lock and unlock replace WASNOT.TXT whole under the
// competition lock: the refused caller's line is appended under it too,
// and the lock is held no longer than that.
TEST_F(SignOnTest, LockOutLineIsAppendedUnderTheLock) {
  caller("JOHN", "SMITH");
  answer("\r");
  EXPECT_EQ(sign_on(), -1);
  EXPECT_EQ(read_file(LOCKOUT_LIST_FILE), "JOHN SMITH\r\n");
  std::vector<SimFileSystem::Event> list_events;
  for (const SimFileSystem::Event& e : sim.disk.events) {
    if (e.name == LOCKOUT_LIST_FILE) list_events.push_back(e);
  }
  ASSERT_FALSE(list_events.empty());
  for (const SimFileSystem::Event& e : list_events) {
    EXPECT_TRUE(e.locked) << "operation " << static_cast<int>(e.op);
  }
  EXPECT_FALSE(sim.disk.lock_held());

  // Another node holding the lock for all of the wait: a file error, as for
  // every other change to the files.
  std::remove(LOCKOUT_LIST_FILE);
  sim.disk.set_lock_held_elsewhere(true);
  answer("\r");
  EXPECT_EQ(exit_code_of([] { sign_on(); }), 1);
  EXPECT_EQ(sim.errors, COULDNT_OPEN_LOWER);
  EXPECT_FALSE(file_exists(LOCKOUT_LIST_FILE));
}

TEST_F(SignOnTest, LockOutListThatCannotBeWrittenStillRefuses) {
  caller("JOHN", "SMITH");
  write_file(LOCKOUT_LIST_FILE, "MARY JONES\r\n");
  chmod(LOCKOUT_LIST_FILE, 0444);
  answer("\r");
  EXPECT_EQ(sign_on(), -1);
  EXPECT_EQ(read_file(LOCKOUT_LIST_FILE), "MARY JONES\r\n");
  EXPECT_FALSE(file_exists(PLAYER_FILE));
  EXPECT_EQ(sim.errors, "");
}

TEST_F(SignOnTest, PlayerFileThatCannotBeAppendedEndsTheProgram) {
  caller("JOHN", "SMITH");
  mkdir(PLAYER_FILE, 0755);
  answer("n0aaa\r");
  EXPECT_EQ(exit_code_of([] { sign_on(); }), 1);
  EXPECT_EQ(sim.errors, COULDNT_OPEN_LOWER);
}

TEST_F(SignOnTest, RegistrationCutsATornPieceAndIsFoundAtTheNextVisit) {
  caller("JOHN", "SMITH");
  const PlayerRecord mary = make_player("MARY", "JONES", "KB9XYZ");
  write_file(PLAYER_FILE, image(mary) + std::string(100, 'J'));  // a write cut off
  answer("n0aaa\r");
  EXPECT_EQ(sign_on(), 0);
  EXPECT_EQ(current_index, 1);
  const std::string file = read_file(PLAYER_FILE);
  ASSERT_EQ(file.size(), 2 * PLAYER_RECORD_SIZE);
  EXPECT_EQ(image(record_at(file, 0)), image(mary));
  EXPECT_EQ(image(record_at(file, 1)), image(current_player));
  EXPECT_STREQ(current_player.call_sign, "N0AAA");
  sim.console.clear();
  EXPECT_EQ(sign_on(), 0);
  EXPECT_EQ(current_index, 1);
  EXPECT_EQ(sim.console, "");  // not asked to register again
}

TEST_F(SignOnTest, RegistrationsOnOtherNodesDuringThePromptEachKeepOneRecord) {
  const PlayerRecord mary = make_player("MARY", "JONES", "KB9XYZ");
  const PlayerRecord bob = make_player("BOB", "BROWN", "K5BOB");
  PlayerRecord john_elsewhere = make_player("JOHN", "SMITH", "W1JS");
  john_elsewhere.mode_marks[3] = 0x80;  // he marked a state there already
  struct Case {
    const char* what;
    PlayerRecord registered_meanwhile;
    std::vector<PlayerRecord> expected;
    int32_t index;
  };
  const std::vector<Case> cases = {
      {"another caller", bob, {mary, bob, make_player("JOHN", "SMITH", "N0AAA")}, 2},
      {"the same caller", john_elsewhere, {mary, john_elsewhere}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    caller("JOHN", "SMITH");
    players({mary});
    // While the rules screen waits for his call sign.
    sim.at(1, [&] {
      players({mary, c.registered_meanwhile});
      sim.type_keys("n0aaa\r");  // at the prompt, shown by now
    });
    EXPECT_EQ(sign_on(), 0);
    EXPECT_EQ(current_index, c.index);
    const std::string file = read_file(PLAYER_FILE);
    ASSERT_EQ(file.size(), c.expected.size() * PLAYER_RECORD_SIZE);
    for (size_t i = 0; i < c.expected.size(); ++i) {
      PlayerRecord expected = c.expected[i];
      PlayerRecord got = record_at(file, i);
      // The names for the standings come from the registration.
      if (i == 2) {
        std::strcpy(expected.display_first, "John");
        std::strcpy(expected.display_last, "Smith");
      }
      EXPECT_EQ(image(got), image(expected)) << i;
    }
    EXPECT_EQ(image(signed_on_player), image(record_at(file, static_cast<size_t>(c.index))));
  }
}

TEST_F(SignOnTest, RegistrationFileErrorsKeepThePlayerFile) {
  const PlayerRecord mary = make_player("MARY", "JONES", "KB9XYZ");
  const std::string torn = image(mary) + std::string(100, 'J');
  struct Case {
    const char* what;
    FileOp op;
    int error;
    std::string after;  // the player file after the failure
  };
  const std::vector<Case> cases = {
      {"the lock held elsewhere", FileOp::lock, EAGAIN, torn},
      {"opening the player file", FileOp::open, EACCES, torn},
      {"cutting the torn piece", FileOp::truncate, EIO, torn},
      {"a full disk", FileOp::write, ENOSPC, image(mary)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    caller("JOHN", "SMITH");
    write_file(PLAYER_FILE, torn);
    sim.errors.clear();
    sim.disk.clear_faults();
    sim.disk.fail(c.op, 0, c.error, c.op == FileOp::lock ? LOCK_FILE : PLAYER_FILE);
    answer("n0aaa\r");
    EXPECT_EQ(exit_code_of([] { sign_on(); }), 1);
    EXPECT_EQ(sim.errors, COULDNT_OPEN_LOWER);
    EXPECT_EQ(read_file(PLAYER_FILE), c.after);
  }
}

TEST_F(SignOnTest, TimeRunningOutAtThePromptStoresNothing) {
  caller("JOHN", "SMITH");
  create_system_files();
  sim.errors.clear();
  answer("n0a");  // and then nothing until the inactivity limit
  EXPECT_EQ(exit_code_of([] { sign_on(); }), 99);
  EXPECT_FALSE(file_exists(PLAYER_FILE));
  EXPECT_FALSE(file_exists(LOCKOUT_LIST_FILE));

  caller("JOHN", "W1AW");
  answer("sm\xff");  // a 255 typed counts as the time run out
  EXPECT_EQ(exit_code_of([] { sign_on(); }), 99);
  EXPECT_FALSE(file_exists(PLAYER_FILE));
}

}  // namespace
}  // namespace qsotrak
