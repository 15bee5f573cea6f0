// The sysop's import of a player's log, a 100,000-contact ADIF file as a
// logging program exports it, beside one plain read of that log, with 100
// and with 1,000,000 players in the player file, on the door's own host.
// x_read is each operation's time over that of the plain read of the log
// measured just before it. The parts of the import are measured apart:
// reading and judging the log, finding the player by name as the door
// finds him (he is the last record, the longest search), and the recompute
// of the standings that every change to a record ends with; the whole
// import holds them all, with its lock, the write of his record and the
// report.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "bench_player_file.h"
#include "bench_support.h"
#include "door/door_config.h"
#include "platform/host.h"
#include "platform/host_posix.h"
#include "records/data_files.h"
#include "records/system_files.h"
#include "sysop/import.h"

namespace {

using namespace qsotrak;
namespace fs = std::filesystem;

constexpr long CONTACTS = 100'000;
constexpr const char* LOG = "log.adi";

std::string scratch_root;
long current_players = -1;
double read_seconds = 0;  // per plain read of the log, the latest measured
std::string his_first;
std::string his_last;
PlayerRecord his_record{};  // as the player file has him before any import

// The door's own host, but for its console: what the import reports is
// kept in memory (the last report only), so that it does not mix with the
// benchmark's own output.
class QuietHost : public Host {
 public:
  explicit QuietHost(std::unique_ptr<Host> real) : real_(std::move(real)) {}
  std::string console;

  void console_write(std::string_view bytes) override { console.assign(bytes); }
  void error_write(std::string_view bytes) override { real_->error_write(bytes); }
  bool key_ready() override { return real_->key_ready(); }
  int read_key() override { return real_->read_key(); }
  uint8_t port_read(uint16_t address) override { return real_->port_read(address); }
  void port_write(uint16_t address, uint8_t value) override { real_->port_write(address, value); }
  bool set_line(const LineSetup& setup) override { return real_->set_line(setup); }
  DescriptorKind descriptor_kind(int fd) override { return real_->descriptor_kind(fd); }
  int line_raw_read() override { return real_->line_raw_read(); }
  void line_raw_write(std::string_view bytes) override { real_->line_raw_write(bytes); }
  std::string line_peer() override { return real_->line_peer(); }
  Charset locale_charset() override { return real_->locale_charset(); }
  void claim_line(uint16_t port_base) override { real_->claim_line(port_base); }
  void release_line() override { real_->release_line(); }
  int32_t now_seconds() override { return real_->now_seconds(); }
  uint16_t tick_count() override { return real_->tick_count(); }
  Date today() override { return real_->today(); }
  void wait(unsigned wake, int max_ms) override { real_->wait(wake, max_ms); }
  bool caller_gone() override { return real_->caller_gone(); }
  FileSystem& files() override { return real_->files(); }
  void log_write(const std::string& name, std::string_view line) override {
    real_->log_write(name, line);
  }
  int process_id() override { return real_->process_id(); }
  bool process_gone(int pid) override { return real_->process_gone(pid); }
  std::string machine_name() override { return real_->machine_name(); }

