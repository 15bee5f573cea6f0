// The competition's advisory lock on Linux: an fcntl record lock on the
// whole file. A door that finds it held waits in the kernel, which gives it
// the lock the moment its holder lets go, with an alarm signal to end the
// wait when the time allowed is over; over NFS, where a wait in the kernel
// may hear of a lock let go only seconds later, it tries again at short
// pauses instead.
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/posix_files.h"

namespace qsotrak::posix {

namespace {

// How often the lock wait's alarm repeats once the time allowed is over,
// and the pause before another try when the kernel reports a deadlock.
constexpr int LOCK_ALARM_REPEAT_MS = 20;
constexpr int LOCK_DEADLOCK_PAUSE_MS = 1;
// Over NFS the lock is tried again and again instead: the first pause
// between two tries and the longest, the pause doubling from one to the
// other.
constexpr int LOCK_FIRST_PAUSE_MS = 1;
constexpr int LOCK_LONGEST_PAUSE_MS = 50;

int64_t monotonic_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void sleep_ns(int64_t ns) {
  timespec pause{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  // A signal may cut the pause short; the caller looks at the clock anyway.
  nanosleep(&pause, nullptr);
}

struct flock whole_file_lock(short type) {
  struct flock whole{};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;  // to the end of the file, however long it grows
  return whole;
}

// The lock wait's alarm: a signal sent to the waiting thread alone, whose
// handler does nothing, so that the kernel's wait for the lock returns
// with EINTR when the time allowed is over.
int lock_alarm_signal() {
  static const int sig = [] {
    const int s = SIGRTMIN;
    struct sigaction act {};
    act.sa_handler = [](int) {};
    sigemptyset(&act.sa_mask);
    act.sa_flags = 0;  // no SA_RESTART: the wait is cut short
    sigaction(s, &act, nullptr);
    return s;
  }();
  return sig;
}

// Waits in the kernel for the lock on `fd`, which another process holds:
// the lock is had the moment that process lets it go, and nothing runs
// meanwhile. An alarm ends the wait after `timeout_ms`; it fires again
// every LOCK_ALARM_REPEAT_MS after that, in case the first one came just
// before the wait began. Other signals end a try, not the wait.
bool wait_for_lock(int fd, int timeout_ms) {
  const int64_t deadline = monotonic_ns() + int64_t{timeout_ms} * 1'000'000;
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = lock_alarm_signal();
  event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
  timer_t alarm;
  if (timer_create(CLOCK_MONOTONIC, &event, &alarm) != 0) return false;
  itimerspec when{};
  when.it_value.tv_sec = timeout_ms / 1000;
  when.it_value.tv_nsec = static_cast<long>(timeout_ms % 1000) * 1'000'000;
  when.it_interval.tv_nsec = static_cast<long>(LOCK_ALARM_REPEAT_MS) * 1'000'000;
  bool had = false;
  int reason = EAGAIN;
  if (timer_settime(alarm, 0, &when, nullptr) != 0) {
    reason = errno;
  } else {
    for (;;) {
      struct flock whole = whole_file_lock(F_WRLCK);
      if (fcntl(fd, F_SETLKW, &whole) == 0) {
        had = true;
        break;
      }
      if (errno == EDEADLK) {
        // The kernel saw a cycle of waits between processes, which this
        // door's one lock at a time does not make: try again shortly.
        sleep_ns(int64_t{LOCK_DEADLOCK_PAUSE_MS} * 1'000'000);
      } else if (errno != EINTR) {
        reason = errno;
        break;
      }
      if (monotonic_ns() >= deadline) break;
    }
  }
  timer_delete(alarm);
  if (!had) errno = reason;
  return had;
}

// A lock on a file over NFS is tried until it is had: an NFS client may
// learn of a lock let go only by asking the server again, which for a wait
// in the kernel can be as much as 30 seconds apart (NFS 4.0), where a
// door's file work takes milliseconds.
bool try_lock_until_had(int fd, int timeout_ms) {
  const int64_t deadline = monotonic_ns() + int64_t{timeout_ms} * 1'000'000;
  int64_t pause = int64_t{LOCK_FIRST_PAUSE_MS} * 1'000'000;
  for (;;) {
    const int64_t left = deadline - monotonic_ns();
    if (left <= 0) {
      errno = EAGAIN;
      return false;
    }
    sleep_ns(std::min(pause, left));
    pause = std::min(pause * 2, int64_t{LOCK_LONGEST_PAUSE_MS} * 1'000'000);
    struct flock whole = whole_file_lock(F_WRLCK);
    if (fcntl(fd, F_SETLK, &whole) == 0) return true;
    if (errno != EACCES && errno != EAGAIN && errno != EINTR) return false;
  }
}

bool on_nfs(int fd) {
  struct statfs where{};
  return fstatfs(fd, &where) == 0 && where.f_type == NFS_SUPER_MAGIC;
}

}  // namespace

bool lock_whole_file(int fd, int timeout_ms) {
  struct flock whole = whole_file_lock(F_WRLCK);
  if (fcntl(fd, F_SETLK, &whole) == 0) return true;
  if (errno != EACCES && errno != EAGAIN && errno != EINTR) return false;
  if (timeout_ms <= 0) {
    errno = EAGAIN;
    return false;
  }
  return on_nfs(fd) ? try_lock_until_had(fd, timeout_ms) : wait_for_lock(fd, timeout_ms);
}

void unlock_whole_file(int fd) {
  struct flock whole = whole_file_lock(F_UNLCK);
  fcntl(fd, F_SETLK, &whole);
}

}  // namespace qsotrak::posix
