// Writing files for the sysop's program over the door's own replacement.
#include "sysop/file_writes.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "door/door_log.h"
#include "door/file_names.h"
#include "platform/files.h"
#include "platform/fixed_text.h"
#include "platform/host.h"
#include "records/data_files.h"
#include "records/shared_files.h"
#include "sysop/check.h"
#include "sysop/sysop_errors.h"

namespace qsotrak {

namespace {



[[noreturn]] void refuse(const std::string& name, const std::string& reason) {
  sysop_fail("qsotrak-sysop: cannot write " + name + ": " + reason + "\n");
}

[[noreturn]] void cannot_write(const std::string& name) { refuse(name, std::strerror(errno)); }

std::string folded(std::string text) {
  for (char& c : text) c = ascii_upper(c);
  return text;
}

// Whether `name` is one of the door's files, or its .TMP or .BAK name, in
// any letter case.
bool is_door_file_name(const std::string& name) {
  const std::string wanted = folded(name);
  for (const char* file : DOOR_FILES) {
    const std::string whole(file);
    const std::string stem = whole.substr(0, whole.find('.'));
    if (wanted == whole || wanted == stem + ".TMP" || wanted == stem + ".BAK") return true;
  }
  return false;
}

bool is_drop_file_name(const std::string& name) {
  const std::string wanted = folded(name);
  return wanted == "DOOR.SYS" || wanted == "DOOR32.SYS" ||
         (wanted.starts_with("DORINFO") && wanted.ends_with(".DEF"));
}

// Takes away a temporary file that cannot become the output, keeping the
// errno of the failure.
void discard(const std::string& temp) {
  const int error = errno;
  host().files().remove(temp);
  errno = error;
}

void replace_or_fail(const std::string& name, const std::string& temp, std::string_view bytes) {
  if (!try_replace_file(name.c_str(), temp.c_str(), bytes.data(), bytes.size())) {
    cannot_write(name);
  }
}

}  // namespace

void replace_door_file(const char* name, std::string_view bytes) {
  replace_or_fail(name, scratch_name(name), bytes);
}

std::string output_refusal(const std::string& path) {
  FileSystem& fs = host().files();
  FileKind kind;
  if (!fs.kind_of(path, kind)) cannot_write(path);
  if (kind == FileKind::symlink) return "it is a symbolic link";
  if (kind != FileKind::missing && kind != FileKind::regular) return "it is not a regular file";

  const size_t slash = path.rfind('/');
  const std::string directory =
      slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (is_drop_file_name(base)) return "it is named as a BBS drop file";
  if (is_door_file_name(base)) {
    // A directory that cannot be resolved does not exist, or cannot be
    // reached: the write fails there anyway, with its own reason.
    std::string door_directory, resolved;
    if (!fs.resolve_path(".", door_directory)) cannot_write(path);
    if (fs.resolve_path(directory, resolved) && resolved == door_directory) {
      return "it is one of the door's files";
    }
  }
  return "";
}

namespace {

constexpr size_t OUTPUT_PIECE = 64 * 1024;

}  // namespace

Output::Output(const std::string& path) : path_(path == STANDARD_OUTPUT ? "" : path) {
  pending_.reserve(OUTPUT_PIECE + OUTPUT_PIECE / 4);
  if (path_.empty()) return;
  const std::string refusal = output_refusal(path_);
  if (!refusal.empty()) refuse(path_, refusal);
  if (!may_replace(path_.c_str())) {
    errno = EACCES;
    cannot_write(path_);
  }
  const size_t slash = path_.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  const std::string temp =
      directory + "." + base + "." + std::to_string(host().process_id()) + ".tmp";
  // Made new, so that nothing put there under that name (a symbolic link
  // above all) is written through; one left by a killed run of the same
  // process number is taken away first.
  FileSystem& fs = host().files();
  file_ = fs.open(temp, OpenMode::create_new);
  if (file_ == nullptr && errno == EEXIST && fs.remove(temp)) {
    file_ = fs.open(temp, OpenMode::create_new);
  }
  if (file_ == nullptr) cannot_write(path_);
  temp_ = temp;
}

Output::~Output() {
  if (temp_.empty()) return;
  file_.reset();
  discard(temp_);
}

void Output::write(std::string_view bytes) {
  pending_.append(bytes);
  if (pending_.size() >= OUTPUT_PIECE) flush();
}

void Output::flush() {
  if (file_ == nullptr) {
    host().console_write(pending_);
  } else if (file_->write_at(written_, pending_.data(), pending_.size())) {
    written_ += pending_.size();
  } else {
    file_.reset();
    discard(temp_);
    temp_.clear();
    cannot_write(path_);
  }
  pending_.clear();
}

void Output::finish() {
  if (!pending_.empty()) flush();
  if (file_ == nullptr) return;
  const std::string temp = std::move(temp_);
  temp_.clear();  // the replacement takes it away itself when a step fails
  if (!try_finish_replacement(std::move(file_), temp.c_str(), path_.c_str())) cannot_write(path_);
}

}  // namespace qsotrak
