#include "door/door_log.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "door/door_config.h"
#include "door/serial_port.h"
#include "platform/fixed_text.h"
#include "platform/host.h"

namespace qsotrak {

namespace {

// The caller's line as the drop file (or --socket) gives it, or the local
// console.
std::string node_line() {
  const std::string handle = std::to_string(drop_file.line_handle);
  if (drop_file.line_kind == LineKind::telnet_socket) return "telnet socket " + handle;
  if (drop_file.line_kind == LineKind::rlogin_socket) return "rlogin socket " + handle;
  if (door_state.line.rlogin) return "rlogin on standard input and output";
  const std::string serial = drop_file.line_kind == LineKind::serial ? "serial line " + handle + ", " : "";
  if (serial.empty() && (drop_file.com_port == 0 || drop_file.baud_rate == 0)) return "local console";
  static constexpr char PARITY[] = {'N', 'O', 'E'};
  char line[64];
  std::snprintf(line, sizeof line, "COM%d %u baud %c-%d-%d", drop_file.com_port,
                static_cast<unsigned>(drop_file.baud_rate),
                PARITY[drop_file.parity >= 0 && drop_file.parity <= 2 ? drop_file.parity : 0],
                drop_file.data_bits, drop_file.stop_bits);
  return serial + line;
}

// The events kept while the log is held.
bool held = false;
std::vector<std::string> kept;

}  // namespace

void log_event(const std::string& text) {
  const Date now = host().today();
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "%02d/%02d/%02d %02d:%02d:%02d [%d] ", now.month, now.day,
                now.year % 100, now.hour, now.minute, now.second, host().process_id());
  // The log is a text file: a control byte from a name or a file (a CR or
  // LF above all) would break its one line an event.
  std::string line = stamp + text;
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  }
  if (held) {
    kept.push_back(std::move(line));
    return;
  }
  host().log_write(LOG_FILE, line);
}

void hold_log() { held = true; }

void release_log() {
  held = false;
  std::vector<std::string> lines;
  lines.swap(kept);
  for (const std::string& line : lines) host().log_write(LOG_FILE, line);
}

void log_visit_start(const std::string& drop_file_path) {
  log_event("start: drop file " + drop_file_path + ", caller " +
            std::string(field_text(drop_file.user_first)) + " " +
            std::string(field_text(drop_file.user_last)) + ", " + node_line());
}

void log_rlogin_visit_start(const std::string& peer, const std::string& tag) {
  log_event("start: rlogin from " + peer + ", member " + tag + ", caller " +
            std::string(field_text(drop_file.user_first)) + " " +
            std::string(field_text(drop_file.user_last)) + ", " + node_line());
}

}  // namespace qsotrak
