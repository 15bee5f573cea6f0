// A caller whom a member BBS sends over rlogin: the start that the
// connection begins with, read through the host within a time limit, the
// caller's drop-file record made from it, and the answer that lets the
// connection go on or the one line that refuses it.
#pragma once

#include <string>

#include "door/door_config.h"
#include "platform/rlogin.h"

namespace qsotrak {

// How long the start may take to come whole, from the door's first look.
constexpr int RLOGIN_START_SECONDS = 10;

struct RloginStartRead {
  bool whole = false;   // the start came whole, within the limits
  rlogin::Start start;
  std::string failure;  // for the log, when not whole: what was wrong, never a field's text
};

// Reads the start from the line that set_up_line set up, byte by byte,
// sleeping in the host's wait while nothing comes. It is not whole when it
// has not come whole within RLOGIN_START_SECONDS, when a field is longer
// than its limit or holds a control byte, when it does not begin with a
// NUL, when it names no caller, or when the connection ends first.
RloginStartRead read_rlogin_start();

// The member's tag: the server user up to its ':' (what follows is the
// member's secret, which is never logged or shown).
std::string member_tag(const std::string& server_user);

// Whether a terminal type of the start (terminal_type()) speaks ANSI:
// every type but the few that name a plain terminal (dumb, glasstty, tty).
bool terminal_speaks_ansi(const std::string& type);

// Makes drop_file the caller's, as a drop file would: his first name the
// client user's first word and his last name the rest (none for a single
// word), ANSI by the terminal type, the speed by the terminal field, the
// line as set_up_line set it (on standard input and output, COM1). A UTF-8
// line's name is taken into code page 437. The BBS, the sysop, the
// security level and the minutes are not set (zero).
void set_rlogin_caller(const rlogin::Start& start);

// The one NUL byte that answers a whole start; the connection's data
// follows it.
void answer_rlogin_start();

// Answers the start and refuses the caller: `refusal` as one line on his
// screen.
void refuse_rlogin_caller(const std::string& refusal);

}  // namespace qsotrak
