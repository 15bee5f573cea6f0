#include <string>
#include <vector>

#include "door/door_config.h"
#include "support/door_fixture.h"
#include "support/dos_lines.h"

namespace qsotrak {
namespace {

// What a DOOR32.SYS gives the door: every field that the reader fills.
struct Door32Fields {
  // The table of cases fills these members by position, so a change of their order must be made in
  // every row too.
  std::string first, last, bbs;
  int16_t com_port;
  uint32_t baud;
  int16_t graphics;
  int32_t security, minutes, node;
  LineKind kind;
  int32_t handle;
};

void expect_fields(const Door32Fields& want) {
  EXPECT_STREQ(drop_file.user_first, want.first.c_str());
  EXPECT_STREQ(drop_file.user_last, want.last.c_str());
  EXPECT_STREQ(drop_file.bbs_name, want.bbs.c_str());
  EXPECT_EQ(drop_file.com_port, want.com_port);
  EXPECT_EQ(drop_file.baud_rate, want.baud);
  EXPECT_EQ(drop_file.graphics, want.graphics);
  EXPECT_EQ(drop_file.security_level, want.security);
  EXPECT_EQ(drop_file.minutes_left, want.minutes);
  EXPECT_EQ(drop_file.node, want.node);
  EXPECT_EQ(drop_file.line_kind, want.kind);
  EXPECT_EQ(drop_file.line_handle, want.handle);
  // The file names no sysop, and has no city or line settings.
  EXPECT_STREQ(drop_file.sysop_first, "");
  EXPECT_STREQ(drop_file.sysop_last, "");
  EXPECT_STREQ(drop_file.city, "");
  EXPECT_EQ(drop_file.parity, 0);
  EXPECT_EQ(drop_file.data_bits, 0);
  EXPECT_EQ(drop_file.stop_bits, 0);
}

class Door32FileTest : public DoorTest {
 protected:
  // A local call's eleven lines; `changes` replaces lines by their number.
  static std::vector<std::string> lines(const std::vector<std::pair<int, std::string>>& changes) {
    std::vector<std::string> l = {"0",  "0",      "38400",       "Mystic BBS", "17",
                                  "John Smith", "Sparky", "30", "58", "1", "3"};
    // Line numbers count from 1, as in the format's description, and the vector from 0.
    for (const auto& [number, text] : changes) l[number - 1] = text;
    return l;
  }

