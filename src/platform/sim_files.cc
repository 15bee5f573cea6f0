/*
 * Wraps the POSIX file system so that each recorded operation runs between begin and finish. begin
 * adds an event and may then throw the crash, apply a fault or refuse for lack of room, all before
 * the real call; finish writes a failure of the real call into that same event. finish goes by the
 * last event, so nothing else may be recorded between the two. Open files and directories refer
 * back to the SimFileSystem that made them and share its events, faults and lock count, so it must
 * outlive them.
 */
#include "platform/sim_files.h"

#include <cerrno>

namespace qsotrak {

// locked_ keeps this file's share of fs_.locks_held_ at zero or one: locking twice adds one, and
// an unlock followed by a close and the destructor takes off one.
class SimFile : public File {
 public:
  SimFile(SimFileSystem& fs, std::unique_ptr<File> real, std::string name)
      : fs_(fs), real_(std::move(real)), name_(std::move(name)) {}
  ~SimFile() override {
    if (locked_) --fs_.locks_held_;
  }

  File& real() { return *real_; }
  const std::string& name() const { return name_; }

  int64_t read_at(uint64_t offset, void* data, size_t size) override {
    if (!fs_.begin(FileOp::read, name_, "", offset, size, false)) return -1;
    const int64_t got = real_->read_at(offset, data, size);
    fs_.finish(got >= 0);
    return got;
  }

  bool write_at(uint64_t offset, const void* data, size_t size) override {
    if (!fs_.begin(FileOp::write, name_, "", offset, size, true)) return false;
    return fs_.finish(real_->write_at(offset, data, size));
  }

  bool append(const void* data, size_t size) override {
    // Asked before begin so that the event can show where the bytes will land. If the size cannot
    // be had, the event shows offset 0 and the append is still tried.
    const int64_t at = real_->size();
    if (!fs_.begin(FileOp::write, name_, "", at < 0 ? 0 : static_cast<uint64_t>(at), size, true)) {
      return false;
    }
    return fs_.finish(real_->append(data, size));
  }

  // Makes no event, so it cannot be failed by a fault and does not disturb the counts.
  int64_t size() override { return real_->size(); }

  bool truncate(uint64_t size) override {
    if (!fs_.begin(FileOp::truncate, name_, "", size, 0, true)) return false;
    return fs_.finish(real_->truncate(size));
  }

  bool sync() override {
    if (!fs_.begin(FileOp::sync, name_, "", 0, 0, true)) return false;
    return fs_.finish(real_->sync());
  }

  bool sync_data() override {
    // Recorded as the same kind as sync(), so one fault or crash count covers both sorts of flush.
    if (!fs_.begin(FileOp::sync, name_, "", 0, 0, true)) return false;
    return fs_.finish(real_->sync_data());
  }

  // A view is recorded, and fails, as the read of the same bytes would.
  const uint8_t* view(uint64_t offset, size_t size) override {
    if (!fs_.begin(FileOp::read, name_, "", offset, size, false)) return nullptr;
    const uint8_t* bytes = real_->view(offset, size);
    fs_.finish(bytes != nullptr);
    return bytes;
  }

  bool lock(int timeout_ms) override {
    if (!fs_.begin(FileOp::lock, name_, "", 0, static_cast<uint64_t>(timeout_ms), false)) {
      return false;
    }
    // Comes after begin, so a fault set on the lock wins with its own error. The real lock is not
    // tried and no time is spent waiting; errno is set first because finish records it.
    if (fs_.lock_elsewhere_) {
      errno = EAGAIN;
      return fs_.finish(false);
    }
    if (!fs_.finish(real_->lock(timeout_ms))) return false;
    if (!locked_) ++fs_.locks_held_;
    locked_ = true;
    return true;
  }

  void unlock() override {
    // Makes no event; its effect shows only in the locked mark of later ones.
    real_->unlock();
    if (locked_) --fs_.locks_held_;
    locked_ = false;
  }

  bool close() override {
    // The real file is closed and the lock share given back even when begin refuses, so a failed
    // close still leaves nothing open behind it.
    const bool allowed = fs_.begin(FileOp::close, name_, "", 0, 0, false);
    // The real close may change errno, so the fault's value is kept here and put back before
    // returning.
    const int error = errno;
    const bool closed = real_->close();
    if (locked_) --fs_.locks_held_;
    locked_ = false;
    if (!allowed) {
      errno = error;
      return false;
    }
    return fs_.finish(closed);
  }

