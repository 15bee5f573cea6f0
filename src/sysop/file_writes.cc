// Writing the door's files for the sysop's program over the door's own
// replacement.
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
  sysop_fail("qsotrak-sysop: cannot write " + name + ": " + std::strerror(errno) + "\n");
}

}  // namespace

void replace_door_file(const char* name, std::string_view bytes) {
  const std::string whole(name);
  const std::string temp = whole.substr(0, whole.rfind('.')) + ".TMP";
  if (!try_replace_file(name, temp.c_str(), bytes.data(), bytes.size())) cannot_write(whole);
}

void cut_door_file(const char* name, uint64_t size) {
  std::unique_ptr<File> f = host().files().open(name, OpenMode::read_write);
  if (f == nullptr || !f->truncate(size) || !f->sync() || !f->close()) cannot_write(name);
}

}  // namespace qsotrak
