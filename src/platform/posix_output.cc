#include "platform/posix_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix_signals.h"

namespace qsotrak::posix {

namespace {
// How much a descriptor that may block is given at once, after poll has
// said it has room: little enough that a terminal or pipe with room takes
// it whole in the usual case.
constexpr size_t BLOCKING_PIECE = 256;
}

void Output::open(int fd) {
  close();
  given_ = fd;
  fd_ = fd;
  struct stat st;
  if (fstat(fd, &st) != 0) return;
  if (S_ISSOCK(st.st_mode)) {
    socket_ = true;
    return;
  }
  if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
    const std::string path = "/proc/self/fd/" + std::to_string(given_);
    int reopened = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (reopened >= 0) {
      fd_ = reopened;
      own_ = true;
    } else {
      blocking_ = true;
    }
  }
}

void Output::close() {
  if (own_) ::close(fd_);
  fd_ = given_;
  own_ = false;
  socket_ = false;
  blocking_ = false;
}

ssize_t Output::write_now(const char* data, size_t size) {
  if (blocking_) {
    // After a stop signal nothing more is written here: a write that
    // blocked now would have no signal left to end it.
    if (stop_signalled()) return 0;
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, 0) < 0) return errno == EINTR ? 0 : -1;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return -1;
    if (!(p.revents & POLLOUT)) return 0;
    if (size > BLOCKING_PIECE) size = BLOCKING_PIECE;
  }
  while (true) {
    ssize_t n = socket_ ? send(fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL) : write(fd_, data, size);
    if (n >= 0) return n;
    if (errno == EINTR) {
      if (stop_signalled()) return 0;  // the caller decides whether to wait on
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

Output::Ready Output::wait_writable() {
  while (true) {
    bool may_wait = !stop_signalled();
    pollfd fds[2] = {{fd_, POLLOUT, 0}, {wake_fd(), POLLIN, 0}};
    nfds_t n = (may_wait && wake_fd() >= 0) ? 2 : 1;
    int r = poll(fds, n, may_wait ? -1 : 0);
    if (r < 0 && errno == EINTR) continue;
    if (n == 2 && fds[1].revents) drain_wake_fd();
    if (r < 0 || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))) return Ready::gone;
    if (fds[0].revents & POLLOUT) return Ready::yes;
    if (!may_wait) return Ready::stopped;
  }
}

size_t Output::write_all(const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = write_now(data + done, size - done);
    if (n < 0) break;
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (stop_signalled() || wait_writable() != Ready::yes) break;
  }
  return done;
}

}  // namespace qsotrak::posix
