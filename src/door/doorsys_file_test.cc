/*
 * Writes DOOR.SYS files, reads them with read_drop_file and compares the shared drop_file with
 * what each should give. A table of cases starts from one base file and its expected fields, and
 * each case states only its differences from them. The cases cover bad numbers, cut and missing
 * lines, the sysop rule and line ends. A second test shows that the file's name alone is enough to
 * choose the format.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "door/door_config.h"
#include "support/door_fixture.h"
#include "support/dos_lines.h"

namespace qsotrak {
namespace {

// A DOOR.SYS of `count` lines (31 or 52) as a BBS writes it; `changes`
// replaces lines by their number. The lines the door does not use hold
// what BBSes put there.
std::vector<std::string> doorsys(int count, const std::vector<std::pair<int, std::string>>& changes) {
  // All 52 lines are listed, so an entry's place is its line number: John Smith is 10, GR is 20,
  // Joe Sysop is 35.
  std::vector<std::string> l = {
      "COM1:", "38400", "8", "2", "38400", "Y", "Y", "Y", "Y", "John Smith",
      "Anytown, USA", "555 123-4567", "555 987-6543", "SECRET", "30", "12", "01/20/26",
      "3600", "60", "GR", "23", "Y", "1,2,3", "7", "01/31/26", "17", "Z", "0", "0", "0", "0",
      // The 52-line form goes on:
      "0", "0", "0", "Joe Sysop", "Sparky", "00:00", "Y", "N", "Y", "7", "0", "01/20/26",
      "12:00", "12:30", "0", "0", "0", "0", "John Smith's note", "0", "0"};
  l.resize(static_cast<size_t>(count));
  for (const auto& [number, text] : changes) l[static_cast<size_t>(number - 1)] = text;
  return l;
}

// What a DOOR.SYS gives the door: every field that the reader fills.
struct DoorSysFields {
  std::string first, last, city;
  int16_t com_port;
  uint32_t baud;
  int16_t graphics;
  // Security is wider here than the 16-bit field it is compared with, so the three can be set to 0
  // in one chained assignment.
  int32_t security, minutes, node;
  std::string sysop_first, sysop_last;
};

class DoorSysFileTest : public DoorTest {};

TEST_F(DoorSysFileTest, EveryLineTheDoorUses) {
  struct Case {
    const char* what;
    std::string bytes;
    DoorSysFields want;
  };
  const DoorSysFields base{"John", "Smith", "Anytown, USA", 1, 38400, 1, 30, 60, 2, "Joe", "Sysop"};
  // Each call edits its own copy of base, so no case affects another.
  auto with = [&](auto change) {
    DoorSysFields f = base;
    change(f);
    return f;
  };
  const Case cases[] = {
      {"52 lines", dos_lines(doorsys(52, {})), base},
      {"31 lines: no sysop", dos_lines(doorsys(31, {})),
       with([](DoorSysFields& f) { f.sysop_first = f.sysop_last = ""; })},
      {"COM0: is a local call", dos_lines(doorsys(52, {{1, "COM0:"}})),
       with([](DoorSysFields& f) { f.com_port = 0; })},
      {"COM2:", dos_lines(doorsys(52, {{1, "com2:"}})),
       with([](DoorSysFields& f) { f.com_port = 2; })},
      {"a line 1 without COM is a local call", dos_lines(doorsys(52, {{1, "LOCAL"}})),
       with([](DoorSysFields& f) { f.com_port = 0; })},
      {"rates above 16 bits", dos_lines(doorsys(52, {{2, "115200"}})),
       with([](DoorSysFields& f) { f.baud = 115200; })},
      {"RIP is ANSI", dos_lines(doorsys(52, {{20, "RIP"}})), base},
      {"gr in lower case, blanks around it", dos_lines(doorsys(52, {{20, " gr "}})), base},
      {"NG is plain text", dos_lines(doorsys(52, {{20, "NG"}})),
       with([](DoorSysFields& f) { f.graphics = 0; })},
      {"7E is plain text", dos_lines(doorsys(52, {{20, "7E"}})),
       with([](DoorSysFields& f) { f.graphics = 0; })},
      {"GRX is plain text", dos_lines(doorsys(52, {{20, "GRX"}})),
       with([](DoorSysFields& f) { f.graphics = 0; })},
      {"bad numbers are 0",
       dos_lines(doorsys(52, {{2, "fast"}, {4, "-3"}, {15, "high"}, {19, ""}})),
       with([](DoorSysFields& f) { f.baud = f.node = f.security = f.minutes = 0; })},
      {"the security level is a 16-bit value", dos_lines(doorsys(52, {{15, "40000"}})),
       with([](DoorSysFields& f) { f.security = -25536; })},
      {"a one-word name has no last name", dos_lines(doorsys(52, {{10, "MADONNA"}})),
       with([](DoorSysFields& f) { f.first = "MADONNA", f.last = ""; })},
      {"the name is split at its first blank",
       dos_lines(doorsys(52, {{10, " Anna  van, der Berg "}})),
       with([](DoorSysFields& f) { f.first = "Anna", f.last = "van der Berg"; })},
      {"the caller named SYSOP takes the sysop's names",
       dos_lines(doorsys(52, {{10, "sysop"}})), with([](DoorSysFields& f) {
         // The sysop fields stay as in base; only the caller's names are replaced.
         f.first = "Joe", f.last = "Sysop";
       })},
      {"SYSOP with a last name is the sysop too",
       dos_lines(doorsys(52, {{10, "SYSOP PERSON"}, {35, "Ann"}})), with([](DoorSysFields& f) {
         // Ann is a single word, so the sysop's last name is empty, and that empty name replaces
         // PERSON as well.
         f.first = f.sysop_first = "Ann", f.last = f.sysop_last = "";
       })},
      {"SYSOPS is not the sysop", dos_lines(doorsys(52, {{10, "SYSOPS X"}})),
       with([](DoorSysFields& f) { f.first = "SYSOPS", f.last = "X"; })},
      {"a 31-line file names no sysop to take",
       dos_lines(doorsys(31, {{10, "SYSOP"}})), with([](DoorSysFields& f) {
         // With fewer than 35 lines the reader never applies the sysop rule, so the caller keeps
         // the name SYSOP.
         f.first = "SYSOP", f.last = f.sysop_first = f.sysop_last = "";
       })},
      {"nor does an empty line 35", dos_lines(doorsys(52, {{10, "SYSOP"}, {35, ""}})),
       with([](DoorSysFields& f) { f.first = "SYSOP", f.last = f.sysop_first = f.sysop_last = ""; })},
      {"over-long lines are cut to their fields and move no later line",
       dos_lines(doorsys(52, {{3, std::string(500, '9')},
                              {10, std::string(50, 'J') + " " + std::string(50, 'S')},
                              {11, std::string(90, 'C')}})),
       with([](DoorSysFields& f) {
         // Of the line's 101 characters the first 80 are 50 J, the blank and 29 S; the first-name
         // field then keeps 40 of the J.
         f.first = std::string(40, 'J'), f.last = std::string(29, 'S');  // 80 characters read
         f.city = std::string(80, 'C');
       })},
      {"missing lines are empty", dos_lines(doorsys(12, {})), with([](DoorSysFields& f) {
         f.security = f.minutes = 0, f.graphics = 0;
         f.sysop_first = f.sysop_last = "";
       })},
      {"LF line ends and a Ctrl-Z, with more behind it",
       "COM3:\n2400\nx\n4\n" + std::string(5, '\n') + "Mary Jones\nTown\n\n\n\n99\n\n\n\n45\nNG\x1a" +
           "\n\nmore\n",
       {"Mary", "Jones", "Town", 3, 2400, 0, 99, 45, 4, "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing first keeps a value from the previous case from passing for one just read.
    drop_file = DropFileInfo{};
    write_file("DOOR.SYS", c.bytes);
    // A failed read leaves drop_file unfilled, so the test stops here instead of reporting every
    // field as wrong.
    ASSERT_EQ(read_drop_file("DOOR.SYS"), DropFileRead::read);
    const DoorSysFields& want = c.want;
    EXPECT_STREQ(drop_file.user_first, want.first.c_str());
    EXPECT_STREQ(drop_file.user_last, want.last.c_str());
    EXPECT_STREQ(drop_file.city, want.city.c_str());
    EXPECT_EQ(drop_file.com_port, want.com_port);
    EXPECT_EQ(drop_file.baud_rate, want.baud);
    EXPECT_EQ(drop_file.graphics, want.graphics);
    // The 16-bit field turns 40000 into 40000 - 65536 = -25536, and the sign is kept in the
    // comparison.
    EXPECT_EQ(drop_file.security_level, want.security);
    EXPECT_EQ(drop_file.minutes_left, want.minutes);
    EXPECT_EQ(drop_file.node, want.node);
    EXPECT_STREQ(drop_file.sysop_first, want.sysop_first.c_str());
    EXPECT_STREQ(drop_file.sysop_last, want.sysop_last.c_str());
    // Nothing else comes from a DOOR.SYS; the caller is on standard input
    // and output.
    EXPECT_STREQ(drop_file.bbs_name, "");
    // This kind also makes read_drop_file skip its check for an inherited open descriptor, so no
    // case has to supply one.
    EXPECT_EQ(drop_file.line_kind, LineKind::standard_io);
    EXPECT_EQ(drop_file.parity, 0);
    EXPECT_EQ(drop_file.data_bits, 0);
  }
}

// The name says the format in any letter case, whatever the lines hold.
TEST_F(DoorSysFileTest, NameInAnyLetterCase) {
  for (const char* name : {"DOOR.SYS", "door.sys", "Door.Sys"}) {
    SCOPED_TRACE(name);
    drop_file = DropFileInfo{};
    write_file(name, dos_lines(doorsys(31, {{1, "0"}, {10, "Mary Jones"}})));
    ASSERT_EQ(read_drop_file(name), DropFileRead::read);
    EXPECT_STREQ(drop_file.user_first, "Mary");
    EXPECT_EQ(drop_file.com_port, 0);
    // Removed so that the next spelling is tried alone; a lookup in any letter case could
    // otherwise find this file again.
    std::remove(name);
  }
}

}  // namespace
}  // namespace qsotrak
