// Finding the records whose key (the names as the lookup compares them, or
// the call sign) repeats that of an earlier record, without holding every
// key: each record leaves only a 32-bit hash of its key as the records
// stream by, and only the records whose hashes meet are looked at a second
// time, to tell a repeat from two keys that merely hash alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace qsotrak {

struct Repeat {
  size_t record;  // repeats the key of
  size_t first;   // the first record with that key
};

class RepeatFinder {
 public:
  // For a file of about `records` records.
  explicit RepeatFinder(size_t records);

  // The next record, in file order: the hash of its key, or no key (the
  // record takes no part).
  void add(uint32_t hash);
  void add_none();

  // Every record whose key is that of an earlier record taking part, with
  // the first record that has it, in record order. `same(a, b)` is the
  // second look: whether records a and b have the same key. A record for
  // which `left_out` says so takes no part after all (it is left out
  // before any second look).
  std::vector<Repeat> repeats(const std::function<bool(size_t, size_t)>& same,
                              const std::function<bool(size_t)>& left_out = {}) const;

 private:
  // Per record, in file order: the hash of its key; NO_KEY, and its bit in
  // `no_key_`, for one without.
  std::vector<uint32_t> hashes_;
  std::vector<bool> no_key_;
};

// A hash of `words` 64-bit words for RepeatFinder: equal words give equal
// hashes, and words that differ seldom do.
uint32_t key_hash(const uint64_t* words, size_t count);

}  // namespace qsotrak
