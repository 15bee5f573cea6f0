// A simulated host for tests: scripted keys and line bytes, a UART whose
// carrier and CTS a test controls, a simulated clock that only moves when the
// door waits (or the test advances it), and a record of every byte that went
// to the console, the error stream and the line, and of every UART access.
// Its files are the real ones of the current directory, reached through a
// SimFileSystem (`disk`) that records and can fail every operation.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/file_failures.h"
#include "platform/host.h"
#include "platform/line_codec.h"
#include "platform/sim_files.h"

namespace qsotrak {

class SimHost : public Host {
 public:
  SimHost();

  // --- what the test scripts ---------------------------------------------
  // Keys for the local keyboard, taken one code at a time. Use
  // type_extended_key() for a key that reads as 0 and a second code.
  void type_keys(std::string_view keys);
  void type_extended_key(int second_code);
  // Bytes from the caller's modem, received on the simulated UART.
  void line_receive(std::string_view bytes);
  // Keys, or line bytes, that the caller types once `shown` has been
  // written to him (on the console or the line) from now on: an answer to
  // a prompt rather than keys typed ahead of it. They arrive at the
  // door's next wait after that.
  void type_keys_once_shown(std::string_view shown, std::string_view keys);
  void line_receive_once_shown(std::string_view shown, std::string_view bytes);
  // Modem status lines of the simulated UART (both up at start).
  void set_carrier(bool up);
  void set_cts(bool up);
  // Makes the caller count as gone (a hang-up signal, or the console's EOF).
  void set_caller_gone(bool gone);
  // Runs `action` when the simulated clock reaches `seconds_from_now`
  // seconds from the current simulated time (it may be fractional).
  void at(double seconds_from_now, std::function<void()> action);
  // Moves the simulated clock forward, running the actions that fall due.
  void advance_ms(int64_t ms);
  void set_today(Date d) { today_ = d; }
  // Simulated clock in milliseconds since its start; starts at a fixed
  // moment of the system clock (start_seconds()).
  int64_t now_ms() const { return now_ms_; }
  static constexpr int32_t start_seconds() { return 1'000'000'000; }

  // --- what the test checks ----------------------------------------------
  std::string console;     // every byte written to the local console
  std::string errors;      // every byte written to standard error
  std::string line_out;    // every byte transmitted on the line
  struct PortAccess {
    bool write;
    uint16_t address;
    uint8_t value;
  };
  std::vector<PortAccess> port_log;  // every register read and write
  // What set_line was told and how often; what descriptor_kind answers,
  // by descriptor (any other is not open); the character set the
  // console's locale gives.
  LineSetup line_setup;
  int set_line_count = 0;
  std::map<int, DescriptorKind> descriptors;
  Charset locale = Charset::cp437;
  bool line_claimed = false;         // between claim_line and release_line
  int claim_count = 0;
  int release_count = 0;
  int64_t waited_ms = 0;             // simulated time spent inside wait()
  // UART registers as the door leaves them.
  uint8_t mcr = 0x0B;                // DTR, RTS and OUT2 set, as a BBS leaves them
  uint8_t ier = 0x05;
  // Pending input not yet taken by the door.
  size_t keys_pending() const { return keys_.size(); }
  size_t line_pending() const { return rx_.size() + decoded_.size(); }
  // The line's bytes, as line_receive gives them, go through the line's
  // decoding for what set_line was told (line_codec.h) before the UART
  // holds them, as on the real host; without it they are the door's bytes
  // as they are. Replies of the decoding go to line_out.
  bool decode_line = false;
  // The other end's address that line_peer gives.
  std::string peer;
  int raw_reads = 0;  // line_raw_read calls that found a byte

  // --- Host ----------------------------------------------------------------
  void console_write(std::string_view bytes) override;
  void error_write(std::string_view bytes) override;
  bool key_ready() override;
  int read_key() override;
  uint8_t port_read(uint16_t address) override;
  void port_write(uint16_t address, uint8_t value) override;
  bool set_line(const LineSetup& setup) override;
  DescriptorKind descriptor_kind(int fd) override;
  int line_raw_read() override;
  void line_raw_write(std::string_view bytes) override;
  std::string line_peer() override { return peer; }
  Charset locale_charset() override { return locale; }
  void claim_line(uint16_t port_base) override;
  void release_line() override;
  int32_t now_seconds() override;
  uint16_t tick_count() override;
  Date today() override { return today_; }
  void wait(unsigned wake, int max_ms) override;
  bool caller_gone() override { return caller_gone_; }
  FileSystem& files() override { return *noted_disk_; }
  void log_write(const std::string& name, std::string_view line) override;
  int process_id() override { return 4242; }
  // Every process but this one and those of `live_processes` is gone.
  bool process_gone(int pid) override {
    return pid != process_id() && live_processes.count(pid) == 0;
  }
  std::string machine_name() override { return "node1"; }

  std::set<int> live_processes;

  SimFileSystem disk;
  // Every line written to a log, without its line end, and the name of the
  // last log written; while log_fails is set, lines are lost as a log that
  // cannot be written loses them.
  std::vector<std::string> log;
  std::string log_name;
  bool log_fails = false;
  // How many lines were written to a log while a record lock was held.
  int log_writes_under_lock = 0;

 private:
  void run_due_actions();
  int64_t next_action_ms() const;
  // Notes each answer whose text has now been shown; delivers the input of
  // those noted, true when there was any.
  void note_shown_answers();
  bool deliver_answers();

  struct Answer {
    std::string shown;
    std::string input;
    bool on_line;
    bool seen;
    size_t console_from;  // where to look for `shown` from
    size_t line_from;
  };
  std::vector<Answer> answers_;

  std::unique_ptr<FileSystem> noted_disk_ = noting_failures(disk);
  std::deque<int> keys_;
  // Moves what the line has received through the decoding, when it is on.
  void decode_received();
  bool line_data_ready();

  std::deque<uint8_t> rx_;
  std::deque<uint8_t> decoded_;  // out of decode_line's decoding, not yet taken
  LineCodec codec_;
  bool carrier_ = true;
  bool cts_ = true;
  bool caller_gone_ = false;
  int64_t now_ms_ = 0;
  Date today_{12, 22, 2026};
  std::multimap<int64_t, std::function<void()>> actions_;
};

}  // namespace qsotrak