 private:
  SimFileSystem& fs_;
  std::unique_ptr<File> real_;
  std::string name_;
  bool locked_ = false;
};

// A directory of the real files, its operations recorded and failed as the
// file system's are, on its names joined to its path.
class SimDirectory : public Directory {
 public:
  SimDirectory(SimFileSystem& fs, std::unique_ptr<Directory> real, std::string path)
      : fs_(fs), real_(std::move(real)), path_(std::move(path)) {}
  ~SimDirectory() override { forget_stop_removal(); }

  FileId id() const override { return real_->id(); }

  bool status(const std::string& name, bool follow, FileStatus& status) override {
    if (!fs_.begin(FileOp::status, joined(name), "", 0, 0, false)) return false;
    return fs_.finish(real_->status(name, follow, status));
  }

  std::unique_ptr<File> open(const std::string& name, OpenMode mode) override {
    const bool mutates = mode != OpenMode::read && mode != OpenMode::read_write;
    if (!fs_.begin(FileOp::open, joined(name), "", 0, 0, mutates)) return nullptr;
    std::unique_ptr<File> real = real_->open(name, mode);
    if (!fs_.finish(real != nullptr)) return nullptr;
    // The file carries the joined name, so its later events and the faults set by name use
    // web/A.TMP, not A.TMP.
    return std::make_unique<SimFile>(fs_, std::move(real), joined(name));
  }

  bool rename(const std::string& from, const std::string& to) override {
    if (!fs_.begin(FileOp::rename, joined(from), joined(to), 0, 0, true)) return false;
    return fs_.finish(real_->rename(from, to));
  }

  bool remove(const std::string& name) override {
    if (!fs_.begin(FileOp::remove, joined(name), "", 0, 0, true)) return false;
    return fs_.finish(real_->remove(name));
  }

  bool exists_read_write(const std::string& name) override {
    return real_->exists_read_write(name);
  }

  bool list(std::vector<std::string>& names) override {
    if (!fs_.begin(FileOp::list, path_, "", 0, 0, false)) return false;
    return fs_.finish(real_->list(names));
  }

  bool remove_on_stop_signal(const std::string& name) override {
    if (!fs_.begin(FileOp::on_stop, joined(name), "", 0, 0, false)) return false;
    if (!fs_.finish(real_->remove_on_stop_signal(name))) return false;
    // Set only once the real call has succeeded, so a failed marking leaves an earlier one in
    // place.
    fs_.stop_removal_ = joined(name);
    fs_.stop_removal_owner_ = this;
    return true;
  }

  void keep_on_stop_signal() override {
    real_->keep_on_stop_signal();
    forget_stop_removal();
  }

 private:
  // For the record and the faults only; the real directory is given the bare name.
  std::string joined(const std::string& name) const { return path_in(path_, name); }

  void forget_stop_removal() {
    // There is one marked name for the whole file system, owned by the directory that set it last.
    // Another directory that is destroyed or keeps its file must not clear it.
    if (fs_.stop_removal_owner_ != this) return;
    fs_.stop_removal_.clear();
    fs_.stop_removal_owner_ = nullptr;
  }

