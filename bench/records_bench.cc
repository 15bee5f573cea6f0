// The whole-file operations on the player file (standings, category reset)
// on the door's own POSIX host, beside a plain read and a plain copy of the
// same file, on files
// of 10,000, 100,000 and 1,000,000 players (and an empty one, which shows
// the fixed cost of loading and saving SYSTEM.DAT and WINNERS.DAT), with the
// process's peak memory before and after each operation. x_read and x_copy
// are each operation's time over that of the plain read and copy measured
// just before it on the same file; for the standings, x_read_paired is
// also taken against a plain read before every pass.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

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

constexpr size_t CHUNK = 64 * 1024;  // the plain read's and copy's chunk

std::string scratch_root;
long current_players = -1;

// Seconds per pass of the plain read and copy, per file size, for the ratio
// counters of the operations measured after them.
std::map<long, double> read_seconds;
std::map<long, double> copy_seconds;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long peak_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Makes the scratch directory of `players` the current one, with its files.
void use_player_file(long players) {
  if (players == current_players) return;
  std::filesystem::current_path(scratch_root);
  if (current_players >= 0) {
    std::filesystem::remove_all(scratch_root + "/" + std::to_string(current_players));
  }
  const std::string dir = scratch_root + "/" + std::to_string(players);
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  std::strcpy(door_config.begin_date, "01/01/26");
  create_system_files();
  write_player_file(players);
  current_players = players;
}

void report(benchmark::State& state, long rss_before, double seconds = 0) {
  const auto bytes =
      static_cast<int64_t>(state.range(0)) * static_cast<int64_t>(PLAYER_RECORD_SIZE);
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["peak_rss_kb"] = static_cast<double>(peak_rss_kb());
  state.counters["rss_growth_kb"] = static_cast<double>(peak_rss_kb() - rss_before);
  const long players = state.range(0);
  if (seconds > 0 && state.iterations() > 0) {
    const double per_pass = seconds / static_cast<double>(state.iterations());
    if (read_seconds.count(players)) state.counters["x_read"] = per_pass / read_seconds[players];
    if (copy_seconds.count(players)) state.counters["x_copy"] = per_pass / copy_seconds[players];
  }
}

// Runs `pass` for every iteration and returns the seconds they took.
template <typename Pass>
double timed(benchmark::State& state, Pass pass) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) pass();
  return seconds_since(start);
}

// One plain read of the player file, a chunk at a time, unbuffered.
void plain_read() { qsotrak::plain_read(PLAYER_FILE); }

void BM_PlainRead(benchmark::State& state) {
  use_player_file(state.range(0));
  const long before = peak_rss_kb();
  const double seconds = timed(state, plain_read);
  read_seconds[state.range(0)] = seconds / static_cast<double>(state.iterations());
  report(state, before);
}

void BM_PlainCopy(benchmark::State& state) {
  use_player_file(state.range(0));
  static char chunk[CHUNK];
  const long before = peak_rss_kb();
  const double seconds = timed(state, [] {
    FILE* in = std::fopen(PLAYER_FILE, "rb");
    FILE* out = std::fopen("COPY.TMP", "wb");
    std::setvbuf(in, nullptr, _IONBF, 0);
    std::setvbuf(out, nullptr, _IONBF, 0);
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) std::fwrite(chunk, 1, got, out);
    std::fclose(in);
    std::fclose(out);
  });
  std::remove("COPY.TMP");
  copy_seconds[state.range(0)] = seconds / static_cast<double>(state.iterations());
  report(state, before);
}

// Every pass follows a plain read of the same file, timed apart, so that
// x_read_paired sets the recompute against one read taken under the same
// load of the machine, pass by pass; x_read is against the read measured
// before, as for the other operations.
void BM_ComputeStandings(benchmark::State& state) {
  use_player_file(state.range(0));
  const long before = peak_rss_kb();
  double read_total = 0;
  double compute_total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto read_start = std::chrono::steady_clock::now();
    plain_read();
    read_total += seconds_since(read_start);
    state.ResumeTiming();
    const auto compute_start = std::chrono::steady_clock::now();
    compute_standings();
    compute_total += seconds_since(compute_start);
  }
  report(state, before, compute_total);
  if (read_total > 0) state.counters["x_read_paired"] = compute_total / read_total;
}

void BM_ResetCategory(benchmark::State& state) {
  use_player_file(state.range(0));
  const long before = peak_rss_kb();
  const double seconds = timed(state, [] { reset_category(0x10, 0x80); });
  report(state, before, seconds);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->MinTime(1.0);
}

// Registered size by size, so that each operation runs beside its plain
// read and copy on the same file.
void register_all() {
  for (long players : {0L, 10'000L, 100'000L, 1'000'000L}) {
    sizes(benchmark::RegisterBenchmark("PlainRead", BM_PlainRead)->Arg(players));
    sizes(benchmark::RegisterBenchmark("PlainCopy", BM_PlainCopy)->Arg(players));
    sizes(benchmark::RegisterBenchmark("ComputeStandings", BM_ComputeStandings)->Arg(players));
    sizes(benchmark::RegisterBenchmark("ResetCategory", BM_ResetCategory)->Arg(players));
  }
}

}  // namespace

// The benchmark program's main, as BENCHMARK_MAIN() gives it, around the
// scratch directory and the door's own host that the operations need.
// (Delete-player mode is measured as the real program, in
// shared_files_bench.)
int main(int argc, char** argv) {
  std::unique_ptr<Host> door_host = make_posix_host();
  set_host(door_host.get());
  register_all();
  benchmark::Initialize(&argc, argv);
  const bool ran = run_in_scratch_directory("/tmp/qsotrak-records-bench-XXXXXX", scratch_root);
  set_host(nullptr);
  return ran ? 0 : 1;
}
