// The door server under load: the real door, `qsotrak --rlogin --socket 3`,
// run for 64 callers at once, 8 of each of 8 member BBSes, for --seconds=N
// (120 unless given) on a competition of 100,000 players.
//
// Each caller is a thread. A visit is a socketpair whose door end becomes
// descriptor 3 of a new door process in the scratch door directory; the
// thread sends the rlogin start with the caller's own name (the same name on
// every visit, so that after his first visit he is a returning player),
// answers the door's prompts, picks the 20 meter band, toggles one state
// (the next of the first 40 each visit), quits and leaves the honor roll. The door's
// CPU time and peak RSS come from wait4.
//
// Afterwards every caller's record in QSOTRAK.DAT is set against the marks
// his saved visits left: a mark he set that is not there is a lost mark. A
// refused visit is one whose output says the member's places are taken, or
// that ended with exit code 1; none should be, for no member has more than
// its 8 callers at once.
//
// The "save to honor roll" time runs from sending Q at the board prompt to
// the honor roll screen's first bytes arriving: the save of the caller's
// record, the recompute of the standings over all players and any wait for
// the competition's lock behind other doors. The wait for the lock itself,
// and how long each door then held it, are timed inside the doors by the
// lock_wait_probe library, preloaded into each of them.
//
// Memory per caller: the peak RSS of each door (from wait4: every page it
// had mapped at its largest, the program's and the player file's pages that
// all doors share with the system's cache among them), and, read from
// /proc/PID/smaps_rollup when the honor roll arrives, what the door holds
// alone (its private pages, clean and dirty) and its proportional share of
// all it maps (PSS): the memory that each more caller costs the server.
//
// --door=PATH runs another build of the door (an older one, to compare).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "door/door_config.h"
#include "door/file_names.h"
#include "platform/host.h"
#include "platform/host_posix.h"
#include "records/categories.h"
#include "records/data_files.h"
#include "records/system_files.h"
#include "bench_player_file.h"
#include "door_server_figures.h"

namespace {

using namespace qsotrak;
using namespace qsotrak::bench;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int MEMBERS = 8;
constexpr int CALLERS_PER_MEMBER = 8;
constexpr long PLAYERS = 100'000;
constexpr int TOGGLED_STATES = 40;
// The callers' first visits begin over this long, about one visit's length.
constexpr long ARRIVAL_SPREAD_MS = 2'000;
// Longest wait for any one text from the door before the visit is given up.
constexpr int WAIT_MS = 60'000;

const char* const ANY_KEY = "Any key to continue";
const char* const CALLSIGN_PROMPT = "Enter your CALLSIGN only (ENTER for NONE) : ";
const char* const BOARD_PROMPT = "[Q]uit :";
const char* const BAND_MENU_TAIL = "[9] ALL";
const char* const REFUSED = "places of your BBS are taken";
// The first bytes of the honor roll screen after its clear.
const char* const HONOR_ROLL_START = "\x1b[2J\x1b[1;1H\x1b[0;1;36m\x1b[25C\xD2";

struct Visit {
  bool refused = false;
  bool stuck = false;  // a text did not come within WAIT_MS
  int exit_code = -1;
  double wall_ms = 0;
  double save_ms = -1;  // Q sent to the honor roll shown; -1 when not reached
  double cpu_ms = 0;
  long max_rss_kb = 0;
  long private_kb = -1;  // at the honor roll; -1 when not read
  long pss_kb = -1;
  std::string tail;  // the last of the door's output, kept when the visit failed
};

struct Caller {
  std::string first, last, tag, secret, call;
  std::vector<bool> expected = std::vector<bool>(STATE_COUNT, false);
  std::vector<Visit> visits;
};

std::string door_program;
char* const* door_argv;
// The read end of a pipe whose write end the bench keeps open and never
// writes: the doors' standard input, which never ends. A door whose standard
// input has ended (/dev/null) may take that for its caller's hang-up before
// it has claimed its socket.
int quiet_input = -1;

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

bool send_all(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// The door's output so far, read as it comes; `seen` is how far the texts
// waited for have been matched.
struct Screen {
  int fd;
  std::string out;
  size_t seen = 0;
  bool closed = false;

  // Reads until one of `texts` appears after `seen`; its index, with `seen`
  // moved past it, or -1 when the door closed the line or WAIT_MS passed.
  int wait_for(std::initializer_list<const char*> texts) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(WAIT_MS);
    for (;;) {
      size_t best = std::string::npos;
      int which = -1;
      size_t length = 0;
      int i = 0;
      for (const char* t : texts) {
        const size_t at = out.find(t, seen);
        if (at != std::string::npos && at < best) best = at, which = i, length = std::strlen(t);
        ++i;
      }
      if (which >= 0) {
        seen = best + length;
        return which;
      }
      if (closed) return -1;
      const double left = ms_between(Clock::now(), deadline);
      if (left <= 0) return -1;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n <= 0) {
        closed = true;
      } else {
        out.append(chunk, static_cast<size_t>(n));
      }
    }
  }
};

