// The handle of the caller's line as a BBS hands it over: a DOOR32.SYS of
// comm type 2 or --socket N must name a connected stream socket, one of
// comm type 1 a terminal. Whatever else the number names (a file, a
// directory, /dev/null, a pipe, a socket that is no connection, the
// door's own terminal), and any handle that is not a number, is the
// configuration error, with its reason in the log and nothing written to
// the data files.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

constexpr int HANDED_OVER = 5;
constexpr const char* NOT_A_SOCKET = ", not a connected stream socket";
constexpr const char* NOT_A_TERMINAL = ", not a terminal";

// A TCP socket on the loopback, bound; listening when `listening`.
int bound_socket(bool listening) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  if (listening && listen(fd, 1) != 0) return -1;
  return fd;
}

// Descriptors the test opens, closed at the end. All are opened close on
// exec: the door inherits only the one handed over as HANDED_OVER.
struct Opened {
  std::vector<int> fds;
  ~Opened() {
    for (int fd : fds) close(fd);
  }
  int keep(int fd) {
    fds.push_back(fd);
    return fd;
  }
};

class LineHandleTest : public VisitTest {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    write_config();
    write_drop_file();  // a local call, for --socket
  }

  // A DOOR32.SYS of `comm_type` with `handle` on its second line.
  void write_door32(const std::string& comm_type, const std::string& handle) {
    write_file("door32.sys", comm_type + "\r\n" + handle +
                                 "\r\n38400\r\nTEST BBS\r\n7\r\nJOHN SMITH\r\nJohnny\r\n100\r\n60\r\n1\r\n3\r\n");
  }

  // Runs the door with `fd` (if any) inherited as HANDED_OVER: it must end
  // with the configuration error and log `reason`, having written nothing.
  void refused(const std::vector<std::string>& args, int fd, const std::string& reason) {
    Launch launch;
    if (fd >= 0) {
      launch.socket = fd;
      launch.socket_as = HANDED_OVER;
    }
    DoorProcess& door = start(args, launch);
    EXPECT_EQ(door.wait_for_exit(), 1) << door.failure_context();
    EXPECT_EQ(door.error_output(), "SysOp: There is a configuration error!Returning to BBS......");
    EXPECT_FALSE(door.screen().find("Welcome to"));
    const std::string log = read_file("QSOTRAK.LOG");
    EXPECT_TRUE(log.ends_with("end: exit 1, configuration error: " + reason + "\r\n")) << log;
    for (const char* file : {PLAYER_FILE, STANDINGS_FILE, WINNER_FILE}) EXPECT_FALSE(file_exists(file)) << file;
  }
};

TEST_F(LineHandleTest, AnythingButAConnectedStreamSocketIsRefusedForTelnet) {
  Opened opened;
  write_file("PLAIN.TXT", "not a line\r\n");
  int listening = opened.keep(bound_socket(true));
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  opened.keep(ends[0]);
  opened.keep(ends[1]);
  struct Case {
    const char* what;
    int fd;  // inherited as HANDED_OVER
    std::string found;
  } cases[] = {
      {"a regular file", opened.keep(open(path("PLAIN.TXT").c_str(), O_RDWR | O_CLOEXEC)), "a regular file"},
      {"a directory", opened.keep(open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), "a directory"},
      {"/dev/null", opened.keep(open("/dev/null", O_RDWR | O_CLOEXEC)), "a device that is no terminal"},
      {"a pipe", ends[1], "a pipe"},
      {"a UDP socket", opened.keep(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)),
       "a socket that is no stream (a datagram socket)"},
      {"a listening socket", listening, "a listening socket"},
      {"a TCP socket never connected", opened.keep(bound_socket(false)), "a stream socket without a peer"},
  };
  for (const Case& c : cases) {
    ASSERT_GE(c.fd, 0) << c.what;
    SCOPED_TRACE(c.what);
    const std::string reason = "the caller's line, descriptor 5, is " + c.found + NOT_A_SOCKET;
    write_door32("2", std::to_string(HANDED_OVER));
    refused({"-d", "door32.sys"}, c.fd, reason);
    refused({"--socket", std::to_string(HANDED_OVER)}, c.fd, reason);
  }
  // The door's own terminal (standard input and output) is no socket
  // either, nor is a number that names nothing.
  for (int fd : {0, 1}) {
    SCOPED_TRACE(fd);
    const std::string reason = "the caller's line, descriptor " + std::to_string(fd) + ", is a terminal" +
                               NOT_A_SOCKET;
    write_door32("2", std::to_string(fd));
    refused({"-d", "door32.sys"}, -1, reason);
    refused({"--socket", std::to_string(fd)}, -1, reason);
  }
  write_door32("2", "9");
  refused({"-d", "door32.sys"}, -1, "the caller's line, descriptor 9, is not open");
}

