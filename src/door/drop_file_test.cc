// Which drop file a visit reads, and as which format.
#include <filesystem>
#include <string>
#include <vector>

#include "door/door_config.h"
#include "door/drop_file_readers.h"
#include "platform/sim_files.h"
#include "support/door_fixture.h"
#include "support/dos_lines.h"

namespace qsotrak {
namespace {

// One caller, MARY JONES, in each format.
std::vector<std::string> dorinfo_lines() {
  return {"DORINFO BBS", "JOE", "SYSOP", "COM0", "0 BAUD,N,8,1", "0",
          "MARY",        "JONES", "TOWN", "1",    "10",           "30"};
}
const std::string DORINFO = dos_lines(dorinfo_lines());
const std::string DOOR32 =
    dos_lines({"0", "0", "0", "DOOR32 BBS", "1", "MARY JONES", "MJ", "10", "30", "1", "1"});
std::string doorsys_text() {
  std::vector<std::string> lines(31, "0");
  lines[0] = "COM0:";
  lines[9] = "MARY JONES";
  lines[10] = "DOOR.SYS TOWN";
  return dos_lines(lines);
}
const std::string DOORSYS = doorsys_text();

// Which of the three was read, by what only that one gives; empty when none.
std::string format_read() {
  if (std::string(drop_file.sysop_first) == "JOE") return "DORINFO";
  if (std::string(drop_file.bbs_name) == "DOOR32 BBS") return "DOOR32";
  if (std::string(drop_file.city) == "DOOR.SYS TOWN") return "DOOR.SYS";
  return "";
}

// DORINFO lines with line `number` changed.
std::string dorinfo_with(int number, const std::string& text) {
  std::vector<std::string> lines = dorinfo_lines();
  lines[static_cast<size_t>(number - 1)] = text;
  return dos_lines(lines);
}

class DropFileTest : public DoorTest {
 protected:
  // Reads the file `name` holding `bytes`, from a clean start.
  DropFileRead read_as(const std::string& name, const std::string& bytes) {
    drop_file = DropFileInfo{};
    write_file(name, bytes);
    const DropFileRead result = read_drop_file(name.c_str());
    std::filesystem::remove(name);
    return result;
  }
};

TEST_F(DropFileTest, NameTellsTheFormatInAnyLetterCase) {
  struct Case {
    const char* name;
    DropFileFormat format;
  } cases[] = {
      {"DORINFO1.DEF", DropFileFormat::dorinfo}, {"dorinfo2.def", DropFileFormat::dorinfo},
      {"DorInfoA.Def", DropFileFormat::dorinfo}, {"DORINFO.DEF", DropFileFormat::dorinfo},
      {"DOOR32.SYS", DropFileFormat::door32},    {"door32.sys", DropFileFormat::door32},
      {"DOOR.SYS", DropFileFormat::doorsys},     {"Door.Sys", DropFileFormat::doorsys},
      {"DORINFO1.TXT", DropFileFormat::unknown}, {"XDOOR.SYS", DropFileFormat::unknown},
      {"DOOR32.SYS.OLD", DropFileFormat::unknown}, {"NODE7.DEF", DropFileFormat::unknown},
      {"", DropFileFormat::unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(format_by_name(c.name), c.format) << c.name;

  // The name wins over the lines: a DOOR32.SYS's lines in DORINFO1.DEF are
  // read as a DORINFO file, and line 7, "MJ", is the first name.
  ASSERT_EQ(read_as("dorinfo1.def", DOOR32), DropFileRead::read);
  EXPECT_STREQ(drop_file.user_first, "MJ");
}

// A file of any other name is told by its lines.
TEST_F(DropFileTest, OtherNamesAreToldByTheirLines) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string format;  // as format_read says; empty: refused as unknown
  } cases[] = {
      {"DORINFO: line 4 is COMn", DORINFO, "DORINFO"},
      {"DORINFO: line 4 is com12", dorinfo_with(4, "com12"), "DORINFO"},
      {"DOOR32.SYS: line 1 is 0", DOOR32, "DOOR32"},
      {"DOOR32.SYS: line 1 is 0, fewer lines", "0\r\n0\r\n0\r\nDOOR32 BBS\r\n1\r\nMARY JONES\r\n",
       "DOOR32"},
      {"DOOR.SYS: line 1 is COMn:", DOORSYS, "DOOR.SYS"},
      {"twelve lines whose first is 0 and fourth COM1 are a DORINFO file", dorinfo_with(1, "0"),
       "DORINFO"},
      {"twelve lines whose first is 0, and no COM on line 4", DOOR32 + "ONE MORE\r\n", ""},
      {"line 1 is 3", "3" + DOOR32.substr(1), ""},
      {"line 1 is COM0 without its colon, line 4 no COM port",
       DOORSYS.substr(0, 4) + DOORSYS.substr(5), ""},
      {"line 1 is COM0: with a blank after it", "COM0: " + DOORSYS.substr(5), ""},
      {"line 4 is COM1:", dorinfo_with(4, "COM1:"), ""},
      {"line 4 is COM", dorinfo_with(4, "COM"), ""},
      {"a text file", "Hello,\r\nthis is no drop file.\r\n", ""},
      {"an empty file", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DropFileRead result = read_as("NODE7.DRP", c.bytes);
    if (c.format.empty()) {
      EXPECT_EQ(result, DropFileRead::unknown_format);
      EXPECT_STREQ(drop_file.user_first, "");  // nothing taken
    } else {
      EXPECT_EQ(result, DropFileRead::read);
      EXPECT_STREQ(drop_file.user_first, "MARY");
      EXPECT_EQ(format_read(), c.format);
    }
  }
}

// A directory, named with -d or on QSOTRAK.CFG's line 2, is searched for
// DORINFO1.DEF, then DOOR32.SYS, then DOOR.SYS, each in any letter case.
TEST_F(DropFileTest, DirectoryIsSearchedForEachFormatInItsOrder) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;  // in node/
    std::string read;                                       // the file read
  } cases[] = {
      {{{"DORINFO1.DEF", DORINFO}}, "DORINFO1.DEF"},
      {{{"dorinfo1.def", DORINFO}}, "dorinfo1.def"},
      {{{"DOOR32.SYS", DOOR32}}, "DOOR32.SYS"},
      {{{"door32.sys", DOOR32}}, "door32.sys"},
      {{{"DOOR.SYS", DOORSYS}}, "DOOR.SYS"},
      {{{"door.sys", DOORSYS}}, "door.sys"},
      {{{"door.sys", DOORSYS}, {"door32.sys", DOOR32}}, "door32.sys"},
      {{{"door.sys", DOORSYS}, {"door32.sys", DOOR32}, {"DORINFO1.DEF", DORINFO}}, "DORINFO1.DEF"},
      // Only DORINFO1.DEF is looked for among the DORINFO files.
      {{{"DORINFO2.DEF", DORINFO}, {"DOOR.SYS", DOORSYS}}, "DOOR.SYS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    std::filesystem::remove_all("node");
    std::filesystem::create_directory("node");
    for (const auto& [name, bytes] : c.files) write_file("node/" + name, bytes);
    const std::string want = c.read == "DORINFO1.DEF" || c.read == "dorinfo1.def" ? "DORINFO"
                             : c.read == "DOOR32.SYS" || c.read == "door32.sys" ? "DOOR32"
                                                                                 : "DOOR.SYS";
    for (const char* named : {"node", "node\\", "NODE/"}) {
      drop_file = DropFileInfo{};
      EXPECT_EQ(read_drop_file(named), DropFileRead::read) << named;
      EXPECT_EQ(drop_file_used, "node/" + c.read) << named;
      EXPECT_EQ(format_read(), want) << named;
    }
    drop_file = DropFileInfo{};
    write_file("QSOTRAK.CFG", dos_lines({"Title", dir + "\\node", "RTTY", "01/01/26"}));
    ASSERT_EQ(read_door_config(), ConfigRead::read);
    EXPECT_EQ(read_configured_drop_file(), DropFileRead::read);
    EXPECT_EQ(drop_file_used, dir + "/node/" + c.read);
    EXPECT_EQ(format_read(), want);
  }
}

TEST_F(DropFileTest, DirectoryHoldingNoneIsNotRead) {
  std::filesystem::create_directory("node");
  write_file("node/DORINFO2.DEF", DORINFO);
  EXPECT_EQ(read_drop_file("node"), DropFileRead::cannot_open);
  EXPECT_EQ(drop_file_used, "node");
  // The configuration's drop file is named as QSOTRAK.CFG gives it.
  write_file("QSOTRAK.CFG", dos_lines({"Title", "node", "RTTY", "01/01/26"}));
  ASSERT_EQ(read_door_config(), ConfigRead::read);
  EXPECT_EQ(read_configured_drop_file(), DropFileRead::cannot_open);
  EXPECT_EQ(drop_file_used, "node/DORINFO1.DEF");
  EXPECT_STREQ(drop_file.user_first, "");
}

// A directory that cannot be listed finds no name in another letter case.
TEST_F(DropFileTest, DirectoryThatCannotBeListed) {
  std::filesystem::create_directory("node");
  write_file("node/door32.sys", DOOR32);
  sim.disk.fail(FileOp::list, 0);
  EXPECT_EQ(read_drop_file("node"), DropFileRead::cannot_open);
  sim.disk.clear_faults();
  EXPECT_EQ(read_drop_file("node"), DropFileRead::read);
  EXPECT_EQ(format_read(), "DOOR32");
}

TEST_F(DropFileTest, ReadErrorIsNotARead) {
  for (const char* name : {"DORINFO1.DEF", "DOOR32.SYS", "DOOR.SYS", "NODE7.DRP"}) {
    SCOPED_TRACE(name);
    sim.disk.fail(FileOp::read, 1, EIO, name);
    EXPECT_EQ(read_as(name, DOOR32), DropFileRead::cannot_open);
    EXPECT_STREQ(drop_file.user_first, "");
    sim.disk.clear_faults();
  }
}

TEST_F(DropFileTest, RefusalsSayWhy) {
  EXPECT_STREQ(drop_file_refusal(DropFileRead::unknown_format),
               "not a DORINFO, DOOR32.SYS or DOOR.SYS drop file");
  EXPECT_STREQ(drop_file_refusal(DropFileRead::bad_line_handle),
               "the handle of the serial line or socket that it hands over is not a descriptor number");
  EXPECT_STREQ(drop_file_refusal(DropFileRead::cannot_open), "");
  EXPECT_STREQ(drop_file_refusal(DropFileRead::read), "");
}

}  // namespace
}  // namespace qsotrak
