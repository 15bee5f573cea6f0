// A full disk under the door's directory, made with a small tmpfs mounted
// there (which needs root; the tests are skipped where mounting is not
// allowed): a deletion without room for its copy, a registration without
// room for its record, a save without room for new system files. Each must
// keep the data there was and report what failed; after room is made the
// next visit goes on. And the torn last record that a full disk or a kill in
// the middle of an append leaves: it is cut by the next registration, which
// is then found.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "player_file.h"
#include "scripted_visit.h"
#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

constexpr const char* BEGIN_DATE = "07/04/96";
constexpr const char* FILLER = "FILLER.BIN";

// The file error that a data file failure ends the door with, in either of
// its two spellings.
bool file_error(const std::string& errors) { return errors.find("ouldn't open file") != std::string::npos; }

class FullDiskTest : public VisitTest {
 protected:
  void TearDown() override {
    door_.reset();
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    VisitTest::TearDown();
  }

  // A tmpfs of `bytes` over the door's directory.
  bool mount_disk(size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      reason_ = std::string("mounting a tmpfs: ") + std::strerror(errno);
      return false;
    }
    mounted_ = true;
    return true;
  }
  // Takes the room that is left, a page at a time.
  void fill_disk() {
    std::ofstream out(path(FILLER), std::ios::binary | std::ios::app);
    const std::string page(static_cast<size_t>(sysconf(_SC_PAGESIZE)), 'x');
    while (out.write(page.data(), static_cast<std::streamsize>(page.size())) && out.flush()) {
    }
  }
  void make_room() { std::filesystem::remove(path(FILLER)); }

  void write_competition(const std::string& players) {
    write_config("Test BBS WAS Competition", "RTTY", BEGIN_DATE);
    write_drop_file();
    write_file(PLAYER_FILE, players);
    write_file(STANDINGS_FILE, SystemFile(BEGIN_DATE).bytes());
    write_file(WINNER_FILE, std::string(WINNER_BLOCK_SIZE, '\0'));
  }

  // John's visit to the board; he leaves at once when `leave`.
  bool visit(bool leave) {
    VisitPlan plan{"JOHN", "SMITH", "", record_at(read_file(PLAYER_FILE), 0), {}};
    ScriptedVisit v(dir_, "DORINFO1.DEF", plan, "RTTY");
    if (!leave) v.stop_at(Stop::board);
    v.stop_at(Stop::call_sign);
    settle({&v}, {}, rng_);
    EXPECT_TRUE(v.saw_board()) << v.failure() << v.door().failure_context();
    EXPECT_FALSE(v.failed()) << v.failure();
    return v.saw_board() && (!leave || v.finished());
  }

  bool mounted_ = false;
  std::string reason_;
  std::mt19937 rng_{1};
};

#define MOUNT_OR_SKIP(bytes) \
  if (!mount_disk(bytes)) GTEST_SKIP() << reason_

// Room for half a copy of 20,000 players: the deletion cannot be made, and
// says so; every player stays and nobody is locked out.
TEST_F(FullDiskTest, DeletionWithoutRoomForItsCopy) {
  std::string players = image(player_record("JOHN", "SMITH", "John", "Smith", "KB9XYZ")) +
                        crowd_file(19999, "CROWD", 7);
  MOUNT_OR_SKIP(players.size() * 3 / 2);
  write_competition(players);
  const PlayerRecord gone = record_at(players, 10000);
  DoorProcess& door = start({gone.first_name, gone.last_name});
  const int code = door.wait_for_exit();
  EXPECT_TRUE(same_bytes(read_file(PLAYER_FILE), players)) << "every player kept";
  EXPECT_EQ(code, 1) << door.failure_context();
  EXPECT_TRUE(file_error(door.error_output())) << door.error_output();
  EXPECT_FALSE(file_exists(LOCKOUT_LIST_FILE)) << "a deletion that failed locks nobody out";
  EXPECT_EQ(read_file(STANDINGS_FILE).size(), STANDINGS_BLOCK_SIZE);
  EXPECT_TRUE(visit(false)) << "the next visit starts";
}

