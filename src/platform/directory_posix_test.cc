// The POSIX directories on a scratch directory: names judged and reached
// through the directory opened once, whatever its path leads to later.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/host_fixture.h"

namespace qsotrak {
namespace {

class PosixDirectoryTest : public HostTest {
 protected:
  std::unique_ptr<FileSystem> fs = make_posix_file_system();
};

// What a name in a directory is, and which file: without following a
// symbolic link at it, or following it.
TEST_F(PosixDirectoryTest, ADirectoryTellsWhatItsNamesAre) {
  write_file("A.DAT", "a");
  std::filesystem::create_directory("DIR");
  ASSERT_EQ(symlink("A.DAT", "LINK.DAT"), 0);
  ASSERT_EQ(symlink("NOWHERE.DAT", "DANGLING.DAT"), 0);
  ASSERT_EQ(link("A.DAT", "DIR/HARD.DAT"), 0);
  ASSERT_EQ(mkfifo("FIFO", 0666), 0);
  auto here = fs->open_directory(".");
  ASSERT_NE(here, nullptr);
  FileStatus a;
  ASSERT_TRUE(here->status("A.DAT", false, a));
  struct Case {
    const char* name;
    bool follow;
    FileKind kind;
    bool is_a;  // the file A.DAT is
  };
  for (const Case& c : {Case{"A.DAT", false, FileKind::regular, true},
                        Case{"DIR", false, FileKind::directory, false},
                        Case{"LINK.DAT", false, FileKind::symlink, false},
                        Case{"LINK.DAT", true, FileKind::regular, true},
                        Case{"DANGLING.DAT", false, FileKind::symlink, false},
                        Case{"DANGLING.DAT", true, FileKind::missing, false},
                        Case{"FIFO", false, FileKind::other, false},
                        Case{"MISSING", false, FileKind::missing, false}}) {
    SCOPED_TRACE(std::string(c.name) + (c.follow ? " followed" : ""));
    FileStatus st{FileKind::other, {}};
    ASSERT_TRUE(here->status(c.name, c.follow, st));
    EXPECT_EQ(st.kind, c.kind);
    EXPECT_EQ(st.id == a.id, c.is_a);
  }
  // Another name of the file in another directory is the same file.
  auto sub = fs->open_directory("DIR");
  ASSERT_NE(sub, nullptr);
  FileStatus hard;
  ASSERT_TRUE(sub->status("HARD.DAT", false, hard));
  EXPECT_EQ(hard.id, a.id);
  FileStatus dir_itself;
  ASSERT_TRUE(here->status("DIR", false, dir_itself));
  EXPECT_EQ(dir_itself.id, sub->id());
  FileStatus st;
  EXPECT_FALSE(here->status("A.DAT/X", false, st));
  EXPECT_EQ(errno, ENOTDIR);
}

// A directory is reached by its path once: moved away, and a symbolic link
// to another directory put in its place, it is still the one opened.
TEST_F(PosixDirectoryTest, ADirectoryIsTheOneOpenedWhateverItsPathLeadsToLater) {
  std::filesystem::create_directories("out");
  std::filesystem::create_directories("door");
  write_file("out/OLD.TXT", "old");
  ASSERT_EQ(symlink("door", "door.lnk"), 0);
  auto out = fs->open_directory("out");
  ASSERT_NE(out, nullptr);
  auto door = fs->open_directory("door");
  auto door_by_link = fs->open_directory("door.lnk");
  ASSERT_NE(door_by_link, nullptr);
  EXPECT_EQ(door_by_link->id(), door->id()) << "a symbolic link leads to the same directory";
  EXPECT_FALSE(out->id() == door->id());

  std::filesystem::rename("out", "moved");
  ASSERT_EQ(symlink("door", "out"), 0);
  auto made = out->open("NEW.TMP", OpenMode::create_new);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->write_at(0, "new", 3));
  EXPECT_TRUE(made->close());
  EXPECT_TRUE(out->rename("NEW.TMP", "OLD.TXT"));
  EXPECT_EQ(read_file("moved/OLD.TXT"), "new");
  write_file("moved/GONE.TXT", "x");
  EXPECT_TRUE(out->remove("GONE.TXT"));
  std::vector<std::string> names;
  ASSERT_TRUE(out->list(names));
  EXPECT_EQ(names, std::vector<std::string>{"OLD.TXT"});
  EXPECT_TRUE(std::filesystem::is_empty("door")) << "nothing reached the directory of the link";

  EXPECT_TRUE(out->exists_read_write("OLD.TXT"));
  ASSERT_EQ(chmod("moved/OLD.TXT", 0444), 0);
  EXPECT_FALSE(out->exists_read_write("OLD.TXT"));
  EXPECT_EQ(out->open("OLD.TXT", OpenMode::read_write), nullptr);
  EXPECT_EQ(errno, EACCES);
  EXPECT_FALSE(out->rename("MISSING", "OLD.TXT"));
  EXPECT_EQ(errno, ENOENT);

  EXPECT_EQ(fs->open_directory("moved/OLD.TXT"), nullptr);
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_EQ(fs->open_directory("missing"), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace qsotrak
