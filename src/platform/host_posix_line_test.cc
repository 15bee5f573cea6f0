// The caller's line on the Linux host against real resources: pseudo-
// terminals, sockets and pipes standing in for the line a BBS hands over.
// A pseudo-terminal has no modem lines, so one test gives it stand-in ones.
#include "platform/host_posix.h"

#include <sys/syscall.h>

#include <atomic>
#include <cstdarg>

#include "support/posix_test_support.h"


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

using namespace posix_test;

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


}  // namespace
}  // namespace qsotrak
