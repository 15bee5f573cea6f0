// The memory the sysop's import takes on logs made to make it grow: the
// real qsotrak-sysop run in a child process on a door directory of 100
// players, importing each log below, beside its import of a small log of
// 1,000 contacts. Peak memory is the child's own (ru_maxrss from wait4).
//
//   small log          1,000 contacts as a logging program writes them
//   /dev/zero          no file: an endless stream of zero bytes
//   random bytes       100 MB of them
//   one long field     one record whose COMMENT is 100 MB
//   one field again    one record of 5,000,000 <STATE:2>OH
//   many contacts      100 MB of contacts (what the import keeps of each)
//   many damaged       100 MB of records that are each damaged
//
// Two builds of the program can be measured in one run:
//   import_memory_bench [--before=PROGRAM] [--after=PROGRAM] [--limit-mb=N] [--keep]
// --after defaults to the qsotrak-sysop in the build tree beside bench/;
// --keep leaves the door directory and its logs in /tmp, to run again by
// hand.
// Each child may take at most N MB of address space (4096 unless told),
// so that a program that grows without end fails instead of filling the
// machine; such a run shows its exit code or signal.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_player_file.h"
#include "door/door_config.h"
#include "platform/host.h"
#include "platform/host_posix.h"
#include "records/categories.h"
#include "records/data_files.h"
#include "records/system_files.h"

namespace {

using namespace qsotrak;
namespace fs = std::filesystem;

constexpr size_t MB = 1'000'000;

struct RunResult {
  double seconds;
  long peak_kb;
  int code;  // the exit code, or 128 + the signal
};

// Runs `args` in the current directory, its output thrown away, with at
// most `limit_mb` of address space.
RunResult run(const std::vector<std::string>& args, long limit_mb) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    const rlimit limit{static_cast<rlim_t>(limit_mb) << 20, static_cast<rlim_t>(limit_mb) << 20};
    setrlimit(RLIMIT_AS, &limit);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

// Writes `name` in pieces made by `piece(i)` until it holds `size` bytes,
// then `end`.
template <typename Piece>
void write_log(const char* name, size_t size, Piece piece, const std::string& begin,
               const std::string& end) {
  FILE* f = std::fopen(name, "wb");
  std::fwrite(begin.data(), 1, begin.size(), f);
  size_t written = begin.size();
  for (long i = 0; written < size; ++i) {
    const std::string text = piece(i);
    std::fwrite(text.data(), 1, text.size(), f);
    written += text.size();
  }
  std::fwrite(end.data(), 1, end.size(), f);
  std::fclose(f);
}

std::string contact(long i) {
  std::string worked = "K" + std::to_string(i % 10) + "X" + std::to_string(i);
  return "<CALL:" + std::to_string(worked.size()) + ">" + worked +
         " <QSO_DATE:8>20260601 <TIME_ON:4>1200 <BAND:3>20m <MODE:2>CW <STATE:2>" +
         STATE_CODES[i % STATE_COUNT] + " <STATION_CALLSIGN:5>K1X1 <EOR>\r\n";
}

void make_logs() {
  const std::string header = "Exported by MyLog\r\n<ADIF_VER:5>3.1.4 <EOH>\r\n";
  std::string small = header;
  for (long i = 0; i < 1000; ++i) small += contact(i);
  write_log("small.adi", 0, contact, small, "");
  std::mt19937_64 rng(7);
  write_log("random.adi", 100 * MB, [&](long) {
    std::string block(65536, '\0');
    for (size_t i = 0; i < block.size(); i += 8) {
      const uint64_t r = rng();
      std::memcpy(&block[i], &r, 8);
    }
    return block;
  }, "", "");
  write_log("field.adi", 100 * MB, [](long) { return std::string(65536, 'x'); },
            "<CALL:4>K1AA<COMMENT:100000000>", "<EOR>\r\n");
  std::string states;
  for (int i = 0; i < 1000; ++i) states += "<STATE:2>OH";
  write_log("states.adi", 5'000'000 * 11, [&](long) { return states; }, "<CALL:4>K1AA", "<EOR>\r\n");
  write_log("contacts.adi", 100 * MB, contact, header, "");
  write_log("damaged.adi", 100 * MB, [](long i) {
    return "<CALL:4>K2BB <STATE:x>OH <NOTE:1>" + std::to_string(i % 10) + "<EOR>\r\n";
  }, header, "");
}

// A door directory of 100 players, with the files an import needs.
void make_directory(const std::string& dir) {
  fs::create_directories(dir);
  fs::current_path(dir);
  FILE* f = std::fopen("QSOTRAK.CFG", "wb");
  std::fputs("Bench BBS WAS Competition\r\n.\r\nRTTY\r\n01/01/26\r\n", f);
  std::fclose(f);
  write_player_file(100, FirstNames::mixed);
  std::strcpy(door_config.begin_date, "01/01/26");
  create_system_files();
  compute_standings();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::string>> programs;  // name, path
  std::string before;
  std::string after = (fs::canonical("/proc/self/exe").parent_path().parent_path() /
                       "qsotrak-sysop").string();
  long limit_mb = 4096;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("--before=")) before = fs::absolute(arg.substr(9)).string();
    if (arg.starts_with("--after=")) after = fs::absolute(arg.substr(8)).string();
    if (arg.starts_with("--limit-mb=")) limit_mb = std::atol(arg.c_str() + 11);
    if (arg == "--keep") keep = true;
  }
  if (!before.empty()) programs.push_back({"before", before});
  programs.push_back({"after", after});

  std::unique_ptr<Host> host = make_posix_host();
  set_host(host.get());
  char scratch[] = "/tmp/qsotrak-import-memory-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return 1;
  make_directory(std::string(scratch) + "/door");
  make_logs();

  struct Log {
    const char* what;
    std::string path;
  };
  const Log logs[] = {{"small log", "small.adi"},          {"/dev/zero", "/dev/zero"},
                      {"random bytes", "random.adi"},      {"one long field", "field.adi"},
                      {"one field again", "states.adi"},   {"many contacts", "contacts.adi"},
                      {"many damaged", "damaged.adi"}};
  std::printf("qsotrak-sysop import MARY1 LAST1 LOG --dry-run, address space limit %ld MB\n",
              limit_mb);
  std::printf("  %-16s %10s %-7s %6s %10s %9s\n", "log", "MB", "program", "exit", "peak KB",
              "seconds");
  for (const Log& log : logs) {
    std::error_code error;
    const auto size = fs::is_regular_file(log.path) ? fs::file_size(log.path, error) : 0;
    for (const auto& [name, path] : programs) {
      const RunResult r = run({path, "import", "MARY1", "LAST1", log.path, "--dry-run"}, limit_mb);
      std::printf("  %-16s %10.1f %-7s %6d %10ld %9.2f\n", log.what,
                  static_cast<double>(size) / MB, name.c_str(), r.code, r.peak_kb, r.seconds);
      std::fflush(stdout);
    }
  }
  fs::current_path("/");
  if (keep) {
    std::printf("the door directory: %s/door\n", scratch);
  } else {
    fs::remove_all(scratch);
  }
  set_host(nullptr);
  return 0;
}
