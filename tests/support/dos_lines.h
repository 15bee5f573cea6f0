// Text files as DOS writes them, for the tests of the readers of the
// door's and the BBS's files.
#pragma once

#include <string>
#include <vector>

namespace qsotrak {

// Joins lines with CR LF after each one.
inline std::string dos_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace qsotrak
