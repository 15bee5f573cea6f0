// The Linux host against real resources: pseudo-terminals and pipes standing
// in for the local console and the caller's line. Each case runs the host in
// a forked child whose standard input and output are the resource; the child
// reports what it found wrong through a pipe, the parent plays the other end.
#include "platform/host_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// A serial device's modem lines for a pseudo-terminal, which has none: while
// a test turns them on (in its forked child), TIOCMGET on standard input
// answers with carrier detect up and CTS as the test sets it, and setting or
// clearing RTS succeeds. Every other call goes to the kernel unchanged.
namespace fake_modem {
std::atomic<bool> on{false};
std::atomic<bool> cts{true};
std::atomic<int> status_reads{0};
}  // namespace fake_modem

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  if (fake_modem::on && fd == 0) {
    if (request == TIOCMGET) {
      ++fake_modem::status_reads;
      *static_cast<int*>(arg) = TIOCM_CAR | TIOCM_DSR | TIOCM_DTR | TIOCM_RTS |
                                (fake_modem::cts ? TIOCM_CTS : 0);
      return 0;
    }
    if (request == TIOCMBIS || request == TIOCMBIC) return 0;
  }
  return static_cast<int>(syscall(SYS_ioctl, fd, request, arg));
}

namespace qsotrak {
namespace {

using Clock = std::chrono::steady_clock;

struct Failures {
  std::string text;
};
#define CHILD_CHECK(f, cond) \
  do {                       \
    if (!(cond)) (f).text += std::to_string(__LINE__) + ": " #cond "\n"; \
  } while (0)

int64_t ms_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

struct ChildRun {
  std::string failures;
  int status = 0;
};

// Forks; the child gets `in` and `out` as its standard input and output,
// closes `close_in_child`, runs `body` and reports; the parent runs `parent`
// with the child's pid meanwhile, then waits for the child.
ChildRun run_child(int in, int out, const std::vector<int>& close_in_child,
                   const std::function<void(Failures&)>& body,
                   const std::function<void(pid_t)>& parent = {}) {
  int report[2];
  if (pipe(report) != 0) return {"pipe failed", -1};
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    alarm(5);  // a child that hangs fails its test instead of stopping the run
    close(report[0]);
    dup2(in, 0);
    dup2(out, 1);
    for (int fd : close_in_child) close(fd);
    Failures f;
    body(f);
    if (!f.text.empty()) {
      ssize_t ignored = write(report[1], f.text.data(), f.text.size());
      (void)ignored;
    }
    _exit(0);
  }
  close(report[1]);
  if (parent) parent(pid);
  ChildRun run;
  char buf[512];
  ssize_t n;
  while ((n = read(report[0], buf, sizeof buf)) > 0) run.failures.append(buf, static_cast<size_t>(n));
  close(report[0]);
  waitpid(pid, &run.status, 0);
  return run;
}

void expect_clean_exit(const ChildRun& run) {
  EXPECT_EQ(run.failures, "");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status;
}

struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  void close_master() {
    close(master);
    master = -1;
  }
  void send(const std::string& bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Reads from the master until `want` has arrived in `seen` or `ms` passed.
  bool read_until(std::string& seen, const std::string& want, int ms = 1000) const {
    auto start = Clock::now();
    while (seen.find(want) == std::string::npos) {
      int left = ms - static_cast<int>(ms_since(start));
      if (left <= 0) return false;
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) continue;
      char buf[512];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) return false;
      seen.append(buf, static_cast<size_t>(n));
    }
    return true;
  }
  // Everything the master can read within `ms`.
  std::string drain(int ms = 50) const {
    std::string seen;
    read_until(seen, std::string(1, '\xff') + "never", ms);
    return seen;
  }
};

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

termios settings_of(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  return t;
}

// A pseudo-terminal as a BBS starts one: echo, line editing and output
// translation on, at 38400 bit/s.
void bbs_settings(int fd) {
  termios t = settings_of(fd);
  t.c_lflag |= ECHO | ICANON | ISIG;
  t.c_iflag |= ICRNL | IXON;
  t.c_oflag |= OPOST | ONLCR;
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  tcsetattr(fd, TCSANOW, &t);
}

