// What the sysop's program costs on large competitions. Every command of
// qsotrak-sysop that reads the player file (scores in its four formats,
// players in its three, check) runs as the real program in a child process,
// its output going to a file, on door directories of 100, 10,000, 100,000
// and 1,000,000 players, beside one plain read of the same player file in
// 64 KiB pieces, also in a child process (this program, started again to
// read), so that both pay a process start. For players, whose output is
// about as large as the player file, the plain read is also taken with the
// writing of as many bytes as the command wrote, to a file in the same way
// ("read+write").
//
// In each round every program runs right after a plain read of its own, and
// for players right before its read+write, so that each ratio is taken
// against a baseline measured at the same moment (the machine's speed may
// drift within a run); the programs take turns at going first. The figures
// are the minimum, median and maximum over the rounds. Peak memory is the
// child's own (ru_maxrss from wait4), the largest over the rounds.
//
// Two builds of the program can be measured in one run, interleaved:
//   sysop_bench [--rounds=N] [--sizes=100,10000,...] [--before=PROGRAM]
//               [--after=PROGRAM]
// --after defaults to the qsotrak-sysop in the build tree beside bench/.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "door/door_config.h"
#include "platform/host.h"
#include "platform/host_posix.h"
#include "records/data_files.h"
#include "records/system_files.h"
#include "bench_player_file.h"

namespace {

using namespace qsotrak;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr size_t PIECE = 64 * 1024;
constexpr const char* OUTPUT = "OUTPUT.TXT";

std::string self_path;

// The child's part of the plain read: the player file read once in 64 KiB
// pieces, then `write_bytes` bytes written to the standard output.
int read_and_write(const char* file, long long write_bytes) {
  std::vector<char> piece(PIECE, 'x');
  const int fd = ::open(file, O_RDONLY);
  if (fd < 0) return 1;
  while (::read(fd, piece.data(), piece.size()) > 0) {
  }
  ::close(fd);
  for (long long left = write_bytes; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<long long>(left, PIECE));
    if (::write(1, piece.data(), n) != static_cast<ssize_t>(n)) return 1;
    left -= static_cast<long long>(n);
  }
  return 0;
}

struct RunResult {
  double seconds;
  long peak_kb;
  int code;
  long long output_bytes;
};

// Runs `args` in the current directory, its standard output a new
// OUTPUT.TXT, its standard error thrown away; the time is from the fork to
// the end of the wait.
RunResult run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The last output taken away outside the time: freeing its pages is no
  // part of what is measured.
  ::unlink(OUTPUT);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = ::open(OUTPUT, O_WRONLY | O_CREAT | O_EXCL, 0644);
    const int null = ::open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(out, 1);
    dup2(null, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  RunResult r;
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.peak_kb = usage.ru_maxrss;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  struct stat st {};
  r.output_bytes = ::stat(OUTPUT, &st) == 0 ? static_cast<long long>(st.st_size) : 0;
  return r;
}

// A door directory of `players` players: the configuration, the player
// file, and the system files as the door's recompute leaves them, so that
// check finds them sound.
void make_directory(const std::string& dir, long players) {
  fs::create_directories(dir);
  fs::current_path(dir);
  const char* config = "Bench BBS WAS Competition\r\n.\r\nRTTY\r\n01/01/26\r\n";
  FILE* f = std::fopen("QSOTRAK.CFG", "wb");
  std::fputs(config, f);
  std::fclose(f);
  f = std::fopen(LOCKOUT_LIST_FILE, "wb");
  std::fputs("BAD GUY\r\nJAMES0 LAST0\r\n", f);
  std::fclose(f);
  write_player_file(players, FirstNames::mixed);
  std::strcpy(door_config.begin_date, "01/01/26");
  create_system_files();
  compute_standings();
}

