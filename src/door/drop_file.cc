// Finding the drop file of a visit and telling its format: DORINFO*.DEF,
// DOOR32.SYS or DOOR.SYS, by the file's name, or by its lines when the
// name says nothing.
#include <memory>
#include <string>
#include <string_view>

#include "door/drop_file_readers.h"
#include "door/file_names.h"
#include "platform/fixed_text.h"
#include "platform/host.h"

namespace qsotrak {

namespace {

// What a directory of the BBS is searched for, in this order.
constexpr const char* DROP_FILE_NAMES[] = {DORINFO_FILE, "DOOR32.SYS", "DOOR.SYS"};
// Enough lines to see whether a file has more than a DOOR32.SYS's eleven.
constexpr int CONTENT_LINES = 12;
constexpr int DOOR32_MAX_LINES = 11;

// COM, in any letter case, one or more digits, and a colon when `colon`;
// nothing else.
bool is_com_line(const char* line, bool colon) {
  if (!starts_with_folded(line, "COM")) return false;
  const char* s = line + 3;
  if (*s < '0' || *s > '9') return false;
  while (*s >= '0' && *s <= '9') ++s;
  if (colon && *s++ != ':') return false;
  return *s == '\0';
}

bool is_comm_type(const char* line) {
  return (line[0] == '0' || line[0] == '1' || line[0] == '2') && line[1] == '\0';
}

// The name of the last part of a Linux path.
std::string_view base_name(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The first drop file that directory `dos_dir` holds, in the order of
// DROP_FILE_NAMES and in any letter case, as a Linux path; empty when it
// holds none (or is no directory).
std::string drop_file_in_directory(const std::string& dos_dir) {
  const bool has_separator =
      !dos_dir.empty() && (dos_dir.back() == '\\' || dos_dir.back() == '/');
  for (const char* name : DROP_FILE_NAMES) {
    const std::string candidate = dos_dir + (has_separator ? "" : "\\") + name;
    const std::string path = resolve_dos_path(candidate.c_str());
    if (host().files().exists(path)) return path;
  }
  return {};
}

// Reads the drop file at the Linux path `path`.
DropFileRead read_drop_file_at(const std::string& path) {
  drop_file_used = path;
  DropFileInfo info{};
  std::unique_ptr<File> file = host().files().open(path, OpenMode::read);
  if (file == nullptr) return DropFileRead::cannot_open;
  const DropFileRead result = read_drop_file_named(base_name(path), *file, info);
  file.reset();
  if (result != DropFileRead::read) return result;
  drop_file = info;
  return DropFileRead::read;
}

}  // namespace

DropFileFormat format_by_name(std::string_view file_name) {
  const std::string name(file_name);
  if (starts_with_folded(name.c_str(), "DORINFO") && ends_with_folded(name, ".DEF") &&
      name.size() >= std::string_view("DORINFO.DEF").size()) {
    return DropFileFormat::dorinfo;
  }
  if (names_equal(name.c_str(), "DOOR32.SYS")) return DropFileFormat::door32;
  if (names_equal(name.c_str(), "DOOR.SYS")) return DropFileFormat::doorsys;
  return DropFileFormat::unknown;
}

bool format_by_content(File& file, DropFileFormat& format) {
  WholeLine lines[CONTENT_LINES];
  int count = 0;
  if (!read_whole_lines(file, lines, CONTENT_LINES, count)) return false;
  if (is_com_line(lines[0].text, true)) {
    format = DropFileFormat::doorsys;
  } else if (is_comm_type(lines[0].text) && count <= DOOR32_MAX_LINES) {
    format = DropFileFormat::door32;
  } else if (is_com_line(lines[3].text, false)) {
    format = DropFileFormat::dorinfo;
  } else {
    format = DropFileFormat::unknown;
  }
  return true;
}

DropFileRead read_drop_file_named(std::string_view file_name, File& file, DropFileInfo& info) {
  DropFileFormat format = format_by_name(file_name);
  if (format == DropFileFormat::unknown && !format_by_content(file, format)) {
    return DropFileRead::cannot_open;
  }
  switch (format) {
    case DropFileFormat::dorinfo: return read_dorinfo(file, info);
    case DropFileFormat::door32: return read_door32(file, info);
    case DropFileFormat::doorsys: return read_doorsys(file, info);
    case DropFileFormat::unknown: break;
  }
  return DropFileRead::unknown_format;
}

DropFileRead read_drop_file(const char* dos_path) {
  const std::string found = drop_file_in_directory(dos_path);
  return read_drop_file_at(found.empty() ? resolve_dos_path(dos_path) : found);
}

DropFileRead read_configured_drop_file() {
  // The configuration's directory, a backslash and DORINFO1.DEF; a
  // directory too long for the field has lost some of its end, and then
  // the path is only tried as it is.
  const std::string path = door_config.drop_file_path;
  std::string found;
  if (ends_with_folded(path, std::string("\\") + DORINFO_FILE)) {
    found = drop_file_in_directory(path.substr(0, path.size() - std::strlen(DORINFO_FILE)));
  }
  return read_drop_file_at(found.empty() ? resolve_dos_path(path.c_str()) : found);
}

const char* drop_file_refusal(DropFileRead result) {
  switch (result) {
    case DropFileRead::unknown_format: return "not a DORINFO, DOOR32.SYS or DOOR.SYS drop file";
    case DropFileRead::bad_line_handle:
      return "the handle of the serial line or socket that it hands over is not a descriptor number";
    case DropFileRead::read:
    case DropFileRead::cannot_open: break;
  }
  return "";
}

}  // namespace qsotrak