// The next key from the local keyboard, waiting up to a second; -1 if none.
int next_key(Host& h) {
  auto start = Clock::now();
  while (ms_since(start) < 1000) {
    if (h.key_ready()) return h.read_key();
    h.wait(WAKE_ON_INPUT, 100);
  }
  return -1;
}

// The next byte from the line through the UART registers; -1 if none came.
int next_line_byte(Host& h) {
  auto start = Clock::now();
  while (ms_since(start) < 1000) {
    if (h.port_read(0x3F8 + UART_LSR) & LSR_DATA_READY) return h.port_read(0x3F8 + UART_DATA);
    h.wait(WAKE_ON_INPUT, 100);
  }
  return -1;
}

void line_send(Host& h, const std::string& bytes) {
  for (char c : bytes) h.port_write(0x3F8 + UART_DATA, static_cast<uint8_t>(c));
}

TEST(PosixHostTest, LocalKeyboardIsRawAndReadsKeysAsDosGivesThem) {
  Pty pty;
  bbs_settings(pty.slave);
  termios before = settings_of(pty.slave);
  std::string seen;
  ChildRun run = run_child(
      pty.slave, pty.slave, {pty.master},
      [&](Failures& f) {
        auto h = make_posix_host();
        CHILD_CHECK(f, !h->key_ready());
        termios raw = settings_of(0);
        CHILD_CHECK(f, (raw.c_lflag & (ECHO | ICANON | ISIG)) == 0);
        CHILD_CHECK(f, (raw.c_iflag & (IXON | ICRNL)) == 0);
        CHILD_CHECK(f, (raw.c_oflag & OPOST) != 0);
        h->console_write("ready\n");
        std::vector<int> keys;
        for (int i = 0; i < 11; ++i) keys.push_back(next_key(*h));
        CHILD_CHECK(f, (keys == std::vector<int>{'a', 8, 13, 0, 'A', 0, 'P', 0, '~', 27, 'x'}));
        h->console_write("next\n");
        auto lone = Clock::now();
        CHILD_CHECK(f, next_key(*h) == 27);
        CHILD_CHECK(f, ms_since(lone) >= 50);  // waited for a sequence that never came
        CHILD_CHECK(f, next_key(*h) == 'z');
        CHILD_CHECK(f, !h->caller_gone());
        h.reset();
        CHILD_CHECK(f, same_settings(settings_of(0), before));
      },
      [&](pid_t) {
        ASSERT_TRUE(pty.read_until(seen, "ready\r\n"));  // "\n" still reaches the screen as a new line
        pty.send("a\x7f\r\x1b[A\x1bOP\x1b[15~\x1bx");
        ASSERT_TRUE(pty.read_until(seen, "next\r\n"));
        pty.send("\x1b");
        usleep(150'000);
        pty.send("z");
      });
  expect_clean_exit(run);
  seen += pty.drain();
  EXPECT_EQ(seen, "ready\r\nnext\r\n");  // no key was echoed
  EXPECT_TRUE(same_settings(settings_of(pty.slave), before));
}

TEST(PosixHostTest, ClaimedLineIsRawCarriesBytesAndIsGivenBackAsFound) {
  Pty pty;
  bbs_settings(pty.slave);
  termios before = settings_of(pty.slave);
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  std::string seen;
  ChildRun run = run_child(
      pty.slave, pty.slave, {pty.master, err[0]},
      [&](Failures& f) {
        dup2(err[1], 2);
        auto h = make_posix_host();
        h->console_write("local\n");
        h->claim_line(0x3F8);
        termios raw = settings_of(0);
        CHILD_CHECK(f, (raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) == 0);
        CHILD_CHECK(f, (raw.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP)) == 0);
        CHILD_CHECK(f, (raw.c_oflag & OPOST) == 0);
        CHILD_CHECK(f, raw.c_cflag == before.c_cflag);
        CHILD_CHECK(f, cfgetospeed(&raw) == B38400 && cfgetispeed(&raw) == B38400);
        // Registers as a PC leaves a BBS line, on a line that is no serial device.
        CHILD_CHECK(f, h->port_read(0x3F8 + UART_MCR) == 0x0B);
        CHILD_CHECK(f, h->port_read(0x3F8 + UART_IIR) == 0x01);
        CHILD_CHECK(f, h->port_read(0x3F8 + UART_MSR) == (MSR_CTS | MSR_CARRIER));
        CHILD_CHECK(f, (h->port_read(0x3F8 + UART_LSR) & (LSR_TX_EMPTY | LSR_DATA_READY)) == LSR_TX_EMPTY);
        h->port_write(0x3F8 + UART_IER, 0x05);
        h->port_write(0x3F8 + UART_MCR, 0x03);
        CHILD_CHECK(f, h->port_read(0x3F8 + UART_IER) == 0x05);
        CHILD_CHECK(f, h->port_read(0x3F8 + UART_MCR) == 0x03);
        h->console_write("dropped");
        h->error_write("to stderr");
        line_send(*h, "Hi\n\xff\x11");
        h->wait(WAKE_ON_INPUT, 0);  // sends what is buffered
        std::string got;
        for (int i = 0; i < 5; ++i) got.push_back(static_cast<char>(next_line_byte(*h)));
        CHILD_CHECK(f, got == "q\r\x13\x7f\x03");
        CHILD_CHECK(f, (h->port_read(0x3F8 + UART_LSR) & LSR_DATA_READY) == 0);
        line_send(*h, "Bye");
        h->release_line();
        CHILD_CHECK(f, same_settings(settings_of(0), before));
        h->console_write("banner");  // standard output is the caller's line
        CHILD_CHECK(f, !h->caller_gone());
      },
      [&](pid_t) {
        close(err[1]);
        ASSERT_TRUE(pty.read_until(seen, "Hi\n\xff\x11"));
        pty.send("q\r\x13\x7f\x03");  // nothing of it may be taken as editing or signals
        ASSERT_TRUE(pty.read_until(seen, "Bye"));
      });
  expect_clean_exit(run);
  seen += pty.drain();
  EXPECT_EQ(seen, "local\r\nHi\n\xff\x11" "Bye");
  char buf[64] = {};
  ssize_t n = read(err[0], buf, sizeof buf - 1);
  close(err[0]);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "to stderr");
  EXPECT_TRUE(same_settings(settings_of(pty.slave), before));
}

