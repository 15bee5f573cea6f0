// The simulated files: every operation recorded, any one of them failed on
// request, a full disk, a lock held elsewhere, and a crash at any change.
#include "platform/sim_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/host_fixture.h"

namespace qsotrak {
namespace {

class SimFilesTest : public HostTest {
 protected:
  SimFileSystem& disk = sim.disk;

  // Opens, writes and closes a whole file; false at the first failure.
  bool put(const std::string& name, const std::string& bytes) {
    auto f = disk.open(name, OpenMode::create_empty);
    // The chain stops at the first failure. The file is then dropped by its destructor, which
    // records no close, so the last event is the one that failed.
    return f != nullptr && f->write_at(0, bytes.data(), bytes.size()) && f->sync() && f->close();
  }
};

TEST_F(SimFilesTest, WorksOnTheRealFilesAndRecordsEveryOperation) {
  ASSERT_TRUE(put("A.DAT", "hello"));
  EXPECT_EQ(read_file("A.DAT"), "hello");
  auto lock = disk.open("QSOTRAK.LCK", OpenMode::create);
  ASSERT_TRUE(lock->lock(0));
  ASSERT_TRUE(disk.rename("A.DAT", "B.DAT"));
  lock->unlock();
  EXPECT_TRUE(disk.remove("B.DAT"));
  EXPECT_FALSE(file_exists("B.DAT"));

  std::vector<FileOp> ops;
  for (const auto& e : disk.events) ops.push_back(e.op);
  // The unlock leaves no event, so the remove follows the rename directly.
  EXPECT_EQ(ops, (std::vector<FileOp>{FileOp::open, FileOp::write, FileOp::sync, FileOp::close,
                                      FileOp::open, FileOp::lock, FileOp::rename,
                                      FileOp::remove}));
  // Event 1 is the write before any lock, 6 the rename made under the lock, and 7 the remove after
  // the unlock.
  EXPECT_FALSE(disk.events[1].locked);
  EXPECT_TRUE(disk.events[6].locked);
  EXPECT_EQ(disk.events[6].to, "B.DAT");
  EXPECT_FALSE(disk.events[7].locked);
  EXPECT_EQ(disk.events[1].size, 5u);
  EXPECT_EQ(disk.mutations(), 6);  // the open that creates, write, sync, open, rename, remove
}

TEST_F(SimFilesTest, FailsTheOperationAskedForAndNothingElse) {
  // Each case sets one fault, writes three files and renames the first. Each put makes one write,
  // so failing the second write hits B.TMP: "yny".
  struct Case {
    const char* what;
    FileOp op;
    int nth;
    const char* name;
    int error;
    std::string puts;  // for each of three whole-file writes: 'y' done, 'n' failed
    bool renamed;
  };
  const Case cases[] = {
      {"the second write", FileOp::write, 2, "", EIO, "yny", true},
      {"every flush", FileOp::sync, 0, "", EIO, "nnn", true},
      {"opens of C.TMP", FileOp::open, 0, "C.TMP", EACCES, "yyn", true},
      {"the first close", FileOp::close, 1, "", EBADF, "nyy", true},
      {"a rename to A.DAT", FileOp::rename, 1, "A.DAT", EXDEV, "yyy", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set back each round, since a rename that worked has left "new" in it.
    write_file("A.DAT", "old");
    // Without this a fault with nth 0, such as the one on every flush, would carry on into the
    // next case.
    disk.clear_faults();
    disk.fail(c.op, c.nth, c.error, c.name);
    std::string results;
    for (const char* name : {"A.TMP", "B.TMP", "C.TMP"}) {
      errno = 0;
      const bool done = put(name, "new");
      results += done ? 'y' : 'n';
      if (!done) {
        EXPECT_EQ(errno, c.error);
      }
    }
    EXPECT_EQ(results, c.puts);
    errno = 0;
    // A.TMP's own write goes through in each of these cases, even where its flush or close then
    // fails, so a rename that works brings "new".
    EXPECT_EQ(disk.rename("A.TMP", "A.DAT"), c.renamed);
    EXPECT_EQ(read_file("A.DAT"), c.renamed ? "new" : "old");
    if (!c.renamed) {
      EXPECT_EQ(errno, EXDEV);
    }
  }
  // A failed operation did nothing: a failed write left the file empty.
  disk.clear_faults();
  disk.fail(FileOp::write, 1, EIO, "D.DAT");
  EXPECT_FALSE(put("D.DAT", "data"));
  EXPECT_EQ(read_file("D.DAT"), "");
  EXPECT_EQ(disk.events.back().op, FileOp::write);
  EXPECT_EQ(disk.events.back().error, EIO);
}

TEST_F(SimFilesTest, FullDiskFailsWritesBeyondItsRoom) {
  disk.set_disk_room(10);
  auto f = disk.open("A.DAT", OpenMode::create_empty);
  ASSERT_NE(f, nullptr);
  // The room goes from 10 to 4 here. The 5 bytes are refused whole and take nothing, so 4 more
  // still fit and leave 0, and then even one byte is too many.
  EXPECT_TRUE(f->write_at(0, "123456", 6));
  EXPECT_FALSE(f->write_at(6, "789ab", 5));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_TRUE(f->write_at(6, "7890", 4));
  EXPECT_FALSE(f->write_at(10, "x", 1));
  EXPECT_EQ(errno, ENOSPC);
  auto to = disk.open("B.DAT", OpenMode::create_empty);
  // Copies draw on the same room as writes. Opening B.DAT needed none, so the file exists but
  // stays empty.
  EXPECT_FALSE(disk.copy(*f, 0, *to, 0, 4));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(read_file("A.DAT"), "1234567890");
  EXPECT_EQ(read_file("B.DAT"), "");
}

TEST_F(SimFilesTest, LockHeldElsewhereIsNotHad) {
  auto f = disk.open("QSOTRAK.LCK", OpenMode::create);
  disk.set_lock_held_elsewhere(true);
  // Refused before the real lock is tried, so the ten seconds are not waited out.
  EXPECT_FALSE(f->lock(10'000));
  EXPECT_EQ(errno, EAGAIN);
  disk.set_lock_held_elsewhere(false);
  EXPECT_TRUE(f->lock(10'000));
}

TEST_F(SimFilesTest, CrashStopsBeforeTheChangeAndLeavesTheFilesAsTheyAre) {
  write_file("A.DAT", "old");
  disk.crash_at(3);  // the open that creates A.TMP, its write, then its flush
  int crashed_at = 0;
  try {
    // The exception passes through put, whose file object is destroyed on the way out.
    put("A.TMP", "new");
  } catch (const SimulatedCrash& c) {
    crashed_at = c.mutation;
  }
  // crash_at counts from its call and the exception from the start; no change was counted before,
  // so both give 3.
  EXPECT_EQ(crashed_at, 3);
  EXPECT_EQ(read_file("A.TMP"), "new");  // written, never flushed: a killed process's file
  EXPECT_EQ(read_file("A.DAT"), "old");
  // The flush that the crash replaced is the last event: it was recorded before the throw, and
  // dropping the file added none.
  EXPECT_EQ(disk.events.back().op, FileOp::sync);
  // Once only: the next run goes through.
  EXPECT_TRUE(put("A.TMP", "newer"));
  // put made three changes again without a crash, and this rename is one more.
  EXPECT_TRUE(disk.rename("A.TMP", "A.DAT"));
  EXPECT_EQ(read_file("A.DAT"), "newer");
}

TEST_F(SimFilesTest, ListingAndChangingDirectoryAreRecordedAndCanFail) {
  write_file("A.DAT", "a");
  std::vector<std::string> names;
  ASSERT_TRUE(disk.list_directory("", names));
  EXPECT_EQ(names, (std::vector<std::string>{"A.DAT"}));
  // Applies to the next listing only; the one after it is the second match and goes through.
  disk.fail(FileOp::list, 1, EACCES);
  EXPECT_FALSE(disk.list_directory("", names));
  EXPECT_EQ(errno, EACCES);
  EXPECT_TRUE(disk.list_directory("", names));

  disk.fail(FileOp::chdir, 1, EACCES, "/");
  EXPECT_FALSE(disk.change_directory("/"));
  EXPECT_EQ(errno, EACCES);
  // The refusal comes before the real call, so the process has not moved.
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir));
  // The refused listing counts along with the two that worked.
  EXPECT_EQ(disk.count(FileOp::list), 3);
  EXPECT_EQ(disk.count(FileOp::chdir, "/"), 1);
  EXPECT_EQ(disk.events.back().error, EACCES);
}

TEST_F(SimFilesTest, AViewIsReadLikeTheBytesAndFailsAsAReadWould) {
  write_file("A.DAT", "hello world");
  auto f = disk.open("A.DAT", OpenMode::read);
  // Bytes 6 to 10 of "hello world" are "world".
  const uint8_t* view = f->view(6, 5);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view), 5), "world");
  EXPECT_EQ(disk.events.back().op, FileOp::read);
  EXPECT_EQ(disk.events.back().offset, 6u);
  EXPECT_EQ(disk.events.back().size, 5u);
  // Set after the first view, which is therefore not counted; the next view is the first match.
  disk.fail(FileOp::read, 1, EIO, "A.DAT");
  EXPECT_EQ(f->view(0, 5), nullptr);
  EXPECT_EQ(errno, EIO);
}

// A directory's operations are the file system's, on its names joined to
// its path, and fail as those do.
TEST_F(SimFilesTest, DirectoryOperationsAreRecordedAndCanFail) {
  std::filesystem::create_directory("web");
  auto web = disk.open_directory("web");
  ASSERT_NE(web, nullptr);
  auto f = web->open("A.TMP", OpenMode::create_new);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->write_at(0, "new", 3));
  ASSERT_TRUE(web->remove_on_stop_signal("A.TMP"));
  EXPECT_EQ(disk.stop_removal(), "web/A.TMP");
  // Makes no event, so in the list below the rename comes straight after on_stop.
  web->keep_on_stop_signal();
  EXPECT_EQ(disk.stop_removal(), "");
  ASSERT_TRUE(web->rename("A.TMP", "a.html"));
  FileStatus st;
  ASSERT_TRUE(web->status("a.html", false, st));
  EXPECT_EQ(st.kind, FileKind::regular);
  std::vector<std::string> names;
  ASSERT_TRUE(web->list(names));
  EXPECT_EQ(names, std::vector<std::string>{"a.html"});
  EXPECT_EQ(read_file("web/a.html"), "new");

