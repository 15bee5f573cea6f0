// A libFuzzer target for the drop-file readers: every input is read as a
// DORINFO1.DEF, a DOOR32.SYS, a DOOR.SYS and a file of another name, from a
// file in memory. The sanitizers catch a read or write out of bounds; the
// checks below catch a field left without its terminator, a line handed
// over without a port or with a handle that is no descriptor number, and a
// refused file that changed what it was read into.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "door/drop_file_readers.h"
#include "platform/files.h"

namespace qsotrak {
namespace {

// A file whose bytes are the fuzzer's input; it only reads.
class MemoryFile : public File {
 public:
  MemoryFile(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int64_t read_at(uint64_t offset, void* out, size_t size) override {
    if (offset >= size_) return 0;
    const size_t n = std::min<uint64_t>(size, size_ - offset);
    std::memcpy(out, data_ + offset, n);
    return static_cast<int64_t>(n);
  }
  bool write_at(uint64_t, const void*, size_t) override { return false; }
  bool append(const void*, size_t) override { return false; }
  int64_t size() override { return static_cast<int64_t>(size_); }
  bool truncate(uint64_t) override { return false; }
  bool sync() override { return true; }
  bool sync_data() override { return true; }
  const uint8_t* view(uint64_t offset, size_t size) override {
    return offset + size <= size_ ? data_ + offset : nullptr;
  }
  bool lock(int) override { return false; }
  void unlock() override {}
  bool close() override { return true; }

 private:
  const uint8_t* data_;
  size_t size_;
};

template <size_t N>
void check_terminated(const char (&field)[N]) {
  if (strnlen(field, N) >= N) __builtin_trap();
}

void read_as(const char* name, const uint8_t* data, size_t size) {
  MemoryFile file(data, size);
  DropFileInfo info;
  std::memset(&info, 0xA5, sizeof info);
  DropFileInfo before = info;
  const DropFileRead result = read_drop_file_named(name, file, info);
  if (result != DropFileRead::read) {
    if (std::memcmp(&info, &before, sizeof info) != 0) __builtin_trap();
    return;
  }
  check_terminated(info.bbs_name);
  check_terminated(info.sysop_first);
  check_terminated(info.sysop_last);
  check_terminated(info.user_first);
  check_terminated(info.user_last);
  check_terminated(info.city);
  if (info.line_kind != LineKind::standard_io && info.com_port == 0) __builtin_trap();
  // A line handed over is named by a descriptor number, never a negative one.
  if (info.line_kind != LineKind::standard_io && info.line_handle < 0) __builtin_trap();
}

}  // namespace
}  // namespace qsotrak

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const char* name : {"DORINFO1.DEF", "DOOR32.SYS", "DOOR.SYS", "NODE.DRP"}) {
    qsotrak::read_as(name, data, size);
  }
  return 0;
}