TEST(PosixHostTest, LineSettingsComeBackAtDestructionAndOnAFatalSignal) {
  for (bool fatal : {false, true}) {
    Pty pty;
    bbs_settings(pty.slave);
    termios before = settings_of(pty.slave);
    ChildRun run = run_child(pty.slave, pty.slave, {pty.master}, [&](Failures& f) {
      auto h = make_posix_host();
      h->claim_line(0x2F8);
      CHILD_CHECK(f, !same_settings(settings_of(0), before));
      if (fatal) {
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        abort();
      }
    });
    if (fatal) {
      EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGABRT) << run.status;
      EXPECT_EQ(run.failures, "");
    } else {
      expect_clean_exit(run);
    }
    EXPECT_TRUE(same_settings(settings_of(pty.slave), before)) << "fatal " << fatal;
  }
}

TEST(PosixHostTest, HangUpOfTheLineReadsAsCarrierLost) {
  Pty pty;
  ChildRun run = run_child(
      pty.slave, pty.slave, {pty.master},
      [&](Failures& f) {
        auto h = make_posix_host();
        h->claim_line(0x3F8);
        line_send(*h, "R");
        h->wait(WAKE_ON_INPUT, 0);
        auto start = Clock::now();
        while ((h->port_read(0x3F8 + UART_MSR) & MSR_CARRIER) && ms_since(start) < 1000) {
          h->wait(WAKE_ON_INPUT, 100);
        }
        CHILD_CHECK(f, ms_since(start) < 1000);
        CHILD_CHECK(f, h->caller_gone());
        // Sending to a dead line never holds the door back.
        CHILD_CHECK(f, h->port_read(0x3F8 + UART_MSR) == MSR_CTS);
        for (int i = 0; i < 10000; ++i) {
          CHILD_CHECK(f, h->port_read(0x3F8 + UART_LSR) & LSR_TX_EMPTY);
          h->port_write(0x3F8 + UART_DATA, 'x');
        }
        h->release_line();
      },
      [&](pid_t) {
        std::string seen;
        ASSERT_TRUE(pty.read_until(seen, "R"));
        close(pty.slave);
        pty.slave = -1;
        pty.close_master();
      });
  expect_clean_exit(run);
}

