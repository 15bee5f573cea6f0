// Files as the door reaches them: a FileSystem opens files by name in the
// current directory, renames and removes them; a Directory does the same
// for the names in one directory opened once; a File reads and writes at
// given offsets, flushes to disk and takes a record lock. The door reaches
// the one FileSystem of the installed host through host().files(); the
// POSIX one is made by make_posix_file_system(), the simulated one that tests
// use wraps it (sim_files.h).
//
// Every operation that can fail says so in its result and leaves errno set
// to the reason; none of them ends the program. A File from one FileSystem
// is only ever handed back to that same FileSystem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qsotrak {

enum class OpenMode {
  read,           // an existing file, for reading
  read_write,     // an existing file, read and written in place
  create,         // read and written in place; created empty when missing
  create_empty,   // read and written; created, or emptied when it exists
  append,         // written at its end only; created empty when missing
  // As append, for a file that must never make the program wait and must be
  // a file: the open never blocks, and only a regular file is opened (a
  // FIFO, device or socket fails with ENXIO, a directory with EISDIR).
  append_regular,
  // As read, for a file named from outside that must be a file: the open
  // never blocks, and only a regular file is opened (a FIFO, device or
  // socket fails with ENXIO, a directory with EISDIR).
  read_regular,
  // Read and written; created, failing with EEXIST when the name exists in
  // any form (a symbolic link is never followed).
  create_new,
};

// What a name in the file system is.
enum class FileKind { missing, regular, directory, symlink, other };

// Which file a name leads to: the device and the inode number the system
// knows it by, the same through every name and every mount of it.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// What a name is, and which file when it is there.
struct FileStatus {
  FileKind kind = FileKind::missing;
  FileId id;  // all zero when missing
};

class File {
 public:
  virtual ~File() = default;  // closes the file when close() was not called

  // Reads up to `size` bytes at `offset`: the number read, fewer only at the
  // end of the file (0 there), or -1 on an error.
  virtual int64_t read_at(uint64_t offset, void* data, size_t size) = 0;
  // Writes all `size` bytes at `offset`; false when they did not all go (a
  // full disk gives ENOSPC).
  virtual bool write_at(uint64_t offset, const void* data, size_t size) = 0;
  // Writes all `size` bytes at the end of a file opened with OpenMode::append.
  virtual bool append(const void* data, size_t size) = 0;
  // The file's length in bytes, or -1 on an error.
  virtual int64_t size() = 0;
  // Cuts or extends the file to `size` bytes.
  virtual bool truncate(uint64_t size) = 0;
  // Flushes what was written to the disk (fsync).
  virtual bool sync() = 0;
  // Flushes the bytes written, and what is needed to read them back such as
  // the file's length, but not its other metadata (fdatasync).
  virtual bool sync_data() = 0;

  // The `size` bytes at `offset` to read in place, mapped from the system's
  // cache of the file instead of copied: null on an error. They stay
  // readable until the next view of this file or until it is closed; the
  // bytes must lie within the file, and the file must not be cut shorter
  // than them meanwhile.
  virtual const uint8_t* view(uint64_t offset, size_t size) = 0;

  // An exclusive advisory record lock on the whole file, shared with every
  // other process that locks the same file, on this machine or over NFS.
  // Waits for up to `timeout_ms` (none at all for 0) without running
  // meanwhile, and has the lock as soon as its holder lets it go (over NFS,
  // at the next of its tries, at most 50 ms apart); false
  // when it was not had by then (errno EAGAIN) or on an error. The lock belongs to the
  // process and ends with unlock(), with close() and with the process.
  virtual bool lock(int timeout_ms) = 0;
  virtual void unlock() = 0;

  // Closes the file; false when the system reports an error (a write that
  // could not be completed). The file is closed either way.
  virtual bool close() = 0;
};

// A directory opened once. Its names are reached through it, without
// looking its path up again: what that path leads to later (the directory
// moved away, a symbolic link put in its place) changes nothing here. Names
// are plain names in it, without a slash; "." is the directory itself.
// Destroying it closes it.
class Directory {
 public:
  virtual ~Directory() = default;

  // The directory itself, as it was opened.
  virtual FileId id() const = 0;
  // What `name` in it is: with `follow` false, a symbolic link at it is
  // told as one; with `follow` true, the file it leads to is told (missing
  // for a link that leads nowhere). False when that cannot be found out.
  virtual bool status(const std::string& name, bool follow, FileStatus& status) = 0;
  // As FileSystem's open, rename, remove, exists_read_write and
  // list_directory, for names in this directory; rename flushes it.
  virtual std::unique_ptr<File> open(const std::string& name, OpenMode mode) = 0;
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  virtual bool remove(const std::string& name) = 0;
  virtual bool exists_read_write(const std::string& name) = 0;
  virtual bool list(std::vector<std::string>& names) = 0;

  // From now on a hang-up, termination or interrupt signal removes `name`
  // from this directory and then ends the program as that signal does by
  // default (where otherwise it only makes the caller count as gone); a
  // signal that came before ends it so at once. For a scratch file that
  // only the program's own run would finish. One name in the whole
  // process: a later call replaces it. False, with nothing changed, for a
  // name too long (ENAMETOOLONG).
  virtual bool remove_on_stop_signal(const std::string& name) = 0;
  // Stop signals go back to making the caller count as gone, nothing
  // removed. Also when this directory is destroyed.
  virtual void keep_on_stop_signal() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens `name` (relative to the current directory, or a path). Null when
  // it cannot be opened; a directory cannot be opened as a file (EISDIR).
  // A file without any write permission bit is never opened for writing,
  // even by root, so a sysop's write-protected file stays as it is.
  virtual std::unique_ptr<File> open(const std::string& name, OpenMode mode) = 0;
  // Renames `from` to `to` in one step, replacing a `to` that exists, and
  // flushes the directory so that the new name survives a crash.
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  virtual bool remove(const std::string& name) = 0;
  // Whether `name` exists.
  virtual bool exists(const std::string& name) = 0;
  // Whether `name` exists and may be opened for reading and writing.
  virtual bool exists_read_write(const std::string& name) = 0;
  // Copies `size` bytes at `from_offset` of `from` to `to` at `to_offset`,
  // inside the kernel where the file system allows it, by reading and
  // writing otherwise. False when they did not all go (a short source too).
  virtual bool copy(File& from, uint64_t from_offset, File& to, uint64_t to_offset,
                    uint64_t size) = 0;
  // The names in directory `dir` ("" is the current one), "." and ".." left
  // out, in no particular order. False when it cannot be read.
  virtual bool list_directory(const std::string& dir, std::vector<std::string>& names) = 0;
  // Makes `dir` the current directory, which relative names refer to.
  virtual bool change_directory(const std::string& dir) = 0;
  // Opens the directory `path` (relative to the current directory, or a
  // path; symbolic links on the way and at its end are followed). Null when
  // it cannot be opened, ENOTDIR for something that is no directory.
  virtual std::unique_ptr<Directory> open_directory(const std::string& path) = 0;
};

std::unique_ptr<FileSystem> make_posix_file_system();

// The path of `name` in the directory opened as `dir`, as a person reads
// it: the name alone for the current directory.
inline std::string path_in(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace qsotrak
