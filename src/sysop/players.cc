// The player list in its three forms.
#include "sysop/players.h"

#include <cstdio>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/cp437.h"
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

}  // namespace

std::string players_text(const Snapshot& snapshot) {
  std::string out;
  char line[512];
  int used = std::snprintf(line, sizeof line, "%4s  %-24s  %-10s  %-14s", "#", "Name", "Call",
                           "Selection");
  for (Category c = 0; c < CATEGORY_COUNT; ++c) {
    used += std::snprintf(line + used, sizeof line - used, " %4.4s",
                          category_name(c, snapshot.config));
  }
  out += std::string(line) + "\n";
  for (size_t i = 0; i < snapshot.players.size(); ++i) {
    const PlayerRecord& r = snapshot.players[i];
    const CategoryCounts counts = category_counts(r);
    used = std::snprintf(line, sizeof line, "%4zu  %-24.24s  %-10.10s  %-14.14s", i,
                         bbs_name(r).c_str(), text_of(r.call_sign).c_str(),
                         selection_name(r, snapshot.config).c_str());
    for (int count : counts) used += std::snprintf(line + used, sizeof line - used, " %4d", count);
    out += shown_cp437(line) + "\n";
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

std::string players_json(const Snapshot& snapshot) {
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
                       {"counts", counts}});
  }
  Json doc;
  doc["categories"] = std::move(names);
  doc["players"] = std::move(players);
  return doc.dump(2) + "\n";
}

}  // namespace qsotrak
