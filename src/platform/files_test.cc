// The POSIX files on real resources: a scratch directory, a forked child
// holding the lock, a second file system for copies the kernel cannot do.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "support/host_fixture.h"

namespace qsotrak {
namespace {

using Clock = std::chrono::steady_clock;

int64_t ms_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// CPU time this process has used, user and system, in milliseconds.
int64_t cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

class PosixFilesTest : public HostTest {
 protected:
  std::string read(File& f, uint64_t offset, size_t size) {
    std::string out(size, '\0');
    const int64_t got = f.read_at(offset, out.data(), size);
    out.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return out;
  }

  std::unique_ptr<FileSystem> fs = make_posix_file_system();
};

// A child process that takes the lock on `name`, says so through a pipe,
// and holds it until the parent writes to the other pipe or for `hold_ms`.
struct LockHolder {
  pid_t pid = -1;
  int told[2] = {-1, -1};
  int release[2] = {-1, -1};

  LockHolder(const std::string& name, int hold_ms) {
    if (pipe(told) != 0 || pipe(release) != 0) return;
    pid = fork();
    if (pid == 0) {
      alarm(10);  // a child that hangs fails the test instead of stopping the run
      auto fs = make_posix_file_system();
      auto f = fs->open(name, OpenMode::create);
      const char got = (f != nullptr && f->lock(0)) ? 'L' : 'F';
      if (write(told[1], &got, 1) != 1) _exit(2);
      pollfd p{release[0], POLLIN, 0};
      poll(&p, 1, hold_ms);
      _exit(0);
    }
    close(told[1]);
    close(release[0]);
  }
  // What the child reported: 'L' once it holds the lock.
  char report() {
    char c = 0;
    return read(told[0], &c, 1) == 1 ? c : 0;
  }
  void let_go() {
    if (write(release[1], "x", 1) != 1) return;
  }
  int finish() {
    int status = -1;
    if (pid > 0) waitpid(pid, &status, 0);
    close(told[0]);
    close(release[1]);
    return status;
  }
};

TEST_F(PosixFilesTest, LockIsExclusiveBetweenProcessesAndTimesOutWithoutSpinning) {
  LockHolder holder("QSOTRAK.LCK", 5000);
  ASSERT_EQ(holder.report(), 'L');

  auto mine = fs->open("QSOTRAK.LCK", OpenMode::create);
  ASSERT_NE(mine, nullptr);
  const auto start = Clock::now();
  const int64_t cpu_before = cpu_ms();
  EXPECT_FALSE(mine->lock(400));
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_GE(ms_since(start), 400);
  EXPECT_LT(cpu_ms() - cpu_before, 100) << "the wait sleeps between tries";

  // Had as soon as the other process lets it go, within the time allowed.
  holder.let_go();
  EXPECT_TRUE(mine->lock(5000));
  EXPECT_EQ(holder.finish(), 0);

  // Now this process holds it, and another one cannot have it.
  LockHolder refused("QSOTRAK.LCK", 0);
  EXPECT_EQ(refused.report(), 'F');
  refused.finish();
  mine->unlock();
  LockHolder after_unlock("QSOTRAK.LCK", 0);
  EXPECT_EQ(after_unlock.report(), 'L');
  after_unlock.finish();
}

// Signals that interrupt system calls (the door's stop and hang-up
// signals do) end one try, not the wait: the lock is still had when its
// holder lets it go, and not before.
TEST_F(PosixFilesTest, SignalsDuringTheLockWaitNeitherEndItNorCutItShort) {
  struct sigaction interrupting {}, saved {};
  interrupting.sa_handler = [](int) {};
  sigemptyset(&interrupting.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &interrupting, &saved), 0);
  LockHolder holder("QSOTRAK.LCK", 5000);
  ASSERT_EQ(holder.report(), 'L');
  auto mine = fs->open("QSOTRAK.LCK", OpenMode::create);
  ASSERT_NE(mine, nullptr);

  const pthread_t waiter = pthread_self();
  std::atomic<bool> let_go{false};
  std::thread signaller([&] {
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      pthread_kill(waiter, SIGUSR1);
    }
    let_go = true;
    holder.let_go();
  });
  const bool had = mine->lock(5000);
  const bool after_let_go = let_go;
  signaller.join();
  EXPECT_TRUE(had);
  EXPECT_TRUE(after_let_go) << "had while the other process still held it";
  EXPECT_EQ(holder.finish(), 0);
  sigaction(SIGUSR1, &saved, nullptr);
}

