// What keeping the files safe for several nodes costs.
//
// SavePlayer and ComputeStandings run the door's own save_player() and
// compute_standings(), on the POSIX host as the door runs them, on player
// files of 100, 10,000 and 1,000,000 players: whatever locking, flushing and
// whole-file replacing the door's code does is in their figures, so that the
// same benchmark run on two versions of the door gives the cost of the
// change. Beside them, the pieces on their own: an advisory record lock
// taken and given back (on an open lock file, and with the lock file opened
// and closed around it), SYSTEM.DAT and WINNERS.DAT rewritten in place as
// the door always did, and replaced whole (a new file written, flushed to
// disk with fsync, renamed over the old one and the directory flushed),
// with and without the flushes, so that what fsync costs here shows.
//
// DeletePlayerMode runs the real program (`qsotrak FIRST LAST` in the
// door's directory; the program given as the first argument, or the one in
// the build tree beside bench/) on 1,000,000 players, deleting the player in
// the middle of the file, in turns with a durable replace done by the shell
// tools: `cp` of the player file to a new name, `sync` of the copy, a rename
// over the player file, `sync` of the directory and one read. It reports
// both and their ratio (x_durable_replace). Every turn starts from a fresh
// copy of the same file, with the disk flushed, outside the times. It runs
// on first names of mixed first letters, as in life, and on names that all
// begin with the deleted player's letter (the worst case: every record takes
// the whole name test).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "door/door_config.h"
#include "platform/host.h"
#include "platform/host_posix.h"
#include "records/data_files.h"
#include "records/maintenance.h"
#include "records/system_files.h"
#include "bench_player_file.h"
#include "bench_support.h"

namespace {

using namespace qsotrak;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

std::string scratch_root;
std::string door_program;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Makes the door's directory of `players` the current one, with its files,
// made the first time.
void use_directory(long players) {
  const std::string dir = scratch_root + "/" + std::to_string(players);
  if (!fs::exists(dir)) {
    fs::create_directories(dir);
    fs::current_path(dir);
    std::strcpy(door_config.begin_date, "01/01/26");
    create_system_files();
    write_player_file(players);
  }
  fs::current_path(dir);
}

void flush_disk() {
  int fd = ::open(".", O_RDONLY | O_DIRECTORY);
  syncfs(fd);
  ::close(fd);
}

// Runs a program in the current directory with its output thrown away and
// waits for it; false when it did not end with exit code 0.
bool run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void set_bytes(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * state.range(0) * static_cast<int64_t>(PLAYER_RECORD_SIZE));
}

// The caller in the middle of the file quits the board: his record, the
// system files, the recompute.
void BM_SavePlayer(benchmark::State& state) {
  use_directory(state.range(0));
  load_system_files();
  current_index = static_cast<int32_t>(state.range(0) / 2);
  FILE* f = std::fopen(PLAYER_FILE, "rb");
  std::fseek(f, static_cast<long>(current_index) * static_cast<long>(PLAYER_RECORD_SIZE), SEEK_SET);
  if (std::fread(&current_player, PLAYER_RECORD_SIZE, 1, f) != 1) state.SkipWithError("no record to save");
  std::fclose(f);
  for (auto _ : state) save_player(current_index);
  set_bytes(state);
}

void BM_ComputeStandings(benchmark::State& state) {
  use_directory(state.range(0));
  for (auto _ : state) compute_standings();
  set_bytes(state);
}

