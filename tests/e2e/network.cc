/*
 * Opens loopback sockets, runs shell commands and starts servers for the tests, then gathers what
 * the other side writes until a test's condition holds. RloginClient and Server wait the same way:
 * test the condition on what has already come, poll until one fixed deadline, read a piece, append
 * it and test again. Text read by one wait therefore stays in the buffer and can satisfy a later
 * one. Ports come from binding to port 0 and reading back the number the kernel chose. Failed
 * waits return an assertion result carrying the screen or the error text, so the test shows what
 * did arrive.
 */
#include "network.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "door_process.h"

namespace qsotrak::e2e {
namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in localhost(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

// Stops at 0, because poll takes a negative timeout as no limit; with 0 it still reports bytes
// that are already there.
int ms_until(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

int listen_localhost(int& port) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return -1;
  sockaddr_in address = localhost(port);
  socklen_t length = sizeof address;
  // With port 0 the kernel picks the number during bind, so getsockname has to come after it. The
  // caller's `port` changes only when all three calls succeed.
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(listener);
    return -1;
  }
  port = ntohs(address.sin_port);
  return listener;
}

CommandRun run_command(const std::string& line) {
  FILE* pipe = ::popen((line + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, ""};
  std::string out;
  char piece[4096];
  for (size_t got; (got = std::fread(piece, 1, sizeof piece, pipe)) > 0;) out.append(piece, got);
  const int status = ::pclose(pipe);
  // A command that ends with `exit 3` gives 3; one killed by a signal has no exit code and gives
  // -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

int free_port() { return free_ports(1)[0]; }

// Each probe listens until all are taken, so that no port comes twice.
std::vector<int> free_ports(size_t count) {
  std::vector<int> ports(count, 0);
  std::vector<int> probes;
  for (int& port : ports) probes.push_back(listen_localhost(port));
  for (const int probe : probes) {
    if (probe >= 0) close(probe);
  }
  return ports;
}

RloginClient::RloginClient(int port) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = localhost(port);
  if (fd_ >= 0 && connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

RloginClient::~RloginClient() {
  if (fd_ >= 0) close(fd_);
}

void RloginClient::send(const std::string& bytes) {
  // A peer that has gone gives a failed assertion here, not a SIGPIPE that would end the test
  // program. The assertion returns from this method only, so the calling test runs on.
  ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

::testing::AssertionResult RloginClient::wait_until(const std::function<bool()>& done, const std::string& what) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(WAIT_LIMIT_MS);
  while (!done()) {
    pollfd p{fd_, POLLIN, 0};
    if (closed_ || poll(&p, 1, ms_until(deadline)) <= 0) {
      return ::testing::AssertionFailure() << (closed_ ? "closed before " : "waited for ") << what << "\n"
                                           << screen_.dump();
    }
    char buf[4096];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) {
      closed_ = true;
      // Goes back to `done` before failing, since the close may be the very thing awaited, as in
      // wait_for_close.
      continue;
    }
    output_.append(buf, static_cast<size_t>(n));
    screen_.feed(std::string_view(buf, static_cast<size_t>(n)));
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult RloginClient::wait_for_prompt(const std::string& text, int row, int col) {
  return wait_until(
      [&] { return screen_.row_contains(row, text) && screen_.cursor_row() == row && screen_.cursor_col() == col; },
      text);
}

::testing::AssertionResult RloginClient::wait_for_close() {
  return wait_until([&] { return closed_; }, "the end of the connection");
}

Server::Server(const std::string& program, const std::vector<std::string>& args, const std::string& dir)
    : program_(program) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return;
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into argv_text, which must not change or go away before execve.
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // Makes the child leader of a new group whose id is its pid, which is what lets the
    // destructor's kill(-pid_) reach its children too.
    setsid();
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    // Copies made by dup2 lack the close-on-exec flag, so descriptors 0 to 2 survive execve while
    // both original pipe ends close.
    dup2(pipe_fds[1], 2);
    char path_variable[] = "PATH=/usr/bin:/bin";
    char* env[] = {path_variable, nullptr};
    execve(argv[0], argv.data(), env);
    _exit(127);
  }
  // While the parent held this end open, reads would never see the end of the program's output.
  close(pipe_fds[1]);
  errors_fd_ = pipe_fds[0];
}

Server::~Server() {
  if (pid_ > 0) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (errors_fd_ >= 0) close(errors_fd_);
}

::testing::AssertionResult Server::wait_for(const std::string& text, int times) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(WAIT_LIMIT_MS);
  const auto count = [&] {
    int found = 0;
    // Matches do not overlap: "aa" is found twice in "aaaa".
    for (size_t at = errors_.find(text); at != std::string::npos; at = errors_.find(text, at + text.size())) ++found;
    return found;
  };
  while (count() < times) {
    pollfd p{errors_fd_, POLLIN, 0};
    if (poll(&p, 1, ms_until(deadline)) <= 0) {
      return ::testing::AssertionFailure() << "no \"" << text << "\" from " << program_ << ":\n" << errors_;
    }
    char buf[4096];
    const ssize_t n = read(errors_fd_, buf, sizeof buf);
    if (n <= 0) return ::testing::AssertionFailure() << program_ << " ended:\n" << errors_;
    errors_.append(buf, static_cast<size_t>(n));
  }
  return ::testing::AssertionSuccess();
}

void Server::take_ready() {
  for (;;) {
    pollfd p{errors_fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return;
    char buf[4096];
    const ssize_t n = read(errors_fd_, buf, sizeof buf);
    // At the end of the pipe poll keeps reporting it as ready, so this return is what ends the
    // loop.
    if (n <= 0) return;
    errors_.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace qsotrak::e2e
