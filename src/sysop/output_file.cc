// The output of a command: the standard output, or the file of -o, judged
// by what it is and written through its directory opened once.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "door/door_log.h"
#include "door/file_names.h"
#include "platform/files.h"
#include "platform/fixed_text.h"
#include "platform/host.h"
#include "records/data_files.h"
#include "records/shared_files.h"
#include "sysop/check.h"
#include "sysop/file_writes.h"
#include "sysop/sysop_errors.h"

namespace qsotrak {

namespace {

constexpr const char* DOOR_FILE = "it is one of the door's files";

constexpr size_t OUTPUT_PIECE = 64 * 1024;

[[noreturn]] void refuse(const std::string& name, const std::string& reason) {
  sysop_fail("qsotrak-sysop: cannot write " + name + ": " + reason + "\n");
}

[[noreturn]] void cannot_write(const std::string& name) { refuse(name, std::strerror(errno)); }

std::string folded(std::string text) {
  for (char& c : text) c = ascii_upper(c);
  return text;
}

// The door's files and the .TMP and .BAK names of each, as the door names
// them.
std::vector<std::string> door_names() {
  std::vector<std::string> names;
  for (const char* file : DOOR_FILES) {
    const std::string whole(file);
    const std::string stem = whole.substr(0, whole.find('.'));
    names.insert(names.end(), {whole, stem + ".TMP", stem + ".BAK"});
  }
  return names;
}

bool is_door_file_name(const std::string& name) {
  const std::string wanted = folded(name);
  for (const std::string& door_name : door_names()) {
    if (wanted == door_name) return true;
  }
  return false;
}

bool is_drop_file_name(const std::string& name) {
  const std::string wanted = folded(name);
  return wanted == "DOOR.SYS" || wanted == "DOOR32.SYS" ||
         (wanted.starts_with("DORINFO") && wanted.ends_with(".DEF"));
}

// Whether the file `id` is one of the door's files as the door reaches
// them: under any name in the door's directory (`in_door_directory`), or
// wherever it is when the door's name leads there through a symbolic link.
// A door's file that cannot be looked at ends the program: nothing is
// written beside a file that may be the door's.
bool is_door_file(Directory& door, bool in_door_directory, const FileId& id,
                  const std::string& path) {
  for (const std::string& name : door_names()) {
    FileStatus own;
    if (!door.status(name, false, own)) cannot_write(path);
    if (own.kind == FileKind::missing) continue;
    FileStatus reached = own;
    const bool linked = own.kind == FileKind::symlink;
    if (linked && !door.status(name, true, reached)) cannot_write(path);
    if (reached.kind != FileKind::missing && reached.id == id && (in_door_directory || linked)) {
      return true;
    }
  }
  return false;
}

// Why the output `name` in `directory`, which is `target`, may not be
// written, or "" when it may.
std::string refusal_of(Directory& door, Directory& directory, const std::string& name,
                       const FileStatus& target, const std::string& path) {
  if (target.kind == FileKind::symlink) return "it is a symbolic link";
  if (target.kind != FileKind::missing && target.kind != FileKind::regular) {
    return "it is not a regular file";
  }
  if (is_drop_file_name(name)) return "it is named as a BBS drop file";
  const bool in_door_directory = directory.id() == door.id();
  if (in_door_directory && is_door_file_name(name)) return DOOR_FILE;
  if (target.kind == FileKind::regular && is_door_file(door, in_door_directory, target.id, path)) {
    return DOOR_FILE;
  }
  return "";
}

// The process number in `entry` when it is a scratch file name that begins
// with `prefix`: the prefix, digits and ".tmp"; else -1.
int scratch_pid(const std::string& entry, const std::string& prefix) {
  constexpr std::string_view SUFFIX = ".tmp";
  if (entry.size() <= prefix.size() + SUFFIX.size() || !entry.starts_with(prefix) ||
      !entry.ends_with(SUFFIX)) {
    return -1;
  }
  const std::string digits =
      entry.substr(prefix.size(), entry.size() - prefix.size() - SUFFIX.size());
  if (digits.size() > 9) return -1;
  int pid = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

std::string scratch_prefix(const std::string& name) {
  return "." + name + "." + host().machine_name() + ".";
}

// Takes away the scratch files of `name` in `directory` that runs on this
// machine left when they were killed: their process is gone. Only a tidying
// up: a name that cannot be taken away (another user's) stays, and a
// directory that cannot be listed is written all the same.
void remove_left_scratch_files(Directory& directory, const std::string& name) {
  std::vector<std::string> entries;
  if (!directory.list(entries)) return;
  const std::string prefix = scratch_prefix(name);
  const int own = host().process_id();
  for (const std::string& entry : entries) {
    const int pid = scratch_pid(entry, prefix);
    if (pid > 0 && pid != own && host().process_gone(pid)) directory.remove(entry);
  }
}

}  // namespace

Output::Output(const std::string& path) : path_(path == STANDARD_OUTPUT ? "" : path) {
  pending_.reserve(OUTPUT_PIECE + OUTPUT_PIECE / 4);
  if (path_.empty()) return;
  FileSystem& fs = host().files();
  const size_t slash = path_.rfind('/');
  name_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  if (name_.empty()) name_.assign(1, '.');  // a path ending in a slash names the directory itself
  std::unique_ptr<Directory> door = fs.open_directory(".");
  if (door == nullptr) cannot_write(path_);
  directory_ = fs.open_directory(slash == std::string::npos ? "." : path_.substr(0, slash + 1));
  if (directory_ == nullptr) cannot_write(path_);

  FileStatus target;
  if (!directory_->status(name_, false, target)) cannot_write(path_);
  const std::string refusal = refusal_of(*door, *directory_, name_, target, path_);
  if (!refusal.empty()) refuse(path_, refusal);
  if (target.kind != FileKind::missing && !directory_->exists_read_write(name_)) {
    errno = EACCES;
    cannot_write(path_);
  }

  remove_left_scratch_files(*directory_, name_);
  // Marked for a stop signal before it is made, so that it never lies
  // there unmarked. Made new, so that nothing put there under that name (a
  // symbolic link above all) is written through; one left by a killed run
  // of the same process number is taken away first.
  const std::string temp = scratch_prefix(name_) + std::to_string(host().process_id()) + ".tmp";
  if (!directory_->remove_on_stop_signal(temp)) cannot_write(path_);
  file_ = directory_->open(temp, OpenMode::create_new);
  if (file_ == nullptr && errno == EEXIST && directory_->remove(temp)) {
    file_ = directory_->open(temp, OpenMode::create_new);
  }
  if (file_ == nullptr) {
    directory_->keep_on_stop_signal();
    cannot_write(path_);
  }
  temp_ = temp;
}

Output::~Output() {
  if (!temp_.empty()) abandon();
}

void Output::abandon() {
  const int error = errno;
  file_.reset();
  directory_->keep_on_stop_signal();
  directory_->remove(temp_);
  temp_.clear();
  errno = error;
}

void Output::write(std::string_view bytes) {
  pending_.append(bytes);
  if (pending_.size() >= OUTPUT_PIECE) flush();
}

void Output::flush() {
  if (directory_ == nullptr) {
    host().console_write(pending_);
  } else if (file_->write_at(written_, pending_.data(), pending_.size())) {
    written_ += pending_.size();
  } else {
    abandon();
    cannot_write(path_);
  }
  pending_.clear();
}

void Output::finish() {
  if (!pending_.empty()) flush();
  if (directory_ == nullptr) return;
  if (!file_->sync() || !file_->close()) {
    abandon();
    cannot_write(path_);
  }
  file_.reset();
  // From here a stop signal lets the run finish: the new file is whole.
  directory_->keep_on_stop_signal();
  if (!directory_->rename(temp_, name_)) {
    abandon();
    cannot_write(path_);
  }
  temp_.clear();
}

}  // namespace qsotrak
