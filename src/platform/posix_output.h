// An output of the door (standard output, the local console or the caller's
// line in remote mode; or a line handed over on a descriptor of its own),
// written so that no write() ever blocks: a full terminal, pipe or socket
// makes the door sleep in poll(), where a hang-up or stop signal wakes it,
// never inside a write that nothing would interrupt.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace qsotrak::posix {

class Output {
 public:
  // Gets a descriptor of its own for `fd` that does not block (a terminal
  // or a pipe is opened anew, so the BBS's descriptor keeps its flags; a
  // socket is written with MSG_DONTWAIT and MSG_NOSIGNAL). A regular file, which
  // never makes a writer wait, is written as it is. A terminal or pipe that
  // cannot be opened anew (it belongs to another user) is written through
  // the descriptor given, only when poll says it has room and a small piece
  // at a time, so that a write seldom waits there, and not at all once a
  // stop signal has come.
  void open(int fd = 1);
  void close();

  // Writes what the stream takes now, without waiting. Returns the number of
  // bytes taken (0 when it is full), or -1 when it is gone for good.
  ssize_t write_now(const char* data, size_t size);

  enum class Ready { yes, stopped, gone };
  // Sleeps until the stream takes more (yes). After a stop signal it does
  // not sleep any more and says `stopped` when the stream is full; `gone`
  // on an error or hang-up.
  Ready wait_writable();

  // Writes all of `data`, sleeping while the stream is full; gives up when
  // it is gone or, after a stop signal, full. Returns the bytes written.
  size_t write_all(const char* data, size_t size);

  int poll_fd() const { return fd_; }

 private:
  int given_ = 1;  // the descriptor as it was handed over
  int fd_ = 1;
  bool own_ = false;
  bool socket_ = false;
  bool blocking_ = false;  // the descriptor given, which may block
};

}  // namespace qsotrak::posix
