// The Linux host against real resources: pseudo-terminals and pipes standing
// in for the local console and the caller's line. Each case runs the host in
// a forked child whose standard input and output are the resource; the child
// reports what it found wrong through a pipe, the parent plays the other end.
#include "platform/host_posix.h"

#include "platform/files.h"
#include "support/host_fixture.h"
#include "support/posix_test_support.h"

namespace qsotrak {
namespace {

using namespace posix_test;

TEST(PosixHostTest, LocalKeyboardIsRawAndReadsKeysAsDosGivesThem) {
  Pty pty;
  bbs_settings(pty.slave);
  termios before = settings_of(pty.slave);
  std::string seen;
  ChildRun run = run_child(
      pty.slave, pty.slave, {pty.master},
      [&](Failures& f) {
        auto h = make_posix_host();
        CHILD_CHECK(f, !h->key_ready());
        termios raw = settings_of(0);
        CHILD_CHECK(f, (raw.c_lflag & (ECHO | ICANON | ISIG)) == 0);
        CHILD_CHECK(f, (raw.c_iflag & (IXON | ICRNL)) == 0);
        CHILD_CHECK(f, (raw.c_oflag & OPOST) != 0);
        h->console_write("ready\n");
        std::vector<int> keys;
        for (int i = 0; i < 11; ++i) keys.push_back(next_key(*h));
        CHILD_CHECK(f, (keys == std::vector<int>{'a', 8, 13, 0, 'A', 0, 'P', 0, '~', 27, 'x'}));
        h->console_write("next\n");
        auto lone = Clock::now();
        CHILD_CHECK(f, next_key(*h) == 27);
        CHILD_CHECK(f, ms_since(lone) >= 50);  // waited for a sequence that never came
        CHILD_CHECK(f, next_key(*h) == 'z');
        CHILD_CHECK(f, !h->caller_gone());
        h.reset();
        CHILD_CHECK(f, same_settings(settings_of(0), before));
      },
      [&](pid_t) {
        ASSERT_TRUE(pty.read_until(seen, "ready\r\n"));  // "\n" still reaches the screen as a new line
        pty.send("a\x7f\r\x1b[A\x1bOP\x1b[15~\x1bx");
        ASSERT_TRUE(pty.read_until(seen, "next\r\n"));
        pty.send("\x1b");
        usleep(150'000);
        pty.send("z");
      });
  expect_clean_exit(run);
  seen += pty.drain();
  EXPECT_EQ(seen, "ready\r\nnext\r\n");  // no key was echoed
  EXPECT_TRUE(same_settings(settings_of(pty.slave), before));
}


TEST(PosixHostTest, HangUpAndTerminationSignalsEndTheSessionAtOnce) {
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    Pty pty;
    ChildRun run = run_child(
        pty.slave, pty.slave, {pty.master},
        [&](Failures& f) {
          auto h = make_posix_host();
          h->claim_line(0x3F8);
          line_send(*h, "R");
          CHILD_CHECK(f, !h->caller_gone());
          auto start = Clock::now();
          while (!h->caller_gone() && ms_since(start) < 3000) h->wait(WAKE_ON_INPUT | WAKE_ON_TICK, 5000);
          CHILD_CHECK(f, h->caller_gone());
          CHILD_CHECK(f, ms_since(start) < 1000);
          // A pause after the caller is gone still sleeps until the tick.
          uint16_t t = h->tick_count();
          int waits = 0;
          while (h->tick_count() == t && waits < 1000) {
            h->wait(WAKE_ON_TICK, 1000);
            ++waits;
          }
          CHILD_CHECK(f, waits <= 3);
          // Only a hang-up takes the carrier with it.
          bool carrier = h->port_read(0x3F8 + UART_MSR) & MSR_CARRIER;
          CHILD_CHECK(f, carrier == (sig != SIGHUP));
        },
        [&](pid_t pid) {
          std::string seen;
          ASSERT_TRUE(pty.read_until(seen, "R"));
          usleep(30'000);
          kill(pid, sig);
        });
    expect_clean_exit(run);
    EXPECT_TRUE(run.failures.empty()) << "signal " << sig;
  }
}

TEST(PosixHostTest, ATerminationSignalFreesADoorStuckWritingToAnUnreadOutput) {
  for (bool line : {false, true}) {
    Pty pty;
    ChildRun run = run_child(
        pty.slave, pty.slave, {pty.master},
        [&](Failures& f) {
          auto h = make_posix_host();
          std::string screen(300'000, 'x');
          auto start = Clock::now();
          if (line) {
            h->claim_line(0x3F8);
            for (char c : screen) h->port_write(0x3F8 + UART_DATA, static_cast<uint8_t>(c));
            h->release_line();
          } else {
            h->console_write(screen);
          }
          CHILD_CHECK(f, ms_since(start) < 1000);
          CHILD_CHECK(f, h->caller_gone());
        },
        [&](pid_t pid) {
          usleep(100'000);  // nobody reads the output
          kill(pid, SIGTERM);
        });
    expect_clean_exit(run);
    EXPECT_TRUE(run.failures.empty()) << (line ? "line" : "console");
  }
}

// A door run as another user than the one who owns the caller's terminal
// cannot open it anew and must write to the descriptor it was given, which
// blocks when nobody reads. A termination signal still frees it.
TEST(PosixHostTest, ATerminationSignalFreesADoorWritingToAnOutputItCannotReopen) {
  Pty pty;
  std::string seen;
  ChildRun run = run_child(
      pty.slave, pty.slave, {pty.master},
      [&](Failures& f) {
        if (geteuid() == 0) {
          CHILD_CHECK(f, fchmod(1, 0600) == 0 && setgid(65534) == 0 && setuid(65534) == 0);
        } else {
          CHILD_CHECK(f, fchmod(1, 0) == 0);
        }
        int again = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK);
        CHILD_CHECK(f, again < 0);
        if (again >= 0) close(again);
        auto h = make_posix_host();
        h->console_write("ready\n");
        std::string screen(300'000, 'x');
        auto start = Clock::now();
        h->console_write(screen);
        CHILD_CHECK(f, ms_since(start) < 1000);
        CHILD_CHECK(f, h->caller_gone());
      },
      [&](pid_t pid) {
        pty.read_until(seen, "ready");
        usleep(100'000);  // nobody reads the rest
        kill(pid, SIGTERM);
      });
  expect_clean_exit(run);
  EXPECT_NE(seen.find("ready"), std::string::npos);
}

TEST(PosixHostTest, EndOfAPipedStandardInputMeansTheCallerIsGone) {
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  int null_out = open("/dev/null", O_WRONLY);
  ChildRun run = run_child(
      in[0], null_out, {in[1]},
      [&](Failures& f) {
        auto h = make_posix_host();
        CHILD_CHECK(f, next_key(*h) == 'a');
        CHILD_CHECK(f, next_key(*h) == '\n');  // read as it comes
        CHILD_CHECK(f, !h->caller_gone());
        auto start = Clock::now();
        while (!h->caller_gone() && ms_since(start) < 1000) h->wait(WAKE_ON_INPUT, 5000);
        CHILD_CHECK(f, h->caller_gone());
        CHILD_CHECK(f, !h->key_ready());
      },
      [&](pid_t) {
        ASSERT_EQ(write(in[1], "a\n", 2), 2);
        usleep(50'000);
        close(in[1]);
      });
  close(in[0]);
  close(null_out);
  expect_clean_exit(run);
}


class PosixHostFilesTest : public HostTest {};

// A log that is no regular file, or cannot be written, is passed over at
// once: a FIFO without a reader, one whose reader is there and then leaves,
// a device, a directory, a write-protected file. Only a regular file gets
// the line.
TEST_F(PosixHostFilesTest, LogIsWrittenOnlyToARegularFileAndNeverWaits) {
  ASSERT_EQ(mkfifo("NOREADER.LOG", 0666), 0);
  ASSERT_EQ(mkfifo("READER.LOG", 0666), 0);
  ASSERT_EQ(symlink("/dev/null", "NULL.LOG"), 0);
  ASSERT_EQ(mkdir("DIR.LOG", 0755), 0);
  write_file("KEPT.LOG", "old\r\n");
  ASSERT_EQ(chmod("KEPT.LOG", 0444), 0);
  int null_fd = open("/dev/null", O_RDWR);
  ChildRun run = run_child(null_fd, null_fd, {}, [&](Failures& f) {
    auto h = make_posix_host();
    const auto start = Clock::now();
    h->log_write("NOREADER.LOG", "lost");
    const int reader = open("READER.LOG", O_RDONLY | O_NONBLOCK);
    CHILD_CHECK(f, reader >= 0);
    h->log_write("READER.LOG", "lost");
    char byte;
    CHILD_CHECK(f, read(reader, &byte, 1) == 0);  // no writer ever came
    close(reader);                                // the reader leaves
    h->log_write("READER.LOG", "lost");
    h->log_write("NULL.LOG", "lost");
    h->log_write("DIR.LOG", "lost");
    h->log_write("KEPT.LOG", "lost");
    h->log_write("QSOTRAK.LOG", "written");
    CHILD_CHECK(f, ms_since(start) < 1000);
  });
  close(null_fd);
  expect_clean_exit(run);
  EXPECT_EQ(read_file("QSOTRAK.LOG"), "written\r\n");
  EXPECT_EQ(read_file("KEPT.LOG"), "old\r\n");
  struct stat st;
  ASSERT_EQ(lstat("NULL.LOG", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A file marked for a stop signal is taken away by one, and the signal
// then ends the program as it does by default; one that came before the
// marking ends it at the marking. Unmarked, or its directory closed, a stop
// signal only makes the caller count as gone.
TEST_F(PosixHostFilesTest, StopSignalTakesAwayTheFileMarkedForItAndEndsTheProgram) {
  struct Case {
    const char* what;
    int sig;
    bool before;  // the signal comes before the marking
    bool unmark;  // the mark is taken off again, by keep or by closing
    bool close;
  };
  const Case cases[] = {
      {"hang-up", SIGHUP, false, false, false},
      {"termination", SIGTERM, false, false, false},
      {"interrupt", SIGINT, false, false, false},
      {"termination before the marking", SIGTERM, true, false, false},
      {"mark taken off", SIGTERM, false, true, false},
      {"directory closed", SIGINT, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("SCRATCH.tmp", "part");
    int null_fd = open("/dev/null", O_RDWR);
    ChildRun run = run_child(null_fd, null_fd, {}, [&](Failures& f) {
      auto h = make_posix_host();
      auto here = h->files().open_directory(".");
      CHILD_CHECK(f, here != nullptr);
      if (here == nullptr) return;
      if (c.before) {
        raise(c.sig);
        CHILD_CHECK(f, h->caller_gone());
      }
      CHILD_CHECK(f, here->remove_on_stop_signal("SCRATCH.tmp"));
      if (c.close) {
        here.reset();
      } else if (c.unmark) {
        here->keep_on_stop_signal();
      }
      if (!c.before) raise(c.sig);
      CHILD_CHECK(f, h->caller_gone());
    });
    close(null_fd);
    if (c.unmark) {
      expect_clean_exit(run);
      EXPECT_EQ(read_file("SCRATCH.tmp"), "part");
    } else {
      EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == c.sig)
          << "status " << run.status << " " << run.failures;
      EXPECT_FALSE(file_exists("SCRATCH.tmp"));
    }
  }
  auto fs = make_posix_file_system();
  auto here = fs->open_directory(".");
  EXPECT_FALSE(here->remove_on_stop_signal(std::string(300, 'x')));
  EXPECT_EQ(errno, ENAMETOOLONG);
}

// A process that has ended and been waited for is gone; this one, and one
// of another user (init), are not.
TEST_F(PosixHostFilesTest, TellsWhetherAProcessIsGone) {
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  waitpid(ended, nullptr, 0);
  int null_fd = open("/dev/null", O_RDWR);
  ChildRun run = run_child(null_fd, null_fd, {}, [&](Failures& f) {
    auto h = make_posix_host();
    CHILD_CHECK(f, h->process_gone(ended));
    CHILD_CHECK(f, !h->process_gone(h->process_id()));
    CHILD_CHECK(f, !h->process_gone(getppid()));
    CHILD_CHECK(f, !h->process_gone(1));
    CHILD_CHECK(f, !h->machine_name().empty());
  });
  close(null_fd);
  expect_clean_exit(run);
}

// Beyond the file size limit (ulimit -f) a write fails, as on a full disk,
// and the program goes on: SIGXFSZ does not kill it.
TEST_F(PosixHostFilesTest, WriteBeyondTheFileSizeLimitIsAFileError) {
  int null_fd = open("/dev/null", O_RDWR);
  ChildRun run = run_child(null_fd, null_fd, {}, [&](Failures& f) {
    auto h = make_posix_host();
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 16;
    CHILD_CHECK(f, setrlimit(RLIMIT_FSIZE, &limit) == 0);
    auto file = h->files().open("BIG.DAT", OpenMode::create_empty);
    CHILD_CHECK(f, file != nullptr);
    if (file == nullptr) return;
    const std::string bytes(64, 'x');
    CHILD_CHECK(f, !file->write_at(0, bytes.data(), bytes.size()));
    CHILD_CHECK(f, errno == EFBIG);
    h->log_write("QSOTRAK.LOG", bytes);  // passed over
    CHILD_CHECK(f, file->write_at(0, bytes.data(), 16));
  });
  close(null_fd);
  expect_clean_exit(run);
  EXPECT_EQ(read_file("BIG.DAT"), std::string(16, 'x'));
}

TEST(PosixHostTest, ClockTicksAboutEighteenTimesASecond) {
  int null_fd = open("/dev/null", O_RDWR);
  ChildRun run = run_child(null_fd, null_fd, {}, [&](Failures& f) {
    auto h = make_posix_host();
    // A wait for the tick ends when the counter moves, within one tick.
    for (int i = 0; i < 4; ++i) {
      uint16_t t = h->tick_count();
      auto start = Clock::now();
      while (h->tick_count() == t && ms_since(start) < 500) h->wait(WAKE_ON_TICK, 1000);
      int moved = static_cast<uint16_t>(h->tick_count() - t);
      CHILD_CHECK(f, moved >= 1 && moved <= 2);
      CHILD_CHECK(f, ms_since(start) < 300);  // woken by the tick, not by the 1000 ms
    }
    // The counter keeps pace with the clock: about two ticks in 110 ms.
    uint16_t t = h->tick_count();
    auto start = Clock::now();
    h->wait(0, 110);
    double expected = static_cast<double>(ms_since(start)) * 18.2065 / 1000.0;
    int moved = static_cast<uint16_t>(h->tick_count() - t);
    CHILD_CHECK(f, ms_since(start) >= 110);
    CHILD_CHECK(f, moved >= expected - 1.5 && moved <= expected + 1.5);
    // The session clock: seconds on the monotonic clock from a base well
    // above 0, whatever the system date (2038 included) says.
    int32_t first = h->now_seconds();
    CHILD_CHECK(f, first >= 1'000'000'000);
    auto before = Clock::now();
    while (ms_since(before) < 1100) h->wait(0, 1100);
    int32_t later = h->now_seconds();
    CHILD_CHECK(f, later - first >= 1 && later - first <= 2);
    // The date still comes from the system.
    time_t raw = time(nullptr);
    tm local{};
    localtime_r(&raw, &local);
    Date d = h->today();
    CHILD_CHECK(f, d.year == local.tm_year + 1900 && d.month == local.tm_mon + 1 && d.day == local.tm_mday);
  });
  close(null_fd);
  expect_clean_exit(run);
}


}  // namespace
}  // namespace qsotrak
