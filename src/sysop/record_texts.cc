// The names of a player record as texts.
#include "sysop/record_texts.h"

namespace qsotrak {

std::string bbs_name(const PlayerRecord& r) {
  return text_of(r.first_name) + " " + text_of(r.last_name);
}

std::string display_name(const PlayerRecord& r) {
  return text_of(r.display_first) + " " + text_of(r.display_last);
}

}  // namespace qsotrak
