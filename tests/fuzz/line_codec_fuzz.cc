// A fuzz target for the reading of a caller's line, which takes what any
// client on the network sends: the telnet decoder, the rlogin start and
// window-size filter, and the UTF-8 reading. The first byte of an input
// chooses telnet (bit 0), UTF-8 (bit 1), rlogin (bit 7, without telnet) and
// where the rest is cut into pieces; a telnet stream is read twice, as it
// comes to a door that asked for character mode and to one that did not.
// The checks are the codec's promises:
//   - the same stream gives the same data and answers however it is cut;
//   - every answer is one IAC, a verb WILL..DONT and an option;
//   - there is never more data than bytes came;
//   - data sent as telnet data (255 doubled) reads back as it was, unanswered;
//   - the rlogin start reads the same however it is cut, and never takes
//     more than the longest start, nor keeps a field beyond its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/line_codec.h"
#include "platform/rlogin.h"
#include "platform/telnet.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

struct Read {
  std::string data;
  std::string replies;
};

Read read_stream(bool telnet, qsotrak::Charset charset, std::string_view stream, size_t piece,
                 bool asked = false, bool rlogin = false) {
  qsotrak::LineCodec codec(telnet, charset, rlogin);
  Read r;
  if (asked) {
    std::string requests;
    codec.ask_for_character_mode(requests);
    check(requests.size() == 9);
  }
  for (size_t at = 0; at < stream.size(); at += piece) {
    codec.decode(stream.substr(at, piece), r.data, r.replies);
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  const uint8_t choice = bytes[0];
  const bool telnet = (choice & 1) != 0;
  const auto charset = (choice & 2) ? qsotrak::Charset::utf8 : qsotrak::Charset::cp437;
  const bool rlogin = !telnet && (choice & 0x80) != 0;
  const size_t piece = 1 + (choice >> 2);
  const std::string_view stream(reinterpret_cast<const char*>(bytes + 1), size - 1);

  if (rlogin) {
    qsotrak::rlogin::StartReader whole, cut;
    const size_t taken = whole.feed(stream);
    size_t cut_taken = 0;
    for (size_t at = 0; at < stream.size(); at += piece) cut_taken += cut.feed(stream.substr(at, piece));
    check(taken == cut_taken && taken == whole.taken() && taken <= qsotrak::rlogin::START_MAX);
    check(whole.state() == cut.state() && whole.field() == cut.field());
    const qsotrak::rlogin::Start& a = whole.start();
    const qsotrak::rlogin::Start& b = cut.start();
    check(a.client_user == b.client_user && a.server_user == b.server_user && a.terminal == b.terminal);
    check(a.client_user.size() <= qsotrak::rlogin::CLIENT_USER_MAX);
    check(a.server_user.size() <= qsotrak::rlogin::SERVER_USER_MAX);
    check(a.terminal.size() <= qsotrak::rlogin::TERMINAL_MAX);
  }

  for (bool asked : {false, true}) {
    if (asked && !telnet) break;
    const Read whole = read_stream(telnet, charset, stream, stream.size() + 1, asked, rlogin);
    const Read cut = read_stream(telnet, charset, stream, piece, asked, rlogin);
    check(whole.data == cut.data);
    check(whole.replies == cut.replies);
    check(whole.data.size() <= stream.size());
    check(whole.replies.size() % 3 == 0);
    check(telnet || whole.replies.empty());
    // Without the window-size magic, an rlogin line's data is the stream.
    if (rlogin && charset == qsotrak::Charset::cp437 && stream.find("\xff") == std::string_view::npos) {
      check(whole.data == stream);
    }
    for (size_t i = 0; i < whole.replies.size(); i += 3) {
      check(static_cast<uint8_t>(whole.replies[i]) == qsotrak::telnet::IAC);
      const auto verb = static_cast<uint8_t>(whole.replies[i + 1]);
      check(verb >= qsotrak::telnet::WILL && verb <= qsotrak::telnet::DONT);
    }
  }

  std::string sent;
  for (char c : stream) qsotrak::telnet::append_data(sent, static_cast<uint8_t>(c));
  const Read back = read_stream(true, qsotrak::Charset::cp437, sent, piece);
  check(back.data == stream);
  check(back.replies.empty());
  return 0;
}
