/*
 * Reads the opening of an rlogin connection one byte at a time through the host, within a limit
 * counted in PC ticks, and turns an accepted start into the global drop-file record. A failed read
 * comes back as a log text that quotes nothing received. Reading sends nothing, so the caller
 * chooses afterwards between answer_rlogin_start and refuse_rlogin_caller, which sends that same
 * answer itself. set_rlogin_caller needs set_up_line to have filled in the line kind first.
 */
#include "door/rlogin_caller.h"

#include "door/drop_file_readers.h"
#include "door/serial_port.h"
#include "platform/cp437.h"
#include "platform/host.h"
#include "platform/pc_ticks.h"

namespace qsotrak {

namespace {

// The ticks of RLOGIN_START_SECONDS, rounded up.
constexpr int64_t START_TICKS = (RLOGIN_START_SECONDS * 1000 * TICK_NUMERATOR + TICK_DENOMINATOR - 1) /
                                TICK_DENOMINATOR;
// The speed of a start that gives none.
constexpr uint32_t DEFAULT_SPEED = 38400;

const char* field_name(rlogin::Field field) {
  switch (field) {
    case rlogin::Field::client_user: return "client user name";
    case rlogin::Field::server_user: return "server user name";
    case rlogin::Field::terminal: break;
  }
  return "terminal type";
}

size_t field_limit(rlogin::Field field) {
  switch (field) {
    case rlogin::Field::client_user: return rlogin::CLIENT_USER_MAX;
    case rlogin::Field::server_user: return rlogin::SERVER_USER_MAX;
    case rlogin::Field::terminal: break;
  }
  return rlogin::TERMINAL_MAX;
}

std::string failure_of(const rlogin::StartReader& reader) {
  const std::string field = field_name(reader.field());
  if (reader.state() == rlogin::StartReader::State::too_long) {
    return "the " + field + " is longer than " + std::to_string(field_limit(reader.field())) + " bytes";
  }
  // The reader counts the byte it rejects, so a bad first byte leaves taken() at 1, while a NUL
  // and then an escape stop it at 2 and are reported as a control byte.
  if (reader.taken() == 1 && reader.start().client_user.empty()) return "it does not begin with a NUL";
  return "the " + field + " holds a control byte";
}

// The milliseconds from `elapsed` ticks until the start's time is up.
int ms_until_limit(int64_t elapsed) {
  // The caller returns once elapsed reaches START_TICKS, so this is at least 1; rounding up keeps
  // the wait from ending just short of the last tick.
  const int64_t left = START_TICKS - elapsed;
  return static_cast<int>((left * TICK_DENOMINATOR + TICK_NUMERATOR - 1) / TICK_NUMERATOR);
}

bool names_someone(const std::string& name) { return name.find_first_not_of(' ') != std::string::npos; }

}  // namespace

RloginStartRead read_rlogin_start() {
  RloginStartRead read;
  rlogin::StartReader reader;
  const uint16_t begun = host().tick_count();
  while (reader.state() == rlogin::StartReader::State::reading) {
    const int byte = host().line_raw_read();
    // Waiting bytes are taken before the stop checks, so what has already arrived is still read
    // after a hang-up.
    if (byte >= 0) {
      const char c = static_cast<char>(byte);
      reader.feed(std::string_view(&c, 1));
      continue;
    }
    if (byte == LINE_ENDED || host().caller_gone()) {
      read.failure = (byte == LINE_ENDED ? "the connection ended after " : "a stop signal came after ") +
                     std::to_string(reader.taken()) + " bytes of the start";
      return read;
    }
    // The cast to 16 bits keeps the difference right when the tick count wraps: from 65530 to 4 is
    // 10 ticks.
    const int64_t elapsed = static_cast<uint16_t>(host().tick_count() - begun);
    if (elapsed >= START_TICKS) {
      read.failure = "the start was not whole within " + std::to_string(RLOGIN_START_SECONDS) +
                     " seconds (" + std::to_string(reader.taken()) + " bytes came)";
      return read;
    }
    host().wait(WAKE_ON_LINE, ms_until_limit(elapsed));
  }
  if (reader.state() != rlogin::StartReader::State::done) {
    read.failure = failure_of(reader);
    return read;
  }
  if (!names_someone(reader.start().client_user)) {
    read.failure = "the start names no caller";
    return read;
  }
  read.whole = true;
  read.start = reader.start();
  return read;
}

// With no colon, find gives npos and substr keeps the whole name.
std::string member_tag(const std::string& server_user) { return server_user.substr(0, server_user.find(':')); }

bool terminal_speaks_ansi(const std::string& type) {
  return type != "dumb" && type != "glasstty" && type != "tty";
}

void set_rlogin_caller(const rlogin::Start& start) {
  std::string name = start.client_user;
  if (line_options.charset == Charset::utf8) {
    std::string cp437;
    Utf8ToCp437().decode(name, cp437);
    name = cp437;
  }
  store_full_name(drop_file.user_first, drop_file.user_last, name.c_str());
  drop_file.graphics = terminal_speaks_ansi(rlogin::terminal_type(start.terminal)) ? 1 : 0;
  const uint32_t speed = rlogin::terminal_speed(start.terminal);
  drop_file.baud_rate = speed != 0 ? speed : DEFAULT_SPEED;
  drop_file.data_bits = 8;
  drop_file.parity = 0;
  drop_file.stop_bits = 1;
  if (drop_file.line_kind == LineKind::standard_io) drop_file.com_port = 1;
}

// The length of 1 sends the literal's own terminating NUL; a view made from "" alone would be
// empty.
void answer_rlogin_start() { host().line_raw_write(std::string_view("", 1)); }

void refuse_rlogin_caller(const std::string& refusal) {
  answer_rlogin_start();
  // The line end is added after shown_cp437, which would turn it into blanks.
  const std::string line = shown_cp437(refusal) + "\r\n";
  host().line_raw_write(line_options.charset == Charset::utf8 ? cp437_to_utf8(line) : line);
}

}  // namespace qsotrak
