// What a remote caller waits for. Runs the real door (the qsotrak program
// given as the first argument, or the one in the build tree beside bench/)
// with a caller on a pseudo-terminal, as a Linux BBS hands one over (COM1 and
// 38400 BAUD,N,8,1 in the drop file, ANSI on), scripts a visit and reports,
// for a full board redraw, for marking a state and for the whole visit, the
// bytes sent on the line, the door's own CPU time, and how long those bytes
// take on lines of 2,400, 14,400 and 33,600 bit/s (10 bits a byte). The same
// visit once more with --charset utf-8 gives the redraw's bytes in UTF-8.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int ROUNDS = 10;
constexpr int STEP_TIMEOUT_MS = 10000;
constexpr int SETTLE_MS = 100;  // the door has finished a step when it is this long quiet
constexpr const char* BOARD_PROMPT = "[Q]uit :";
constexpr const char* BAND_MENU_END = "[9] ALL";
constexpr const char* KEY_PROMPT = "Any key to continue";
constexpr const char* CALL_SIGN_PROMPT = "Enter your CALLSIGN";

struct Door {
  pid_t pid = -1;
  int master = -1;
  clockid_t cpu_clock{};
  std::string out;  // every byte the caller received
  bool ended = false;
};

struct Step {
  size_t bytes = 0;
  double cpu_ms = 0;
};