struct Figures {
  std::vector<double> ratios;  // over the plain read beside it
  std::vector<double> write_ratios;  // over the read+write beside it
  std::vector<double> seconds;
  std::vector<double> write_seconds;  // of that read+write
  long peak_kb = 0;
  bool failed = false;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string spread(const std::vector<double>& v) {
  if (v.empty()) return "-";
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.2f/%.2f/%.2f", *lo, median(v), *hi);
  return text;
}

std::vector<long> parse_sizes(const std::string& list) {
  std::vector<long> sizes;
  size_t at = 0;
  while (at < list.size()) {
    size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    sizes.push_back(std::atol(list.substr(at, comma - at).c_str()));
    at = comma + 1;
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--read") == 0) {
    return read_and_write(argv[2], argc >= 4 ? std::atoll(argv[3]) : 0);
  }
  self_path = fs::canonical("/proc/self/exe").string();
  int rounds = 5;
  std::vector<long> sizes = {100, 10'000, 100'000, 1'000'000};
  std::vector<std::pair<std::string, std::string>> programs;  // name, path
  std::string before;
  std::string after = (fs::canonical("/proc/self/exe").parent_path().parent_path() /
                       "qsotrak-sysop").string();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("--rounds=")) rounds = std::atoi(arg.c_str() + 9);
    if (arg.starts_with("--sizes=")) sizes = parse_sizes(arg.substr(8));
    if (arg.starts_with("--before=")) before = fs::absolute(arg.substr(9)).string();
    if (arg.starts_with("--after=")) after = fs::absolute(arg.substr(8)).string();
  }
  if (!before.empty()) programs.push_back({"before", before});
  programs.push_back({"after", after});

  std::unique_ptr<Host> host = make_posix_host();
  set_host(host.get());
  char scratch[] = "/tmp/qsotrak-sysop-bench-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return 1;

  const std::vector<std::vector<std::string>> commands = {
      {"scores", "--format", "ansi"}, {"scores", "--format", "text"},
      {"scores", "--format", "html"}, {"scores", "--format", "json"},
      {"players", "--format", "text"}, {"players", "--format", "csv"},
      {"players", "--format", "json"}, {"check"}};

  std::printf("rounds %d; ratios min/median/max over the rounds, each against a plain read "
              "(and read+write) taken beside it\n",
              rounds);
  for (long players : sizes) {
    const std::string dir = std::string(scratch) + "/" + std::to_string(players);
    make_directory(dir, players);
    run({self_path, "--read", PLAYER_FILE});  // the file in the system's cache
    std::vector<double> read_seconds;
    std::printf("\n%ld players (%.1f MB): \n", players,
                static_cast<double>(players) * PLAYER_RECORD_SIZE / 1e6);
    std::printf("  %-22s %-7s %10s %22s %22s %9s %9s\n", "command", "program", "median ms",
                "x read", "x read+write", "r+w ms", "peak KB");
    for (const auto& command : commands) {
      std::vector<Figures> figures(programs.size());
      for (int round = 0; round < rounds; ++round) {
        for (size_t turn = 0; turn < programs.size(); ++turn) {
          // Each program paired with a plain read just before it; the
          // programs take turns at going first.
          const size_t p = (turn + static_cast<size_t>(round)) % programs.size();
          const RunResult read = run({self_path, "--read", PLAYER_FILE});
          read_seconds.push_back(read.seconds);
          std::vector<std::string> args = {programs[p].second};
          args.insert(args.end(), command.begin(), command.end());
          const RunResult r = run(args);
          Figures& f = figures[p];
          f.failed |= r.code != 0;
          f.seconds.push_back(r.seconds);
          f.ratios.push_back(r.seconds / read.seconds);
          f.peak_kb = std::max(f.peak_kb, r.peak_kb);
          if (command[0] == "players") {
            const RunResult both =
                run({self_path, "--read", PLAYER_FILE, std::to_string(r.output_bytes)});
            f.write_ratios.push_back(r.seconds / both.seconds);
            f.write_seconds.push_back(both.seconds);
          }
        }
      }
      std::string name;
      for (const auto& word : command) name += (name.empty() ? "" : " ") + word;
      for (size_t p = 0; p < programs.size(); ++p) {
        const Figures& f = figures[p];
        char write_ms[16] = "-";
        if (!f.write_seconds.empty()) {
          std::snprintf(write_ms, sizeof write_ms, "%.1f", 1e3 * median(f.write_seconds));
        }
        std::printf("  %-22s %-7s %10.1f %22s %22s %9s %9ld%s\n", name.c_str(),
                    programs[p].first.c_str(), 1e3 * median(f.seconds), spread(f.ratios).c_str(),
                    spread(f.write_ratios).c_str(), write_ms, f.peak_kb,
                    f.failed ? "  FAILED" : "");
      }
      std::fflush(stdout);
    }
    std::printf("  one read: median %.2f ms in a child process\n", 1e3 * median(read_seconds));
    fs::current_path(scratch);
    fs::remove_all(dir);
  }
  fs::current_path("/");
  fs::remove_all(scratch);
  set_host(nullptr);
  return 0;
}