 private:
  std::unique_ptr<Host> real_;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void field(std::string& out, const char* name, const std::string& data) {
  out += '<';
  out += name;
  out += ':';
  out += std::to_string(data.size());
  out += '>';
  out += data;
  out += ' ';
}

// A log as a logging program exports one: a header, then contacts with the
// fields such programs write, on the bands and in the modes of a busy
// station, a few of them with stations abroad or on bands outside the
// competition.
void write_log(const std::string& call) {
  static const char* const BANDS[] = {"80m", "40m", "30m", "20m", "17m", "15m", "12m", "10m",
                                      "160m", "6m"};
  static const char* const FREQS[] = {"3.573", "7.074", "10.136", "14.074", "18.100", "21.074",
                                      "24.915", "28.074", "1.840", "50.313"};
  static const char* const MODES[][2] = {{"CW", ""},     {"SSB", "USB"}, {"SSB", "LSB"},
                                         {"FT8", ""},    {"MFSK", "FT4"}, {"RTTY", ""},
                                         {"PSK", "PSK31"}, {"FM", ""},    {"SSTV", ""}};
  std::mt19937 rng(4242);
  std::string out = "Log exported by MyLog 2.3\r\n<ADIF_VER:5>3.1.4 <PROGRAMID:5>MyLog "
                    "<PROGRAMVERSION:3>2.3 <EOH>\r\n";
  for (long i = 0; i < CONTACTS; ++i) {
    const int band = static_cast<int>(rng() % 10);
    const auto& mode = MODES[rng() % 9];
    const bool abroad = rng() % 20 == 0;
    char date[16];
    char time[16];
    std::snprintf(date, sizeof date, "%04u%02u%02u", 2026u, 1 + static_cast<unsigned>(rng() % 12),
                  1 + static_cast<unsigned>(rng() % 28));
    std::snprintf(time, sizeof time, "%02u%02u%02u", static_cast<unsigned>(rng() % 24),
                  static_cast<unsigned>(rng() % 60), static_cast<unsigned>(rng() % 60));
    const StateIndex state = static_cast<StateIndex>(rng() % STATE_COUNT);
    char worked[24];
    std::snprintf(worked, sizeof worked, "K%ldX%ld", i % 10, i);
    field(out, "CALL", worked);
    field(out, "QSO_DATE", date);
    field(out, "TIME_ON", time);
    field(out, "QSO_DATE_OFF", date);
    field(out, "TIME_OFF", time);
    field(out, "BAND", BANDS[band]);
    field(out, "FREQ", FREQS[band]);
    field(out, "MODE", mode[0]);
    if (*mode[1] != '\0') field(out, "SUBMODE", mode[1]);
    field(out, "RST_SENT", "599");
    field(out, "RST_RCVD", "579");
    if (abroad) {
      field(out, "DXCC", "230");
      field(out, "COUNTRY", "Fed. Rep. of Germany");
    } else {
      field(out, "STATE", STATE_CODES[state]);
      field(out, "DXCC", state == 1 ? "6" : state == 10 ? "110" : "291");
      field(out, "COUNTRY", "United States");
    }
    field(out, "GRIDSQUARE", "FN42");
    char name[24];
    std::snprintf(name, sizeof name, "Operator %ld", i % 1000);
    field(out, "NAME", name);
    field(out, "QSL_RCVD", rng() % 3 == 0 ? "Y" : "N");
    field(out, "LOTW_QSL_RCVD", rng() % 2 == 0 ? "Y" : "N");
    field(out, "TX_PWR", rng() % 10 == 0 ? "5" : "100");
    field(out, "STATION_CALLSIGN", call);
    out += "<EOR>\r\n";
  }
  FILE* f = std::fopen(LOG, "wb");
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
}

// Makes the scratch directory of `players` the current one, with its files:
// the competition, and the log of its last player.
void use_files(long players) {
  if (players == current_players) return;
  fs::current_path(scratch_root);
  if (current_players >= 0) fs::remove_all(scratch_root + "/" + std::to_string(current_players));
  const std::string dir = scratch_root + "/" + std::to_string(players);
  fs::create_directories(dir);
  fs::current_path(dir);
  FILE* cfg = std::fopen("QSOTRAK.CFG", "wb");
  std::fprintf(cfg, "Bench BBS\r\n%s\r\nRTTY\r\n01/01/26\r\n", dir.c_str());
  std::fclose(cfg);
  std::strcpy(door_config.begin_date, "01/01/26");
  create_system_files();
  write_player_file(players);
  FILE* f = std::fopen(PLAYER_FILE, "rb");
  std::fseek(f, (players - 1) * static_cast<long>(PLAYER_RECORD_SIZE), SEEK_SET);
  if (std::fread(&his_record, PLAYER_RECORD_SIZE, 1, f) != 1) std::abort();
  std::fclose(f);
  his_first = std::string(field_text(his_record.first_name));
  his_last = std::string(field_text(his_record.last_name));
  write_log(std::string(field_text(his_record.call_sign)));
  current_players = players;
}

// Puts his record back as it was, so that every import changes it.
void restore_his_record() {
  FILE* f = std::fopen(PLAYER_FILE, "rb+");
  std::fseek(f, (current_players - 1) * static_cast<long>(PLAYER_RECORD_SIZE), SEEK_SET);
  std::fwrite(&his_record, PLAYER_RECORD_SIZE, 1, f);
  std::fclose(f);
}

void plain_read() { qsotrak::plain_read(LOG); }

void report(benchmark::State& state, double seconds) {
  if (seconds > 0 && read_seconds > 0 && state.iterations() > 0) {
    state.counters["x_read"] = seconds / static_cast<double>(state.iterations()) / read_seconds;
  }
}

template <typename Pass>
double timed(benchmark::State& state, Pass pass) {
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pass();
    total += seconds_since(start);
  }
  return total;
}

void BM_PlainReadLog(benchmark::State& state) {
  use_files(state.range(0));
  const double seconds = timed(state, plain_read);
  read_seconds = seconds / static_cast<double>(state.iterations());
  state.counters["log_mb"] = static_cast<double>(fs::file_size(LOG)) / 1e6;
}

// The log read as the import reads it, and judged record by record.
void BM_ReadAndJudgeLog(benchmark::State& state) {
  use_files(state.range(0));
  const ImportRules rules{false, "RTTY"};
  const double seconds = timed(state, [&] {
    const std::optional<JudgedLog> log = judge_log_file(LOG, rules, field_text(his_record.call_sign));
    benchmark::DoNotOptimize(log->contacts.size());
  });
  report(state, seconds);
}

void BM_FindPlayer(benchmark::State& state) {
  use_files(state.range(0));
  const double seconds = timed(state, [] {
    std::unique_ptr<File> f = open_data_file(PLAYER_FILE, OpenMode::read);
    PlayerRecord r;
    benchmark::DoNotOptimize(find_player_in(*f, his_first.c_str(), his_last.c_str(), r));
  });
  report(state, seconds);
}

void BM_ComputeStandings(benchmark::State& state) {
  use_files(state.range(0));
  report(state, timed(state, compute_standings));
}

// The whole subcommand; its report is written to a console that keeps it.
void BM_Import(benchmark::State& state) {
  use_files(state.range(0));
  const ImportRequest request{his_first, his_last, LOG, "text", false, false};
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    restore_his_record();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    run_import(request);
    seconds += seconds_since(start);
  }
  report(state, seconds);
}

void register_all() {
  using Benchmark = void (*)(benchmark::State&);
  struct Entry {
    const char* name;
    Benchmark run;
  };
  const Entry entries[] = {{"PlainReadLog", BM_PlainReadLog},
                           {"ReadAndJudgeLog", BM_ReadAndJudgeLog},
                           {"FindPlayer", BM_FindPlayer},
                           {"ComputeStandings", BM_ComputeStandings},
                           {"Import", BM_Import}};
  // Size by size, so that each operation runs beside the plain read of the
  // log on the same files.
  for (long players : {100L, 1'000'000L}) {
    for (const Entry& e : entries) {
      benchmark::RegisterBenchmark(e.name, e.run)
          ->Arg(players)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(2.0);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The door's own host, so that the files are reached as the sysop's
  // program reaches them. Ctrl-C still ends the benchmark.
  QuietHost host(make_posix_host());
  set_host(&host);
  std::signal(SIGINT, SIG_DFL);
  register_all();
  const bool ran = run_in_scratch_directory("/tmp/qsotrak-import-bench-XXXXXX", scratch_root);
  set_host(nullptr);
  return ran ? 0 : 1;
}
