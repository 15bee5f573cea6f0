// The Linux host with the caller's line on a descriptor of its own (a
// socket with telnet on it, as a BBS hands one over), and the character
// sets of the line and the console.
#include "platform/host_posix.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <clocale>
#include <cstdlib>

#include "platform/telnet.h"
#include "support/posix_test_support.h"

namespace qsotrak {
namespace {

using namespace posix_test;

LineSetup telnet_socket(int fd) {
  LineSetup setup;
  setup.descriptor = fd;
  setup.telnet = true;
  return setup;
}

TEST(PosixHostSocketTest, TelnetOnADescriptorOfItsOwnBesideTheConsole) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  Pty console;
  std::string on_console;
  ChildRun run = run_child(
      console.slave, console.slave, {console.master, pair[0]},
      [&](Failures& f) {
        auto h = make_posix_host();
        CHILD_CHECK(f, h->set_line(telnet_socket(pair[1])));
        h->claim_line(0x3F8);
        CHILD_CHECK(f, h->port_read(0x3F8 + UART_MSR) == (MSR_CTS | MSR_CARRIER));
        line_send(*h, "Hi\xff\n");
        h->console_write("echo\n");  // the sysop's console is still there
        h->wait(WAKE_ON_INPUT, 0);
        // The commands are consumed and answered; IAC IAC is the byte 255.
        CHILD_CHECK(f, next_line_byte(*h) == 'k');
        CHILD_CHECK(f, next_line_byte(*h) == 255);
        CHILD_CHECK(f, next_line_byte(*h) == 'q');
        auto start = Clock::now();
        while ((h->port_read(0x3F8 + UART_MSR) & MSR_CARRIER) && ms_since(start) < 1000) {
          h->wait(WAKE_ON_INPUT, 100);
        }
        CHILD_CHECK(f, ms_since(start) < 1000);
        CHILD_CHECK(f, h->caller_gone());
        line_send(*h, "after the hang-up");  // SIGPIPE must not end the door
        h->wait(WAKE_ON_INPUT, 0);
        h->release_line();
        h->console_write("banner\n");
      },
      [&](pid_t) {
        close(pair[1]);
        std::string seen;
        EXPECT_TRUE(read_until(pair[0], seen, "Hi\xff\xff\n"));
        EXPECT_EQ(seen, "Hi\xff\xff\n");
        const std::string keys("\xff\xfd\x01k\xff\xff\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0q", 16);
        ASSERT_EQ(write(pair[0], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        seen.clear();
        EXPECT_TRUE(read_until(pair[0], seen, "\xff\xfb\x01"));
        EXPECT_EQ(seen, "\xff\xfb\x01") << "one answer: WILL ECHO";
        close(pair[0]);
        EXPECT_TRUE(console.read_until(on_console, "banner\r\n"));
      });
  expect_clean_exit(run);
  EXPECT_EQ(on_console, "echo\r\nbanner\r\n");
}

// An open serial line handed over on a descriptor of its own: raw while the
// door has it, its settings given back, no telnet on it.
TEST(PosixHostSocketTest, ASerialLineOnADescriptorOfItsOwn) {
  Pty console;
  Pty line;
  bbs_settings(line.slave);
  const termios before = settings_of(line.slave);
  std::string seen;
  ChildRun run = run_child(
      console.slave, console.slave, {console.master, line.master},
      [&](Failures& f) {
        auto h = make_posix_host();
        LineSetup setup;
        setup.descriptor = line.slave;
        CHILD_CHECK(f, h->set_line(setup));
        h->claim_line(0x3F8);
        const termios raw = settings_of(line.slave);
        CHILD_CHECK(f, (raw.c_lflag & (ECHO | ICANON | ISIG)) == 0);
        CHILD_CHECK(f, (raw.c_oflag & OPOST) == 0);
        CHILD_CHECK(f, same_settings(settings_of(0), settings_of(console.slave)));
        line_send(*h, "\xff\n");
        h->wait(WAKE_ON_INPUT, 0);
        CHILD_CHECK(f, next_line_byte(*h) == 255);
        CHILD_CHECK(f, next_line_byte(*h) == 'k');
        h->release_line();
        CHILD_CHECK(f, same_settings(settings_of(line.slave), before));
        h->claim_line(0x3F8);
        h.reset();  // given back at the end, too
        CHILD_CHECK(f, same_settings(settings_of(line.slave), before));
      },
      [&](pid_t) {
        ASSERT_TRUE(line.read_until(seen, "\n"));
        line.send("\xffk");
      });
  expect_clean_exit(run);
  EXPECT_EQ(seen, "\xff\n");
  EXPECT_TRUE(same_settings(settings_of(line.slave), before));
}

// A console that nobody reads, beside a line of its own, loses what it does
// not take instead of holding the door back; the line goes on.
TEST(PosixHostSocketTest, AConsoleNobodyReadsNeverHoldsTheLineBack) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  ChildRun run = run_child(
      pair[1], out[1], {pair[0], out[0]},
      [&](Failures& f) {
        auto h = make_posix_host();
        LineSetup setup = telnet_socket(0);
        setup.telnet = false;
        CHILD_CHECK(f, h->set_line(setup));
        h->claim_line(0x3F8);
        auto start = Clock::now();
        for (int i = 0; i < 4000; ++i) h->console_write(std::string(100, 'x'));  // far beyond the pipe
        line_send(*h, "done");
        h->wait(WAKE_ON_INPUT, 0);
        h->release_line();
        h->console_write("banner");
        h.reset();
        CHILD_CHECK(f, ms_since(start) < 1000);
      },
      [&](pid_t) {
        std::string seen;
        EXPECT_TRUE(read_until(pair[0], seen, "done"));
      });
  expect_clean_exit(run);
  close(out[1]);
  char buf[65536];
  ssize_t got = read(out[0], buf, sizeof buf);
  EXPECT_GT(got, 0);
  EXPECT_LT(got, 400000);
  close(out[0]);
  close(pair[0]);
  close(pair[1]);
}

// An inetd-style start: the socket is standard input and output, named as
// descriptor 0. Standard output is then the line, and no console.
TEST(PosixHostSocketTest, ASocketThatIsStandardOutputLeavesNoConsole) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ChildRun run = run_child(pair[1], pair[1], {pair[0]}, [&](Failures& f) {
    auto h = make_posix_host();
    CHILD_CHECK(f, h->set_line(telnet_socket(0)));
    h->claim_line(0x3F8);
    h->console_write("not for the caller");
    line_send(*h, "line");
    h->release_line();
    h->console_write("nor this");
  });
  expect_clean_exit(run);
  close(pair[1]);
  std::string seen;
  char buf[256];
  ssize_t n;
  while ((n = read(pair[0], buf, sizeof buf)) > 0) seen.append(buf, static_cast<size_t>(n));
  close(pair[0]);
  EXPECT_EQ(seen, "line");
}

// A socket that nobody negotiated (inetd's, on standard input and output):
// the first claim sends the requests for character mode before any byte of
// the door's, the client's agreement gets no answer, and a second claim
// asks nothing again.
TEST(PosixHostSocketTest, ATelnetLineToNegotiateAsksForCharacterModeFirst) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ChildRun run = run_child(
      pair[1], pair[1], {pair[0]},
      [&](Failures& f) {
        auto h = make_posix_host();
        LineSetup setup = telnet_socket(0);
        setup.telnet_negotiate = true;
        CHILD_CHECK(f, h->set_line(setup));
        h->claim_line(0x3F8);
        line_send(*h, "Hi\xff");
        CHILD_CHECK(f, next_line_byte(*h) == 'k');
        line_send(*h, "done");
        h->release_line();
        h->claim_line(0x3F8);
        line_send(*h, "!");
        h->release_line();
      },
      [&](pid_t) {
        std::string seen;
        EXPECT_TRUE(read_until(pair[0], seen, "Hi\xff\xff"));
        EXPECT_EQ(seen, "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03Hi\xff\xff")
            << "WILL ECHO, WILL SUPPRESS-GO-AHEAD, DO SUPPRESS-GO-AHEAD, then the data";
        const std::string agreed = "\xff\xfd\x01\xff\xfb\x03\xff\xfd\x03k";
        ASSERT_EQ(write(pair[0], agreed.data(), agreed.size()), static_cast<ssize_t>(agreed.size()));
        seen.clear();
        EXPECT_TRUE(read_until(pair[0], seen, "done!"));
        EXPECT_EQ(seen, "done!") << "no answer to the agreement, no second asking";
      });
  expect_clean_exit(run);
  close(pair[0]);
  close(pair[1]);
}

