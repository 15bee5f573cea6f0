// Small helpers for the data of ADIF fields: blanks cut off, letters
// compared without regard to case, numbers read whole.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/fixed_text.h"

namespace qsotrak {

// The data without the blanks, tabs and line ends around it.
inline std::string_view adif_trimmed(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Whether two texts are the same but for the case of ASCII letters.
inline bool adif_folded_equal(std::string_view a, std::string_view b) { return equal_folded(a, b); }

// The digits of `text` as a number; none for anything else (a sign, a
// blank, a number too large).
inline std::optional<uint32_t> adif_digits_value(std::string_view text) {
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace qsotrak
