/*
 * QSOTRAK.CFG and DORINFO1.DEF are written with chosen lines, and the globals door_config,
 * drop_file and session_time_cap are checked after reading them. Configuration cases go through
 * read_setup, which reads the settings first because they name the drop file; cases about a single
 * drop file line use read_drop and need no configuration. Both files are read into lines of
 * limited room, so many cases pin down what an overlong or unfinished line does to its own value
 * and to the lines behind it.
 */
#include "door/door_config.h"

#include <string>
#include <vector>

#include "support/door_fixture.h"
#include "support/dos_lines.h"

namespace qsotrak {
namespace {

// A drop file of twelve lines; `changes` replaces lines by their number.
std::string drop_lines(const std::vector<std::pair<int, std::string>>& changes) {
  // In order: the BBS, the sysop's first and last name, the port, the line settings, a line that
  // no test here checks, the user's first and last name, the city, graphics, security level and
  // minutes left.
  std::vector<std::string> lines = {"TEST BBS", "JOE",   "SYSOPSON", "COM1",
                                    "2400 BAUD,N,8,1", "0", "JOHN", "SMITH",
                                    "ANYTOWN, USA", "1", "100", "60"};
  for (const auto& [number, text] : changes) lines[number - 1] = text;
  return dos_lines(lines);
}

class DoorConfigTest : public DoorTest {
 protected:
  DropFileRead read_drop(const std::string& bytes) {
    write_file("DORINFO1.DEF", bytes);
    return read_drop_file("DORINFO1.DEF");
  }
  // QSOTRAK.CFG, which must be read, then the drop file it names.
  DropFileRead read_setup() {
    // A non-fatal check, because GoogleTest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(read_door_config(), ConfigRead::read);
    return read_configured_drop_file();
  }
};

TEST_F(DoorConfigTest, DirectoryLineGivesTheDropFilePath) {
  struct Case {
    std::string dir, path;
  } cases[] = {
      {"C:\\BBS", "C:\\BBS\\DORINFO1.DEF"},
      {"C:\\BBS\\", "C:\\BBS\\DORINFO1.DEF"},
      {"", "\\DORINFO1.DEF"},
  };
  for (const auto& c : cases) {
    write_file("QSOTRAK.CFG", dos_lines({"Title", c.dir, "RTTY", "01/01/26"}));
    // No drop file is there to be read, but the path is stored by read_door_config before anything
    // looks for it. An empty directory line gives just the backslash and the name.
    EXPECT_EQ(read_setup(), DropFileRead::cannot_open) << c.dir;
    EXPECT_STREQ(door_config.drop_file_path, c.path.c_str()) << c.dir;
  }
}

TEST_F(DoorConfigTest, ReadsBothFilesAndFixesTheTimeCap) {
  write_config("My Board", "RTTY", "03/15/26");
  write_drop_file("JOHN", "SMITH", 2, 9600, 1, 42);
  EXPECT_EQ(read_setup(), DropFileRead::read);
  EXPECT_STREQ(door_config.board_title, "My Board");
  EXPECT_EQ(door_config.drop_file_path, dir + "\\DORINFO1.DEF");
  EXPECT_STREQ(door_config.eighth_mode, "RTTY");
  EXPECT_STREQ(door_config.begin_date, "03/15/26");
  // The cap comes from a constant in read_door_config, not from either file; the 42 minutes of the
  // drop file stay separate.
  EXPECT_EQ(session_time_cap, 15);
  EXPECT_STREQ(drop_file.bbs_name, "TEST BBS");
  EXPECT_STREQ(drop_file.user_first, "JOHN");
  EXPECT_STREQ(drop_file.user_last, "SMITH");
  EXPECT_STREQ(drop_file.city, "ANYTOWN, USA");
  EXPECT_EQ(drop_file.com_port, 2);
  EXPECT_EQ(drop_file.baud_rate, 9600u);
  EXPECT_EQ(drop_file.graphics, 1);
  EXPECT_EQ(drop_file.security_level, 100);
  EXPECT_EQ(drop_file.minutes_left, 42);
}

TEST_F(DoorConfigTest, DropFileNameIsFoundWithoutRegardToCase) {
  write_config();
  std::string bytes = drop_lines({});
  // The configuration asks for DORINFO1.DEF in capitals, which on Linux is another name than this
  // one.
  write_file("dorinfo1.def", bytes);
  EXPECT_EQ(read_setup(), DropFileRead::read);
  EXPECT_STREQ(drop_file.user_first, "JOHN");
}

TEST_F(DoorConfigTest, MissingFilesSetWhatTheySay) {
  // The function returns before its first assignment, so even the time cap keeps its 0.
  EXPECT_EQ(read_door_config(), ConfigRead::cannot_open);
  EXPECT_EQ(door_config.drop_file_path[0], '\0');
  EXPECT_EQ(session_time_cap, 0);

  // Now the settings can be read but the directory they name does not exist: door_config and the
  // cap are filled, drop_file is not.
  write_file("QSOTRAK.CFG", dos_lines({"Title", "C:\\NOWHERE", "RTTY", "01/01/26"}));
  EXPECT_EQ(read_setup(), DropFileRead::cannot_open);
  EXPECT_STREQ(door_config.board_title, "Title");
  EXPECT_EQ(session_time_cap, 15);
  EXPECT_EQ(drop_file.user_first[0], '\0');
  EXPECT_EQ(drop_file.minutes_left, 0);
}

TEST_F(DoorConfigTest, LastLineWithoutNewlineLosesItsLastCharacter) {
  write_file("QSOTRAK.CFG", "Title\r\n" + dir + "\r\nRTTY\r\n01/01/26");
  std::string drop = drop_lines({});
  // Takes off the CR and LF of the last line. The reader gives up one character at the end of a
  // line whether or not it is a newline, so "60" is read as 6 and the date above loses its final
  // digit.
  drop.resize(drop.size() - 2);  // no line end after "60"
  write_file("DORINFO1.DEF", drop);
  EXPECT_EQ(read_setup(), DropFileRead::read);
  EXPECT_STREQ(door_config.begin_date, "01/01/2");
  EXPECT_EQ(drop_file.minutes_left, 6);
}

TEST_F(DoorConfigTest, LongConfigurationValuesAreCutToTheirFields) {
  std::string long_dir = "C:\\" + std::string(72, 'D');  // 75 characters
  write_file("QSOTRAK.CFG", dos_lines({"Title", long_dir, "ABCDEFGHIJKLMNO", "01/01/2026XYZ"}));
  EXPECT_EQ(read_setup(), DropFileRead::cannot_open);
  // 75 characters and the 13 of the backslash and file name make 88; the field keeps 80 and ends
  // in "\DORI".
  EXPECT_EQ(std::string(door_config.drop_file_path),
            (long_dir + "\\DORINFO1.DEF").substr(0, 80));
  EXPECT_STREQ(door_config.eighth_mode, "ABCDEFGHIJ");
  EXPECT_STREQ(door_config.begin_date, "01/01/2026");

  // A title of more than 79 characters loses its 80th, and its rest becomes
  // the next line.
  std::string title = std::string(79, 'T') + "X" + "REST";
  // The first line has 84 characters. 79 are kept, the X is lost in the place of the newline, and
  // REST becomes the directory. Each later value moves down one field, and the date is not read at
  // all, since four lines are already filled.
  write_file("QSOTRAK.CFG", dos_lines({title, "C:\\BBS", "RTTY", "01/01/26"}));
  EXPECT_EQ(read_setup(), DropFileRead::cannot_open);
  EXPECT_EQ(std::string(door_config.board_title), std::string(79, 'T'));
  EXPECT_STREQ(door_config.drop_file_path, "REST\\DORINFO1.DEF");
  EXPECT_STREQ(door_config.eighth_mode, "C:\\BBS");
  EXPECT_STREQ(door_config.begin_date, "RTTY");
}

TEST_F(DoorConfigTest, ComPortIsTheLastCharacterOfLineFour) {
  struct Case {
    const char* line;
    int16_t port;
  } cases[] = {{"COM2", 2}, {"COM4", 4}, {"COM0", 0}, {"COM2:", 0}, {"", 0}, {"7", 7}};
  // "COM2:" gives 0 because its last character is the colon, not a digit; a lone "7" is enough for
  // port 7.
  for (const auto& c : cases) {
    ASSERT_EQ(read_drop(drop_lines({{4, c.line}})), DropFileRead::read);
    EXPECT_EQ(drop_file.com_port, c.port) << c.line;
  }
}

TEST_F(DoorConfigTest, LineSettingsAreSplitIntoWords) {
  struct Case {
    const char* line;
    uint32_t baud;
    int16_t parity, data_bits, stop_bits;
  } cases[] = {
      {"38400 BAUD,N,8,1", 38400, 0, 8, 1},
      {"2400,BAUD,E,7,2", 2400, 2, 7, 2},
      {" 1200 , BAUD , O , 7 , 1", 1200, 1, 7, 1},
      {"115200 BAUD,N,8,1", 115200 & 0xFFFF, 0, 8, 1},
      {"9600 BAUD,X,8,1", 9600, 0, 8, 1},
      {"9600 BAUD,n,8,1", 9600, 0, 8, 1},
      {"9600", 9600, 0, 0, 0},
      {"", 0, 0, 0, 0},
  };
  // Blanks and commas both separate words, so the first two rows are split alike. The baud rate is
  // kept to 16 bits: 115200 - 65536 = 49664. A parity letter that is neither O nor E gives 0, and
  // so does each setting whose word is absent.
  for (const auto& c : cases) {
    ASSERT_EQ(read_drop(drop_lines({{5, c.line}})), DropFileRead::read);
    EXPECT_EQ(drop_file.baud_rate, c.baud) << c.line;
    EXPECT_EQ(drop_file.parity, c.parity) << c.line;
    EXPECT_EQ(drop_file.data_bits, c.data_bits) << c.line;
    EXPECT_EQ(drop_file.stop_bits, c.stop_bits) << c.line;
  }
}

TEST_F(DoorConfigTest, LastNameWordsAreJoinedWithOneBlank) {
  struct Case {
    const char* line;
    const char* name;
  } cases[] = {
      {"  VAN,  DYKE  ", "VAN DYKE"},
      {"SMITH", "SMITH"},
      {"A B,,C", "A B C"},
      {" , ,", ""},
      {"", ""},
  };
  // A run of commas and blanks counts as one separator, and those at either end are dropped, so "
  // , ," holds no word and gives an empty name.
  for (const auto& c : cases) {
    ASSERT_EQ(read_drop(drop_lines({{8, c.line}})), DropFileRead::read);
    EXPECT_STREQ(drop_file.user_last, c.name) << c.line;
  }
}

TEST_F(DoorConfigTest, SysopFirstNameTakesBothNamesOfTheSysop) {
  struct Case {
    const char* first;
    bool is_sysop;
  } cases[] = {{"SYSOP", true}, {"sysop", true}, {"SySoP", true},
               {"SYSOP ", false}, {"SYSOPS", false}, {" SYSOP", false}};
  for (const auto& c : cases) {
    ASSERT_EQ(read_drop(drop_lines({{2, "JOE"}, {3, "  OLD,SYSOP"}, {7, c.first}})), DropFileRead::read);
    if (c.is_sysop) {
      EXPECT_STREQ(drop_file.user_first, "JOE") << c.first;
      EXPECT_STREQ(drop_file.user_last, "  OLD,SYSOP") << c.first;  // line 3 as read
    } else {
      EXPECT_STREQ(drop_file.user_first, c.first) << c.first;
      EXPECT_STREQ(drop_file.user_last, "SMITH") << c.first;
    }
  }
}

TEST_F(DoorConfigTest, NumbersAreReadAsDecimalText) {
  struct Case {
    const char* text;
    int16_t graphics;
    int32_t security, minutes;
  } cases[] = {
      {" \t-1x", -1, -1, -1},
      {"+7 8", 7, 7, 7},
      {"abc", 0, 0, 0},
      {"- 5", 0, 0, 0},
      {"40000", -25536, -25536, 40000},  // the security level is a 16-bit value
  };
  for (const auto& c : cases) {
    // Leading blanks and tabs are skipped and reading stops at the first character that is not a
    // digit; a sign must stand directly before its digits, so "- 5" is 0. 40000 wraps to 40000 -
    // 65536 = -25536 in the two 16-bit values, while the minutes keep it.
    ASSERT_EQ(read_drop(drop_lines({{10, c.text}, {11, c.text}, {12, c.text}})), DropFileRead::read);
    EXPECT_EQ(drop_file.graphics, c.graphics) << c.text;
    EXPECT_EQ(drop_file.security_level, c.security) << c.text;
    EXPECT_EQ(drop_file.minutes_left, c.minutes) << c.text;
  }
}

TEST_F(DoorConfigTest, OverlongDropFileLineShiftsEveryLaterLine) {
  std::string bbs = std::string(48, 'B') + "XY";  // 50 characters
  ASSERT_EQ(read_drop(drop_lines({{1, bbs}})), DropFileRead::read);
  EXPECT_EQ(std::string(drop_file.bbs_name), std::string(48, 'B'));
  EXPECT_STREQ(drop_file.sysop_first, "Y");
  EXPECT_STREQ(drop_file.sysop_last, "JOE");
  EXPECT_EQ(drop_file.com_port, 0);             // "SYSOPSON"
  EXPECT_EQ(drop_file.baud_rate, 0u);           // "COM1"
  EXPECT_STREQ(drop_file.user_first, "0");
  EXPECT_STREQ(drop_file.user_last, "JOHN");
  EXPECT_STREQ(drop_file.city, "SMITH");
  EXPECT_EQ(drop_file.graphics, 0);             // "ANYTOWN, USA"
  EXPECT_EQ(drop_file.security_level, 1);
  EXPECT_EQ(drop_file.minutes_left, 100);

  // 48 characters still fit.
  ASSERT_EQ(read_drop(drop_lines({{1, std::string(48, 'B')}})), DropFileRead::read);
  EXPECT_STREQ(drop_file.sysop_first, "JOE");
  EXPECT_EQ(drop_file.minutes_left, 60);
}

TEST_F(DoorConfigTest, LongNamesAreCutToFortyCharacters) {
  // 46 characters still fit the room of a line, so no later line shifts and only the 40-character
  // fields do the cutting.
  std::string name = std::string(40, 'N') + "OPQRST";
  ASSERT_EQ(read_drop(drop_lines({{2, name}, {3, name}, {7, name}, {8, name}})), DropFileRead::read);
  for (const char* field : {drop_file.sysop_first, drop_file.sysop_last, drop_file.user_first,
                            drop_file.user_last}) {
    EXPECT_EQ(std::string(field), std::string(40, 'N'));
  }
}

TEST_F(DoorConfigTest, ShortDropFileLeavesLaterFieldsEmpty) {
  // Seven lines, then a Ctrl-Z with more text behind it.
  std::string bytes = dos_lines({"TEST BBS", "JOE", "SYSOPSON", "COM1", "2400 BAUD,N,8,1", "0",
                                 "JOHN"}) +
                      "\x1aSMITH\r\nTOWN\r\n1\r\n";
  // A file that ends early is still accepted: the lines that were not there count as empty text,
  // which gives empty names and zero numbers.
  ASSERT_EQ(read_drop(bytes), DropFileRead::read);
  EXPECT_STREQ(drop_file.user_first, "JOHN");
  EXPECT_STREQ(drop_file.user_last, "");
  EXPECT_STREQ(drop_file.city, "");
  EXPECT_EQ(drop_file.graphics, 0);
  EXPECT_EQ(drop_file.minutes_left, 0);
}

}  // namespace
}  // namespace qsotrak