// A wait that is not for input (a pause, counted in ticks) watches the line
// too: the caller's close ends it within a tick, and what he typed before
// it is kept for the reads after. With more typed ahead than is read ahead,
// the close is still seen, and the first of it is kept.
TEST(PosixHostSocketTest, APauseSeesTheCloseAndKeepsWhatWasTypedBeforeIt) {
  for (size_t typed : {size_t{3}, size_t{100000}}) {
    SCOPED_TRACE(typed);
    int pair[2];
    ASSERT_TRUE(tcp_pair(pair));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    ChildRun run = run_child(
        pair[1], pair[1], {pair[0], ready[0]},
        [&](Failures& f) {
          auto h = make_posix_host();
          CHILD_CHECK(f, h->set_line(telnet_socket(0)));
          h->claim_line(0x3F8);
          CHILD_CHECK(f, write(ready[1], "!", 1) == 1);
          auto start = Clock::now();
          while (!h->caller_gone() && ms_since(start) < 2000) h->wait(WAKE_ON_TICK, 60);
          CHILD_CHECK(f, h->caller_gone());
          CHILD_CHECK(f, ms_since(start) < 1000);
          CHILD_CHECK(f, next_line_byte(*h) == 'a');
          CHILD_CHECK(f, next_line_byte(*h) == 'b');
          h->release_line();
        },
        [&](pid_t) {
          char c;
          ASSERT_EQ(read(ready[0], &c, 1), 1);  // the door is in its pause
          std::string keys = "ab";
          keys.resize(typed, 'c');
          size_t sent = 0;
          while (sent < keys.size()) {
            pollfd p{pair[0], POLLOUT, 0};
            if (poll(&p, 1, 1000) <= 0) break;
            ssize_t n = write(pair[0], keys.data() + sent, keys.size() - sent);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
          }
          EXPECT_EQ(sent, keys.size());
          close(pair[0]);
        });
    expect_clean_exit(run);
    close(pair[1]);
    close(ready[0]);
    close(ready[1]);
  }
}