// A new caller on a full disk: the registration fails as a file error and
// the player file keeps its records; with room made, he registers once and
// is found at his next visit.
TEST_F(FullDiskTest, RegistrationWithoutRoomForTheRecord) {
  // A player file whose last page has less room than a record, so that the
  // append is cut short.
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  long count = 1000;
  while ((count * PLAYER_RECORD_SIZE) % page < page - PLAYER_RECORD_SIZE + 40) ++count;
  const std::string players = image(player_record("JOHN", "SMITH", "John", "Smith", "KB9XYZ")) +
                              crowd_file(count - 1, "CROWD", 7);
  MOUNT_OR_SKIP(players.size() + 64 * page);
  write_competition(players);
  // Her drop file before the disk is full; each visit writes it anew in
  // the room it had.
  Caller mary;
  mary.first = "MARY";
  mary.last = "JONES";
  write_drop_file(mary, "DORINFO2.DEF");
  fill_disk();

  VisitPlan plan{"MARY", "JONES", "W1ABC", player_record("MARY", "JONES", "Mary", "Jones", "W1ABC"), {}};
  auto register_mary = [&](bool room) {
    ScriptedVisit v(dir_, "DORINFO2.DEF", plan, "RTTY");
    settle({&v}, {}, rng_, [&] { return v.asked_again() > 0; });
    EXPECT_EQ(v.asked_again(), 0) << "his record was not found after registering:\n" << v.door().failure_context();
    if (v.asked_again() > 0) return;
    if (room) {
      EXPECT_TRUE(v.registered() && v.finished() && !v.failed()) << v.failure();
    } else {
      EXPECT_FALSE(v.saw_board()) << "no board without a record";
      EXPECT_EQ(v.door().wait_for_exit(), 1) << v.door().failure_context();
      EXPECT_TRUE(file_error(v.door().error_output())) << v.door().error_output();
    }
  };
  register_mary(false);
  const std::string after = read_file(PLAYER_FILE);
  EXPECT_TRUE(same_bytes(after.substr(0, after.size() / PLAYER_RECORD_SIZE * PLAYER_RECORD_SIZE), players))
      << "the whole records kept";

  make_room();
  register_mary(true);
  const std::string bytes = read_file(PLAYER_FILE);
  ASSERT_EQ(bytes.size(), players.size() + PLAYER_RECORD_SIZE) << "his record right after the others";
  EXPECT_TRUE(same_bytes(bytes.substr(0, players.size()), players));
  EXPECT_EQ(player_key(record_at(bytes, static_cast<size_t>(count))), "MARY JONES");
  ScriptedVisit again(dir_, "DORINFO2.DEF", plan, "RTTY");
  again.stop_at(Stop::board);
  again.stop_at(Stop::call_sign);
  settle({&again}, {}, rng_);
  EXPECT_TRUE(again.saw_board() && !again.registered()) << "found at his next visit\n" << again.failure();
}

// A save on a full disk: his record is written in place; the system files
// are either written whole or kept as they were, with the failure reported.
TEST_F(FullDiskTest, SaveWithoutRoomForNewSystemFiles) {
  const std::string players = image(player_record("JOHN", "SMITH", "John", "Smith", "KB9XYZ")) +
                              crowd_file(999, "CROWD", 7);
  MOUNT_OR_SKIP(players.size() + 64 * static_cast<size_t>(sysconf(_SC_PAGESIZE)));
  write_competition(players);
  const std::string system = read_file(STANDINGS_FILE), winners = read_file(WINNER_FILE);
  fill_disk();

  VisitPlan plan{"JOHN", "SMITH", "", record_at(players, 0), {{4, OHIO}}};
  ScriptedVisit v(dir_, "DORINFO1.DEF", plan, "RTTY");
  settle({&v}, {}, rng_);
  const int code = v.door().running() ? -1 : v.door().wait_for_exit();
  if (v.finished() && !v.failed()) {
    // Written whole.
    EXPECT_EQ(SystemFile::from_bytes(read_file(STANDINGS_FILE)).player_count(), 1000);
  } else {
    EXPECT_EQ(code, 1) << v.door().failure_context();
    EXPECT_TRUE(file_error(v.door().error_output())) << v.door().error_output();
    EXPECT_EQ(read_file(STANDINGS_FILE), system) << "SYSTEM.DAT kept";
  }
  EXPECT_EQ(read_file(WINNER_FILE), winners);
  EXPECT_EQ(read_file(STANDINGS_FILE).size(), STANDINGS_BLOCK_SIZE);
  const std::string saved = read_file(PLAYER_FILE);
  EXPECT_EQ(saved.size(), players.size());
  EXPECT_TRUE(is_marked(record_at(saved, 0), 4, OHIO)) << "his record written in place";

  make_room();
  EXPECT_TRUE(visit(true)) << "with room made, the next visit goes through";
  EXPECT_EQ(SystemFile::from_bytes(read_file(STANDINGS_FILE)).player_count(), 1000);
}

// A player file ending in a piece of a record, as an append cut short
// leaves it: a new caller's record replaces the piece, and he is found at
// his next visit.
TEST_F(VisitTest, TornLastRecordIsCutByTheNextRegistration) {
  write_config("Test BBS WAS Competition", "RTTY", BEGIN_DATE);
  const std::string players = image(player_record("JOHN", "SMITH", "John", "Smith", "KB9XYZ")) +
                              image(player_record("ANN", "LEE", "Ann", "Lee", "N3DEF"));
  write_file(PLAYER_FILE, players + image(player_record("BOB", "ROSS", "Bob", "Ross", "K1XX")).substr(0, 100));
  write_file(STANDINGS_FILE, SystemFile(BEGIN_DATE).bytes());
  write_file(WINNER_FILE, std::string(WINNER_BLOCK_SIZE, '\0'));
  std::mt19937 rng(1);
  VisitPlan plan{"MARY", "JONES", "W1ABC", player_record("MARY", "JONES", "Mary", "Jones", "W1ABC"), {}};
  for (bool first : {true, false}) {
    ScriptedVisit v(dir_, "DORINFO1.DEF", plan, "RTTY");
    settle({&v}, {}, rng, [&] { return v.asked_again() > 0; });
    EXPECT_EQ(v.asked_again(), 0) << "his new record was not found";
    EXPECT_EQ(v.registered(), first) << v.failure();
    EXPECT_TRUE(v.finished() && !v.failed()) << v.failure();
  }
  const std::string bytes = read_file(PLAYER_FILE);
  ASSERT_EQ(bytes.size(), 3 * PLAYER_RECORD_SIZE);
  EXPECT_TRUE(same_bytes(bytes.substr(0, players.size()), players));
  EXPECT_EQ(player_key(record_at(bytes, 2)), "MARY JONES");
}

}  // namespace
}  // namespace qsotrak::e2e