  SimFileSystem& fs_;
  std::unique_ptr<Directory> real_;
  std::string path_;
};

SimFileSystem::SimFileSystem() : real_(make_posix_file_system()) {}

void SimFileSystem::fail(FileOp op, int nth, int error, const std::string& name) {
  faults_.push_back(Fault{op, nth, error, name});
}

void SimFileSystem::set_disk_room(int64_t bytes) { disk_room_ = bytes; }

// Turns a count from now into one from the start: after 4 changes, crash_at(3) stores 7. Zero or
// less cancels a crash to come.
void SimFileSystem::crash_at(int nth) { crash_at_ = nth > 0 ? mutations_ + nth : 0; }

// The events and the count of changes are kept, so count() and mutations() still cover what came
// before.
void SimFileSystem::clear_faults() {
  faults_.clear();
  disk_room_ = -1;
  lock_elsewhere_ = false;
  crash_at_ = 0;
}

int SimFileSystem::count(FileOp op, const std::string& name) const {
  int n = 0;
  for (const Event& e : events) {
    // A rename or copy matches by either of its names, but counts once.
    if (e.op == op && (name.empty() || e.name == name || e.to == name)) ++n;
  }
  return n;
}

bool SimFileSystem::begin(FileOp op, const std::string& name, const std::string& other,
                          uint64_t offset, uint64_t size, bool mutates) {
  // Added before anything can go wrong, so refused operations are in the record too. The locked
  // mark is the state before the operation: the event of a first lock has it false.
  events.push_back(Event{op, name, other, offset, size, 0, locks_held_ > 0});
  if (mutates) {
    ++mutations_;
    // Comes before the faults, so a change that a fault then refuses has still been counted.
    if (crash_at_ != 0 && mutations_ == crash_at_) {
      // Cleared before the throw, which is what makes the crash happen once only.
      crash_at_ = 0;
      events.back().error = -1;
      throw SimulatedCrash{mutations_};
    }
  }
  for (Fault& f : faults_) {
    if (f.op != op) continue;
    if (!f.name.empty() && f.name != name && f.name != other) continue;
    // Only operations that match in kind and name are counted. With nth 2, the first passes, the
    // second fails, and the third passes because seen is then 3.
    ++f.seen;
    if (f.nth == 0 || f.seen == f.nth) {
      events.back().error = f.error;
      errno = f.error;
      return false;
    }
  }
  // Looked at last, since room_for takes the bytes off: a write that a fault refused uses up no
  // room.
  if ((op == FileOp::write || op == FileOp::copy) && !room_for(size)) {
    events.back().error = ENOSPC;
    errno = ENOSPC;
    return false;
  }
  return true;
}

bool SimFileSystem::finish(bool ok) {
  // An errno of 0 is recorded as EIO, because 0 in an event means success.
  if (!ok) events.back().error = errno != 0 ? errno : EIO;
  return ok;
}

// Counts the bytes asked for, whether they extend a file or overwrite it. With 10 left, 6 leaves
// 4; 5 more is refused whole and still leaves 4.
bool SimFileSystem::room_for(uint64_t size) {
  if (disk_room_ < 0) return true;
  if (size > static_cast<uint64_t>(disk_room_)) return false;
  disk_room_ -= static_cast<int64_t>(size);
  return true;
}

std::unique_ptr<File> SimFileSystem::open(const std::string& name, OpenMode mode) {
  const bool mutates =
      mode != OpenMode::read && mode != OpenMode::read_regular && mode != OpenMode::read_write;
  if (!begin(FileOp::open, name, "", 0, 0, mutates)) return nullptr;
  std::unique_ptr<File> real = real_->open(name, mode);
  if (!finish(real != nullptr)) return nullptr;
  return std::make_unique<SimFile>(*this, std::move(real), name);
}

bool SimFileSystem::rename(const std::string& from, const std::string& to) {
  if (!begin(FileOp::rename, from, to, 0, 0, true)) return false;
  return finish(real_->rename(from, to));
}

bool SimFileSystem::remove(const std::string& name) {
  if (!begin(FileOp::remove, name, "", 0, 0, true)) return false;
  return finish(real_->remove(name));
}

bool SimFileSystem::exists(const std::string& name) { return real_->exists(name); }

bool SimFileSystem::exists_read_write(const std::string& name) {
  return real_->exists_read_write(name);
}

bool SimFileSystem::copy(File& from, uint64_t from_offset, File& to, uint64_t to_offset,
                         uint64_t size) {
  // The casts are unchecked: both files must have been opened through this file system or one of
  // its directories. The event holds the source's offset, not the target's.
  auto& in = static_cast<SimFile&>(from);
  auto& out = static_cast<SimFile&>(to);
  if (!begin(FileOp::copy, in.name(), out.name(), from_offset, size, true)) return false;
  return finish(real_->copy(in.real(), from_offset, out.real(), to_offset, size));
}

bool SimFileSystem::list_directory(const std::string& dir, std::vector<std::string>& names) {
  if (!begin(FileOp::list, dir, "", 0, 0, false)) return false;
  return finish(real_->list_directory(dir, names));
}

bool SimFileSystem::change_directory(const std::string& dir) {
  if (!begin(FileOp::chdir, dir, "", 0, 0, false)) return false;
  return finish(real_->change_directory(dir));
}

std::unique_ptr<Directory> SimFileSystem::open_directory(const std::string& path) {
  if (!begin(FileOp::open_dir, path, "", 0, 0, false)) return nullptr;
  std::unique_ptr<Directory> real = real_->open_directory(path);
  if (!finish(real != nullptr)) return nullptr;
  return std::make_unique<SimDirectory>(*this, std::move(real), path);
}

}  // namespace qsotrak
