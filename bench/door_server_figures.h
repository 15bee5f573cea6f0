// The door server benchmark's figures: the doors' memory as the kernel
// counts it, the lock probe's lines, and percentiles.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace qsotrak::bench {

// A door's private memory and PSS, from its smaps_rollup; -1 when not read.
struct DoorMemory {
  long private_kb = -1;
  long pss_kb = -1;
};

inline DoorMemory read_memory(pid_t pid) {
  DoorMemory v;
  const std::string name = "/proc/" + std::to_string(pid) + "/smaps_rollup";
  FILE* f = std::fopen(name.c_str(), "r");
  if (f == nullptr) return v;
  char line[256];
  long clean = -1, dirty = -1;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    long kb = 0;
    if (std::sscanf(line, "Pss: %ld kB", &kb) == 1) v.pss_kb = kb;
    if (std::sscanf(line, "Private_Clean: %ld kB", &kb) == 1) clean = kb;
    if (std::sscanf(line, "Private_Dirty: %ld kB", &kb) == 1) dirty = kb;
  }
  std::fclose(f);
  if (clean >= 0 && dirty >= 0) v.private_kb = clean + dirty;
  return v;
}

inline double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t at = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

// The probe's lines: lock waits and holds of every door, in ms.
struct LockTimes {
  std::vector<double> waits, holds;
  long timeouts = 0;
};

inline LockTimes read_lock_times(const std::string& name) {
  LockTimes t;
  FILE* f = std::fopen(name.c_str(), "r");
  if (f == nullptr) return t;
  char line[128];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    long long wait = 0, hold = 0;
    if (std::sscanf(line, "timeout %lld", &wait) == 1) {
      ++t.timeouts;
    } else if (std::sscanf(line, "%lld %lld", &wait, &hold) == 2) {
      t.waits.push_back(static_cast<double>(wait) / 1e6);
      t.holds.push_back(static_cast<double>(hold) / 1e6);
    }
  }
  std::fclose(f);
  return t;
}

}  // namespace qsotrak::bench