pid_t start_door(int door_end) {
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec: the bench has
    // threads. Every other descriptor of the bench is close-on-exec.
    const int null = ::open("/dev/null", O_RDWR);
    dup2(quiet_input, 0);
    dup2(null, 1);
    dup2(null, 2);
    dup2(door_end, 3);
    execv(door_program.c_str(), door_argv);
    _exit(127);
  }
  return pid;
}

// One visit of `c`, toggling state `state` on the 20 meter board.
Visit visit(Caller& c, int state) {
  Visit v;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    v.stuck = true;
    return v;
  }
  const auto start = Clock::now();
  const pid_t pid = start_door(fds[1]);
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    v.stuck = true;
    return v;
  }
  Screen screen{fds[0], {}, 0, false};

  std::string rlogin_start(1, '\0');
  rlogin_start += c.first + " " + c.last;
  rlogin_start += '\0';
  rlogin_start += c.tag + ":" + c.secret;
  rlogin_start += '\0';
  rlogin_start += "ansi/38400";
  rlogin_start += '\0';
  bool ok = send_all(fds[0], rlogin_start);

  // Sign-on, up to the board's prompt.
  bool at_board = false;
  while (ok && !at_board) {
    switch (screen.wait_for({ANY_KEY, CALLSIGN_PROMPT, BOARD_PROMPT, REFUSED})) {
      case 0: ok = send_all(fds[0], "x"); break;
      case 1: ok = send_all(fds[0], c.call + "\r"); break;
      case 2: at_board = true; break;
      case 3: v.refused = true; ok = false; break;
      default: v.stuck = !screen.closed; ok = false; break;
    }
  }
  // The 20 meter band, one state, then quit.
  if (ok) ok = send_all(fds[0], "B\r") && screen.wait_for({BAND_MENU_TAIL}) == 0 && send_all(fds[0], "4") &&
               screen.wait_for({BOARD_PROMPT}) == 0 &&
               send_all(fds[0], std::string(STATE_CODES[state]) + "\r") &&
               screen.wait_for({BOARD_PROMPT}) == 0;
  if (ok) {
    const auto quit = Clock::now();
    ok = send_all(fds[0], "Q\r") && screen.wait_for({HONOR_ROLL_START}) == 0;
    if (ok) {
      v.save_ms = ms_between(quit, Clock::now());
      const DoorMemory memory = read_memory(pid);
      v.private_kb = memory.private_kb;
      v.pss_kb = memory.pss_kb;
    }
    ok = ok && screen.wait_for({ANY_KEY}) == 0 && send_all(fds[0], "x");
  }
  if (!ok && !v.refused && !screen.closed && screen.out.size() > 0) v.stuck = true;
  if (v.stuck) kill(pid, SIGKILL);
  // Whatever the door still sends, up to its end of the line.
  while (!screen.closed && screen.wait_for({"\x01\x02\x03-never"}) >= 0) {
  }
  if (screen.out.find(REFUSED) != std::string::npos) v.refused = true;

  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  ::close(fds[0]);
  v.wall_ms = ms_between(start, Clock::now());
  v.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (v.exit_code == 1) v.refused = true;
  if (v.refused || v.stuck || v.exit_code != 0) {
    v.tail = screen.out.substr(screen.out.size() > 240 ? screen.out.size() - 240 : 0);
  }
  v.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  v.max_rss_kb = usage.ru_maxrss;
  return v;
}