// An exclusive record lock on the whole lock file, taken and given back.
bool lock(int fd, short type) {
  struct flock l {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  return fcntl(fd, F_SETLKW, &l) == 0;
}

void BM_LockOpenFile(benchmark::State& state) {
  use_directory(100);
  const int fd = ::open("BENCH.LCK", O_RDWR | O_CREAT, 0644);
  for (auto _ : state) {
    lock(fd, F_WRLCK);
    lock(fd, F_UNLCK);
  }
  ::close(fd);
}

void BM_LockOpeningTheFile(benchmark::State& state) {
  use_directory(100);
  for (auto _ : state) {
    const int fd = ::open("BENCH.LCK", O_RDWR | O_CREAT, 0644);
    lock(fd, F_WRLCK);
    lock(fd, F_UNLCK);
    ::close(fd);
  }
}

// SYSTEM.DAT and WINNERS.DAT, each as the door writes it in one save.
const std::string standings_image(STANDINGS_BLOCK_SIZE, 'S');
const std::string winner_image(WINNER_BLOCK_SIZE, 'W');

void rewrite_in_place(const char* name, const std::string& bytes) {
  FILE* f = std::fopen(name, "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void replace_whole(const char* name, const std::string& bytes, bool flush) {
  const std::string temporary = std::string(name) + ".NEW";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  if (flush) fsync(fd);
  ::close(fd);
  std::rename(temporary.c_str(), name);
  if (flush) {
    const int dir = ::open(".", O_RDONLY | O_DIRECTORY);
    fsync(dir);
    ::close(dir);
  }
}

void BM_SystemFilesRewrittenInPlace(benchmark::State& state) {
  use_directory(100);
  for (auto _ : state) {
    rewrite_in_place("BENCH_S.DAT", standings_image);
    rewrite_in_place("BENCH_W.DAT", winner_image);
  }
}

void BM_SystemFilesReplacedWhole(benchmark::State& state) {
  use_directory(100);
  const bool flush = state.range(0) != 0;
  for (auto _ : state) {
    replace_whole("BENCH_S.DAT", standings_image, flush);
    replace_whole("BENCH_W.DAT", winner_image, flush);
  }
  state.SetLabel(flush ? "with fsync of file and directory" : "without fsync");
}

// The door's directory for delete-player mode: its player file kept as
// PRISTINE.DAT, copied afresh before each turn.
void use_deletion_directory(long players, FirstNames names) {
  const std::string dir = scratch_root + "/delete-" + std::to_string(players) +
                          (names == FirstNames::mixed ? "-mixed" : "-one-letter");
  if (!fs::exists(dir)) {
    fs::create_directories(dir);
    fs::current_path(dir);
    std::strcpy(door_config.begin_date, "01/01/26");
    create_system_files();
    write_player_file(players, names, "PRISTINE.DAT");
  }
  fs::current_path(dir);
}

// The first and last name of record `index` of PRISTINE.DAT.
std::vector<std::string> names_at(long index) {
  PlayerRecord r{};
  FILE* f = std::fopen("PRISTINE.DAT", "rb");
  std::fseek(f, index * static_cast<long>(PLAYER_RECORD_SIZE), SEEK_SET);
  const bool read = std::fread(&r, PLAYER_RECORD_SIZE, 1, f) == 1;
  std::fclose(f);
  if (!read) return {};
  return {r.first_name, r.last_name};
}

// The real program deleting the player in the middle of the file, against a
// durable replace of the same file done by the shell tools.
void BM_DeletePlayerMode(benchmark::State& state) {
  const long players = state.range(0);
  const auto names = static_cast<FirstNames>(state.range(1));
  use_deletion_directory(players, names);
  const std::vector<std::string> middle = names_at(players / 2);
  if (middle.size() != 2) {
    state.SkipWithError("no player in the middle of the file");
    return;
  }
  double door_seconds = 0, replace_seconds = 0;
  std::vector<char> chunk(1 << 20);
  for (auto _ : state) {
    if (!run({"cp", "PRISTINE.DAT", PLAYER_FILE})) state.SkipWithError("cp failed");
    flush_disk();
    auto start = Clock::now();
    if (!run({door_program, middle[0], middle[1]})) state.SkipWithError("the door did not end with exit code 0");
    const double door = seconds_since(start);
    door_seconds += door;
    state.SetIterationTime(door);

    if (!run({"cp", "PRISTINE.DAT", PLAYER_FILE})) state.SkipWithError("cp failed");
    fs::remove("NEW.DAT");
    flush_disk();
    start = Clock::now();
    if (!run({"cp", PLAYER_FILE, "NEW.DAT"}) || !run({"sync", "NEW.DAT"}) ||
        !run({"mv", "NEW.DAT", PLAYER_FILE}) || !run({"sync", "."})) {
      state.SkipWithError("the shell's replace failed");
    }
    const int fd = ::open(PLAYER_FILE, O_RDONLY);
    while (::read(fd, chunk.data(), chunk.size()) > 0) {
    }
    ::close(fd);
    replace_seconds += seconds_since(start);
  }
  const double turns = static_cast<double>(state.iterations());
  state.counters["door_ms"] = 1e3 * door_seconds / turns;
  state.counters["durable_replace_ms"] = 1e3 * replace_seconds / turns;
  state.counters["x_durable_replace"] = door_seconds / replace_seconds;
  state.SetLabel(names == FirstNames::mixed ? "first letters mixed" : "every name one letter");
  set_bytes(state);
}

void register_all() {
  for (long players : {100L, 10'000L, 1'000'000L}) {
    benchmark::RegisterBenchmark("SavePlayer", BM_SavePlayer)->Arg(players)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ComputeStandings", BM_ComputeStandings)->Arg(players)->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("LockOpenFile", BM_LockOpenFile)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("LockOpeningTheFile", BM_LockOpeningTheFile)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("SystemFilesRewrittenInPlace", BM_SystemFilesRewrittenInPlace)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("SystemFilesReplacedWhole", BM_SystemFilesReplacedWhole)
      ->Arg(0)
      ->Arg(1)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("DeletePlayerMode", BM_DeletePlayerMode)
      ->Args({1'000'000, static_cast<long>(FirstNames::mixed)})
      ->Args({1'000'000, static_cast<long>(FirstNames::one_letter)})
      ->Iterations(5)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

std::string door_path(int argc, char** argv) {
  if (argc > 1) return fs::absolute(argv[1]).string();
  return (fs::canonical("/proc/self/exe").parent_path().parent_path() / "qsotrak").string();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  door_program = door_path(argc, argv);
  // The door's own host, so that its files are reached as the door reaches
  // them. Ctrl-C still ends the benchmark: the host would take it for a
  // caller hanging up.
  std::unique_ptr<Host> host = make_posix_host();
  set_host(host.get());
  signal(SIGINT, SIG_DFL);
  register_all();
  const bool ran = run_in_scratch_directory("/tmp/qsotrak-shared-bench-XXXXXX", scratch_root);
  set_host(nullptr);
  return ran ? 0 : 1;
}
