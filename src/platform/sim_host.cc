/*
 * Plays the hardware, clock and caller for the door from in-memory queues. Scripted input lands in
 * keys_ and rx_, and the door drains it through read_key, line_raw_read or the simulated UART
 * registers, with decoding in between when decode_line is on. Output is appended to strings, and
 * each console or line write also checks whether a scripted prompt has now appeared. Such an
 * answer is only marked at that point; wait() releases its input. Time is the single counter
 * now_ms_, and timed actions run when wait() or advance_ms() moves it to their due time.
 */
#include "platform/sim_host.h"

#include <algorithm>

#include "platform/pc_ticks.h"

namespace qsotrak {

SimHost::SimHost() = default;

void SimHost::log_write(const std::string& name, std::string_view line) {
  // Counted before the log_fails check, so a line that is then lost still counts.
  if (disk.lock_held()) ++log_writes_under_lock;
  if (log_fails) return;
  log_name = name;
  log.emplace_back(line);
}

void SimHost::type_keys(std::string_view keys) {
  for (char c : keys) keys_.push_back(static_cast<unsigned char>(c));
}

void SimHost::type_extended_key(int second_code) {
  keys_.push_back(0);
  keys_.push_back(second_code & 0xFF);
}

void SimHost::line_receive(std::string_view bytes) {
  for (char c : bytes) rx_.push_back(static_cast<uint8_t>(c));
}

void SimHost::type_keys_once_shown(std::string_view shown, std::string_view keys) {
  // The current sizes are the starting points for the search, so text shown before this call does
  // not trigger the answer.
  answers_.push_back({std::string(shown), std::string(keys), false, false, console.size(), line_out.size()});
}

void SimHost::line_receive_once_shown(std::string_view shown, std::string_view bytes) {
  answers_.push_back({std::string(shown), std::string(bytes), true, false, console.size(), line_out.size()});
}

void SimHost::note_shown_answers() {
  for (Answer& a : answers_) {
    if (a.seen) continue;
    a.seen = console.find(a.shown, a.console_from) != std::string::npos ||
             line_out.find(a.shown, a.line_from) != std::string::npos;
    // Only the tail that a later write could complete is looked at again.
    const size_t keep = a.shown.size() - 1;
    // With a five-character `shown` and 100 bytes written, the next search starts at 96, so a
    // prompt split between two writes is still found. The max keeps it from going back before the
    // registration point.
    a.console_from = std::max(a.console_from, console.size() > keep ? console.size() - keep : 0);
    a.line_from = std::max(a.line_from, line_out.size() > keep ? line_out.size() - keep : 0);
  }
}

bool SimHost::deliver_answers() {
  bool delivered = false;
  for (size_t i = 0; i < answers_.size();) {
    if (!answers_[i].seen) {
      ++i;
      continue;
    }
    const Answer done = std::move(answers_[i]);
    // The next answer slides into slot i, so i stays put; answers shown together are delivered in
    // the order they were registered.
    answers_.erase(answers_.begin() + static_cast<std::ptrdiff_t>(i));
    if (done.on_line) {
      line_receive(done.input);
    } else {
      type_keys(done.input);
    }
    delivered = true;
  }
  return delivered;
}

void SimHost::set_carrier(bool up) { carrier_ = up; }
void SimHost::set_cts(bool up) { cts_ = up; }
void SimHost::set_caller_gone(bool gone) { caller_gone_ = gone; }

void SimHost::at(double seconds_from_now, std::function<void()> action) {
  // Fractions of a millisecond are cut off: 1.2345 gives 1234 ms. Actions due at the same time run
  // in the order they were added.
  int64_t when = now_ms_ + static_cast<int64_t>(seconds_from_now * 1000.0);
  actions_.emplace(when, std::move(action));
}

void SimHost::advance_ms(int64_t ms) {
  int64_t target = now_ms_ + std::max<int64_t>(ms, 0);
  while (true) {
    int64_t next = next_action_ms();
    if (next > target) break;
    // Stepping to each due time lets an action see its own moment in now_ms(). The max stops an
    // action scheduled in the past from turning the clock back.
    now_ms_ = std::max(now_ms_, next);
    run_due_actions();
  }
  now_ms_ = target;
  run_due_actions();
}

int64_t SimHost::next_action_ms() const {
  return actions_.empty() ? INT64_MAX : actions_.begin()->first;
}

void SimHost::run_due_actions() {
  while (!actions_.empty() && actions_.begin()->first <= now_ms_) {
    auto action = std::move(actions_.begin()->second);
    // Removed before it runs, so the action may call at() itself; one it adds for the current time
    // runs in this same loop.
    actions_.erase(actions_.begin());
    action();
  }
}

void SimHost::console_write(std::string_view bytes) {
  console.append(bytes);
  if (!answers_.empty()) note_shown_answers();
}
void SimHost::error_write(std::string_view bytes) { errors.append(bytes); }

bool SimHost::key_ready() { return !keys_.empty(); }

int SimHost::read_key() {
  // An empty queue reads as 0, just like the first code of an extended key; key_ready() tells them
  // apart.
  if (keys_.empty()) return 0;
  int k = keys_.front();
  keys_.pop_front();
  return k;
}

void SimHost::decode_received() {
  if (!decode_line || rx_.empty()) return;
  const std::string raw(rx_.begin(), rx_.end());
  rx_.clear();
  std::string data, replies;
  codec_.decode(raw, data, replies);
  decoded_.insert(decoded_.end(), data.begin(), data.end());
  line_out += replies;
}

bool SimHost::line_data_ready() {
  decode_received();
  return !(decode_line ? decoded_ : rx_).empty();
}

uint8_t SimHost::port_read(uint16_t address) {
  uint8_t value = 0;
  // Only the low three bits pick the register, so any port base that is a multiple of 8 works:
  // 0x3F8 and 0x2F8 both select register 0.
  switch (address & 7) {
    case UART_DATA:
      if (line_data_ready()) {
        std::deque<uint8_t>& data = decode_line ? decoded_ : rx_;
        value = data.front();
        data.pop_front();
      }
      break;
    case UART_IER: value = ier; break;
    case UART_IIR: value = 0x01; break;
    case UART_MCR: value = mcr; break;
    case UART_LSR:
      value = LSR_TX_EMPTY | 0x20 | (line_data_ready() ? LSR_DATA_READY : 0);
      break;
    case UART_MSR:
      value = (cts_ ? MSR_CTS : 0) | (carrier_ ? MSR_CARRIER : 0);
      break;
    default: break;
  }
  port_log.push_back({false, address, value});
  return value;
}

void SimHost::port_write(uint16_t address, uint8_t value) {
  port_log.push_back({true, address, value});
  switch (address & 7) {
    case UART_DATA:
      line_out.push_back(static_cast<char>(value));
      if (!answers_.empty()) note_shown_answers();
      break;
    case UART_IER: ier = value; break;
    case UART_MCR: mcr = value; break;
    default: break;
  }
}

bool SimHost::set_line(const LineSetup& setup) {
  // A refused descriptor leaves the previous setup, count and codec untouched; a negative one is
  // not looked up.
  if (setup.descriptor >= 0 && descriptor_kind(setup.descriptor) == DescriptorKind::not_open) return false;
  line_setup = setup;
  ++set_line_count;
  codec_ = LineCodec(setup.telnet, setup.line_charset, setup.rlogin);
  return true;
}

DescriptorKind SimHost::descriptor_kind(int fd) {
  auto it = descriptors.find(fd);
  return it == descriptors.end() ? DescriptorKind::not_open : it->second;
}

int SimHost::line_raw_read() {
  // Bytes already received are handed out before the end of the line is reported. They come
  // straight from rx_, without decoding.
  if (rx_.empty()) return caller_gone_ || !carrier_ ? LINE_ENDED : LINE_NOTHING;
  const uint8_t b = rx_.front();
  rx_.pop_front();
  ++raw_reads;
  return b;
}

void SimHost::line_raw_write(std::string_view bytes) {
  line_out.append(bytes);
  if (!answers_.empty()) note_shown_answers();
}

void SimHost::claim_line(uint16_t) {
  line_claimed = true;
  ++claim_count;
}

void SimHost::release_line() {
  line_claimed = false;
  ++release_count;
}

int32_t SimHost::now_seconds() {
  return start_seconds() + static_cast<int32_t>(now_ms_ / 1000);
}

uint16_t SimHost::tick_count() { return static_cast<uint16_t>(ticks_at_ms(now_ms_)); }

void SimHost::wait(unsigned wake, int max_ms) {
  // A caller answers a prompt once the door waits for him, not while it is
  // still writing.
  if (deliver_answers() && (wake & (WAKE_ON_INPUT | WAKE_ON_LINE))) return;
  // Loss of carrier does not end a wait for input alone; the line check below does look at it.
  if ((wake & WAKE_ON_INPUT) && (!keys_.empty() || !rx_.empty() || !decoded_.empty() || caller_gone_)) return;
  if ((wake & WAKE_ON_LINE) && (!rx_.empty() || caller_gone_ || !carrier_)) return;
  if ((wake & WAKE_ON_OUTPUT) && cts_) return;
  int64_t until = now_ms_ + std::max(max_ms, 1);
  if (wake & WAKE_ON_TICK) until = std::min(until, next_tick_ms(now_ms_));
  // An action due sooner shortens the wait, but the clock still moves at least 1 ms. At 1000 with
  // max_ms 500 and an action due at 1200, the wait ends at 1200 and adds 200 to waited_ms.
  until = std::min(until, std::max(next_action_ms(), now_ms_ + 1));
  waited_ms += until - now_ms_;
  now_ms_ = until;
  run_due_actions();
}

}  // namespace qsotrak
