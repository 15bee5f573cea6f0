/*
 * Wraps a file system so that failed operations leave a record of what was tried, on which name,
 * and the errno. Opening a file or directory through the wrapper gives a wrapped object in turn,
 * so failures in later reads, writes or renames reach the same record. Results and errno pass
 * through to the caller unchanged by the noting itself. The record is shared by all wrappers and
 * holds one failure, so it must be read before another operation fails.
 */
#include "platform/file_failures.h"

#include <cerrno>
#include <cstring>

namespace qsotrak {

// Only the pointer to the message is stored, so the text must still exist where the error is
// caught; a string literal does.
void throw_file_error(const char* message) { throw FileError{message, describe_last_file_failure()}; }

namespace {

// A later failure replaces this and a success leaves it standing, so it explains a call only when
// read right after that call failed.
FileFailure last_failure;

void note(const char* operation, const std::string& name) {
  // Taken before the name is copied, because the copy may allocate and change errno. It is put
  // back at the end, so a caller can still test errno after a failed call, for example for ENOENT.
  const int error = errno;
  last_failure = FileFailure{operation, name, error};
  errno = error;
}

// Notes `operation` on `name` when `ok` is false; gives `ok` back.
bool noted(bool ok, const char* operation, const std::string& name) {
  if (!ok) note(operation, name);
  return ok;
}

// Owns the real file. The name is the one given when it was opened and serves messages only; a
// rename does not change it.
class NotingFile : public File {
 public:
  NotingFile(std::unique_ptr<File> inner, std::string name)
      : inner_(std::move(inner)), name_(std::move(name)) {}

  File& inner() { return *inner_; }
  const std::string& name() const { return name_; }

  int64_t read_at(uint64_t offset, void* data, size_t size) override {
    const int64_t got = inner_->read_at(offset, data, size);
    // A read of 0 bytes is the end of the file and is not noted; just a negative result is a
    // failure.
    noted(got >= 0, "read", name_);
    return got;
  }
  bool write_at(uint64_t offset, const void* data, size_t size) override {
    return noted(inner_->write_at(offset, data, size), "write", name_);
  }
  bool append(const void* data, size_t size) override {
    return noted(inner_->append(data, size), "write", name_);
  }
  int64_t size() override {
    const int64_t size = inner_->size();
    noted(size >= 0, "read the size of", name_);
    return size;
  }
  bool truncate(uint64_t size) override { return noted(inner_->truncate(size), "cut", name_); }
  bool sync() override { return noted(inner_->sync(), "flush", name_); }
  bool sync_data() override { return noted(inner_->sync_data(), "flush", name_); }
  const uint8_t* view(uint64_t offset, size_t size) override {
    const uint8_t* bytes = inner_->view(offset, size);
    // A view that fails is noted as a read, since a null pointer here means the bytes could not be
    // had.
    noted(bytes != nullptr, "read", name_);
    return bytes;
  }
  bool lock(int timeout_ms) override { return noted(inner_->lock(timeout_ms), "lock", name_); }
  void unlock() override { inner_->unlock(); }
  bool close() override { return noted(inner_->close(), "close", name_); }

 private:
  std::unique_ptr<File> inner_;
  std::string name_;
};

// A directory's failures are noted on its names joined to its path.
class NotingDirectory : public Directory {
 public:
  NotingDirectory(std::unique_ptr<Directory> inner, std::string path)
      : inner_(std::move(inner)), path_(std::move(path)) {}

