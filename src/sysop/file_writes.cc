// Writing the door's files for the sysop's program over the door's own
// replacement.
#include "sysop/file_writes.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "door/file_names.h"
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
  if (!try_replace_file(name, scratch_name(name).c_str(), bytes.data(), bytes.size())) {
    cannot_write(name);
  }
}

}  // namespace qsotrak
