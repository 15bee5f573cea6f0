// Editing the lock-out list line by line.
#include "sysop/lockout.h"

#include <vector>

#include "records/player_lists.h"

namespace qsotrak {

namespace {

constexpr char CTRL_Z = 26;
// Sign-on reads a list in pieces of at most 79 characters, each tested as
// if it were a line.
constexpr size_t PIECE_LENGTH = 79;

// The part of the list the door reads, and what follows its Ctrl-Z.
struct Split {
  std::string_view read;
  std::string_view rest;
};

Split split_at_end(std::string_view list) {
  const size_t end = list.find(CTRL_Z);
  if (end == std::string_view::npos) return {list, {}};
  return {list.substr(0, end), list.substr(end)};
}

// The lines of `text`, each with its line end.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    const size_t length = lf == std::string_view::npos ? text.size() : lf + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

// Whether sign-on finds the name in this line: the line as text mode reads
// it (CR LF as one LF), cut into pieces.
bool line_names(std::string_view line, const std::string& name) {
  std::string text(line);
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) {
    text.erase(text.size() - 2, 1);
  }
  for (size_t at = 0; at < text.size(); at += PIECE_LENGTH) {
    const std::string piece = text.substr(at, PIECE_LENGTH);
    if (list_line_matches(piece.c_str(), name.c_str())) return true;
  }
  return false;
}

}  // namespace

std::string list_name(const std::string& first, const std::string& last) {
  return first + " " + last;
}

bool list_names(std::string_view list, const std::string& name) {
  for (std::string_view line : lines_of(split_at_end(list).read)) {
    if (line_names(line, name)) return true;
  }
  return false;
}

std::string list_with(std::string_view list, const std::string& name) {
  const Split parts = split_at_end(list);
  std::string out(parts.read);
  if (!out.empty() && out.back() != '\n') out += "\r\n";
  out += name + "\r\n";
  out += parts.rest;
  return out;
}

std::string list_without(std::string_view list, const std::string& name, int& removed) {
  const Split parts = split_at_end(list);
  std::string out;
  removed = 0;
  for (std::string_view line : lines_of(parts.read)) {
    if (line_names(line, name)) {
      ++removed;
    } else {
      out += line;
    }
  }
  out += parts.rest;
  return out;
}

}  // namespace qsotrak
