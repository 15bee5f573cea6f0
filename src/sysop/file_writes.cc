// Writing files for the sysop's program: a new file renamed over the old
// one, or a file cut in place.
#include "sysop/file_writes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/program_exit.h"

namespace qsotrak {

namespace {

[[noreturn]] void cannot_write(const std::string& path, int error) {
  const std::string message =
      "qsotrak-sysop: cannot write " + path + ": " + std::strerror(error) + "\n";
  fail_with_message(message.c_str());
}

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

// A directory is no file to write; a file without any write permission bit is
// write-protected, whoever runs the program.
void refuse_protected(const std::string& path, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) cannot_write(path, EISDIR);
  if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) cannot_write(path, EACCES);
}

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Flushes the directory, so that a rename in it survives a crash.
void sync_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void replace_file(const std::string& path, std::string_view bytes) {
  mode_t mode = new_file_mode();
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    refuse_protected(path, st);
    mode = st.st_mode & 07777;
  }

  const std::string dir = directory_of(path);
  std::string scratch = dir + "/." + base_name_of(path) + ".new-XXXXXX";
  const int fd = ::mkstemp(scratch.data());
  if (fd < 0) cannot_write(path, errno);
  bool written = ::fchmod(fd, mode) == 0 && write_all(fd, bytes) && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    ::unlink(scratch.c_str());
    cannot_write(path, error);
  }
  if (::rename(scratch.c_str(), path.c_str()) != 0) {
    error = errno;
    ::unlink(scratch.c_str());
    cannot_write(path, error);
  }
  sync_directory(dir);
}

void cut_file(const std::string& path, uint64_t size) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) cannot_write(path, errno);
  refuse_protected(path, st);
  const int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0) cannot_write(path, errno);
  const bool cut = ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!cut) cannot_write(path, error);
}

}  // namespace qsotrak
