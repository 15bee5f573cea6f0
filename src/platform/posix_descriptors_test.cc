/*
 * Opens real sockets, pipes, pseudo-terminals and files and checks the kind that
 * inspect_descriptor gives for them. The fixture's keep() records descriptors as they are opened,
 * and TearDown closes what is recorded, also when an ASSERT ends a test early. The last test puts
 * the question through the host from make_posix_host.
 */
#include "platform/posix_descriptors.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/host_posix.h"

namespace qsotrak {
namespace {

// Descriptors of every kind that a number handed over might name; all are
// closed again at the end.
class DescriptorKindTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int fd : opened_) close(fd);
  }
  // A failed open is recorded as well: EXPECT_GE lets the test go on, and the later close(-1)
  // merely fails.
  int keep(int fd) {
    EXPECT_GE(fd, 0);
    opened_.push_back(fd);
    return fd;
  }
  // A TCP socket on the loopback, listening; its address in `address`.
  int listener(sockaddr_in& address) {
    int fd = keep(socket(AF_INET, SOCK_STREAM, 0));
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(fd, 1), 0);
    // The port was left 0, so bind picks a free one; getsockname writes it back into the address
    // for connect to use.
    EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    return fd;
  }
  std::vector<int> opened_;
};

TEST_F(DescriptorKindTest, EveryKindIsToldApart) {
  sockaddr_in address;
  const int listening = listener(address);
  const int client = keep(socket(AF_INET, SOCK_STREAM, 0));
  // The kernel completes the connection into the listen backlog, so this returns before accept is
  // called and one thread can play both ends.
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const int accepted = keep(accept(listening, nullptr, nullptr));
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  keep(pair[0]);
  keep(pair[1]);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  keep(ends[0]);
  keep(ends[1]);
  // On Linux isatty holds for the master as well as the slave, so the table expects a terminal for
  // both.
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  keep(master);
  keep(slave);
  char file_name[] = "/tmp/qsotrak-descriptor-XXXXXX";
  const int file = keep(mkstemp(file_name));
  // Only the name goes; the open descriptor still refers to a regular file, and nothing is left in
  // /tmp.
  std::remove(file_name);

  struct Case {
    const char* what;
    int fd;
    DescriptorKind kind;
  } cases[] = {
      {"a connected TCP socket, the caller's end", client, DescriptorKind::stream_socket},
      {"a connected TCP socket, the accepted end", accepted, DescriptorKind::stream_socket},
      {"a local stream socket pair", pair[0], DescriptorKind::stream_socket},
      {"a listening socket", listening, DescriptorKind::listening_socket},
      {"a TCP socket never connected", keep(socket(AF_INET, SOCK_STREAM, 0)), DescriptorKind::unconnected_socket},
      {"a UDP socket", keep(socket(AF_INET, SOCK_DGRAM, 0)), DescriptorKind::other_socket},
      {"a local datagram socket", keep(socket(AF_UNIX, SOCK_DGRAM, 0)), DescriptorKind::other_socket},
      {"a pseudo-terminal's slave", slave, DescriptorKind::terminal},
      {"a pseudo-terminal's master", master, DescriptorKind::terminal},
      {"a pipe's read end", ends[0], DescriptorKind::pipe},
      {"a pipe's write end", ends[1], DescriptorKind::pipe},
      {"a regular file", file, DescriptorKind::regular_file},
      {"a directory", keep(open("/tmp", O_RDONLY | O_DIRECTORY)), DescriptorKind::directory},
      {"/dev/null", keep(open("/dev/null", O_RDWR)), DescriptorKind::device},
      {"a negative number", -1, DescriptorKind::not_open},
      {"a number beyond every descriptor", 1 << 30, DescriptorKind::not_open},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(posix::inspect_descriptor(c.fd), c.kind);
  }
  // Nothing is opened between the close and the check, so the number is not in use again.
  const int closed = dup(file);
  close(closed);
  EXPECT_EQ(posix::inspect_descriptor(closed), DescriptorKind::not_open);
  // A connected socket whose peer has gone is still one: its end is the
  // line's business, noticed as a hang-up.
  close(accepted);
  // Taken off the list because it is already closed: a second close in TearDown could hit another
  // descriptor that had been given the same number.
  opened_.erase(std::find(opened_.begin(), opened_.end(), accepted));
  EXPECT_EQ(posix::inspect_descriptor(client), DescriptorKind::stream_socket);
}

// The POSIX host answers with what it sees.
TEST_F(DescriptorKindTest, ThePosixHostAnswers) {
  std::unique_ptr<Host> host = make_posix_host();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  keep(ends[0]);
  keep(ends[1]);
  // Through the Host interface, a pipe end and a negative number get the same answers as in the
  // table.
  EXPECT_EQ(host->descriptor_kind(ends[0]), DescriptorKind::pipe);
  EXPECT_EQ(host->descriptor_kind(-1), DescriptorKind::not_open);
}

}  // namespace
}  // namespace qsotrak
