// Failure points on the simulated disk, for the tables of failure cases of
// the operations that write: the fault put on the disk, whether it came
// about, and what it left of the files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "platform/sim_files.h"

namespace qsotrak {

struct FileFault {
  FileOp op;
  const char* file;   // the file it strikes; "" for any
  int error;          // the errno it fails with
  int64_t room = -1;  // a full disk: the bytes that still fit
};

// From now on: the lock held elsewhere (for FileOp::lock), a disk with only
// `room` bytes left, or every `op` on `file` failing with `error`.
inline void make_fault(SimFileSystem& disk, const FileFault& f) {
  if (f.op == FileOp::lock) {
    disk.set_lock_held_elsewhere(true);
  } else if (f.room >= 0) {
    disk.set_disk_room(f.room);
  } else {
    disk.fail(f.op, 0, f.error, f.file);
  }
}

// How many of the operations recorded failed as the fault makes them fail.
inline int failures_of(const SimFileSystem& disk, const FileFault& f) {
  int failed = 0;
  for (const auto& e : disk.events) {
    const bool on_file = *f.file == '\0' || e.name == f.file || e.to == f.file;
    if (e.op == f.op && on_file && e.error == f.error) ++failed;
  }
  return failed;
}

// The files `after` a failure, by name, against those `before` it: each
// one is as it was but those in `changed`, and none is new but those in
// `changed`, for a failed replacement takes its temporary file away.
inline void expect_kept(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after,
                        const std::set<std::string>& changed) {
  for (const auto& [name, bytes] : before) {
    if (changed.count(name) == 0) {
      EXPECT_EQ(after.count(name) ? after.at(name) : "(gone)", bytes) << name;
    }
  }
  for (const auto& [name, bytes] : after) {
    EXPECT_TRUE(before.count(name) == 1 || changed.count(name) == 1) << "new: " << name;
  }
}

}  // namespace qsotrak
