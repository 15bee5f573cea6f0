// The door's own settings (QSOTRAK.CFG) and what the BBS tells it about the
// call (DORINFO1.DEF). Both are read once, at the start of a door visit.
#pragma once

#include <cstdint>
#include <string>

namespace qsotrak {

struct DoorConfig {
  char board_title[81];     // line 1, at most 79 characters
  char drop_file_path[81];  // line 2, a backslash, then "DORINFO1.DEF"
  char eighth_mode[11];     // line 3, the eighth mode's name
  char begin_date[11];      // line 4, MM/DD/YY
};

// How the BBS hands the caller's line to the door.
enum class LineKind : int16_t {
  standard_io = 0,    // the door's standard input and output (the default)
  serial = 1,         // an open serial line, the descriptor line_handle
  telnet_socket = 2,  // a socket with telnet on it, the descriptor line_handle
};

struct DropFileInfo {
  char bbs_name[81];
  char sysop_first[41];
  char sysop_last[41];
  char user_first[41];
  char user_last[41];
  char city[81];
  int16_t com_port;   // 0 local, 1..4 COM1..COM4
  int16_t data_bits;
  int16_t parity;     // 0 none, 1 odd, 2 even
  int16_t stop_bits;
  int16_t graphics;   // 1 or more: the caller's terminal understands ANSI
  uint32_t baud_rate; // unsigned 16-bit value; 0 means local
  int32_t security_level;
  int32_t minutes_left;
  LineKind line_kind;   // standard_io unless a drop file or option names a handle
  int32_t line_handle;  // the inherited descriptor of a serial line or socket
};

extern DoorConfig door_config;
extern DropFileInfo drop_file;
// Minutes; always 15 once read_door_setup has run.
extern int32_t session_time_cap;
// The drop file that read_drop_file last read or tried, as a Linux path.
extern std::string drop_file_used;

// Reads QSOTRAK.CFG from the current directory into door_config, sets
// session_time_cap, then reads the drop file it names. Returns 0 when both
// were read, 1 when QSOTRAK.CFG cannot be opened (nothing set), -1 when the
// drop file cannot be opened (door_config set, drop_file left empty).
// A `drop_file_override` that is not empty is read instead of the drop
// file QSOTRAK.CFG names: a drop file of any name, or a directory holding
// DORINFO1.DEF, with the same rules for DOS paths and letter case.
int16_t read_door_setup(const std::string& drop_file_override = "");

// Reads the drop file at `dos_path` (a DOS path, resolved for Linux) into
// drop_file. Returns 0, or -1 when it cannot be opened.
int16_t read_drop_file(const char* dos_path);

}  // namespace qsotrak
