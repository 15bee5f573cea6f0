// The scores as one ANSI screen in code page 437, for a BBS to show from
// its menus: a double-lined box 79 columns wide and 23 lines high.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "records/leader_calls.h"
#include "sysop/scores.h"

namespace qsotrak {

namespace {

constexpr int INSIDE = 77;  // columns between the box's two sides
// The columns of a category's leader and count: a band's has 25, a mode's
// what is left of the row after two labels of 14, 24.
constexpr int LEADER_VALUE_WIDTH = 24;

// Code page 437's double lines.
constexpr char TOP_LEFT = '\xC9';
constexpr char TOP_RIGHT = '\xBB';
constexpr char BOTTOM_LEFT = '\xC8';
constexpr char BOTTOM_RIGHT = '\xBC';
constexpr char SIDE = '\xBA';
constexpr char LINE = '\xCD';
constexpr char TEE_LEFT = '\xCC';
constexpr char TEE_RIGHT = '\xB9';

constexpr const char* BORDER = "\x1b[0;1;34m";  // bright blue
constexpr const char* WHITE = "\x1b[0;1;37m";
constexpr const char* LABEL = "\x1b[0;36m";     // cyan
constexpr const char* VALUE = "\x1b[0;1;36m";   // bright cyan, as the honor roll's values
constexpr const char* WIN = "\x1b[0;1;33m";     // bright yellow

// A piece of a line in one colour.
struct Piece {
  const char* color;
  std::string text;
};

class Bulletin {
 public:
  Bulletin() { out_ = "\x1b[0m\x1b[2J\x1b[H"; }

  // A line of the box, with a label after its first line character, or
  // with `right_label` before its last one.
  void border(char left, char right, const std::string& label = "",
              const std::string& right_label = "") {
    std::string inside;
    if (!label.empty()) inside = std::string(1, LINE) + " " + label + " ";
    const std::string end = right_label.empty() ? "" : " " + right_label + " " + LINE;
    while (inside.size() + end.size() < static_cast<size_t>(INSIDE)) inside += LINE;
    inside += end;
    out_ += BORDER + std::string(1, left) + inside + right + "\r\n";
  }

  // A line of pieces within the box, cut at its right side.
  void row(std::vector<Piece> pieces) {
    std::string line = BORDER + std::string(1, SIDE);
    int used = 0;
    for (Piece& p : pieces) {
      std::string text = shown_cp437(p.text);
      if (used + static_cast<int>(text.size()) > INSIDE) text.resize(INSIDE - used);
      line += p.color + text;
      used += static_cast<int>(text.size());
    }
    line += std::string(INSIDE - used, ' ') + BORDER + SIDE + "\r\n";
    out_ += line;
  }

  void centred(const char* color, const std::string& text) {
    const int length = static_cast<int>(text.size());
    const int left = length >= INSIDE ? 0 : (INSIDE - length) / 2;
    row({{color, std::string(left, ' ')}, {color, text}});
  }

  std::string finish(const std::string& right_label) {
    border(BOTTOM_LEFT, BOTTOM_RIGHT, "", right_label);
    out_.insert(out_.size() - 2, "\x1b[0m");
    return out_;
  }

 private:
  std::string out_;
};

// A leader by call sign alone in ten columns, as on the door's honor roll;
// a member's caller, CALL@TAG, whole where it fits the value's columns.
std::string leader_value(const CategoryScores& c) {
  char text[64];
  const LeaderCall leader = split_leader_call(c.leader_call);
  if (leader.tag.empty()) {
    std::snprintf(text, sizeof text, "%-10.10s [%i]", c.leader_call.c_str(), c.leader_count);
    return text;
  }
  char count[16];
  std::snprintf(count, sizeof count, " [%i]", c.leader_count);
  const int room = LEADER_VALUE_WIDTH - static_cast<int>(std::strlen(count));
  std::snprintf(text, sizeof text, "%-10s%s", tagged_leader_text(leader, room).c_str(), count);
  return text;
}

std::string label(const CategoryScores& c) {
  char text[16];
  std::snprintf(text, sizeof text, "%-10.10s: ", c.name.c_str());
  return text;
}

}  // namespace

std::string scores_ansi(const Scores& scores) {
  Bulletin b;
  b.border(TOP_LEFT, TOP_RIGHT);
  b.centred(WHITE, scores.title.empty() ? "QSOTRAK" : scores.title);
  b.centred(LABEL, "Worked All States Honor Roll");
  b.border(TEE_LEFT, TEE_RIGHT);

  if (scores.overall_leader.empty()) {
    b.centred(LABEL, "Overall Leader: none yet");
  } else {
    b.centred(VALUE, "Overall Leader: " + scores.overall_leader + ", " + overall_leader_call(scores));
  }
  // Bands on the left, modes on the right, as on the door's honor roll.
  for (int i = 1; i <= 8; ++i) {
    const CategoryScores& band = scores.categories[i];
    const CategoryScores& mode = scores.categories[i + 8];
    std::string left = leader_value(band);
    left.resize(25, ' ');
    b.row({{LABEL, "  " + label(band)}, {VALUE, left}, {LABEL, "  " + label(mode)},
           {VALUE, leader_value(mode)}});
  }

  b.border(TEE_LEFT, TEE_RIGHT, "Latest win");
  if (scores.win) {
    const LatestWin& w = *scores.win;
    b.centred(WIN, "Congratulations to " + w.name + "!");
    b.centred(WIN, w.call + " is the latest to achieve WAS in our competition.");
    b.centred(LABEL, "The " + w.category_name + " competition has been reset and future contacts must");
    b.centred(LABEL, "be dated ON or AFTER " + w.date);
  } else {
    b.row({});
    b.centred(LABEL, "No category has been won yet.");
    b.row({});
    b.row({});
  }

  b.border(TEE_LEFT, TEE_RIGHT, "Top ten, all bands and modes");
  const std::vector<Placed>& top = scores.categories[0].top;
  for (size_t first = 0; first < 12; first += 4) {
    std::vector<Piece> pieces{{LABEL, " "}};
    for (size_t i = first; i < first + 4 && i < top.size(); ++i) {
      char entry[32];
      std::snprintf(entry, sizeof entry, "%2d. %-10.10s %3d ", top[i].place,
                    top[i].call.c_str(), top[i].count);
      pieces.push_back({VALUE, entry});
    }
    if (first == 0 && top.empty()) pieces.push_back({LABEL, "Nobody has marked a state yet."});
    b.row(std::move(pieces));
  }
  return b.finish("Made " + made_text(scores.made));
}

}  // namespace qsotrak
