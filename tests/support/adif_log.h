// ADIF logs for the import's tests, written as logging programs write them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qsotrak::testing_adif {

using Fields = std::vector<std::pair<std::string, std::string>>;

// One record: each field as <NAME:LENGTH>DATA, then <EOR> and CR LF.
inline std::string adif_record(const Fields& fields) {
  std::string out;
  for (const auto& [name, data] : fields) {
    out += "<" + name + ":" + std::to_string(data.size()) + ">" + data + " ";
  }
  return out + "<EOR>\r\n";
}

// A header as logging programs write one: a line of text, ADIF_VER and
// PROGRAMID.
inline std::string adif_header() {
  return "Exported by MyLog\r\n<ADIF_VER:5>3.1.4 <PROGRAMID:5>MyLog <EOH>\r\n";
}

// A contact: a 20 m CW contact with Ohio on 06/01/26 at 12:00, with
// `changes` put over it; a change with empty data takes the field away.
inline Fields contact(const Fields& changes = {}) {
  Fields fields = {{"CALL", "K8ABC"},    {"QSO_DATE", "20260601"}, {"TIME_ON", "1200"},
                   {"BAND", "20m"},      {"MODE", "CW"},           {"STATE", "OH"},
                   {"STATION_CALLSIGN", "W1AW"}};
  for (const auto& [name, data] : changes) {
    bool found = false;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      if (it->first != name) continue;
      found = true;
      if (data.empty()) {
        fields.erase(it);
      } else {
        it->second = data;
      }
      break;
    }
    if (!found && !data.empty()) fields.emplace_back(name, data);
  }
  return fields;
}

}  // namespace qsotrak::testing_adif
