// The pieces of the POSIX files that the POSIX directories share with the
// POSIX file system: opening, judging and listing names relative to a
// directory descriptor (AT_FDCWD for the current directory), and the
// files' lock. Only files_posix.cc, file_lock_posix.cc and
// directory_posix.cc use this.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace qsotrak::posix {

// FileSystem::open for `name` under the directory open on `dir`.
std::unique_ptr<File> open_at(int dir, const std::string& name, OpenMode mode);
// FileSystem::exists_read_write for `name` under `dir`.
bool may_read_write_at(int dir, const std::string& name);
// The names in the directory `path` under `dir`, "." and ".." left out.
bool list_at(int dir, const std::string& path, std::vector<std::string>& names);
// Flushes the directory `path` under `dir` ("." for `dir` itself), so that
// its new names survive a crash.
bool sync_directory_at(int dir, const std::string& path);

// File::lock and File::unlock for the file open on `fd`.
bool lock_whole_file(int fd, int timeout_ms);
void unlock_whole_file(int fd);

// FileSystem::open_directory.
std::unique_ptr<Directory> open_directory(const std::string& path);

}  // namespace qsotrak::posix