double cpu_ms_of(const Door& d) {
  timespec t{};
  if (clock_gettime(d.cpu_clock, &t) != 0) return 0;
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Reads what the door sends for up to `ms`; false when the line has closed.
bool read_some(Door& d, int ms) {
  pollfd p{d.master, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return true;
  char buf[8192];
  ssize_t n = read(d.master, buf, sizeof buf);
  if (n <= 0) {
    d.ended = true;
    return false;
  }
  d.out.append(buf, static_cast<size_t>(n));
  return true;
}

// Waits until one of `markers` appears after position `from`, then until the
// door is quiet. Returns the marker's index, -1 on a time-out or the end.
int wait_for(Door& d, size_t from, const std::vector<std::string>& markers) {
  auto start = Clock::now();
  int found = -1;
  while (found < 0) {
    for (size_t i = 0; i < markers.size() && found < 0; ++i) {
      if (d.out.find(markers[i], from) != std::string::npos) found = static_cast<int>(i);
    }
    if (found >= 0) break;
    if (Clock::now() - start > std::chrono::milliseconds(STEP_TIMEOUT_MS)) return -1;
    if (!read_some(d, 100)) return -1;
  }
  size_t size = 0;
  do {
    size = d.out.size();
    if (!read_some(d, SETTLE_MS)) break;
  } while (d.out.size() != size);
  return found;
}

// Sends `keys` as the caller and waits for the marker; returns what it cost.
Step step(Door& d, const std::string& keys, const std::string& marker) {
  size_t from = d.out.size();
  double cpu = cpu_ms_of(d);
  if (write(d.master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()) ||
      wait_for(d, from, {marker}) != 0) {
    std::fprintf(stderr, "the door did not answer \"%s\" with \"%s\"\n", keys.c_str(), marker.c_str());
    kill(d.pid, SIGKILL);
    std::exit(1);
  }
  return {d.out.size() - from, cpu_ms_of(d) - cpu};
}

void write_text(const fs::path& file, const std::vector<std::string>& lines) {
  std::ofstream f(file, std::ios::binary);
  for (const std::string& l : lines) f << l << "\r\n";
}

std::string door_program(int argc, char** argv) {
  // Absolute, since the door is started from its scratch directory.
  if (argc > 1) return fs::absolute(argv[1]).string();
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return (self.parent_path().parent_path() / "qsotrak").string();
}

Door start_door(const std::string& program, const fs::path& dir, const char* charset) {
  Door d;
  int slave = -1;
  if (openpty(&d.master, &slave, nullptr, nullptr, nullptr) != 0) {
    std::perror("openpty");
    std::exit(1);
  }
  // As a BBS starts the line: echo, line editing and output translation on.
  termios t{};
  tcgetattr(slave, &t);
  t.c_lflag |= ECHO | ICANON | ISIG;
  t.c_oflag |= OPOST | ONLCR;
  t.c_iflag |= ICRNL;
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  tcsetattr(slave, TCSANOW, &t);
  std::fflush(nullptr);
  d.pid = fork();
  if (d.pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 2);
    close(slave);
    close(d.master);
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (charset != nullptr) {
      execl(program.c_str(), program.c_str(), "--charset", charset, static_cast<char*>(nullptr));
    } else {
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  close(slave);
  clock_getcpuclockid(d.pid, &d.cpu_clock);
  return d;
}

void print_row(const char* what, double bytes, double cpu_ms) {
  std::printf("%-36s %9.0f %10.2f ms", what, bytes, cpu_ms);
  for (double bps : {2400.0, 14400.0, 33600.0}) std::printf(" %9.2f s", bytes * 10.0 / bps);
  std::printf("\n");
}

struct Visit {
  Step first_board;
  Step redraw;  // sums over ROUNDS
  Step mark;
  size_t total_bytes = 0;
  double total_cpu_ms = 0;
  int status = 0;
};

// One whole visit of a new caller on the line, in `dir` made afresh.
bool run_visit(const std::string& program, const fs::path& dir, const char* charset, Visit& v) {
  fs::remove(dir / "QSOTRAK.DAT");
  fs::remove(dir / "SYSTEM.DAT");
  fs::remove(dir / "WINNERS.DAT");
  Door d = start_door(program, dir, charset);
  // Title, and the winner's screen if there is one, up to registration.
  size_t from = 0;
  int seen = wait_for(d, from, {KEY_PROMPT});
  while (seen == 0) {
    from = d.out.size();
    if (write(d.master, " ", 1) != 1) break;
    seen = wait_for(d, from, {CALL_SIGN_PROMPT, KEY_PROMPT});
    seen = seen == 0 ? 1 : (seen == 1 ? 0 : -1);
  }
  if (seen != 1) {
    std::fprintf(stderr, "the door did not reach registration\n");
    kill(d.pid, SIGKILL);
    return false;
  }
  v.first_board = step(d, "W1XYZ\r", BOARD_PROMPT);

  for (int i = 0; i < ROUNDS; ++i) {
    Step menu = step(d, "B\r", BAND_MENU_END);
    Step drawn = step(d, "4", BOARD_PROMPT);
    v.redraw.bytes += menu.bytes + drawn.bytes;
    v.redraw.cpu_ms += menu.cpu_ms + drawn.cpu_ms;
  }
  const char* states[ROUNDS] = {"TX", "OHIO", "CA", "NY", "FL", "ME", "VT", "WA", "OR", "AZ"};
  for (const char* st : states) {
    Step one = step(d, std::string(st) + "\r", BOARD_PROMPT);
    v.mark.bytes += one.bytes;
    v.mark.cpu_ms += one.cpu_ms;
  }
  step(d, "Q\r", KEY_PROMPT);  // the record saved, the honor roll shown
  if (write(d.master, " ", 1) != 1) std::perror("write");
  while (read_some(d, 1000)) {
  }
  rusage usage{};
  wait4(d.pid, &v.status, 0, &usage);
  close(d.master);
  v.total_bytes = d.out.size();
  v.total_cpu_ms = (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = door_program(argc, argv);
  if (access(program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "no door program at %s (give its path as the first argument)\n",
                 program.c_str());
    return 1;
  }
  char tmpl[] = "/tmp/qsotrak-caller-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  fs::path dir = tmpl;
  write_text(dir / "QSOTRAK.CFG", {"Caller Benchmark BBS", ".", "RTTY", "01/01/26"});
  write_text(dir / "DORINFO1.DEF", {"BENCH BBS", "SYS", "OP", "COM1", "38400 BAUD,N,8,1", "0",
                                    "JOHN", "SMITH", "ANYTOWN", "1", "100", "60"});
  Visit cp437;
  Visit utf8;
  bool ran = run_visit(program, dir, nullptr, cp437) && run_visit(program, dir, "utf-8", utf8);
  fs::remove_all(dir);
  if (!ran) return 1;

  std::printf("a remote caller on a pseudo-terminal (COM1, 38400 BAUD,N,8,1, ANSI); "
              "door exit code %d\n",
              WIFEXITED(cp437.status) ? WEXITSTATUS(cp437.status) : -1);
  std::printf("%-36s %9s %13s %11s %11s %11s\n", "", "bytes", "door CPU", "2400 bit/s",
              "14400 bit/s", "33600 bit/s");
  print_row("registration and first board", static_cast<double>(cp437.first_board.bytes),
            cp437.first_board.cpu_ms);
  print_row("full board redraw (B, then 4)", static_cast<double>(cp437.redraw.bytes) / ROUNDS,
            cp437.redraw.cpu_ms / ROUNDS);
  print_row("  the same, --charset utf-8", static_cast<double>(utf8.redraw.bytes) / ROUNDS,
            utf8.redraw.cpu_ms / ROUNDS);
  print_row("marking a state", static_cast<double>(cp437.mark.bytes) / ROUNDS, cp437.mark.cpu_ms / ROUNDS);
  print_row("whole visit", static_cast<double>(cp437.total_bytes), cp437.total_cpu_ms);
  print_row("  the same, --charset utf-8", static_cast<double>(utf8.total_bytes), utf8.total_cpu_ms);
  std::printf("(redraw and marking: averages of %d; whole visit: every byte and all CPU time "
              "of the door process)\n",
              ROUNDS);
  auto normal = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; };
  return normal(cp437.status) && normal(utf8.status) ? 0 : 1;
}
