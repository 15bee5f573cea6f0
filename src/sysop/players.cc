// The player list in its three forms.
#include "sysop/players.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cp437.h"
#include "sysop/lockout.h"
#include "sysop/ranking.h"
#include "sysop/record_texts.h"

namespace qsotrak {

namespace {

// The selection as the board shows it; a pair that is none of the
// seventeen, which the board opens as all bands and modes, with its bytes.
std::string selection_name(const PlayerRecord& r, const DoorConfig& config) {
  const std::string name =
      category_name(category_of_selection(r.band_select, r.mode_select), config);
  if (is_board_selection(r.band_select, r.mode_select)) return name;
  char bytes[16];
  std::snprintf(bytes, sizeof bytes, " (%02X %02X)", r.band_select, r.mode_select);
  return name + bytes;
}

// A cell as spreadsheet programs read it. One with a comma, a quote or a
// line end is quoted. One that begins with =, +, - or @ (or a tab or CR)
// would be taken for a formula, which a name such as =HYPERLINK(...) must
// never be: it is quoted with a single quote put in front, which the
// programs show as text.
std::string csv_field(const std::string& text) {
  constexpr std::string_view FORMULA_STARTS = "=+-@\t\r";
  const bool formula = !text.empty() && FORMULA_STARTS.find(text[0]) != std::string_view::npos;
  if (!formula && text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = formula ? "\"'" : "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

constexpr size_t LINE_WIDTH = 80;
constexpr size_t COUNTS_INDENT = 6;

// A category's name in three letters or fewer: a band as its metres, a
// mode as its name's first letters.
std::string short_name(Category c, const DoorConfig& config) {
  const std::string name = category_name(c, config);
  const size_t blank = name.find(' ');
  return blank == std::string::npos ? name.substr(0, 3) : name.substr(0, blank);
}

// `text` after `lead`, broken at blanks into lines of at most LINE_WIDTH
// columns, each line after the first indented as far as `lead`; a piece
// without a blank longer than a line is broken where the line ends.
std::vector<std::string> wrapped(const std::string& lead, const std::string& text) {
  const size_t room = LINE_WIDTH - lead.size();
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (true) {
    const std::string indent = lines.empty() ? lead : std::string(lead.size(), ' ');
    if (rest.size() <= room) {
      lines.push_back(indent + std::string(rest));
      return lines;
    }
    size_t cut = rest.rfind(' ', room);
    if (cut == std::string_view::npos || cut == 0) cut = room;
    lines.push_back(indent + std::string(rest.substr(0, cut)));
    rest.remove_prefix(cut);
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
}

// Whether the door refuses the player as locked out: a line of the list
// names him by the names the BBS gives, as sign-on reads it.
bool locked_out(const PlayerRecord& r, std::string_view lockout_list) {
  return list_names(lockout_list, list_name(text_of(r.first_name), text_of(r.last_name)));
}

}  // namespace

std::string players_text(const Snapshot& snapshot, std::string_view lockout_list) {
  std::string out = formatted("%4s  %-30s  %-12s  %s\n", "#", "Name", "Call", "Selection");
  std::string counts_header = std::string(COUNTS_INDENT, ' ');
  for (Category c = 0; c < CATEGORY_COUNT; ++c) {
    counts_header += formatted("%4.3s", short_name(c, snapshot.config).c_str());
  }
  out += shown_cp437(counts_header) + "\n";
  for (size_t i = 0; i < snapshot.players.size(); ++i) {
    const PlayerRecord& r = snapshot.players[i];
    std::string rest = formatted("%-12s  %s", text_of(r.call_sign).c_str(),
                                 selection_name(r, snapshot.config).c_str());
    if (locked_out(r, lockout_list)) rest += "  locked out";
    const std::string name = bbs_name(r);
    const std::string first = formatted("%4zu  %-30s  ", i, name.c_str()) + rest;
    std::vector<std::string> lines;
    if (first.size() <= LINE_WIDTH) {
      lines.push_back(first);
    } else {
      lines = wrapped(formatted("%4zu  ", i), name);
      lines.push_back(std::string(COUNTS_INDENT, ' ') + rest);
    }
    std::string counts = std::string(COUNTS_INDENT, ' ');
    for (int count : category_counts(r)) counts += formatted("%4d", count);
    lines.push_back(counts);
    for (const std::string& line : lines) out += shown_cp437(line) + "\n";
  }
  return out;
}

std::string players_csv(const Snapshot& snapshot) {
  std::string out = "record,first_name,last_name,display_name,call_sign,selection";
  for (Category c = 0; c < CATEGORY_COUNT; ++c) {
    out += ',';
    out += csv_field(cp437_to_utf8(category_name(c, snapshot.config)));
  }
  out += "\n";
  for (size_t i = 0; i < snapshot.players.size(); ++i) {
    const PlayerRecord& r = snapshot.players[i];
    out += std::to_string(i);
    for (const std::string& text : {text_of(r.first_name), text_of(r.last_name),
                                    display_name(r), text_of(r.call_sign),
                                    selection_name(r, snapshot.config)}) {
      out += ',';
      out += csv_field(cp437_to_utf8(text));
    }
    for (int count : category_counts(r)) {
      out += ',';
      out += std::to_string(count);
    }
    out += "\n";
  }
  return out;
}

std::string players_json(const Snapshot& snapshot, std::string_view lockout_list) {
  using Json = nlohmann::ordered_json;
  Json names = Json::array();
  for (Category c = 0; c < CATEGORY_COUNT; ++c) {
    names.push_back(cp437_to_utf8(category_name(c, snapshot.config)));
  }
  Json players = Json::array();
  for (size_t i = 0; i < snapshot.players.size(); ++i) {
    const PlayerRecord& r = snapshot.players[i];
    const CategoryCounts counts = category_counts(r);
    players.push_back({{"record", i},
                       {"first_name", cp437_to_utf8(text_of(r.first_name))},
                       {"last_name", cp437_to_utf8(text_of(r.last_name))},
                       {"display_name", cp437_to_utf8(display_name(r))},
                       {"call_sign", cp437_to_utf8(text_of(r.call_sign))},
                       {"band_select", r.band_select},
                       {"mode_select", r.mode_select},
                       {"selection", category_of_selection(r.band_select, r.mode_select)},
                       {"locked_out", locked_out(r, lockout_list)},
                       {"counts", counts}});
  }
  Json doc;
  doc["categories"] = std::move(names);
  doc["players"] = std::move(players);
  return doc.dump(2) + "\n";
}

}  // namespace qsotrak