void write_config() {
  FILE* f = std::fopen("QSOTRAK.CFG", "wb");
  std::fputs("Load Bench WAS Competition\r\n.\r\nRTTY\r\n01/01/26\r\n", f);
  std::fclose(f);
}

// Adds member `tag` with the sysop's program; its secret, or "" on failure.
std::string add_member(const std::string& sysop, const std::string& tag, int n) {
  const std::string command =
      "'" + sysop + "' member add " + tag + " 'BBS " + std::to_string(n) + "' --callers 8 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return "";
  const std::string wanted = "Secret of " + tag + ": ";
  std::string secret;
  char line[512];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    std::string s = line;
    const size_t at = s.find(wanted);
    if (at == std::string::npos) continue;
    secret = s.substr(at + wanted.size());
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
  }
  pclose(p);
  return secret;
}

// Lost marks (set by a saved visit, missing from the file), marks in the
// file that no saved visit left, and callers with no record.
struct Audit {
  long expected = 0, lost = 0, extra = 0, missing_records = 0;
};

Audit audit(const std::vector<Caller>& callers) {
  Audit a;
  const Selection twenty = category_selection(FIRST_BAND_CATEGORY + 3);
  std::vector<PlayerRecord> records;
  FILE* f = std::fopen(PLAYER_FILE, "rb");
  PlayerRecord r{};
  while (f != nullptr && std::fread(&r, PLAYER_RECORD_SIZE, 1, f) == 1) {
    if (std::strchr(r.last_name, '@') != nullptr) records.push_back(r);
  }
  if (f != nullptr) std::fclose(f);
  for (const Caller& c : callers) {
    const auto found = std::find_if(records.begin(), records.end(), [&](const PlayerRecord& p) {
      return record_names_player(p, c.first.c_str(), (c.last + "@" + c.tag).c_str());
    });
    if (found == records.end()) {
      ++a.missing_records;
      for (bool e : c.expected) a.lost += e, a.expected += e;
      continue;
    }
    for (int s = 0; s < STATE_COUNT; ++s) {
      a.expected += c.expected[static_cast<size_t>(s)];
      const bool worked = state_is_worked(*found, s, twenty.band, twenty.mode);
      if (c.expected[static_cast<size_t>(s)] && !worked) ++a.lost;
      if (!c.expected[static_cast<size_t>(s)] && worked) ++a.extra;
    }
  }
  return a;
}

int seconds_option(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--seconds=", 10) == 0) return std::max(1, std::atoi(argv[i] + 10));
  }
  return 120;
}

std::string door_option(int argc, char** argv, const fs::path& build) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--door=", 7) == 0) return fs::absolute(argv[i] + 7).string();
  }
  return (build / "qsotrak").string();
}



}  // namespace

