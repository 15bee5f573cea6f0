// The door's files on Linux: plain file descriptors with pread and pwrite at
// explicit offsets, fsync, rename followed by an fsync of the directory,
// fcntl record locks (file_lock_posix.cc), and copy_file_range for copying between files. Names
// are opened relative to a directory descriptor (AT_FDCWD for the current
// directory), which the directories of directory_posix.cc share.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/files.h"
#include "platform/posix_files.h"

namespace qsotrak {

namespace {


// Copies that the kernel cannot do go through a buffer of this size.
constexpr size_t COPY_BUFFER = 64 * 1024;

// Root on Linux may read and write any file, but a file without write
// permission bits is the door's read-only file (as the read-only attribute
// is on DOS), whoever runs it. This keeps a sysop's write-protected data
// file safe from a door run as root, and makes it behave as for any user.
bool root_denies(int dir, const char* name, bool want_read, bool want_write) {
  if (geteuid() != 0) return false;
  struct stat st;
  if (fstatat(dir, name, &st, 0) != 0) return false;  // missing: nothing to protect
  if (want_write && (st.st_mode & 0222) == 0) return true;
  if (want_read && (st.st_mode & 0444) == 0) return true;
  return false;
}

std::string directory_of(const std::string& name) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

// pread and pwrite until all is done: the count read, short only at the end
// of the file, or -1; whether everything was written.
int64_t read_fully(int fd, uint64_t offset, void* data, size_t size) {
  auto* out = static_cast<char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

// Calls `write(bytes, count, done)` until all `size` bytes are written: a
// write that takes nothing means a full disk.
template <typename Write>
bool write_all(const void* data, size_t size, Write write) {
  const auto* in = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(in + done, size - done, done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool write_fully(int fd, uint64_t offset, const void* data, size_t size) {
  return write_all(data, size, [&](const char* bytes, size_t count, size_t done) {
    return pwrite(fd, bytes, count, static_cast<off_t>(offset + done));
  });
}

class PosixFile : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    drop_view();
    if (fd_ >= 0) ::close(fd_);
  }

  int fd() const { return fd_; }

  int64_t read_at(uint64_t offset, void* data, size_t size) override {
    return read_fully(fd_, offset, data, size);
  }

  bool write_at(uint64_t offset, const void* data, size_t size) override {
    return write_fully(fd_, offset, data, size);
  }

  bool append(const void* data, size_t size) override {
    return write_all(data, size, [&](const char* bytes, size_t count, size_t) {
      return ::write(fd_, bytes, count);
    });
  }

  int64_t size() override {
    struct stat st;
    if (fstat(fd_, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
  }

  bool truncate(uint64_t size) override { return ftruncate(fd_, static_cast<off_t>(size)) == 0; }

  bool sync() override { return fsync(fd_) == 0; }
  bool sync_data() override { return fdatasync(fd_) == 0; }

  const uint8_t* view(uint64_t offset, size_t size) override {
    drop_view();
    static const uint8_t nothing = 0;
    if (size == 0) return &nothing;
    // A mapping begins at a page boundary: the page holding `offset`.
    static const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    const uint64_t start = offset - offset % page;
    const size_t length = size + static_cast<size_t>(offset - start);
    void* mapped = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd_, static_cast<off_t>(start));
    if (mapped == MAP_FAILED) {
      // A file system that cannot map files: the bytes are read instead.
      copied_.resize(size);
      const int64_t got = read_fully(fd_, offset, copied_.data(), size);
      if (got != static_cast<int64_t>(size)) {
        if (got >= 0) errno = EIO;  // fewer bytes than the view asked for
        return nullptr;
      }
      return copied_.data();
    }
    madvise(mapped, length, MADV_SEQUENTIAL);
    view_ = mapped;
    view_length_ = length;
    return static_cast<const uint8_t*>(mapped) + (offset - start);
  }

  bool lock(int timeout_ms) override { return posix::lock_whole_file(fd_, timeout_ms); }
  void unlock() override { posix::unlock_whole_file(fd_); }

  bool close() override {
    drop_view();
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    // Linux closes the descriptor even when close reports EINTR.
    return result == 0 || errno == EINTR;
  }

 private:
  void drop_view() {
    if (view_ != nullptr) munmap(view_, view_length_);
    view_ = nullptr;
    view_length_ = 0;
    copied_.clear();
  }

  void* view_ = nullptr;
  size_t view_length_ = 0;
  std::vector<uint8_t> copied_;  // a view read where it could not be mapped

  int fd_;
};

// Copies through a buffer; for files the kernel cannot copy between.
bool copy_by_reading(int from, uint64_t from_offset, int to, uint64_t to_offset, uint64_t size) {
  static std::vector<char> buffer(COPY_BUFFER);
  while (size > 0) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(size, buffer.size()));
    const int64_t got = read_fully(from, from_offset, buffer.data(), piece);
    if (got <= 0) {
      if (got == 0) errno = EIO;  // the source ended early
      return false;
    }
    if (!write_fully(to, to_offset, buffer.data(), static_cast<size_t>(got))) return false;
    from_offset += static_cast<uint64_t>(got);
    to_offset += static_cast<uint64_t>(got);
    size -= static_cast<uint64_t>(got);
  }
  return true;
}

// The reason a file of this mode is not opened as a regular file: EISDIR
// for a directory, ENXIO for anything else; 0 for a regular file.
int not_regular(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  return S_ISDIR(mode) ? EISDIR : ENXIO;
}

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<File> open(const std::string& name, OpenMode mode) override {
    return posix::open_at(AT_FDCWD, name, mode);
  }

