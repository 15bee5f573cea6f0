// The competition lock and the replacement of whole files.
#include "records/shared_files.h"

#include <cerrno>

#include "door/door_log.h"
#include "platform/file_failures.h"
#include "platform/host.h"
#include "records/win_files.h"

namespace qsotrak {

namespace {

// How many CompetitionLocks are alive, and the lock file while one is.
int lock_depth = 0;
std::unique_ptr<File> held_lock_file;

// Takes away the temporary file of a replacement that failed: left behind,
// it would only take room, since the next replacement writes it anew
// anyway. Keeps the errno of the failure; false, for the failure.
bool discard(const char* temp) {
  const int error = errno;
  host().files().remove(temp);
  errno = error;
  return false;
}

}  // namespace

CompetitionLock::Hold::Hold(const char* failure) : outermost(lock_depth == 0) {
  if (outermost) {
    // Each operation on the shared files starts afresh: a failure that an
    // earlier one met and passed over is not this one's.
    clear_file_failure();
    std::unique_ptr<File> f = host().files().open(LOCK_FILE, OpenMode::create);
    if (f == nullptr || !f->lock(LOCK_WAIT_MS)) throw_file_error(failure);
    held_lock_file = std::move(f);
    // The log may make a door wait (a slow disk, or worse); what happens
    // under the lock is logged once the other nodes may have it again.
    hold_log();
  }
  ++lock_depth;
}

CompetitionLock::Hold::~Hold() {
  if (--lock_depth > 0) return;
  held_lock_file->unlock();
  held_lock_file->close();
  held_lock_file.reset();
  release_log();
}

CompetitionLock::CompetitionLock(const char* failure) : hold_(failure) {
  if (hold_.outermost) finish_unfinished_win(failure);
}

File& lock_file() { return *held_lock_file; }

bool may_replace(const char* name) {
  FileSystem& fs = host().files();
  return !fs.exists(name) || fs.exists_read_write(name);
}

bool try_replace_file(const char* name, const char* temp, const void* data, size_t size) {
  if (!may_replace(name)) {
    errno = EACCES;
    return false;
  }
  std::unique_ptr<File> f = host().files().open(temp, OpenMode::create_empty);
  if (f == nullptr) return false;
  if (!f->write_at(0, data, size)) return discard(temp);
  return try_finish_replacement(std::move(f), temp, name);
}

bool try_finish_replacement(std::unique_ptr<File> temp_file, const char* temp, const char* name) {
  if (!temp_file->sync()) {
    const int error = errno;
    temp_file->close();
    errno = error;
    return discard(temp);
  }
  if (!temp_file->close()) return discard(temp);
  if (!host().files().rename(temp, name)) return discard(temp);
  return true;
}

void replace_file(const char* name, const char* temp, const void* data, size_t size,
                  const char* failure) {
  if (!try_replace_file(name, temp, data, size)) throw_file_error(failure);
}

void finish_replacement(std::unique_ptr<File> temp_file, const char* temp, const char* name,
                        const char* failure) {
  if (!try_finish_replacement(std::move(temp_file), temp, name)) throw_file_error(failure);
}

void abandon_replacement(const char* temp, const char* failure) {
  discard(temp);
  throw_file_error(failure);
}

}  // namespace qsotrak