TEST(PosixHostSocketTest, ADescriptorThatIsNotOpenIsRefused) {
  Pty pty;
  ChildRun run = run_child(pty.slave, pty.slave, {pty.master}, [&](Failures& f) {
    auto h = make_posix_host();
    CHILD_CHECK(f, !h->set_line(telnet_socket(77)));
    LineSetup utf8;
    utf8.console_charset = Charset::utf8;
    CHILD_CHECK(f, h->set_line(utf8));
  });
  expect_clean_exit(run);
}

TEST(PosixHostSocketTest, AUtf8ConsoleShowsAndTypesCodePage437AsUtf8) {
  Pty pty;
  std::string seen;
  ChildRun run = run_child(
      pty.slave, pty.slave, {pty.master},
      [&](Failures& f) {
        auto h = make_posix_host();
        h->console_write("\xda\xc4 ");  // before set_line: bytes as they are
        LineSetup setup;
        setup.console_charset = Charset::utf8;
        CHILD_CHECK(f, h->set_line(setup));
        h->console_write("\xda\xc4\x1b[2J\a\x01|ready\n");
        CHILD_CHECK(f, next_key(*h) == 0x82);
        CHILD_CHECK(f, next_key(*h) == 0xCD);
        CHILD_CHECK(f, next_key(*h) == 'x');  // the euro sign gave no key
      },
      [&](pid_t) {
        ASSERT_TRUE(pty.read_until(seen, "ready\r\n"));
        pty.send("\xc3");
        usleep(10'000);  // the rest of é comes a moment later
        pty.send("\xa9\xe2\x95\x90\xe2\x82\xacx");
      });
  expect_clean_exit(run);
  EXPECT_EQ(seen, "\xda\xc4 ┌─\x1b[2J\a\x01|ready\r\n");
}

TEST(PosixHostSocketTest, AUtf8LineOnStandardInputAndOutput) {
  Pty pty;
  std::string seen;
  ChildRun run = run_child(
      pty.slave, pty.slave, {pty.master},
      [&](Failures& f) {
        auto h = make_posix_host();
        LineSetup setup;
        setup.line_charset = Charset::utf8;
        CHILD_CHECK(f, h->set_line(setup));
        h->claim_line(0x3F8);
        line_send(*h, "\xc9\xcd\xbb \x81\n");
        h->wait(WAKE_ON_INPUT, 0);
        CHILD_CHECK(f, next_line_byte(*h) == 0x82);
        CHILD_CHECK(f, next_line_byte(*h) == 0xFF);  // a no-break space, decoded
        CHILD_CHECK(f, next_line_byte(*h) == 'z');
        h->release_line();
      },
      [&](pid_t) {
        ASSERT_TRUE(pty.read_until(seen, "\n"));
        pty.send("\xc3\xa9\xc2\xa0\xe2\x98\xbaz");
      });
  expect_clean_exit(run);
  EXPECT_EQ(seen, "╔═╗ ü\n");
}

TEST(PosixHostSocketTest, TheLocaleSaysWhetherTheConsoleSpeaksUtf8) {
  Pty pty;
  ChildRun run = run_child(pty.slave, pty.slave, {pty.master}, [&](Failures& f) {
    auto h = make_posix_host();
    setenv("LC_ALL", "C.UTF-8", 1);
    CHILD_CHECK(f, h->locale_charset() == Charset::utf8);
    CHILD_CHECK(f, std::string(std::setlocale(LC_CTYPE, nullptr)) == "C");  // put back
    setenv("LC_ALL", "C", 1);
    CHILD_CHECK(f, h->locale_charset() == Charset::cp437);
    unsetenv("LC_ALL");
    setenv("LANG", "C.UTF-8", 1);
    CHILD_CHECK(f, h->locale_charset() == Charset::utf8);
  });
  expect_clean_exit(run);
}

}  // namespace
}  // namespace qsotrak
