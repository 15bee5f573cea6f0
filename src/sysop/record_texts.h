// The texts of the door's records as the sysop's outputs take them, and
// printf into a string. A field is its bytes up to its terminator, or all of
// them when it has none, in code page 437 as stored; each output converts
// or cleans them.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/fixed_text.h"
#include "records/data_files.h"

namespace qsotrak {

template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field_text(field));
}

// The names as the BBS gives them, as the lookup and the lists take them.
std::string bbs_name(const PlayerRecord& r);
// The names as the standings show them.
std::string display_name(const PlayerRecord& r);

// `fmt` and `values` as snprintf puts them, however long.
template <typename... Values>
std::string formatted(const char* fmt, Values... values) {
  const int length = std::snprintf(nullptr, 0, fmt, values...);
  if (length <= 0) return "";
  std::string out(static_cast<size_t>(length), '\0');
  std::snprintf(out.data(), out.size() + 1, fmt, values...);
  return out;
}

}  // namespace qsotrak