  bool rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    return posix::sync_directory_at(AT_FDCWD, directory_of(to));
  }

  bool remove(const std::string& name) override { return unlink(name.c_str()) == 0; }

  bool exists(const std::string& name) override { return access(name.c_str(), F_OK) == 0; }

  bool exists_read_write(const std::string& name) override {
    return posix::may_read_write_at(AT_FDCWD, name);
  }

  bool copy(File& from, uint64_t from_offset, File& to, uint64_t to_offset,
            uint64_t size) override {
    const int in = static_cast<PosixFile&>(from).fd();
    const int out = static_cast<PosixFile&>(to).fd();
    while (size > 0) {
      loff_t in_at = static_cast<loff_t>(from_offset);
      loff_t out_at = static_cast<loff_t>(to_offset);
      const ssize_t n = copy_file_range(in, &in_at, out, &out_at, static_cast<size_t>(size), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                    errno == EOPNOTSUPP || errno == ETXTBSY)) {
        return copy_by_reading(in, from_offset, out, to_offset, size);
      }
      if (n < 0) return false;
      if (n == 0) {
        errno = EIO;  // the source ended early
        return false;
      }
      from_offset += static_cast<uint64_t>(n);
      to_offset += static_cast<uint64_t>(n);
      size -= static_cast<uint64_t>(n);
    }
    return true;
  }

  bool list_directory(const std::string& dir, std::vector<std::string>& names) override {
    return posix::list_at(AT_FDCWD, dir.empty() ? "." : dir, names);
  }

  bool change_directory(const std::string& dir) override { return ::chdir(dir.c_str()) == 0; }

  std::unique_ptr<Directory> open_directory(const std::string& path) override {
    return posix::open_directory(path);
  }
};

}  // namespace

namespace posix {

std::unique_ptr<File> open_at(int dir, const std::string& name, OpenMode mode) {
  int flags = O_CLOEXEC;
  bool reads = true, writes = true;
  const bool regular_only = mode == OpenMode::append_regular || mode == OpenMode::read_regular;
  switch (mode) {
    case OpenMode::read: flags |= O_RDONLY; writes = false; break;
    case OpenMode::read_write: flags |= O_RDWR; break;
    case OpenMode::create: flags |= O_RDWR | O_CREAT; break;
    case OpenMode::create_empty: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::append: flags |= O_WRONLY | O_CREAT | O_APPEND; reads = false; break;
    case OpenMode::append_regular:
      flags |= O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY;
      reads = false;
      break;
    case OpenMode::read_regular:
      flags |= O_RDONLY | O_NONBLOCK | O_NOCTTY;
      writes = false;
      break;
    case OpenMode::create_new: flags |= O_RDWR | O_CREAT | O_EXCL; break;
  }
  if (root_denies(dir, name.c_str(), reads, writes)) {
    errno = EACCES;
    return nullptr;
  }
  // A device is not even opened, for opening one may act on it; what
  // turns up in its place meanwhile is caught after the open.
  struct stat st;
  if (regular_only && fstatat(dir, name.c_str(), &st, 0) == 0 && not_regular(st.st_mode) != 0) {
    errno = not_regular(st.st_mode);
    return nullptr;
  }
  const int fd = ::openat(dir, name.c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  if (fstat(fd, &st) == 0) {
    const int refused = regular_only ? not_regular(st.st_mode) : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (refused != 0) {
      ::close(fd);
      errno = refused;
      return nullptr;
    }
  }
  // Only the open is kept from waiting (for a FIFO's writer, say); the
  // file's reads are plain ones.
  if (mode == OpenMode::read_regular) {
    const int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return nullptr;
    }
  }
  return std::make_unique<PosixFile>(fd);
}

bool may_read_write_at(int dir, const std::string& name) {
  return faccessat(dir, name.c_str(), R_OK | W_OK, 0) == 0 &&
         !root_denies(dir, name.c_str(), true, true);
}

bool list_at(int dir, const std::string& path, std::vector<std::string>& names) {
  const int fd = ::openat(dir, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  names.clear();
  errno = 0;
  while (dirent* e = readdir(d)) {
    const std::string_view entry(e->d_name);
    if (entry != "." && entry != "..") names.emplace_back(entry);
  }
  const int error = errno;
  closedir(d);
  errno = error;
  return error == 0;
}

bool sync_directory_at(int dir, const std::string& path) {
  const int fd = ::openat(dir, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  errno = error;
  return synced;
}

}  // namespace posix

std::unique_ptr<FileSystem> make_posix_file_system() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace qsotrak
