// What the benchmarks share: one plain read of a file, the baseline that
// their operations are set against, and a main's scratch directory.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace qsotrak {

// One plain read of the file `name`, 64 KiB at a time, unbuffered.
inline void plain_read(const char* name) {
  static char chunk[64 * 1024];
  FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return;
  std::setvbuf(f, nullptr, _IONBF, 0);
  size_t total = 0;
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) total += got + chunk[0];
  std::fclose(f);
  benchmark::DoNotOptimize(total);
}

// Runs the benchmarks registered so far in a scratch directory made under
// /tmp (its path left in `scratch_root`), removed afterwards. False when it
// could not be made.
inline bool run_in_scratch_directory(const char* name_template, std::string& scratch_root) {
  std::string path = name_template;
  if (mkdtemp(path.data()) == nullptr) return false;
  scratch_root = path;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::current_path("/");
  std::filesystem::remove_all(scratch_root);
  return true;
}

}  // namespace qsotrak
