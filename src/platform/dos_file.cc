#include "platform/dos_file.h"

#include <strings.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"

namespace qsotrak {

namespace {

constexpr int CTRL_Z = 26;

bool path_exists(const std::string& path) { return host().files().exists(path); }

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The entry of directory `dir` whose name is `name` without regard to ASCII
// case; the lowest in byte order when there are several. Empty when none.
std::string find_ignoring_case(const std::string& dir, std::string_view name) {
  std::vector<std::string> entries;
  if (!host().files().list_directory(dir, entries)) return {};
  std::string best;
  for (const std::string& entry : entries) {
    if (same_ignoring_case(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  return best;
}

}  // namespace

int DosLineReader::peek() {
  if (pos_ < len_) return static_cast<unsigned char>(buf_[pos_]);
  if (at_end_) return -1;
  offset_ += len_;
  len_ = pos_ = 0;
  const int64_t got = file_.read_at(offset_, buf_, sizeof buf_);
  if (got <= 0) {
    failed_ = got < 0;
    at_end_ = true;
    return -1;
  }
  len_ = static_cast<size_t>(got);
  return static_cast<unsigned char>(buf_[0]);
}

bool DosLineReader::read_line(char* buf, int size) {
  if (size < 2) return false;
  int n = 0;
  while (n < size - 1) {
    int c = peek();
    if (c < 0) break;
    if (c == CTRL_Z) {
      // Not taken, so that every later read stops here too.
      break;
    }
    skip();
    // A CR before an LF is part of the line end; a CR on its own is an
    // ordinary character.
    if (c == '\r' && peek() == '\n') {
      skip();
      c = '\n';
    }
    buf[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buf[n] = '\0';
  return n > 0;
}

bool dos_append_text(File& file, std::string_view text) {
  std::string dos;
  dos.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') dos.push_back('\r');
    dos.push_back(c);
  }
  return file.append(dos.data(), dos.size());
}

std::string resolve_dos_path(const char* dos_path) {
  std::string path(dos_path);
  // Linux has no drives: a leading drive letter is dropped, and the rest of
  // the path is taken on the one file tree.
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.erase(0, 2);
  }
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path.empty() || path_exists(path)) return path;

  // Walk the path one name at a time; a name that is missing as written is
  // looked up in its directory without regard to case.
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  bool absolute = path[0] == '/';
  std::string built = absolute ? "/" : "";  // the part resolved so far
  for (size_t i = absolute ? 1 : 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string prefix = built.empty() || built.back() == '/' ? built : built + "/";
    if (part.empty() || part == "." || part == "..") {
      built = prefix + part;
      continue;
    }
    std::string candidate = prefix + part;
    if (!path_exists(candidate)) {
      std::string match = find_ignoring_case(prefix.empty() ? "." : prefix, part);
      if (match.empty()) return path;
      candidate = prefix + match;
    }
    built = candidate;
  }
  return built;
}

}  // namespace qsotrak
