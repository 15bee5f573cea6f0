// Finding the records whose key (the names as the lookup compares them, or
// the call sign) repeats that of an earlier record, without holding every
// key: each record leaves only a 32-bit hash of its key as the records
// stream by, about 4 bytes a record beside a filter of 2 bits a record, and
// the records whose hashes meet are looked at a second time to tell a
// repeat from two keys that merely hash alike.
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
  // For a file of about `records` records, which sizes the filter.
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
                              const std::function<bool(size_t)>& left_out = {});

 private:
  bool marked(uint32_t hash) const;

  std::vector<uint32_t> hashes_;  // per record
  std::vector<bool> keyed_;       // per record: whether it takes part
  // One bit per hash value's leading bits: set once a key with those bits
  // has been seen. A key whose bit is set already may repeat another.
  std::vector<uint64_t> filter_;
  unsigned shift_;
  std::vector<uint32_t> suspects_;  // hashes of such keys
};

// A hash of `words` 64-bit words for RepeatFinder: equal words give equal
// hashes, and words that differ seldom do.
uint32_t key_hash(const uint64_t* words, size_t count);

}  // namespace qsotrak
