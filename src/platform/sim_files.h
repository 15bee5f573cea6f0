// A file system for tests: the real files of the current directory, reached
// through the POSIX file system, with a record of every operation and the
// means to make any one of them fail, to fill the disk, to hold the lock
// elsewhere, and to kill the program at any change it makes to the disk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace qsotrak {

// The operations as recorded and failed. A directory's open, rename,
// remove and list are those of the file system, on the name joined to the
// directory's path (web/scores.html); open_dir opens a directory, status
// looks at a name in it, on_stop sets the name that a stop signal removes.
enum class FileOp {
  open, read, write, sync, close, rename, remove, lock, truncate, copy, list, chdir, open_dir,
  status, on_stop
};

// Thrown by a crash that the test asked for, in place of the change to the
// disk that was about to be made: the files stay as a killed process leaves
// them. Nothing in the door catches it.
struct SimulatedCrash {
  int mutation;  // which change to the disk it stood in for, counted from 1
};

class SimFileSystem : public FileSystem {
 public:
  // One operation as the door asked for it.
  struct Event {
    FileOp op;
    std::string name;  // the file; for a rename, the old name
    std::string to;    // a rename's new name; a copy's target file
    uint64_t offset;   // where a read or write began; a truncate's length
    uint64_t size;     // the bytes asked for; a lock's time limit in milliseconds
    int error;         // 0 when it succeeded, else the errno it failed with
    bool locked;       // whether this process held a record lock at the time
  };
  std::vector<Event> events;

  SimFileSystem();

  // The `nth` operation of kind `op` from now on (1 for the next one), or
  // every one when `nth` is 0, fails with `error` without doing anything.
  // With a `name`, only operations on that file count (for a rename, the
  // old name or the new; for a copy, either file).
  void fail(FileOp op, int nth, int error = EIO, const std::string& name = "");
  // Writes and copies fail with ENOSPC, writing nothing, from the first one
  // that would take the bytes written from now on beyond `bytes`.
  void set_disk_room(int64_t bytes);
  // Every lock is held by another process: lock() fails with EAGAIN.
  void set_lock_held_elsewhere(bool held) { lock_elsewhere_ = held; }
  // The `nth` change to the disk from now on (opening a file that creates or
  // empties it, a write, append, copy, truncate, flush, rename or remove)
  // throws SimulatedCrash instead of happening. Once only.
  void crash_at(int nth);
  // Every fault, the disk's limit and the crash forgotten.
  void clear_faults();

  // Changes to the disk made so far, as crash_at counts them.
  int mutations() const { return mutations_; }
  // Events of kind `op`, on `name` when given.
  int count(FileOp op, const std::string& name = "") const;
  // The name (joined to its directory's path) that a stop signal would
  // remove now, or "".
  const std::string& stop_removal() const { return stop_removal_; }

  // --- FileSystem ----------------------------------------------------------
  std::unique_ptr<File> open(const std::string& name, OpenMode mode) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool remove(const std::string& name) override;
  bool exists(const std::string& name) override;
  bool exists_read_write(const std::string& name) override;
  bool copy(File& from, uint64_t from_offset, File& to, uint64_t to_offset,
            uint64_t size) override;
  bool list_directory(const std::string& dir, std::vector<std::string>& names) override;
  bool change_directory(const std::string& dir) override;
  std::unique_ptr<Directory> open_directory(const std::string& path) override;

  // Whether this process holds a record lock now.
  bool lock_held() const { return locks_held_ > 0; }

 private:
  friend class SimFile;
  friend class SimDirectory;
  struct Fault {
    FileOp op;
    int nth;  // 0: every one
    int error;
    std::string name;
    int seen = 0;
  };

  // Records the operation; returns false (errno set) when a fault makes it
  // fail. A change to the disk may throw SimulatedCrash first.
  bool begin(FileOp op, const std::string& name, const std::string& other, uint64_t offset,
             uint64_t size, bool mutates);
  // Records how an operation that was carried out ended.
  bool finish(bool ok);
  bool room_for(uint64_t size);

  std::unique_ptr<FileSystem> real_;
  std::vector<Fault> faults_;
  int64_t disk_room_ = -1;  // -1: no limit
  bool lock_elsewhere_ = false;
  int crash_at_ = 0;        // 0: no crash to come
  int mutations_ = 0;
  int locks_held_ = 0;
  std::string stop_removal_;
  const void* stop_removal_owner_ = nullptr;  // the directory that set it
};

}  // namespace qsotrak
