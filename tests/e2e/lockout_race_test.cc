// A refused caller's lock-out line and the sysop's lock and unlock at the
// same moments, through the real programs: callers on many nodes give no
// call sign, each adding his line to WASNOT.TXT, while qsotrak-sysop
// replaces the list whole again and again. Every caller's line is there
// afterwards, once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include "player_file.h"
#include "scripted_visit.h"
#include "visit_fixture.h"

extern char** environ;

namespace qsotrak::e2e {
namespace {

constexpr int NODES = 12;

// Runs qsotrak-sysop in `dir` with `args`, its output thrown away; its
// exit code, or -1 when it could not be started.
int run_sysop(const std::string& dir, const std::vector<std::string>& args) {
  std::vector<std::string> words{QSOTRAK_SYSOP_BINARY, "-C", dir};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class LockoutRaceTest : public VisitTest {};

TEST_F(LockoutRaceTest, NoLockOutLineIsLostToTheSysopsRewrite) {
  write_config();
  write_file(STANDINGS_FILE, SystemFile().bytes());
  write_file(WINNER_FILE, std::string(WINNER_BLOCK_SIZE, '\0'));
  write_file(LOCKOUT_LIST_FILE, "OTHER ONE\r\n");

  std::vector<std::unique_ptr<ScriptedVisit>> visits;
  std::vector<ScriptedVisit*> all;
  for (int n = 0; n < NODES; ++n) {
    VisitPlan plan;
    plan.first = "CALLER";
    plan.last = "Q" + letters_for(n, 3);
    visits.push_back(std::make_unique<ScriptedVisit>(dir_, "NODE" + std::to_string(n) + ".DEF",
                                                     plan, "RTTY"));
    visits.back()->stop_at(Stop::call_sign);
    all.push_back(visits.back().get());
  }
  std::mt19937 rng(20261224);
  ASSERT_TRUE(settle(all, {}, rng));

  // The sysop takes Other One off the list and puts him back, each time
  // writing the whole list anew, for as long as the callers are refused.
  std::atomic<bool> stop{false};
  std::atomic<int> rewrites{0}, failures{0};
  std::thread sysop([&] {
    for (bool take_off = true; !stop; take_off = !take_off) {
      if (run_sysop(dir_, {take_off ? "unlock" : "lock", "Other", "One"}) == 0) {
        ++rewrites;
      } else {
        ++failures;
      }
    }
  });
  // The callers press Enter one after another, a few milliseconds apart,
  // so that their lines fall at every point of the sysop's rewrites.
  for (ScriptedVisit* v : all) {
    v->go();
    v->step();
    std::this_thread::sleep_for(std::chrono::milliseconds(7));
  }
  const bool settled = settle(all, {}, rng);
  stop = true;
  sysop.join();
  ASSERT_TRUE(settled);
  for (ScriptedVisit* v : all) {
    EXPECT_TRUE(v->refused()) << v->plan().last;
    EXPECT_EQ(v->door().wait_for_exit(), 0) << v->failure();
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GE(rewrites, NODES / 2) << "the rewrites went on while the callers were refused";

  const std::string list = read_file(LOCKOUT_LIST_FILE);
  for (ScriptedVisit* v : all) {
    const std::string line = "CALLER " + v->plan().last + "\r\n";
    const size_t at = list.find(line);
    EXPECT_NE(at, std::string::npos) << line << "lost from\n" << list;
    if (at != std::string::npos) {
      EXPECT_EQ(list.find(line, at + 1), std::string::npos) << line << "twice";
    }
  }
  EXPECT_EQ(list.find("OTHER ONE\r\n") != std::string::npos || list.find("Other One\r\n") != std::string::npos,
            rewrites % 2 == 0)
      << "the sysop's last change stands";
  EXPECT_TRUE(read_players().empty());
}

}  // namespace
}  // namespace qsotrak::e2e
