#include "platform/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qsotrak::telnet {
namespace {

// Built from a list rather than a literal so that zero bytes are kept and values above 127 can be
// written as plain numbers.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

// Numbers the decoder has no constants for: it refuses the first two as unsupported options and
// drops the other three as two-byte commands.
constexpr int TTYPE = 24;
constexpr int NAWS = 31;
constexpr int NOP = 241;
constexpr int AYT = 246;
constexpr int GA = 249;

struct Fed {
  std::string data;
  std::string replies;
};

// The strings start empty on each call, so the result shows what this piece alone produced; the
// state carried over lives in d.
Fed feed(Decoder& d, const std::string& in) {
  Fed f;
  d.feed(in, f.data, f.replies);
  return f;
}

TEST(TelnetTest, CommandsLeaveTheDataAndIacIacIsTheByte255) {
  struct Case {
    const char* what;
    std::string in;
    std::string data;
  };
  // None of these streams earns a reply. WONT and DONT appear just for options that are off
  // already, and the subnegotiations are skipped whole. In the one with a 255 in it, IAC IAC
  // returns to skipping, so the 25 is swallowed and only IAC SE ends it.
  const std::vector<Case> cases = {
      {"plain data, 8-bit included", "AB\r\n\x80\xfe", "AB\r\n\x80\xfe"},
      {"IAC IAC", bytes({'a', IAC, IAC, 'b'}), bytes({'a', 255, 'b'})},
      {"two-byte commands", bytes({'a', IAC, NOP, IAC, AYT, IAC, GA, IAC, SE, 'b'}), "ab"},
      {"negotiation", bytes({'a', IAC, WONT, NAWS, IAC, DONT, TTYPE, 'b'}), "ab"},
      {"subnegotiation with a 255 in it", bytes({'a', IAC, SB, NAWS, 0, 80, IAC, IAC, 25, IAC, SE, 'b'}), "ab"},
      {"subnegotiation broken off by a command", bytes({'a', IAC, SB, NAWS, 0, IAC, NOP, 'b'}), "ab"},
      {"an undefined byte after IAC", bytes({'a', IAC, 7, 'b'}), "ab"},
  };
  for (const Case& c : cases) {
    Decoder d;
    Fed whole = feed(d, c.in);
    EXPECT_EQ(whole.data, c.data) << c.what;
    EXPECT_EQ(whole.replies, "") << c.what;
    // The same, one byte at a time.
    Decoder by_byte;
    std::string data, replies;
    // Cutting after every byte puts a break inside each command, so the decoder must carry its
    // state and the pending verb across calls.
    for (char b : c.in) by_byte.feed(std::string(1, b), data, replies);
    EXPECT_EQ(data, c.data) << c.what << ", byte by byte";
  }
}

TEST(TelnetTest, AnswersOnlyWhatChangesOrHasNotBeenSaid) {
  struct Step {
    std::string in;
    std::string replies;
  };
  // One session's requests in order, each with the answer it gets.
  const std::vector<Step> steps = {
      // Its own echo, go-ahead suppression and binary: agreed once.
      {bytes({IAC, DO, OPTION_ECHO}), bytes({IAC, WILL, OPTION_ECHO})},
      {bytes({IAC, DO, OPTION_ECHO}), ""},
      {bytes({IAC, DO, OPTION_SUPPRESS_GO_AHEAD, IAC, DO, OPTION_BINARY}),
       bytes({IAC, WILL, OPTION_SUPPRESS_GO_AHEAD, IAC, WILL, OPTION_BINARY})},
      // Turned off: acknowledged once; asked again, agreed again.
      {bytes({IAC, DONT, OPTION_ECHO}), bytes({IAC, WONT, OPTION_ECHO})},
      {bytes({IAC, DONT, OPTION_ECHO}), ""},
      {bytes({IAC, DO, OPTION_ECHO}), bytes({IAC, WILL, OPTION_ECHO})},
      // Anything else it does not do: refused once.
      {bytes({IAC, DO, TTYPE}), bytes({IAC, WONT, TTYPE})},
      {bytes({IAC, DO, TTYPE}), ""},
      {bytes({IAC, DONT, TTYPE}), ""},
      // The other end's options: binary and go-ahead suppression welcome.
      {bytes({IAC, WILL, OPTION_BINARY}), bytes({IAC, DO, OPTION_BINARY})},
      {bytes({IAC, WILL, OPTION_BINARY}), ""},
      {bytes({IAC, WONT, OPTION_SUPPRESS_GO_AHEAD}), bytes({IAC, DONT, OPTION_SUPPRESS_GO_AHEAD})},
      {bytes({IAC, WONT, OPTION_SUPPRESS_GO_AHEAD}), ""},
      {bytes({IAC, WILL, NAWS, IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE}), bytes({IAC, DONT, NAWS})},
      {bytes({IAC, WILL, NAWS}), ""},
      {bytes({IAC, WONT, NAWS}), ""},
      {bytes({IAC, WILL, OPTION_ECHO}), bytes({IAC, DONT, OPTION_ECHO})},
  };
  // One decoder for all the steps, because each answer depends on the earlier ones: the first DO
  // ECHO is answered with WILL, the same request again with silence, and after a DONT it is
  // answered once more.
  Decoder d;
  for (size_t i = 0; i < steps.size(); ++i) {
    Fed f = feed(d, steps[i].in);
    // Each step is compared by itself, so a late or extra answer is pinned to the request that
    // caused it.
    EXPECT_EQ(f.replies, steps[i].replies) << "step " << i;
    EXPECT_EQ(f.data, "") << "step " << i;
  }
}

// A peer that answers every answer with the request again gets one answer
// per option and then silence: no loop.
TEST(TelnetTest, APeerRepeatingItsRequestsStartsNoLoop) {
  Decoder d;
  // Option 5 is asked for on both sides and refused on each, since the two sides are tracked
  // apart. Two agreements and two refusals of three bytes each make the 12 below.
  std::string requests = bytes({IAC, DO, OPTION_ECHO, IAC, WILL, OPTION_BINARY, IAC, DO, 5, IAC, WILL, 5});
  Fed first = feed(d, requests);
  EXPECT_EQ(first.replies.size(), 12u);
  for (int round = 0; round < 3; ++round) EXPECT_EQ(feed(d, requests).replies, "") << round;
}

// Asking for character mode: three requests; the client's agreement, in
// any order and crossing the requests, gets no answer; a refusal gets none
// and turns the option off; after that, today's rules as before.
TEST(TelnetTest, AskingForCharacterModeAndTheAnswers) {
  const std::string asked = bytes({IAC, WILL, OPTION_ECHO, IAC, WILL, OPTION_SUPPRESS_GO_AHEAD, IAC, DO,
                                   OPTION_SUPPRESS_GO_AHEAD});
  struct Step {
    std::string in;
    std::string replies;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"agreed",
       {{bytes({IAC, DO, OPTION_ECHO, IAC, DO, OPTION_SUPPRESS_GO_AHEAD, IAC, WILL, OPTION_SUPPRESS_GO_AHEAD}), ""},
        // Confirmed again: still nothing; an option not asked for: as always.
        {bytes({IAC, DO, OPTION_ECHO, IAC, WILL, OPTION_SUPPRESS_GO_AHEAD}), ""},
        {bytes({IAC, DO, OPTION_BINARY}), bytes({IAC, WILL, OPTION_BINARY})},
        // Turned off later: acknowledged, as any option that is on.
        {bytes({IAC, DONT, OPTION_ECHO}), bytes({IAC, WONT, OPTION_ECHO})}}},
      {"echo refused, go-ahead agreed",
       {{bytes({IAC, DONT, OPTION_ECHO, IAC, WILL, OPTION_SUPPRESS_GO_AHEAD, IAC, DO, OPTION_SUPPRESS_GO_AHEAD}), ""},
        {bytes({IAC, DONT, OPTION_ECHO}), ""},
        // Asked for after the refusal: agreed.
        {bytes({IAC, DO, OPTION_ECHO}), bytes({IAC, WILL, OPTION_ECHO})},
        {bytes({IAC, DO, OPTION_ECHO}), ""}}},
      {"the client's go-ahead suppression refused",
       {{bytes({IAC, WONT, OPTION_SUPPRESS_GO_AHEAD}), ""},
        {bytes({IAC, WILL, OPTION_SUPPRESS_GO_AHEAD}), bytes({IAC, DO, OPTION_SUPPRESS_GO_AHEAD})}}},
      {"the client's own requests, some crossing the door's",
       {{bytes({IAC, DO, OPTION_ECHO, IAC, WILL, 24, IAC, DO, 31}), bytes({IAC, DONT, 24, IAC, WONT, 31})},
        {bytes({IAC, WILL, OPTION_SUPPRESS_GO_AHEAD, IAC, DO, OPTION_SUPPRESS_GO_AHEAD}), ""}}},
  };
  for (const Case& c : cases) {
    Decoder d;
    std::string out = "x";
    d.ask_for_character_mode(out);
    EXPECT_EQ(out, "x" + asked) << c.what << ": appended";
    for (size_t i = 0; i < c.steps.size(); ++i) {
      Fed f = feed(d, c.steps[i].in);
      EXPECT_EQ(f.replies, c.steps[i].replies) << c.what << ", step " << i;
      EXPECT_EQ(f.data, "") << c.what << ", step " << i;
    }
  }
}

TEST(TelnetTest, DataGoesOutWith255Doubled) {
  std::string out;
  // int{'A'} gives the list a single element type, without which the loop would not compile.
  for (int b : {int{'A'}, 0, 255, 254, 13}) append_data(out, static_cast<uint8_t>(b));
  // Five bytes become six: only 255 is doubled, and 254 goes out as it is although it is DONT
  // after an IAC.
  EXPECT_EQ(out, bytes({'A', 0, IAC, IAC, 254, 13}));
  Decoder d;
  EXPECT_EQ(feed(d, out).data, bytes({'A', 0, 255, 254, 13}));
}

}  // namespace
}  // namespace qsotrak::telnet
