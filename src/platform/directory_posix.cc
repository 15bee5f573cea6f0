// A directory on Linux: one descriptor (O_PATH), opened once, and every name
// in it reached with the *at calls relative to that descriptor, so that the
// path it was opened by is never looked up again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/posix_files.h"
#include "platform/posix_signals.h"

namespace qsotrak {

namespace {

FileId id_of(const struct stat& st) {
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISDIR(mode)) return FileKind::directory;
  if (S_ISLNK(mode)) return FileKind::symlink;
  return FileKind::other;
}

class PosixDirectory : public Directory {
 public:
  PosixDirectory(int fd, FileId id) : fd_(fd), id_(id) {}
  ~PosixDirectory() override {
    posix::keep_on_stop_signal(fd_);
    ::close(fd_);
  }

  FileId id() const override { return id_; }

  bool status(const std::string& name, bool follow, FileStatus& status) override {
    struct stat st;
    if (fstatat(fd_, name.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return false;
      status = FileStatus{};
      return true;
    }
    status = FileStatus{kind_of(st.st_mode), id_of(st)};
    return true;
  }

  std::unique_ptr<File> open(const std::string& name, OpenMode mode) override {
    return posix::open_at(fd_, name, mode);
  }

  bool rename(const std::string& from, const std::string& to) override {
    return ::renameat(fd_, from.c_str(), fd_, to.c_str()) == 0 &&
           posix::sync_directory_at(fd_, ".");
  }

  bool remove(const std::string& name) override {
    return ::unlinkat(fd_, name.c_str(), 0) == 0;
  }

  bool exists_read_write(const std::string& name) override {
    return posix::may_read_write_at(fd_, name);
  }

  bool list(std::vector<std::string>& names) override { return posix::list_at(fd_, ".", names); }

  bool remove_on_stop_signal(const std::string& name) override {
    return posix::remove_on_stop_signal(fd_, name.c_str());
  }

  void keep_on_stop_signal() override { posix::keep_on_stop_signal(fd_); }

 private:
  int fd_;
  FileId id_;
};

}  // namespace

namespace posix {

std::unique_ptr<Directory> open_directory(const std::string& path) {
  // A handle only: reaching names through it asks for no more than
  // searching the directory, as paths through it do; listing and flushing
  // open it for reading on the spot.
  const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return nullptr;
  }
  return std::make_unique<PosixDirectory>(fd, id_of(st));
}

}  // namespace posix

}  // namespace qsotrak
