// Loaded into each door of the door server's load benchmark (LD_PRELOAD):
// times the door's waits for the competition lock from inside, where the
// benchmark cannot see them. Every exclusive lock that a door asks of fcntl
// on the file named by QSOTRAK_LOCK_PROBE_FILE is timed from its first try
// to the moment it is had (the wait), and from then to its release (the
// hold); each release appends one line "wait_ns hold_ns" to the file named
// by QSOTRAK_LOCK_PROBE_OUT, in one write, so that the lines of many doors
// never mix. A wait that ends without the lock appends "timeout wait_ns".
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using FcntlFunction = int (*)(int, int, ...);

constexpr int WATCHED_DESCRIPTORS = 1024;

struct Watch {
  long long first_try_ns = 0;  // 0: no wait under way
  long long had_ns = 0;        // 0: not held
};
Watch watches[WATCHED_DESCRIPTORS];

long long now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Whether `fd` is the watched lock file.
bool is_watched(int fd) {
  const char* name = std::getenv("QSOTRAK_LOCK_PROBE_FILE");
  if (name == nullptr || fd < 0 || fd >= WATCHED_DESCRIPTORS) return false;
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  const char* base = std::strrchr(path, '/');
  return std::strcmp(base != nullptr ? base + 1 : path, name) == 0;
}

void report(const char* line) {
  const char* out = std::getenv("QSOTRAK_LOCK_PROBE_OUT");
  if (out == nullptr) return;
  const int fd = ::open(out, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const ssize_t ignored = ::write(fd, line, std::strlen(line));
  (void)ignored;
  ::close(fd);
}

int probed(FcntlFunction real, int fd, int cmd, void* arg) {
  const bool lock_cmd = cmd == F_SETLK || cmd == F_SETLKW;
  const auto* request = static_cast<const struct flock*>(arg);
  if (!lock_cmd || request == nullptr || !is_watched(fd)) return real(fd, cmd, arg);
  Watch& w = watches[fd];
  const int saved_errno = errno;
  if (request->l_type == F_WRLCK) {
    // A lock still marked held was let go by a close: what was timed of it
    // is dropped, and this is a new wait.
    if (w.had_ns != 0) w = Watch{};
    if (w.first_try_ns == 0) w.first_try_ns = now_ns();
  }
  errno = saved_errno;
  const int result = real(fd, cmd, arg);
  const int result_errno = errno;
  char line[96];
  if (request->l_type == F_WRLCK) {
    if (result == 0) {
      w.had_ns = now_ns();
    } else if (cmd == F_SETLKW && result_errno != EINTR && result_errno != EDEADLK) {
      std::snprintf(line, sizeof line, "timeout %lld\n", now_ns() - w.first_try_ns);
      report(line);
      w.first_try_ns = 0;
    }
  } else if (request->l_type == F_UNLCK && w.had_ns != 0) {
    std::snprintf(line, sizeof line, "%lld %lld\n", w.had_ns - w.first_try_ns, now_ns() - w.had_ns);
    report(line);
    w = Watch{};
  }
  errno = result_errno;
  return result;
}

FcntlFunction next_named(const char* name) {
  return reinterpret_cast<FcntlFunction>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// Both names under which glibc offers fcntl; every command the door gives
// takes at most one argument, a pointer or an int, passed on as it came.
extern "C" int fcntl(int fd, int cmd, ...) {
  static const FcntlFunction real = next_named("fcntl");
  va_list args;
  va_start(args, cmd);
  void* arg = va_arg(args, void*);
  va_end(args);
  return probed(real, fd, cmd, arg);
}

extern "C" int fcntl64(int fd, int cmd, ...) {
  static const FcntlFunction real = next_named("fcntl64");
  va_list args;
  va_start(args, cmd);
  void* arg = va_arg(args, void*);
  va_end(args);
  return probed(real, fd, cmd, arg);
}
