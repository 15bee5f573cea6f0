/*
 * Sorts a descriptor by queries in a fixed order: whether it is open, then its file type, and for
 * a socket its type, listening state and peer.
 */
#include "platform/posix_descriptors.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qsotrak::posix {

namespace {

DescriptorKind socket_kind(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
    return DescriptorKind::other_socket;
  }
  // Tested before the peer, since a listening socket has no peer either and would come out as
  // unconnected_socket.
  int listening = 0;
  length = sizeof listening;
  if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening != 0) {
    return DescriptorKind::listening_socket;
  }
  sockaddr_storage peer{};
  length = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    return DescriptorKind::unconnected_socket;
  }
  return DescriptorKind::stream_socket;
}

}  // namespace

DescriptorKind inspect_descriptor(int fd) {
  // F_GETFD fails on a number that is not open, such as 1 << 30.
  if (fd < 0 || fcntl(fd, F_GETFD) == -1) return DescriptorKind::not_open;
  struct stat st;
  if (fstat(fd, &st) != 0) return DescriptorKind::other;
  if (S_ISSOCK(st.st_mode)) return socket_kind(fd);
  if (S_ISREG(st.st_mode)) return DescriptorKind::regular_file;
  if (S_ISDIR(st.st_mode)) return DescriptorKind::directory;
  if (S_ISFIFO(st.st_mode)) return DescriptorKind::pipe;
  // Terminals are character devices too; isatty splits them from the likes of /dev/null.
  if (S_ISCHR(st.st_mode)) return isatty(fd) ? DescriptorKind::terminal : DescriptorKind::device;
  return DescriptorKind::other;
}

}  // namespace qsotrak::posix