TEST(PosixHostTest, ALineThatIsNotReadHoldsOutputBackWithoutLoss) {
  Pty pty;
  constexpr size_t TOTAL = 200'000;
  std::string received;
  ChildRun run = run_child(
      pty.slave, pty.slave, {pty.master},
      [&](Failures& f) {
        auto h = make_posix_host();
        h->claim_line(0x3F8);
        size_t sent = 0;
        int held_back = 0;
        auto start = Clock::now();
        while (sent < TOTAL && ms_since(start) < 3000) {
          if (h->port_read(0x3F8 + UART_LSR) & LSR_TX_EMPTY) {
            h->port_write(0x3F8 + UART_DATA, static_cast<uint8_t>('A' + sent % 26));
            ++sent;
          } else {
            ++held_back;
            h->wait(WAKE_ON_OUTPUT, 1000);
          }
        }
        CHILD_CHECK(f, sent == TOTAL);
        CHILD_CHECK(f, held_back > 0);        // the line was full while nobody read it
        CHILD_CHECK(f, held_back < 10'000);  // and the door slept rather than spun
        h->release_line();
      },
      [&](pid_t) {
        usleep(200'000);  // the caller reads nothing for a while
        std::string all(TOTAL, '\0');
        for (size_t i = 0; i < TOTAL; ++i) all[i] = static_cast<char>('A' + i % 26);
        pty.read_until(received, all, 3000);
      });
  expect_clean_exit(run);
  EXPECT_EQ(received.size(), TOTAL);
  bool in_order = true;
  for (size_t i = 0; i < received.size(); ++i) in_order = in_order && received[i] == static_cast<char>('A' + i % 26);
  EXPECT_TRUE(in_order);
}

TEST(PosixHostTest, ASocketLineCarriesBytesAndItsCloseIsCarrierLost) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ChildRun run = run_child(
      pair[1], pair[1], {pair[0]},
      [&](Failures& f) {
        auto h = make_posix_host();
        h->claim_line(0x3F8);
        CHILD_CHECK(f, h->port_read(0x3F8 + UART_MSR) == (MSR_CTS | MSR_CARRIER));
        line_send(*h, "Hi\n");
        CHILD_CHECK(f, next_line_byte(*h) == 'k');
        auto start = Clock::now();
        while ((h->port_read(0x3F8 + UART_MSR) & MSR_CARRIER) && ms_since(start) < 1000) {
          h->wait(WAKE_ON_INPUT, 100);
        }
        CHILD_CHECK(f, h->port_read(0x3F8 + UART_MSR) == MSR_CTS);
        CHILD_CHECK(f, h->caller_gone());
        line_send(*h, "after the hang-up");  // SIGPIPE must not end the door
        h->release_line();
      },
      [&](pid_t) {
        close(pair[1]);
        std::string seen;
        char buf[16];
        pollfd p{pair[0], POLLIN, 0};
        while (seen.size() < 3 && poll(&p, 1, 1000) > 0) {
          ssize_t n = read(pair[0], buf, sizeof buf);
          if (n <= 0) break;
          seen.append(buf, static_cast<size_t>(n));
        }
        EXPECT_EQ(seen, "Hi\n");
        ASSERT_EQ(write(pair[0], "k", 1), 1);
        usleep(50'000);
        close(pair[0]);
      });
  expect_clean_exit(run);
}

TEST(PosixHostTest, AClosedOutputPipeReadsAsCarrierLost) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  close(out[0]);  // nobody will ever read the line
  ChildRun run = run_child(in[0], out[1], {in[1]}, [&](Failures& f) {
    auto h = make_posix_host();
    h->claim_line(0x3F8);
    line_send(*h, "hello");
    h->wait(WAKE_ON_INPUT, 0);  // sends; SIGPIPE must not end the door
    CHILD_CHECK(f, h->port_read(0x3F8 + UART_MSR) == MSR_CTS);
    CHILD_CHECK(f, h->caller_gone());
    h->release_line();
  });
  close(in[0]);
  close(in[1]);
  close(out[1]);
  expect_clean_exit(run);
}

TEST(PosixHostTest, HangUpAndTerminationSignalsEndTheSessionAtOnce) {
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    Pty pty;
    ChildRun run = run_child(
        pty.slave, pty.slave, {pty.master},
        [&](Failures& f) {
          auto h = make_posix_host();
          h->claim_line(0x3F8);
          line_send(*h, "R");
          CHILD_CHECK(f, !h->caller_gone());
          auto start = Clock::now();
          while (!h->caller_gone() && ms_since(start) < 3000) h->wait(WAKE_ON_INPUT | WAKE_ON_TICK, 5000);
          CHILD_CHECK(f, h->caller_gone());
          CHILD_CHECK(f, ms_since(start) < 1000);
          // A pause after the caller is gone still sleeps until the tick.
          uint16_t t = h->tick_count();
          int waits = 0;
          while (h->tick_count() == t && waits < 1000) {
            h->wait(WAKE_ON_TICK, 1000);
            ++waits;
          }
          CHILD_CHECK(f, waits <= 3);
          // Only a hang-up takes the carrier with it.
          bool carrier = h->port_read(0x3F8 + UART_MSR) & MSR_CARRIER;
          CHILD_CHECK(f, carrier == (sig != SIGHUP));
        },
        [&](pid_t pid) {
          std::string seen;
          ASSERT_TRUE(pty.read_until(seen, "R"));
          usleep(30'000);
          kill(pid, sig);
        });
    expect_clean_exit(run);
    EXPECT_TRUE(run.failures.empty()) << "signal " << sig;
  }
}

TEST(PosixHostTest, ATerminationSignalFreesADoorStuckWritingToAnUnreadOutput) {
  for (bool line : {false, true}) {
    Pty pty;
    ChildRun run = run_child(
        pty.slave, pty.slave, {pty.master},
        [&](Failures& f) {
          auto h = make_posix_host();
          std::string screen(300'000, 'x');
          auto start = Clock::now();
          if (line) {
            h->claim_line(0x3F8);
            for (char c : screen) h->port_write(0x3F8 + UART_DATA, static_cast<uint8_t>(c));
            h->release_line();
          } else {
            h->console_write(screen);
          }
          CHILD_CHECK(f, ms_since(start) < 1000);
          CHILD_CHECK(f, h->caller_gone());
        },
        [&](pid_t pid) {
          usleep(100'000);  // nobody reads the output
          kill(pid, SIGTERM);
        });
    expect_clean_exit(run);
    EXPECT_TRUE(run.failures.empty()) << (line ? "line" : "console");
  }
}

// A door run as another user than the one who owns the caller's terminal
// cannot open it anew and must write to the descriptor it was given, which
// blocks when nobody reads. A termination signal still frees it.
TEST(PosixHostTest, ATerminationSignalFreesADoorWritingToAnOutputItCannotReopen) {
  Pty pty;
  std::string seen;
  ChildRun run = run_child(
      pty.slave, pty.slave, {pty.master},
      [&](Failures& f) {
        if (geteuid() == 0) {
          CHILD_CHECK(f, fchmod(1, 0600) == 0 && setgid(65534) == 0 && setuid(65534) == 0);
        } else {
          CHILD_CHECK(f, fchmod(1, 0) == 0);
        }
        int again = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK);
        CHILD_CHECK(f, again < 0);
        if (again >= 0) close(again);
        auto h = make_posix_host();
        h->console_write("ready\n");
        std::string screen(300'000, 'x');
        auto start = Clock::now();
        h->console_write(screen);
        CHILD_CHECK(f, ms_since(start) < 1000);
        CHILD_CHECK(f, h->caller_gone());
      },
      [&](pid_t pid) {
        pty.read_until(seen, "ready");
        usleep(100'000);  // nobody reads the rest
        kill(pid, SIGTERM);
      });
  expect_clean_exit(run);
  EXPECT_NE(seen.find("ready"), std::string::npos);
}

TEST(PosixHostTest, EndOfAPipedStandardInputMeansTheCallerIsGone) {
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  int null_out = open("/dev/null", O_WRONLY);
  ChildRun run = run_child(
      in[0], null_out, {in[1]},
      [&](Failures& f) {
        auto h = make_posix_host();
        CHILD_CHECK(f, next_key(*h) == 'a');
        CHILD_CHECK(f, next_key(*h) == '\n');  // read as it comes
        CHILD_CHECK(f, !h->caller_gone());
        auto start = Clock::now();
        while (!h->caller_gone() && ms_since(start) < 1000) h->wait(WAKE_ON_INPUT, 5000);
        CHILD_CHECK(f, h->caller_gone());
        CHILD_CHECK(f, !h->key_ready());
      },
      [&](pid_t) {
        ASSERT_EQ(write(in[1], "a\n", 2), 2);
        usleep(50'000);
        close(in[1]);
      });
  close(in[0]);
  close(null_out);
  expect_clean_exit(run);
}

TEST(PosixHostTest, AModemHoldingCtsDownHoldsOutputBackWhileTheDoorSleeps) {
  Pty pty;
  std::string seen;
  ChildRun run = run_child(
      pty.slave, pty.slave, {pty.master},
      [&](Failures& f) {
        fake_modem::on = true;
        fake_modem::cts = false;
        auto h = make_posix_host();
        h->claim_line(0x2F8);
        CHILD_CHECK(f, h->port_read(0x2F8 + UART_MSR) == MSR_CARRIER);
        // The door's way of sending one byte: wait while CTS is down.
        fake_modem::status_reads = 0;
        auto start = Clock::now();
        while ((h->port_read(0x2F8 + UART_MSR) & MSR_CTS) == 0) {
          if (ms_since(start) >= 300) fake_modem::cts = true;
          h->wait(WAKE_ON_OUTPUT, 10);
        }
        CHILD_CHECK(f, ms_since(start) >= 300);
        CHILD_CHECK(f, fake_modem::status_reads < 200);  // slept between looks, did not spin
        h->port_write(0x2F8 + UART_DATA, 'x');
        h->release_line();
        fake_modem::on = false;
      },
      [&](pid_t) { pty.read_until(seen, "x", 2000); });
  expect_clean_exit(run);
  EXPECT_EQ(seen, "x");
}

TEST(PosixHostTest, ClockTicksAboutEighteenTimesASecond) {
  int null_fd = open("/dev/null", O_RDWR);
  ChildRun run = run_child(null_fd, null_fd, {}, [&](Failures& f) {
    auto h = make_posix_host();
    // A wait for the tick ends when the counter moves, within one tick.
    for (int i = 0; i < 4; ++i) {
      uint16_t t = h->tick_count();
      auto start = Clock::now();
      while (h->tick_count() == t && ms_since(start) < 500) h->wait(WAKE_ON_TICK, 1000);
      int moved = static_cast<uint16_t>(h->tick_count() - t);
      CHILD_CHECK(f, moved >= 1 && moved <= 2);
      CHILD_CHECK(f, ms_since(start) < 300);  // woken by the tick, not by the 1000 ms
    }
    // The counter keeps pace with the clock: about two ticks in 110 ms.
    uint16_t t = h->tick_count();
    auto start = Clock::now();
    h->wait(0, 110);
    double expected = static_cast<double>(ms_since(start)) * 18.2065 / 1000.0;
    int moved = static_cast<uint16_t>(h->tick_count() - t);
    CHILD_CHECK(f, ms_since(start) >= 110);
    CHILD_CHECK(f, moved >= expected - 1.5 && moved <= expected + 1.5);
    // Wall clock and date.
    int32_t now = h->now_seconds();
    CHILD_CHECK(f, now - static_cast<int32_t>(time(nullptr)) <= 0 &&
                       now - static_cast<int32_t>(time(nullptr)) >= -1);
    time_t raw = time(nullptr);
    tm local{};
    localtime_r(&raw, &local);
    Date d = h->today();
    CHILD_CHECK(f, d.year == local.tm_year + 1900 && d.month == local.tm_mon + 1 && d.day == local.tm_mday);
  });
  close(null_fd);
  expect_clean_exit(run);
}

}  // namespace
}  // namespace qsotrak
