// An input of the door (standard input, the local keyboard or the caller's
// line in remote mode; or a line handed over on a descriptor of its own),
// read only when poll says it has something, so that no read() blocks.
#pragma once

#include <cstddef>
#include <string>

namespace qsotrak::posix {

class Input {
 public:
  void open(int fd);
  int fd() const { return fd_; }
  bool ended() const { return ended_; }

  // Appends what the descriptor holds to `out`, at most `most` bytes,
  // waiting up to `timeout_ms` for it (a hang-up or stop signal ends the
  // wait). The end of the input, a read error or a hang-up make ended()
  // true; a terminal in raw mode may read nothing without having hung up.
  void read_into(std::string& out, int timeout_ms, size_t most = 4096);
  // Takes the input as ended without reading the rest of it: for a hang-up
  // that poll reported while nothing more was to be read ahead.
  void end() { ended_ = true; }

 private:
  int fd_ = 0;
  bool tty_ = false;
  bool ended_ = false;
};

}  // namespace qsotrak::posix
