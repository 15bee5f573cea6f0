#include "platform/posix_signals.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace qsotrak::posix {

namespace {

volatile sig_atomic_t stop_flag = 0;
volatile sig_atomic_t hangup_flag = 0;
volatile sig_atomic_t last_stop_signal = 0;
volatile sig_atomic_t installed = 0;
int wake_pipe[2] = {-1, -1};

// The file a stop signal removes: set by the main flow only while
// `removal_armed` is 0, so that the handler never reads it half written.
volatile sig_atomic_t removal_armed = 0;
volatile sig_atomic_t removal_dir = -1;
char removal_name[NAME_MAX + 1];

// Saved settings of standard input and output and of a line handed over on
// a descriptor of its own. Written only by the main flow; the fatal-signal
// handler only reads them.
struct TerminalSlot {
  volatile sig_atomic_t fd = -1;
  volatile sig_atomic_t known = 0;     // `original` holds the settings found
  volatile sig_atomic_t changed = 0;   // the door has changed them since
  termios original{};
};
constexpr int SLOT_COUNT = 3;
TerminalSlot slots[SLOT_COUNT];

// The slot that holds `fd`, or null.
TerminalSlot* slot_of(int fd) {
  for (TerminalSlot& s : slots) {
    if (s.known && s.fd == fd) return &s;
  }
  return nullptr;
}

constexpr int STOP_SIGNALS[] = {SIGHUP, SIGTERM, SIGINT};
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT};
constexpr int HANDLED_COUNT = 3 + 6 + 2;  // the two lists, SIGPIPE and SIGXFSZ
struct Saved {
  int sig;
  struct sigaction action;
};
Saved saved_actions[HANDLED_COUNT];
int saved_count = 0;

void restore_terminals_now() {
  for (int i = SLOT_COUNT - 1; i >= 0; --i) {
    if (slots[i].known && slots[i].changed) tcsetattr(slots[i].fd, TCSANOW, &slots[i].original);
  }
}

// Removes the armed file, puts the terminals back and ends the program by
// `sig`'s default action: raised here, it comes as soon as it is no longer
// blocked, which in its own handler is when the handler returns.
void end_removing(int sig) {
  if (removal_armed) {
    unlinkat(removal_dir, removal_name, 0);
    removal_armed = 0;
  }
  restore_terminals_now();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(sig, &fallback, nullptr);
  raise(sig);
}

void on_stop_signal(int sig) {
  int saved_errno = errno;
  stop_flag = 1;
  last_stop_signal = sig;
  if (sig == SIGHUP) hangup_flag = 1;
  if (removal_armed) end_removing(sig);
  if (wake_pipe[1] >= 0) {
    char byte = 1;
    ssize_t ignored = write(wake_pipe[1], &byte, 1);
    (void)ignored;
  }
  errno = saved_errno;
}

// Runs once (SA_RESETHAND): the default action follows when the handler
// returns, through the re-raised signal or the faulting instruction again.
void on_fatal_signal(int sig) {
  restore_terminals_now();
  raise(sig);
}

void install(int sig, void (*handler)(int), int flags) {
  struct sigaction act {};
  act.sa_handler = handler;
  sigemptyset(&act.sa_mask);
  act.sa_flags = flags;  // no SA_RESTART: a blocked write or poll returns at once
  Saved& s = saved_actions[saved_count++];
  s.sig = sig;
  sigaction(sig, &act, &s.action);
}

}  // namespace

void install_signal_handlers() {
  stop_flag = 0;
  hangup_flag = 0;
  last_stop_signal = 0;
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  }
  saved_count = 0;
  for (int sig : STOP_SIGNALS) install(sig, on_stop_signal, 0);
  for (int sig : FATAL_SIGNALS) install(sig, on_fatal_signal, SA_RESETHAND);
  install(SIGPIPE, SIG_IGN, 0);
  // A write beyond the file size limit (ulimit -f) then fails with EFBIG,
  // a file error like a full disk, instead of killing the program.
  install(SIGXFSZ, SIG_IGN, 0);
  installed = 1;
}

void remove_signal_handlers() {
  installed = 0;
  removal_armed = 0;
  for (int i = saved_count - 1; i >= 0; --i) {
    sigaction(saved_actions[i].sig, &saved_actions[i].action, nullptr);
  }
  saved_count = 0;
  for (int& fd : wake_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

bool remove_on_stop_signal(int dir_fd, const char* name) {
  const size_t length = std::strlen(name);
  if (length >= sizeof removal_name) {
    errno = ENAMETOOLONG;
    return false;
  }
  removal_armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  removal_dir = dir_fd;
  std::memcpy(removal_name, name, length + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  removal_armed = 1;
  if (installed && stop_flag) end_removing(last_stop_signal);
  return true;
}

void keep_on_stop_signal(int dir_fd) {
  if (removal_dir == dir_fd) removal_armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

bool stop_signalled() { return stop_flag != 0; }
bool hangup_signalled() { return hangup_flag != 0; }
int wake_fd() { return wake_pipe[0]; }

void drain_wake_fd() {
  char buf[64];
  while (wake_pipe[0] >= 0 && read(wake_pipe[0], buf, sizeof buf) > 0) {
  }
}

bool snapshot_terminal(int fd) {
  TerminalSlot* s = slot_of(fd);
  for (TerminalSlot& free_slot : slots) {
    if (s == nullptr && !free_slot.known) s = &free_slot;
  }
  if (s == nullptr) return false;
  s->known = 0;
  s->changed = 0;
  s->fd = fd;
  if (tcgetattr(fd, &s->original) != 0) return false;
  s->known = 1;
  return true;
}

const termios* original_terminal(int fd) {
  const TerminalSlot* s = slot_of(fd);
  return s ? &s->original : nullptr;
}

bool set_terminal(int fd, const termios& settings) {
  TerminalSlot* s = slot_of(fd);
  if (s == nullptr) return false;
  s->changed = 1;
  return tcsetattr(fd, TCSANOW, &settings) == 0;
}

void restore_terminal(int fd) {
  TerminalSlot* s = slot_of(fd);
  if (s != nullptr && s->changed) {
    tcsetattr(fd, TCSANOW, &s->original);
    s->changed = 0;
  }
}

void forget_terminals() {
  for (TerminalSlot& s : slots) {
    s.known = 0;
    s.changed = 0;
    s.fd = -1;
  }
}

}  // namespace qsotrak::posix
