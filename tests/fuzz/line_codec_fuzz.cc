// A fuzz target for the reading of a caller's line, which takes what any
// client on the network sends: the telnet decoder and the UTF-8 reading.
// The first byte of an input chooses telnet and UTF-8 and where the rest is
// cut into pieces; a telnet stream is read twice, as it comes to a door that
// asked for character mode and to one that did not. The checks are the
// codec's promises:
//   - the same stream gives the same data and answers however it is cut;
//   - every answer is one IAC, a verb WILL..DONT and an option;
//   - there is never more data than bytes came;
//   - data sent as telnet data (255 doubled) reads back as it was, unanswered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/line_codec.h"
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
                 bool asked = false) {
  qsotrak::LineCodec codec(telnet, charset);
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
  const size_t piece = 1 + (choice >> 2);
  const std::string_view stream(reinterpret_cast<const char*>(bytes + 1), size - 1);

  for (bool asked : {false, true}) {
    if (asked && !telnet) break;
    const Read whole = read_stream(telnet, charset, stream, stream.size() + 1, asked);
    const Read cut = read_stream(telnet, charset, stream, piece, asked);
    check(whole.data == cut.data);
    check(whole.replies == cut.replies);
    check(whole.data.size() <= stream.size());
    check(whole.replies.size() % 3 == 0);
    check(telnet || whole.replies.empty());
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