  // The handle of a line handed over; whether it is open is not the
  // reader's business.
  const std::string handle = "9";
};

TEST_F(Door32FileTest, EveryLineTheDoorUses) {
  const int32_t h = 9;
  struct Case {
    const char* what;
    std::string bytes;
    Door32Fields want;
  };
  const std::string long_name = "JOHN " + std::string(60, 'S');
  const Case cases[] = {
      {"a local call", dos_lines(lines({})),
       {"John", "Smith", "Mystic BBS", 0, 0, 1, 30, 58, 3, LineKind::standard_io, 0}},
      {"a telnet socket handed over",
       dos_lines(lines({{1, "2"}, {2, handle}, {3, "115200"}})),
       {"John", "Smith", "Mystic BBS", 1, 115200, 1, 30, 58, 3, LineKind::telnet_socket, h}},
      {"a serial line handed over", dos_lines(lines({{1, "1"}, {2, handle}, {3, "2400"}})),
       {"John", "Smith", "Mystic BBS", 1, 2400, 1, 30, 58, 3, LineKind::serial, h}},
      {"a comm type that is none of 0, 1 and 2 is a local call",
       dos_lines(lines({{1, "3"}, {2, handle}})),
       {"John", "Smith", "Mystic BBS", 0, 0, 1, 30, 58, 3, LineKind::standard_io, 0}},
      {"emulation 0 is plain text", dos_lines(lines({{10, "0"}})),
       {"John", "Smith", "Mystic BBS", 0, 0, 0, 30, 58, 3, LineKind::standard_io, 0}},
      {"Avatar, RIP and the most graphics are ANSI too", dos_lines(lines({{10, "4"}})),
       {"John", "Smith", "Mystic BBS", 0, 0, 1, 30, 58, 3, LineKind::standard_io, 0}},
      {"bad numbers are 0",
       dos_lines(lines({{8, "high"}, {9, "-"}, {10, "ANSI"}, {11, "x3"}})),
       {"John", "Smith", "Mystic BBS", 0, 0, 0, 0, 0, 0, LineKind::standard_io, 0}},
      {"a one-word real name has no last name", dos_lines(lines({{6, "Madonna"}})),
       {"Madonna", "", "Mystic BBS", 0, 0, 1, 30, 58, 3, LineKind::standard_io, 0}},
      {"the real name is split at its first blank",
       dos_lines(lines({{6, "  Anna  van der  Berg "}})),
       {"Anna", "van der Berg", "Mystic BBS", 0, 0, 1, 30, 58, 3, LineKind::standard_io, 0}},
      {"the file names no sysop: SYSOP is a name like any other",
       dos_lines(lines({{6, "SYSOP"}})),
       {"SYSOP", "", "Mystic BBS", 0, 0, 1, 30, 58, 3, LineKind::standard_io, 0}},
      {"over-long lines are cut to their fields and move no later line",
       dos_lines(lines({{4, std::string(300, 'B')}, {6, long_name}})),
       {"JOHN", std::string(40, 'S'), std::string(80, 'B'), 0, 0, 1, 30, 58, 3,
        LineKind::standard_io, 0}},
      {"a first name of more than 40 characters is cut",
       dos_lines(lines({{6, std::string(45, 'J') + " SMITH"}})),
       {std::string(40, 'J'), "SMITH", "Mystic BBS", 0, 0, 1, 30, 58, 3, LineKind::standard_io,
        0}},
      {"missing lines are empty", dos_lines({"0", "0", "0", "Mystic BBS", "17", "John Smith"}),
       {"John", "Smith", "Mystic BBS", 0, 0, 0, 0, 0, 0, LineKind::standard_io, 0}},
      {"LF line ends, a last line without one, a Ctrl-Z and more behind it",
       "0\n0\n0\nBBS\n1\nJohn Smith\nJS\n10\n20\n1\n7\x1a" "99\n",
       {"John", "Smith", "BBS", 0, 0, 1, 10, 20, 7, LineKind::standard_io, 0}},
      {"lines after the eleventh are passed over",
       dos_lines(lines({})) + "EXTRA\r\n" + dos_lines(lines({{6, "Mary Jones"}})),
       {"John", "Smith", "Mystic BBS", 0, 0, 1, 30, 58, 3, LineKind::standard_io, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drop_file = DropFileInfo{};
    write_file("door32.sys", c.bytes);
    ASSERT_EQ(read_drop_file("door32.sys"), DropFileRead::read);
    expect_fields(c.want);
  }
}

// The name says the format in any letter case, whatever the lines hold.
TEST_F(Door32FileTest, NameInAnyLetterCase) {
  // The three names differ only in case, which makes them separate files on Linux.
  for (const char* name : {"DOOR32.SYS", "door32.sys", "Door32.Sys"}) {
    SCOPED_TRACE(name);
    drop_file = DropFileInfo{};
    // Twelve lines: a file of another name would not be taken for one.
    write_file(name, dos_lines(lines({{6, "Mary Jones"}})) + "EXTRA\r\n");
    ASSERT_EQ(read_drop_file(name), DropFileRead::read);
    EXPECT_STREQ(drop_file.user_first, "Mary");
    EXPECT_STREQ(drop_file.user_last, "Jones");
    // Removed so that the next name is looked up alone; with the search ignoring case, a file left
    // over here could be found in its place.
    std::remove(name);
  }
}

// The handle of a line handed over is the number of a descriptor and
// nothing else; what that descriptor is, is looked at when the line is set
// up. Anything else is refused, and nothing of the file is taken.
TEST_F(Door32FileTest, HandleMustBeADescriptorNumber) {
  struct Case {
    const char* handle;
    int32_t value;  // -1: refused
  } cases[] = {{"7", 7},   {"0", 0},     {" 12\t", 12}, {"2147483647", 2147483647},
               {"", -1},   {"abc", -1},  {"5x", -1},     {"x5", -1},
               {"-1", -1}, {"+5", -1},   {"5 6", -1},    {"2147483648", -1},
               {"99999999999999999999", -1}};
  for (const char* type : {"1", "2"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(type) + " \"" + c.handle + "\"");
      drop_file = DropFileInfo{};
      write_file("DOOR32.SYS", dos_lines(lines({{1, type}, {2, c.handle}})));
      if (c.value < 0) {
        EXPECT_EQ(read_drop_file("DOOR32.SYS"), DropFileRead::bad_line_handle);
        EXPECT_STREQ(drop_file.user_first, "");
        EXPECT_EQ(drop_file.line_kind, LineKind::standard_io);
      } else {
        ASSERT_EQ(read_drop_file("DOOR32.SYS"), DropFileRead::read);
        EXPECT_EQ(drop_file.line_handle, c.value);
      }
    }
  }
  // A local call names no line, so its handle is never looked at.
  write_file("DOOR32.SYS", dos_lines(lines({{1, "0"}, {2, "abc"}})));
  EXPECT_EQ(read_drop_file("DOOR32.SYS"), DropFileRead::read);
  EXPECT_EQ(drop_file.line_kind, LineKind::standard_io);
}

}  // namespace
}  // namespace qsotrak
