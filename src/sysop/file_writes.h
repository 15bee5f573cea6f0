// Every write of the sysop's program to a file: replacing a file whole in
// one step, and cutting a file short. A failure is a file error that ends
// the program with exit code 1, and leaves the file as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qsotrak {

// Replaces `path` by `bytes`: they go to a new file in the same directory,
// which is flushed to the disk and then renamed over `path`, so that a
// reader sees the old file or the new one, never a part. A file replaced
// keeps its permission bits; a new one gets 0666 less the umask. A file
// without any write permission bit is the sysop's write-protected file and
// is not replaced, even by root.
void replace_file(const std::string& path, std::string_view bytes);

// Cuts the file `path` to its first `size` bytes and flushes it.
void cut_file(const std::string& path, uint64_t size);

}  // namespace qsotrak
