// A refused caller's lock-out line and the sysop's lock and unlock at the
// same moments, through the real programs: callers on many nodes give no
// call sign, each adding his line to WASNOT.TXT, while qsotrak-sysop
// replaces the list whole again and again. Every caller's line is there
// afterwards, once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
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
  write_file(LOCKOUT_LIST_FILE, "OTHER ONE\r\nSECOND TWO\r\n");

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

  // Two runs of the sysop's program at a time, each taking its own player
  // off the list and putting him back, every time writing the whole list
  // anew, for as long as the callers are refused.
  struct Toggler {
    std::string first, last;
    int rewrites = 0, failures = 0;
    std::thread thread;
  };
  Toggler togglers[2] = {{"Other", "One", 0, 0, {}}, {"Second", "Two", 0, 0, {}}};
  std::mutex mutex;
  std::condition_variable rewritten;
  bool stop = false;
  for (Toggler& t : togglers) {
    t.thread = std::thread([&] {
      for (bool take_off = true;; take_off = !take_off) {
        const int code = run_sysop(dir_, {take_off ? "unlock" : "lock", t.first, t.last});
        std::lock_guard<std::mutex> hold(mutex);
        if (code == 0) {
          ++t.rewrites;
        } else {
          ++t.failures;
        }
        rewritten.notify_all();
        if (stop) return;
      }
    });
  }
  // The callers press Enter one after another, spaced by a little more than
  // a third of one rewrite as measured here, so that their lines fall at
  // every point of the rewrites however fast this machine runs them.
  std::chrono::steady_clock::duration cycle;
  {
    const auto done = [&] { return togglers[0].rewrites + togglers[0].failures; };
    std::unique_lock<std::mutex> hold(mutex);
    rewritten.wait_for(hold, std::chrono::seconds(10), [&] { return done() >= 1; });
    const auto first = std::chrono::steady_clock::now();
    rewritten.wait_for(hold, std::chrono::seconds(10), [&] { return done() >= 3; });
    cycle = (std::chrono::steady_clock::now() - first) / 2;
  }
  for (ScriptedVisit* v : all) {
    v->go();
    v->step();
    std::this_thread::sleep_for(cycle * 37 / 100);
  }
  const bool settled = settle(all, {}, rng);
  {
    std::lock_guard<std::mutex> hold(mutex);
    stop = true;
  }
  for (Toggler& t : togglers) t.thread.join();
  ASSERT_TRUE(settled);
  for (ScriptedVisit* v : all) {
    EXPECT_TRUE(v->refused()) << v->plan().last;
    EXPECT_EQ(v->door().wait_for_exit(), 0) << v->failure();
  }

  const std::string list = read_file(LOCKOUT_LIST_FILE);
  for (ScriptedVisit* v : all) {
    const std::string line = "CALLER " + v->plan().last + "\r\n";
    const size_t at = list.find(line);
    EXPECT_NE(at, std::string::npos) << line << "lost from\n" << list;
    if (at != std::string::npos) {
      EXPECT_EQ(list.find(line, at + 1), std::string::npos) << line << "twice";
    }
  }
  // Each run of the sysop's program did its change, and the last one stands.
  for (const Toggler& t : togglers) {
    SCOPED_TRACE(t.first);
    EXPECT_EQ(t.failures, 0);
    const std::string name = t.first + " " + t.last;
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool listed = list.find(upper + "\r\n") != std::string::npos ||
                        list.find(name + "\r\n") != std::string::npos;
    EXPECT_EQ(listed, t.rewrites % 2 == 0) << list;
  }
  EXPECT_TRUE(read_players().empty());
}

}  // namespace
}  // namespace qsotrak::e2e