TEST_F(PosixFilesTest, LockEndsWithTheProcessThatHeldIt) {
  LockHolder holder("QSOTRAK.LCK", 5000);
  ASSERT_EQ(holder.report(), 'L');
  kill(holder.pid, SIGKILL);
  holder.finish();
  auto mine = fs->open("QSOTRAK.LCK", OpenMode::create);
  ASSERT_NE(mine, nullptr);
  EXPECT_TRUE(mine->lock(0));
}

TEST_F(PosixFilesTest, RenameReplacesTheOldFileInOneStep) {
  write_file("SYSTEM.DAT", "old contents");
  write_file("SYSTEM.TMP", "new");
  auto reader = fs->open("SYSTEM.DAT", OpenMode::read);
  ASSERT_NE(reader, nullptr);

  EXPECT_TRUE(fs->rename("SYSTEM.TMP", "SYSTEM.DAT"));
  EXPECT_EQ(read_file("SYSTEM.DAT"), "new");
  EXPECT_FALSE(file_exists("SYSTEM.TMP"));
  // A reader that had the old file open goes on reading the whole old one.
  EXPECT_EQ(read(*reader, 0, 100), "old contents");

  // A rename that fails leaves both names as they were.
  EXPECT_FALSE(fs->rename("NONE.TMP", "SYSTEM.DAT"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(read_file("SYSTEM.DAT"), "new");
  std::filesystem::create_directory("WINNERS.DAT");
  write_file("WINNERS.TMP", "x");
  EXPECT_FALSE(fs->rename("WINNERS.TMP", "WINNERS.DAT"));
  EXPECT_TRUE(file_exists("WINNERS.TMP"));
}

TEST_F(PosixFilesTest, OpenModes) {
  write_file("A.DAT", "abcdef");
  auto keep = fs->open("A.DAT", OpenMode::create);
  ASSERT_NE(keep, nullptr);
  EXPECT_EQ(keep->size(), 6);
  EXPECT_TRUE(keep->write_at(2, "XY", 2));
  EXPECT_TRUE(keep->close());
  EXPECT_EQ(read_file("A.DAT"), "abXYef");

  auto empty = fs->open("A.DAT", OpenMode::create_empty);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->size(), 0);
  EXPECT_TRUE(empty->write_at(0, "12345", 5));
  EXPECT_TRUE(empty->truncate(3));
  EXPECT_TRUE(empty->sync());
  EXPECT_EQ(read(*empty, 0, 10), "123");
  EXPECT_EQ(read(*empty, 3, 10), "");

  auto log = fs->open("LOG.TXT", OpenMode::append);
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->append("one", 3));
  auto again = fs->open("LOG.TXT", OpenMode::append);
  EXPECT_TRUE(again->append("two", 3));
  EXPECT_TRUE(log->append("!", 1));
  EXPECT_EQ(read_file("LOG.TXT"), "onetwo!");

  EXPECT_EQ(fs->open("MISSING.DAT", OpenMode::read), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(fs->open("MISSING.DAT", OpenMode::read_write), nullptr);
  EXPECT_FALSE(file_exists("MISSING.DAT"));
  std::filesystem::create_directory("DIR.DAT");
  EXPECT_EQ(fs->open("DIR.DAT", OpenMode::read), nullptr);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_TRUE(fs->exists("DIR.DAT"));
  EXPECT_FALSE(fs->exists("MISSING.DAT"));
}

// A log's mode: a regular file is appended to, created when missing, and
// reached through a symbolic link too; anything else is refused at once,
// without waiting for a FIFO's reader and without writing into it.
TEST_F(PosixFilesTest, AppendRegularOpensNothingButARegularFileAndNeverWaits) {
  ASSERT_EQ(symlink("REAL.LOG", "LINK.LOG"), 0);
  auto made = fs->open("LINK.LOG", OpenMode::append_regular);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->append("one", 3));
  EXPECT_TRUE(made->close());
  EXPECT_EQ(read_file("REAL.LOG"), "one");

  ASSERT_EQ(mkfifo("FIFO.LOG", 0666), 0);
  ASSERT_EQ(symlink("/dev/null", "NULL.LOG"), 0);
  std::filesystem::create_directory("DIR.LOG");
  struct Refused {
    const char* name;
    int error;
  };
  for (const Refused& r : {Refused{"FIFO.LOG", ENXIO}, Refused{"NULL.LOG", ENXIO},
                           Refused{"/dev/null", ENXIO}, Refused{"DIR.LOG", EISDIR}}) {
    SCOPED_TRACE(r.name);
    const auto start = Clock::now();
    EXPECT_EQ(fs->open(r.name, OpenMode::append_regular), nullptr);
    EXPECT_EQ(errno, r.error);
    EXPECT_LT(ms_since(start), 1000);
  }

  // With a reader on the FIFO the open could go through; it is refused all
  // the same, and nothing reaches the reader.
  const int reader = ::open("FIFO.LOG", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(fs->open("FIFO.LOG", OpenMode::append_regular), nullptr);
  EXPECT_EQ(errno, ENXIO);
  char byte;
  EXPECT_EQ(::read(reader, &byte, 1), 0) << "no writer ever opened it";
  ::close(reader);
}

// A log named from outside: a regular file is read, through a symbolic
// link too, with plain reads (the descriptor keeps no O_NONBLOCK); anything
// else is refused at once, a FIFO without a writer too, which an open for
// reading would wait for.
TEST_F(PosixFilesTest, ReadRegularOpensNothingButARegularFileAndNeverWaits) {
  write_file("REAL.ADI", "<EOR>");
  ASSERT_EQ(symlink("REAL.ADI", "LINK.ADI"), 0);
  auto f = fs->open("LINK.ADI", OpenMode::read_regular);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(read(*f, 0, 10), "<EOR>");
  const std::string real = std::filesystem::canonical("REAL.ADI").string();
  int flags = -1;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(fd.path(), error) == real) {
      flags = fcntl(std::stoi(fd.path().filename().string()), F_GETFL);
    }
  }
  ASSERT_GE(flags, 0) << "the file's descriptor is open";
  EXPECT_EQ(flags & O_NONBLOCK, 0);
  EXPECT_FALSE(fs->open("MISSING.ADI", OpenMode::read_regular));
  EXPECT_EQ(errno, ENOENT);

  ASSERT_EQ(mkfifo("FIFO.ADI", 0666), 0);
  ASSERT_EQ(symlink("/dev/zero", "ZERO.ADI"), 0);
  std::filesystem::create_directory("DIR.ADI");
  struct Refused {
    const char* name;
    int error;
  };
  for (const Refused& r : {Refused{"FIFO.ADI", ENXIO}, Refused{"ZERO.ADI", ENXIO},
                           Refused{"/dev/zero", ENXIO}, Refused{"DIR.ADI", EISDIR}}) {
    SCOPED_TRACE(r.name);
    const auto start = Clock::now();
    EXPECT_EQ(fs->open(r.name, OpenMode::read_regular), nullptr);
    EXPECT_EQ(errno, r.error);
    EXPECT_LT(ms_since(start), 1000);
  }
}