TEST_F(LineHandleTest, AnythingButATerminalIsRefusedForASerialLine) {
  Opened opened;
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  opened.keep(pair[0]);
  opened.keep(pair[1]);
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  opened.keep(ends[0]);
  opened.keep(ends[1]);
  write_file("PLAIN.TXT", "not a line\r\n");
  struct Case {
    int fd;
    std::string found;
  } cases[] = {{pair[1], "a connected stream socket"},
               {ends[0], "a pipe"},
               {opened.keep(open("/dev/null", O_RDWR | O_CLOEXEC)), "a device that is no terminal"},
               {opened.keep(open(path("PLAIN.TXT").c_str(), O_RDONLY | O_CLOEXEC)), "a regular file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.found);
    write_door32("1", std::to_string(HANDED_OVER));
    refused({"-d", "door32.sys"}, c.fd, "the caller's line, descriptor 5, is " + c.found + NOT_A_TERMINAL);
  }
}

// A handle that is not the number of a descriptor names no line: the drop
// file is refused for it, whatever descriptors are open.
TEST_F(LineHandleTest, AHandleThatIsNotANumberIsRefused) {
  for (const char* comm_type : {"1", "2"}) {
    for (const char* handle : {"", "abc", "5x", "-1", "+5", "2147483648"}) {
      SCOPED_TRACE(std::string(comm_type) + " \"" + handle + "\"");
      write_door32(comm_type, handle);
      refused({"-d", "door32.sys"}, -1,
              "cannot read the drop file door32.sys: the handle of the serial line or socket that it hands over is not a descriptor number");
    }
  }
}

// A connected stream socket of any family is taken for telnet: here a
// local one, as a BBS on the same machine may hand over.
TEST_F(LineHandleTest, AConnectedLocalSocketIsTaken) {
  int pair[2];
  // The caller's end is not the door's to inherit: its close is his hang-up.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  write_file(STANDINGS_FILE, SystemFile().bytes());
  write_file(WINNER_FILE, std::string(WINNER_BLOCK_SIZE, '\0'));
  Launch launch;
  launch.socket = pair[1];
  launch.socket_as = HANDED_OVER;
  DoorProcess& door = start({"--socket", std::to_string(HANDED_OVER)}, launch);
  close(pair[1]);
  std::string seen;
  char buf[4096];
  while (seen.find("Any key to continue") == std::string::npos) {
    pollfd p{pair[0], POLLIN, 0};
    if (poll(&p, 1, WAIT_LIMIT_MS) <= 0) break;
    ssize_t n = read(pair[0], buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<size_t>(n));
  }
  EXPECT_NE(seen.find("Any key to continue"), std::string::npos) << "the title on the socket";
  close(pair[0]);
  EXPECT_EQ(door.wait_for_exit(), 99) << door.failure_context();
  EXPECT_NE(read_file("QSOTRAK.LOG").find("telnet socket 5\r\n"), std::string::npos);
}

}  // namespace
}  // namespace qsotrak::e2e
