// The door's own settings (QSOTRAK.CFG) and what the BBS tells it about the
// call (its drop file: a DORINFO*.DEF, a DOOR32.SYS or a DOOR.SYS). Both are
// read once, at the start of a door visit.
#pragma once

#include <cstdint>
#include <optional>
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
  rlogin_socket = 3,  // a socket with rlogin on it, the descriptor line_handle (--rlogin)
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
  uint32_t baud_rate; // 0 means local; a DORINFO file's is its unsigned 16-bit value
  int32_t security_level;
  int32_t minutes_left;
  LineKind line_kind;   // standard_io unless a drop file or option names a handle
  int32_t line_handle;  // the inherited descriptor of a serial line or socket
  int32_t node;         // the BBS's node number, 0 when the drop file gives none
};

// What reading QSOTRAK.CFG came to.
enum class ConfigRead {
  read,         // door_config and session_time_cap are set
  cannot_open,  // QSOTRAK.CFG could not be opened or read; nothing is set
};

// What reading the drop file came to. Only `read` changes drop_file.
enum class DropFileRead {
  read,            // drop_file is filled
  cannot_open,     // no such file, a directory holding none, or a read error
  unknown_format,  // neither a DORINFO file, a DOOR32.SYS nor a DOOR.SYS
  bad_line_handle, // a DOOR32.SYS hands over a serial line or socket whose
                   // handle is not the number of a descriptor
};

extern DoorConfig door_config;
extern DropFileInfo drop_file;
// Minutes; always 15 once read_door_config has read QSOTRAK.CFG.
extern int32_t session_time_cap;
// The drop file last read or tried, as a Linux path.
extern std::string drop_file_used;

// Reads QSOTRAK.CFG from the current directory into door_config and sets
// session_time_cap.
ConfigRead read_door_config();

// The settings of QSOTRAK.CFG in the current directory, for a program that
// keeps them itself; nullopt when it could not be opened or read.
std::optional<DoorConfig> load_door_config();

// Reads the drop file at `dos_path` (a DOS path, resolved for Linux as
// QSOTRAK.CFG's directory is) into drop_file. A directory is searched for
// DORINFO1.DEF, then DOOR32.SYS, then DOOR.SYS, each in any letter case.
// The file's name tells its format, in any letter case: DORINFO*.DEF,
// DOOR32.SYS or DOOR.SYS. A file of any other name is told by its lines: a
// DOOR.SYS when line 1 is COMn:, a DOOR32.SYS when line 1 is 0, 1 or 2 and
// it has at most 11 lines, a DORINFO file when line 4 is COMn.
DropFileRead read_drop_file(const char* dos_path);

// Reads the drop file that QSOTRAK.CFG names: DORINFO1.DEF in its
// directory, or when that is not there a DOOR32.SYS or a DOOR.SYS there.
DropFileRead read_configured_drop_file();

// Why a drop file was not read, for the log: empty for `read` and for
// `cannot_open`, which says it all.
const char* drop_file_refusal(DropFileRead result);

}  // namespace qsotrak
