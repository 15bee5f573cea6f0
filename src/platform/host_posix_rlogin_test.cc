// The Linux host with an rlogin connection for the caller's line: the start
// read raw byte by byte before the line is claimed, its answer, the other
// end's address, and the data after it 8-bit as it is, less the client's
// window-size messages.
#include <arpa/inet.h>
#include <netinet/in.h>

#include "platform/host_posix.h"
#include "support/posix_test_support.h"

namespace qsotrak {
namespace {

using namespace posix_test;
using namespace std::string_literals;

bool send_all(int fd, const std::string& bytes) {
  return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// A localhost TCP connection: the caller's end and the door's.
struct Connection {
  int caller = -1;
  int door = -1;
  std::string caller_address;  // as the door's end sees it
};

Connection connect_localhost() {
  Connection c;
  int ends[2];
  if (!tcp_pair(ends)) return c;
  c.caller = ends[0];
  c.door = ends[1];
  sockaddr_in mine{};
  socklen_t length = sizeof mine;
  getsockname(c.caller, reinterpret_cast<sockaddr*>(&mine), &length);
  c.caller_address = "127.0.0.1:" + std::to_string(ntohs(mine.sin_port));
  return c;
}

LineSetup rlogin_line(int fd) {
  LineSetup setup;
  setup.descriptor = fd;
  setup.rlogin = true;
  return setup;
}

TEST(PosixHostRloginTest, TheStartRawThenTheDataWithoutWindowSizes) {
  Connection connection = connect_localhost();
  ASSERT_GE(connection.door, 0);
  Pty console;
  std::string on_console;
  ChildRun run = run_child(
      console.slave, console.slave, {console.master, connection.caller},
      [&](Failures& f) {
        auto h = make_posix_host();
        CHILD_CHECK(f, h->set_line(rlogin_line(connection.door)));
        CHILD_CHECK(f, h->line_peer() == connection.caller_address);
        // The start comes in two pieces, 100 ms apart; the waits between
        // them sleep, so that there are only a few of them.
        const std::string whole = "\0a\0b\0c/9600\0"s;
        std::string start;
        int waits = 0;
        auto begun = Clock::now();
        while (start.size() < whole.size() && ms_since(begun) < 2000) {
          const int byte = h->line_raw_read();
          if (byte >= 0) {
            start += static_cast<char>(byte);
          } else {
            CHILD_CHECK(f, byte == LINE_NOTHING);
            h->wait(WAKE_ON_LINE, 1000);
            ++waits;
          }
        }
        CHILD_CHECK(f, start == whole);
        CHILD_CHECK(f, waits >= 1 && waits < 10);
        h->line_raw_write("\0"s);
        h->console_write("console\n");  // the console beside the line stays the sysop's
        h->claim_line(0x3F8);
        // The key typed right after the start, then the rest once the window
        // size, cut in two, is out of the way; 255 is data.
        CHILD_CHECK(f, next_line_byte(*h) == 'k');
        CHILD_CHECK(f, next_line_byte(*h) == 0xFF);
        CHILD_CHECK(f, next_line_byte(*h) == 0xFB);
        CHILD_CHECK(f, next_line_byte(*h) == 'q');
        line_send(*h, "\xff\n");
        h->wait(WAKE_ON_INPUT, 0);
        auto start_wait = Clock::now();
        while ((h->port_read(0x3F8 + UART_MSR) & MSR_CARRIER) && ms_since(start_wait) < 1000) {
          h->wait(WAKE_ON_INPUT, 100);
        }
        CHILD_CHECK(f, h->caller_gone());
        h->release_line();
      },
      [&](pid_t) {
        close(connection.door);
        EXPECT_TRUE(send_all(connection.caller, "\0a\0b\0c/9"s));
        usleep(100'000);
        EXPECT_TRUE(send_all(connection.caller, "600\0k\xff\xffs"s));
        std::string seen;
        EXPECT_TRUE(read_until(connection.caller, seen, "\0"s));
        EXPECT_EQ(seen, "\0"s) << "the answer, and nothing before it";
        EXPECT_TRUE(send_all(connection.caller, "s\0\x19\0\x50\0\0\0\0\xff\xfbq"s));
        seen.clear();
        EXPECT_TRUE(read_until(connection.caller, seen, "\n"));
        EXPECT_EQ(seen, "\xff\n") << "255 goes as it is";
        close(connection.caller);
        EXPECT_TRUE(console.read_until(on_console, "console\r\n"));
      });
  expect_clean_exit(run);
}

// The end of the connection before the start is whole; a wait for the line
// then returns at once.
TEST(PosixHostRloginTest, TheEndOfTheConnectionDuringTheStart) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ASSERT_TRUE(send_all(pair[0], "\0Jo"s));
  close(pair[0]);
  Pty console;
  ChildRun run = run_child(console.slave, console.slave, {console.master}, [&](Failures& f) {
    auto h = make_posix_host();
    CHILD_CHECK(f, h->set_line(rlogin_line(pair[1])));
    CHILD_CHECK(f, h->line_peer() == "");  // no network address
    std::string start;
    for (int byte; (byte = h->line_raw_read()) >= 0;) start += static_cast<char>(byte);
    CHILD_CHECK(f, start == "\0Jo"s);
    CHILD_CHECK(f, h->line_raw_read() == LINE_ENDED);
    auto begun = Clock::now();
    h->wait(WAKE_ON_LINE, 2000);
    CHILD_CHECK(f, ms_since(begun) < 500);
  });
  close(pair[1]);
  expect_clean_exit(run);
}

// inetd's way: the connection is standard input, output and error. Nothing
// but the protocol reaches it: no copy of the console's output, no message
// for the sysop, before the line is claimed or after.
TEST(PosixHostRloginTest, OnStandardInputAndOutputThereIsNoConsole) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ASSERT_TRUE(send_all(pair[0], "\0a\0b\0c\0"s));
  ChildRun run = run_child(pair[1], pair[1], {pair[0]}, [&](Failures& f) {
    dup2(1, 2);
    auto h = make_posix_host();
    CHILD_CHECK(f, h->set_line(rlogin_line(-1)));
    h->console_write("not for the caller");
    h->error_write("nor for him");
    std::string start;
    while (start.size() < 7) {
      const int byte = h->line_raw_read();
      if (byte < 0) h->wait(WAKE_ON_LINE, 1000);
      if (byte >= 0) start += static_cast<char>(byte);
    }
    CHILD_CHECK(f, start == "\0a\0b\0c\0"s);
    h->line_raw_write("\0"s);
    h->console_write("nor this");
    h->claim_line(0x3F8);
    line_send(*h, "line");
    h->release_line();
    h->console_write("nor the banner");
    h->error_write("Couldn't open file");
  });
  expect_clean_exit(run);
  close(pair[1]);
  std::string seen;
  char buf[256];
  ssize_t n;
  while ((n = read(pair[0], buf, sizeof buf)) > 0) seen.append(buf, static_cast<size_t>(n));
  close(pair[0]);
  EXPECT_EQ(seen, "\0line"s);
}

}  // namespace
}  // namespace qsotrak