  FileId id() const override { return inner_->id(); }
  bool status(const std::string& name, bool follow, FileStatus& status) override {
    // In the POSIX directory a missing name is a successful status of kind missing, so looking for
    // a file that is not there leaves the record alone.
    return noted(inner_->status(name, follow, status), "look at", joined(name));
  }
  std::unique_ptr<File> open(const std::string& name, OpenMode mode) override {
    std::unique_ptr<File> f = inner_->open(name, mode);
    if (f == nullptr) {
      note("open", joined(name));
      return nullptr;
    }
    return std::make_unique<NotingFile>(std::move(f), joined(name));
  }
  bool rename(const std::string& from, const std::string& to) override {
    return noted(inner_->rename(from, to), "rename", joined(from) + " to " + joined(to));
  }
  bool remove(const std::string& name) override {
    return noted(inner_->remove(name), "remove", joined(name));
  }
  bool exists_read_write(const std::string& name) override {
    // False is an answer here rather than a failure, so it is not noted and cannot push out an
    // earlier, real failure.
    return inner_->exists_read_write(name);
  }
  bool list(std::vector<std::string>& names) override {
    return noted(inner_->list(names), "list", path_);
  }
  bool remove_on_stop_signal(const std::string& name) override {
    return noted(inner_->remove_on_stop_signal(name), "mark for removal", joined(name));
  }
  void keep_on_stop_signal() override { inner_->keep_on_stop_signal(); }

 private:
  std::string joined(const std::string& name) const { return path_in(path_, name); }

  std::unique_ptr<Directory> inner_;
  // Used for the text of messages only. The calls themselves go to the inner directory, so a
  // directory that has since been moved is still reached, though messages show the path it was
  // opened by.
  std::string path_;
};

class NotingFileSystem : public FileSystem {
 public:
  explicit NotingFileSystem(FileSystem& inner) : inner_(inner) {}

  std::unique_ptr<File> open(const std::string& name, OpenMode mode) override {
    std::unique_ptr<File> f = inner_.open(name, mode);
    if (f == nullptr) {
      note("open", name);
      return nullptr;
    }
    return std::make_unique<NotingFile>(std::move(f), name);
  }
  bool rename(const std::string& from, const std::string& to) override {
    return noted(inner_.rename(from, to), "rename", from + " to " + to);
  }
  bool remove(const std::string& name) override {
    return noted(inner_.remove(name), "remove", name);
  }
  bool exists(const std::string& name) override { return inner_.exists(name); }
  bool exists_read_write(const std::string& name) override {
    return inner_.exists_read_write(name);
  }
  bool copy(File& from, uint64_t from_offset, File& to, uint64_t to_offset,
            uint64_t size) override {
    // Both files must have been opened through this wrapper or one of its directories: the casts
    // are unchecked, and any other kind of File would be undefined behaviour. Unwrapping hands the
    // inner file system its own files.
    auto& source = static_cast<NotingFile&>(from);
    auto& target = static_cast<NotingFile&>(to);
    return noted(inner_.copy(source.inner(), from_offset, target.inner(), to_offset, size),
                 "copy", source.name() + " to " + target.name());
  }
  bool list_directory(const std::string& dir, std::vector<std::string>& names) override {
    // The inner call gets the name as given; an empty one is shown as "." so that the message
    // still names a directory.
    return noted(inner_.list_directory(dir, names), "list", dir.empty() ? "." : dir);
  }
  bool change_directory(const std::string& dir) override {
    return noted(inner_.change_directory(dir), "change to", dir);
  }
  std::unique_ptr<Directory> open_directory(const std::string& path) override {
    std::unique_ptr<Directory> d = inner_.open_directory(path);
    if (d == nullptr) {
      note("open", path);
      return nullptr;
    }
    return std::make_unique<NotingDirectory>(std::move(d), path);
  }

 private:
  FileSystem& inner_;
};

}  // namespace

// This refers to the live record, which the next failure overwrites; copy it to keep it.
const FileFailure& last_file_failure() { return last_failure; }

std::string describe_last_file_failure() {
  // Error 0 stands for no failure, so an inner file system has to set errno when it fails, or the
  // failure will not be described.
  if (last_failure.error == 0) return "";
  return last_failure.operation + " " + last_failure.name + ": " + std::strerror(last_failure.error);
}

void clear_file_failure() { last_failure = FileFailure{}; }

std::unique_ptr<FileSystem> noting_failures(FileSystem& inner) {
  return std::make_unique<NotingFileSystem>(inner);
}

}  // namespace qsotrak
