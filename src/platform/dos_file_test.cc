#include "platform/dos_file.h"

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "support/host_fixture.h"

namespace qsotrak {
namespace {

class DosFileTest : public HostTest {
 protected:
  // Every line dos_read_line gives for `bytes`, read with room for `size`.
  std::vector<std::string> read_lines(const std::string& bytes, int size) {
    write_file("T.TXT", bytes);
    auto f = host().files().open("T.TXT", OpenMode::read);
    EXPECT_NE(f, nullptr);
    std::vector<std::string> lines;
    if (f == nullptr) return lines;
    DosLineReader reader(*f);
    char buf[128];
    for (int guard = 0; guard < 20 && reader.read_line(buf, size); ++guard) lines.push_back(buf);
    // The end, once found, stays the end.
    EXPECT_FALSE(reader.read_line(buf, size));
    EXPECT_FALSE(reader.failed());
    return lines;
  }
};

TEST_F(DosFileTest, ReadsLinesWithTheDosTextRules) {
  struct Case {
    const char* name;
    std::string bytes;
    int size;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"CR LF is one line end", "AB\r\nCD\r\n", 80, {"AB\n", "CD\n"}},
      {"a bare LF ends a line too", "AB\nCD\n", 80, {"AB\n", "CD\n"}},
      {"last line without newline", "AB\r\nCD", 80, {"AB\n", "CD"}},
      {"a lone CR stays a character", "A\rB\r\n\r", 80, {"A\rB\n", "\r"}},
      {"Ctrl-Z ends the file", "AB\r\n\x1a" "CD\r\n", 80, {"AB\n"}},
      {"Ctrl-Z in the middle of a line", "AB\x1a" "CD\r\n", 80, {"AB"}},
      {"a long line is split by size", "ABCDEFG\r\nH\r\n", 5, {"ABCD", "EFG\n", "H\n"}},
      {"CR LF counts as one character of room", "ABC\r\nD", 5, {"ABC\n", "D"}},
      {"a CR at the limit keeps its LF apart", "ABCD\r\nE", 5, {"ABCD", "\n", "E"}},
      {"an empty file has no line", "", 80, {}},
      {"empty lines", "\r\n\r\n", 80, {"\n", "\n"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_lines(c.bytes, c.size), c.lines) << c.name;
  }
  // Lines across the reader's 4096-byte buffer, with the CR of a CR LF as
  // its last byte and the LF as the first of the next.
  std::string long_text;
  std::vector<std::string> expected;
  for (int i = 0; i < 584; ++i) {
    long_text += "12345\r\n";
    expected.push_back("12345\n");
  }
  long_text += "ABCDEFG\r\nlast";
  expected.push_back("ABCDEFG\n");
  expected.push_back("last");
  ASSERT_EQ(long_text.substr(4095, 2), "\r\n");
  write_file("T.TXT", long_text);
  auto f = host().files().open("T.TXT", OpenMode::read);
  ASSERT_NE(f, nullptr);
  DosLineReader reader(*f);
  std::vector<std::string> got;
  char buf[80];
  while (reader.read_line(buf, sizeof buf)) got.push_back(buf);
  EXPECT_EQ(got, expected);
}

TEST_F(DosFileTest, ReadErrorEndsTheLinesAndIsTold) {
  write_file("T.TXT", "AB\r\nCD\r\n");
  auto f = host().files().open("T.TXT", OpenMode::read);
  ASSERT_NE(f, nullptr);
  sim.disk.fail(FileOp::read, 1);
  DosLineReader reader(*f);
  char buf[80];
  EXPECT_FALSE(reader.read_line(buf, sizeof buf));
  EXPECT_TRUE(reader.failed());
}

TEST_F(DosFileTest, TextAppendWritesCrLfAfterWhatIsThere) {
  write_file("LOG.TXT", "OLD\r\n");
  auto f = host().files().open("LOG.TXT", OpenMode::append);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(dos_append_text(*f, "JOHN SMITH\nX\n"));
  EXPECT_TRUE(dos_append_text(*f, "no end"));
  EXPECT_TRUE(f->close());
  EXPECT_EQ(read_file("LOG.TXT"), "OLD\r\nJOHN SMITH\r\nX\r\nno end");
  // A full disk: the line does not go.
  sim.disk.set_disk_room(5);
  f = host().files().open("LOG.TXT", OpenMode::append);
  EXPECT_FALSE(dos_append_text(*f, "MARY JONES\n"));
}

TEST_F(DosFileTest, ResolvesDosPathsOnTheLinuxTree) {
  std::filesystem::create_directory("Node1");
  write_file("Node1/dorinfo1.def", "x");
  write_file("DORINFO1.DEF", "y");
  std::string abs_dos = dir;  // the scratch directory, written as DOS would
  for (char& c : abs_dos) {
    if (c == '/') c = '\\';
  }
  // Exact names, backslashes and a drive letter.
  EXPECT_EQ(resolve_dos_path("DORINFO1.DEF"), "DORINFO1.DEF");
  EXPECT_EQ(resolve_dos_path("Node1\\dorinfo1.def"), "Node1/dorinfo1.def");
  EXPECT_EQ(resolve_dos_path(("C:" + abs_dos + "\\DORINFO1.DEF").c_str()), dir + "/DORINFO1.DEF");
  // Names in another case, in the directory part as well as the file name.
  EXPECT_EQ(resolve_dos_path("NODE1\\DORINFO1.DEF"), "Node1/dorinfo1.def");
  EXPECT_EQ(resolve_dos_path(("c:" + abs_dos + "\\node1\\Dorinfo1.Def").c_str()),
            dir + "/Node1/dorinfo1.def");
  // Nothing matches: the converted path, for the open to fail on.
  EXPECT_EQ(resolve_dos_path("NODE2\\DORINFO1.DEF"), "NODE2/DORINFO1.DEF");
  EXPECT_EQ(resolve_dos_path("C:\\NO-SUCH-DIR\\DORINFO1.DEF"), "/NO-SUCH-DIR/DORINFO1.DEF");
  EXPECT_EQ(resolve_dos_path("\\DORINFO1.DEF"), "/DORINFO1.DEF");
}

TEST_F(DosFileTest, DirectoryThatCannotBeListedLeavesThePathAsWritten) {
  std::filesystem::create_directory("Node1");
  write_file("Node1/dorinfo1.def", "x");
  sim.disk.fail(FileOp::list, 0, EACCES);
  // The converted path, which the open then fails on as for a missing file.
  EXPECT_EQ(resolve_dos_path("NODE1\\DORINFO1.DEF"), "NODE1/DORINFO1.DEF");
  EXPECT_EQ(host().files().open("NODE1/DORINFO1.DEF", OpenMode::read), nullptr);
  EXPECT_GE(sim.disk.count(FileOp::list), 1);
}

}  // namespace
}  // namespace qsotrak
