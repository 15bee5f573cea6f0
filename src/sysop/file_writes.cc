// Writing files for the sysop's program over the door's own replacement.
#include "sysop/file_writes.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/host.h"
#include "records/shared_files.h"
#include "sysop/sysop_errors.h"

namespace qsotrak {

namespace {

[[noreturn]] void cannot_write(const std::string& name) {
  const std::string message =
      "qsotrak-sysop: cannot write " + name + ": " + std::strerror(errno) + "\n";
  sysop_fail(message);
}

void replace_or_fail(const std::string& name, const std::string& temp, std::string_view bytes) {
  if (!try_replace_file(name.c_str(), temp.c_str(), bytes.data(), bytes.size())) {
    cannot_write(name);
  }
}

}  // namespace

void replace_door_file(const char* name, std::string_view bytes) {
  const std::string whole(name);
  replace_or_fail(whole, whole.substr(0, whole.rfind('.')) + ".TMP", bytes);
}

void cut_door_file(const char* name, uint64_t size) {
  std::unique_ptr<File> f = host().files().open(name, OpenMode::read_write);
  if (f == nullptr || !f->truncate(size) || !f->sync() || !f->close()) cannot_write(name);
}

void replace_output_file(const std::string& path, std::string_view bytes) {
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string run = std::to_string(host().process_id());
  replace_or_fail(path, directory + "." + base + "." + run + ".tmp", bytes);
}

}  // namespace qsotrak