// An output's scratch file: made new, never through whatever is there.
TEST_F(PosixFilesTest, CreateNewMakesAFileThatWasNotThere) {
  auto made = fs->open("NEW.TMP", OpenMode::create_new);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->write_at(0, "new", 3));
  EXPECT_TRUE(made->close());
  EXPECT_EQ(read_file("NEW.TMP"), "new");

  write_file("TARGET.DAT", "kept");
  ASSERT_EQ(symlink("TARGET.DAT", "LINK.TMP"), 0);
  ASSERT_EQ(symlink("NOWHERE.DAT", "DANGLING.TMP"), 0);
  for (const char* name : {"NEW.TMP", "LINK.TMP", "DANGLING.TMP"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(fs->open(name, OpenMode::create_new), nullptr);
    EXPECT_EQ(errno, EEXIST);
  }
  EXPECT_EQ(read_file("TARGET.DAT"), "kept");
  EXPECT_FALSE(file_exists("NOWHERE.DAT"));
}

TEST_F(PosixFilesTest, WriteProtectedFileIsNeverOpenedForWriting) {
  write_file("SYSTEM.DAT", "x");
  EXPECT_TRUE(fs->exists_read_write("SYSTEM.DAT"));
  EXPECT_FALSE(fs->exists_read_write("NOPE.DAT"));
  ASSERT_EQ(chmod("SYSTEM.DAT", 0444), 0);
  EXPECT_FALSE(fs->exists_read_write("SYSTEM.DAT"));
  for (OpenMode mode : {OpenMode::read_write, OpenMode::create, OpenMode::create_empty,
                        OpenMode::append}) {
    EXPECT_EQ(fs->open("SYSTEM.DAT", mode), nullptr);
    EXPECT_EQ(errno, EACCES);
  }
  EXPECT_NE(fs->open("SYSTEM.DAT", OpenMode::read), nullptr);
  EXPECT_EQ(read_file("SYSTEM.DAT"), "x");
}