  std::vector<FileOp> ops;
  for (const auto& e : disk.events) ops.push_back(e.op);
  EXPECT_EQ(ops, (std::vector<FileOp>{FileOp::open_dir, FileOp::open, FileOp::write,
                                      FileOp::on_stop, FileOp::rename, FileOp::status,
                                      FileOp::list}));
  // Event 4 is the rename; both its names carry the directory's path, though the call gave bare
  // ones.
  EXPECT_EQ(disk.events[4].name, "web/A.TMP");
  EXPECT_EQ(disk.events[4].to, "web/a.html");

  struct Case {
    FileOp op;
    std::function<bool()> run;
  };
  // The order does not matter while each call is refused: the rename and the remove do nothing, so
  // a.html is still there for the cases after them.
  const Case cases[] = {
      {FileOp::open_dir, [&] { return disk.open_directory("web") != nullptr; }},
      {FileOp::status, [&] { return web->status("a.html", true, st); }},
      {FileOp::open, [&] { return web->open("a.html", OpenMode::read) != nullptr; }},
      {FileOp::rename, [&] { return web->rename("a.html", "b.html"); }},
      {FileOp::remove, [&] { return web->remove("a.html"); }},
      {FileOp::list, [&] { return web->list(names); }},
      {FileOp::on_stop, [&] { return web->remove_on_stop_signal("a.html"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    disk.clear_faults();
    disk.fail(c.op, 1, EACCES);
    // Cleared so that the check below sees the error of this call and not one left by the case
    // before.
    errno = 0;
    EXPECT_FALSE(c.run());
    EXPECT_EQ(errno, EACCES);
  }
  EXPECT_EQ(disk.stop_removal(), "") << "a failed marking marks nothing";
  EXPECT_EQ(read_file("web/a.html"), "new");
  // Destroyed, a directory marks nothing any more.
  disk.clear_faults();
  ASSERT_TRUE(web->remove_on_stop_signal("a.html"));
  // The destructor clears the mark because this directory was the last to set it.
  web.reset();
  EXPECT_EQ(disk.stop_removal(), "");
}

}  // namespace
}  // namespace qsotrak
