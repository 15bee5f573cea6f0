// CPU use of a door idle at a prompt. A child process with a pseudo-terminal
// as its standard input and output runs the real Linux host, opens the door
// (local mode, and then a remote caller on COM1 at 38400 bit/s) and waits in
// get_key() for a key; the parent sends the key after the idle time (10
// seconds, or the number of seconds given as the first argument) and reports
// the child's user and system time as a share of one core.
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "door/door_config.h"
#include "door/keyboard_input.h"
#include "door/serial_port.h"
#include "platform/host.h"
#include "platform/host_posix.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void run_idle_door(int slave, bool remote) {
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  dup2(slave, 0);
  dup2(slave, 1);
  if (slave > 1) close(slave);
  auto host = qsotrak::make_posix_host();
  qsotrak::set_host(host.get());
  qsotrak::session_time_cap = 15;
  qsotrak::drop_file.com_port = remote ? 1 : 0;
  qsotrak::drop_file.baud_rate = remote ? 38400 : 0;
  qsotrak::drop_file.graphics = 1;
  qsotrak::drop_file.minutes_left = 120;
  qsotrak::door_open();
  qsotrak::door_state.session_end_time = host->now_seconds() + 3600;
  int key = qsotrak::get_key();
  qsotrak::door_close();
  host.reset();
  _exit(key & 0xFF);
}

double seconds_of(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Runs one idle door and prints its figure; false when it did not wait.
bool measure(bool remote, double idle_seconds) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    std::perror("openpty");
    return false;
  }
  std::fflush(nullptr);
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return false;
  }
  if (pid == 0) {
    close(master);
    run_idle_door(slave, remote);
  }
  close(slave);

  // Idle: read whatever the door shows (nothing is expected) until it is time.
  auto until = start + std::chrono::duration<double>(idle_seconds);
  bool returned_early = false;
  while (Clock::now() < until) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, left > 0 ? left : 0) > 0) {
      char buf[256];
      if (read(master, buf, sizeof buf) <= 0) break;
    }
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      returned_early = true;
      break;
    }
  }
  double wall = std::chrono::duration<double>(Clock::now() - start).count();
  if (write(master, "x", 1) != 1) std::perror("write");

  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  close(master);
  double cpu = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
  const char* where = remote ? "a remote caller's line" : "the local console";
  bool got_key = WIFEXITED(status) && WEXITSTATUS(status) == 'x';
  if (returned_early || !got_key) {
    std::printf("%s: the door did not wait for the key (get_key returned %d after %.1f s)\n", where,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1, wall);
    return false;
  }
  std::printf("idle at a prompt, %s: %.3f%% of one core over %.1f s (%.1f ms of CPU time)\n",
              where, 100.0 * cpu / wall, wall, cpu * 1000.0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  double idle_seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  if (idle_seconds <= 0) idle_seconds = 10.0;
  bool local_ok = measure(false, idle_seconds);
  bool remote_ok = measure(true, idle_seconds);
  return local_ok && remote_ok ? 0 : 1;
}