TEST_F(PosixFilesTest, CopiesByteRangesBetweenFiles) {
  std::string source;
  for (int i = 0; i < 300'000; ++i) source.push_back(static_cast<char>('a' + i % 26));
  write_file("FROM.DAT", source);

  // On this file system, and from another one where there is one (the
  // kernel refuses those copies, so they go through a buffer).
  std::vector<std::string> sources{"FROM.DAT"};
  struct stat here{}, shm{};
  if (stat(".", &here) == 0 && stat("/dev/shm", &shm) == 0 && here.st_dev != shm.st_dev) {
    const std::string other =
        std::string("/dev/shm/qsotrak-copy-").append(std::to_string(getpid()));
    std::filesystem::copy_file("FROM.DAT", other);
    sources.push_back(other);
  }
  for (const std::string& name : sources) {
    SCOPED_TRACE(name);
    auto from = fs->open(name, OpenMode::read);
    auto to = fs->open("TO.DAT", OpenMode::create_empty);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    EXPECT_TRUE(fs->copy(*from, 0, *to, 0, 1000));
    EXPECT_TRUE(fs->copy(*from, 1287, *to, 1000, source.size() - 1287));
    EXPECT_TRUE(to->close());
    EXPECT_EQ(read_file("TO.DAT"), source.substr(0, 1000) + source.substr(1287));
    // A source shorter than the range asked for is a failed copy.
    auto short_to = fs->open("TO.DAT", OpenMode::create_empty);
    EXPECT_FALSE(fs->copy(*from, source.size() - 10, *short_to, 0, 20));
    if (name != "FROM.DAT") std::filesystem::remove(name);
  }
}

TEST_F(PosixFilesTest, ListsADirectoryAndChangesToIt) {
  std::filesystem::create_directory("Node1");
  write_file("Node1/door32.sys", "x");
  write_file("Node1/DORINFO1.DEF", "y");
  std::vector<std::string> names{"stale"};
  ASSERT_TRUE(fs->list_directory("Node1", names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DORINFO1.DEF", "door32.sys"}));
  ASSERT_TRUE(fs->list_directory("", names));
  EXPECT_EQ(names, (std::vector<std::string>{"Node1"}));

  EXPECT_FALSE(fs->list_directory("NO-SUCH-DIR", names));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(fs->list_directory("Node1/door32.sys", names));
  EXPECT_EQ(errno, ENOTDIR);

  ASSERT_TRUE(fs->change_directory("Node1"));
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir) / "Node1");
  EXPECT_FALSE(fs->change_directory("NO-SUCH-DIR"));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(PosixFilesTest, ViewsShowTheBytesInPlace) {
  std::string bytes(3 * 4096 + 100, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  write_file("V.DAT", bytes);
  auto f = fs->open("V.DAT", OpenMode::read);
  ASSERT_NE(f, nullptr);
  // Anywhere in the file, on a page boundary or not.
  for (const auto& [offset, size] : {std::pair<size_t, size_t>{0, 10}, {4095, 2}, {287, 8192},
                                     {bytes.size() - 1, 1}, {5000, 0}}) {
    const uint8_t* view = f->view(offset, size);
    ASSERT_NE(view, nullptr) << offset;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view), size), bytes.substr(offset, size))
        << offset;
  }
  // A view shows the file as it is now.
  auto writer = fs->open("V.DAT", OpenMode::read_write);
  ASSERT_TRUE(writer->write_at(300, "NEW", 3));
  const uint8_t* view = f->view(300, 3);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view), 3), "NEW");
  EXPECT_TRUE(f->close());
}

}  // namespace
}  // namespace qsotrak