int main(int argc, char** argv) {
  const int seconds = seconds_option(argc, argv);
  const fs::path build = fs::canonical("/proc/self/exe").parent_path().parent_path();
  door_program = door_option(argc, argv, build);
  const std::string probe = (build / "bench" / "liblock_wait_probe.so").string();
  if (!fs::exists(probe)) {
    std::fprintf(stderr, "no %s: build the target lock_wait_probe\n", probe.c_str());
    return 1;
  }
  const std::string sysop = (build / "qsotrak-sysop").string();
  static char* args[] = {const_cast<char*>("qsotrak"), const_cast<char*>("--rlogin"),
                         const_cast<char*>("--socket"), const_cast<char*>("3"), nullptr};
  door_argv = args;
  signal(SIGPIPE, SIG_IGN);
  int input_pipe[2];
  if (pipe2(input_pipe, O_CLOEXEC) != 0) return 1;
  quiet_input = input_pipe[0];

  std::string root = "/tmp/qsotrak-door-server-bench-XXXXXX";
  if (mkdtemp(root.data()) == nullptr) return 1;
  fs::current_path(root);
  {
    std::unique_ptr<Host> host = make_posix_host();
    set_host(host.get());
    std::strcpy(door_config.begin_date, "01/01/26");
    create_system_files();
    set_host(nullptr);
  }
  write_config();
  write_player_file(PLAYERS, FirstNames::mixed);

  std::vector<Caller> callers;
  for (int m = 0; m < MEMBERS; ++m) {
    const std::string tag = "TAG" + std::to_string(m);
    const std::string secret = add_member(sysop, tag, m);
    if (secret.empty()) {
      std::fprintf(stderr, "qsotrak-sysop member add %s gave no secret\n", tag.c_str());
      return 1;
    }
    for (int k = 0; k < CALLERS_PER_MEMBER; ++k) {
      const int n = m * CALLERS_PER_MEMBER + k;
      Caller c;
      c.first = "Load" + std::to_string(n);
      c.last = "Caller" + std::to_string(n);
      c.tag = tag;
      c.secret = secret;
      c.call = "W" + std::to_string(n % 10) + "LB" + std::string(1, static_cast<char>('A' + n % 26));
      callers.push_back(c);
    }
  }

  // Only the doors started from here on are probed.
  const std::string lock_times_file = (fs::path(root) / "lock-times.txt").string();
  setenv("LD_PRELOAD", probe.c_str(), 1);
  setenv("QSOTRAK_LOCK_PROBE_FILE", LOCK_FILE, 1);
  setenv("QSOTRAK_LOCK_PROBE_OUT", lock_times_file.c_str(), 1);

  std::printf("door server load: %d callers at once (%d members x %d), %ld players, %d s, door %s\n",
              MEMBERS * CALLERS_PER_MEMBER, MEMBERS, CALLERS_PER_MEMBER, PLAYERS, seconds,
              door_program.c_str());
  std::fflush(stdout);
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < callers.size(); ++i) {
    Caller& c = callers[i];
    // Callers come in one after another, spread over the first
    // ARRIVAL_SPREAD_MS, not all in the same millisecond.
    const auto arrival = Clock::now() + std::chrono::milliseconds(ARRIVAL_SPREAD_MS * static_cast<long>(i) /
                                                                  static_cast<long>(callers.size()));
    threads.emplace_back([&c, end, arrival] {
      std::this_thread::sleep_until(arrival);
      for (int n = 0; Clock::now() < end; ++n) {
        // States cycle over the first 40, so that no caller ever has all 50
        // and the board's confirmation of a 50th state never comes.
        const int state = n % TOGGLED_STATES;
        Visit v = visit(c, state);
        // A visit that ended with exit code 0 has saved its toggle.
        if (v.exit_code == 0 && v.save_ms >= 0) c.expected[static_cast<size_t>(state)].flip();
        c.visits.push_back(v);
      }
    });
  }
  for (std::thread& t : threads) t.join();

  long visits = 0, refused = 0, stuck = 0, other_exit = 0, max_rss = 0;
  double cpu = 0;
  std::vector<double> saves, walls, rss, privates, psses;
  for (const Caller& c : callers) {
    for (const Visit& v : c.visits) {
      ++visits;
      refused += v.refused;
      stuck += v.stuck;
      if (!v.refused && v.exit_code != 0) ++other_exit;
      if (v.save_ms >= 0) saves.push_back(v.save_ms);
      walls.push_back(v.wall_ms);
      cpu += v.cpu_ms;
      max_rss = std::max(max_rss, v.max_rss_kb);
      rss.push_back(static_cast<double>(v.max_rss_kb) / 1024.0);
      if (v.private_kb >= 0) privates.push_back(static_cast<double>(v.private_kb) / 1024.0);
      if (v.pss_kb >= 0) psses.push_back(static_cast<double>(v.pss_kb) / 1024.0);
    }
  }
  const Audit a = audit(callers);
  // The first few failed visits, for finding out why.
  int shown = 0;
  for (const Caller& c : callers) {
    for (const Visit& v : c.visits) {
      if (v.tail.empty() && !v.refused && !v.stuck && v.exit_code == 0) continue;
      if (++shown > 6) break;
      std::string text;
      for (char ch : v.tail) {
        const auto u = static_cast<unsigned char>(ch);
        text += (u >= 32 && u < 127) ? std::string(1, ch) : "\\x" + std::to_string(u);
      }
      std::fprintf(stderr, "failed visit of %s %s: exit %d, %s%s, %.0f ms, output ends: %s\n", c.first.c_str(),
                   c.last.c_str(), v.exit_code, v.refused ? "refused" : "", v.stuck ? "given up" : "", v.wall_ms,
                   text.c_str());
    }
  }

  std::printf("\n%-44s %12ld\n", "visits", visits);
  std::printf("%-44s %12ld\n", "refused (places taken or exit code 1)", refused);
  std::printf("%-44s %12ld\n", "  below the member's limit (all: <= 8 at once)", refused);
  std::printf("%-44s %12ld\n", "other exit codes", other_exit);
  std::printf("%-44s %12ld\n", "given up (a prompt did not come in 60 s)", stuck);
  std::printf("%-44s %12ld\n", "marks the saved visits left", a.expected);
  std::printf("%-44s %12ld\n", "lost marks", a.lost);
  std::printf("%-44s %12ld\n", "marks no saved visit left", a.extra);
  std::printf("%-44s %12ld\n", "callers with no record", a.missing_records);
  std::printf("%-44s %12.1f\n", "save to honor roll p50 (ms)", percentile(saves, 0.50));
  std::printf("%-44s %12.1f\n", "save to honor roll p99 (ms)", percentile(saves, 0.99));
  std::printf("%-44s %12.1f\n", "save to honor roll max (ms)", percentile(saves, 1.0));
  std::printf("%-44s %12.1f\n", "visit wall time p50 (ms)", percentile(walls, 0.50));
  std::printf("%-44s %12.1f\n", "door CPU per visit, mean (ms)", visits ? cpu / static_cast<double>(visits) : 0);
  const LockTimes locks = read_lock_times(lock_times_file);
  std::printf("%-44s %12zu\n", "competition lock taken", locks.waits.size());
  std::printf("%-44s %12ld\n", "lock not had in time", locks.timeouts);
  std::printf("%-44s %12.2f\n", "lock wait p50 (ms)", percentile(locks.waits, 0.50));
  std::printf("%-44s %12.2f\n", "lock wait p99 (ms)", percentile(locks.waits, 0.99));
  std::printf("%-44s %12.2f\n", "lock wait max (ms)", percentile(locks.waits, 1.0));
  std::printf("%-44s %12.2f\n", "lock held p50 (ms)", percentile(locks.holds, 0.50));
  std::printf("%-44s %12.2f\n", "lock held p99 (ms)", percentile(locks.holds, 0.99));
  std::printf("%-44s %12.2f\n", "lock held max (ms)", percentile(locks.holds, 1.0));
  std::printf("%-44s %12.1f\n", "door peak RSS, p50 (MB)", percentile(rss, 0.50));
  std::printf("%-44s %12.1f\n", "door peak RSS, max (MB)", static_cast<double>(max_rss) / 1024.0);
  std::printf("%-44s %12.2f\n", "door private memory at honor roll, p50 (MB)", percentile(privates, 0.50));
  std::printf("%-44s %12.2f\n", "door private memory at honor roll, max (MB)", percentile(privates, 1.0));
  std::printf("%-44s %12.2f\n", "door PSS at honor roll, p50 (MB)", percentile(psses, 0.50));
  std::printf("%-44s %12.2f\n", "door PSS at honor roll, max (MB)", percentile(psses, 1.0));
  std::printf("\nsave to honor roll: from Q sent at the board prompt to the honor roll screen's\n"
              "first bytes: the save of the record, the recompute of all %ld players and\n"
              "the wait for the competition's lock behind the other doors. The lock's\n"
              "wait and hold are timed inside the doors, from the first try to the lock\n"
              "had, and from then to its release.\n",
              PLAYERS);

  if (refused + stuck + other_exit > 0) {
    // What the door's log says of the visits that did not end with exit code 0.
    std::system("grep -a 'end: exit [^0]' QSOTRAK.LOG | head -6 >&2");
  }
  fs::current_path("/");
  fs::remove_all(root);
  return a.lost == 0 && refused == 0 ? 0 : 2;
}
