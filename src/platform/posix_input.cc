/*
 * Waits only in poll, then does a single read, and remembers the input's end until the next
 * open().
 */
#include "platform/posix_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix_signals.h"

namespace qsotrak::posix {

void Input::open(int fd) {
  fd_ = fd;
  tty_ = isatty(fd) != 0;
  ended_ = false;
}

void Input::read_into(std::string& out, int timeout_ms, size_t most) {
  if (ended_) return;
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd(), POLLIN, 0}};
  // With timeout 0 the wake-up pipe is neither polled nor drained, so its byte still wakes a later
  // sleeping poll.
  nfds_t n = (timeout_ms > 0 && wake_fd() >= 0) ? 2 : 1;
  if (poll(fds, n, timeout_ms) <= 0) return;
  if (n == 2 && fds[1].revents) drain_wake_fd();
  short ev = fds[0].revents;
  if (ev & POLLNVAL) {
    ended_ = true;
    return;
  }
  // A hang-up still goes on to read(), so bytes left before it are delivered first.
  if (!(ev & (POLLIN | POLLHUP | POLLERR))) return;
  char buf[4096];
  ssize_t got = read(fd_, buf, most < sizeof buf ? most : sizeof buf);
  if (got > 0) {
    out.append(buf, static_cast<size_t>(got));
  } else if (got == 0) {
    if (!tty_ || (ev & (POLLHUP | POLLERR))) ended_ = true;
  } else if (errno != EINTR && errno != EAGAIN) {
    ended_ = true;  // a reset connection among them
  }
}

}  // namespace qsotrak::posix
