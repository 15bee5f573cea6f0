// Finding the records whose key (the names as the lookup compares them, or
// the call sign) repeats that of an earlier record, in memory that stays
// within a fixed bound however long the player file grows.
//
// Each record's key is given as a 32-bit hash as the records stream by.
// Two filters of fixed size note which hashes have been seen once and
// which more than once; only the records whose hash was seen more than once
// are looked at a second time, to tell a repeat from keys that merely hash
// alike. A filter has no false "no": every record of a repeated key passes
// it, whatever other keys share its bits, so the result is exact.
//
// A file of up to PART_RECORDS records is read once: the finder keeps its
// records' hashes (4 bytes each) and makes both looks at them in memory. A
// longer file is taken in parts by hash, each no larger, and its records
// are given again for each part, twice: once to fill the filters with the
// part's hashes and once to look at them. The memory then stays that of one
// part, and the time grows with the passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <vector>

namespace qsotrak {

struct Repeat {
  size_t record;  // repeats the key of
  size_t first;   // the first record with that key
};

// The most records whose hashes a finder keeps, and the most of a part.
constexpr size_t PART_RECORDS = size_t{1} << 20;

// The bits of the filter of hashes seen once as a power of two: about
// eight bits a record of a part, from 64 bits up to 8M (1 MiB), which keeps
// the records that pass by chance to about 2 in 100 of a full part. The
// filter of hashes seen twice is an eighth of it.
constexpr unsigned SMALLEST_FILTER_LOG = 6;
constexpr unsigned LARGEST_FILTER_LOG = 23;

// Smaller sizes than these, for tests.
struct RepeatSizes {
  size_t part_records = PART_RECORDS;
  unsigned filter_log = 0;  // 0: from the records of a part
};

class RepeatFinder {
 public:
  // For a file of `records` records.
  explicit RepeatFinder(size_t records, const RepeatSizes& sizes = {});

  // The next record, in file order: the hash of its key, or no key (the
  // record takes no part).
  void add(uint32_t hash) {
    if (parts_ == 1 && !done_) {
      hashes_.push_back(hash != NO_KEY ? hash : NO_KEY + 1);
      ++next_;
    } else {
      add_in_part(hash);
    }
  }
  void add_none();

  // Called after each pass over the records: whether the records are to be
  // given again, all of them, in the same order (a file of more than one
  // part). After it says no, add has no effect.
  bool another_pass();

  // Every record whose key is that of an earlier record taking part, with
  // the first record that has it, in record order. `same(a, b)` is the
  // second look: whether records a and b have the same key. A record for
  // which `left_out` says so takes no part after all (it is left out
  // before any second look). Called once, after another_pass() has said no
  // (for a file of one part it need not be asked); it frees the finder's
  // memory.
  std::vector<Repeat> repeats(const std::function<bool(size_t, size_t)>& same,
                              const std::function<bool(size_t)>& left_out = {});

 private:
  struct Candidate {
    uint32_t hash;
    size_t record;
  };

  void add_in_part(uint32_t hash);
  void see(uint32_t hash);
  bool seen_twice(uint32_t hash) const;
  size_t part_of(uint32_t hash) const;
  void clear_filters();
  void look_at_kept();

  size_t parts_;
  unsigned filter_log_;  // of the filter of hashes seen once
  unsigned twice_log_;   // and of those seen twice
  // The pass under way: for part p, pass 2p fills the filters and pass
  // 2p + 1 looks at the part's records; a file of one part has pass 0 only.
  size_t pass_ = 0;
  size_t next_ = 0;  // the index of the next record in this pass
  bool done_ = false;

  // A file of one part: per record, in file order, the hash of its key, or
  // NO_KEY for a record without one. A key whose hash is NO_KEY is kept as
  // NO_KEY + 1, which only makes it hash alike with a few more keys.
  static constexpr uint32_t NO_KEY = 0;
  std::vector<uint32_t> hashes_;

  // Per 64-bit word of each filter, two bits a hash (both set when seen).
  std::vector<uint64_t> seen_once_;
  std::vector<uint64_t> seen_twice_;

  // The records whose hash was seen more than once.
  std::vector<Candidate> candidates_;
};

// Random keys, one for each word of a key (a longer key takes them again).
inline constexpr uint64_t KEY_SECRETS[] = {
    0x1F70D5DC2E675FC7ULL, 0x72E63AC7A9538323ULL, 0x3D4FA08455A5B465ULL, 0xF3B08F6932AC2B63ULL,
    0xA0D0E9B47D50E093ULL, 0x2ED764B27E790E8BULL, 0x4BA417007AD25F93ULL, 0xE3089C7A75553001ULL,
    0x3234C93C43B84219ULL, 0xE6342C1C40F91905ULL};
static_assert(std::size(KEY_SECRETS) % 2 == 0);

// A hash of a key of `count` 64-bit words for RepeatFinder, given word by
// word: equal words give equal hashes, and words that differ seldom do.
// The words fall in two lanes, even and odd, so that two at a time can be
// taken with the processor's sixteen-byte instructions: a word, mixed with
// its key, adds the product of its two halves to its own lane and itself to
// the other, so that no word is lost when a half of it mixes to zero; then
// the lanes are mixed down together. Inline, so that a key of a fixed
// number of words is straight code.
class KeyHash {
 public:
  explicit KeyHash(size_t count) : lanes_{count, 0} {}

  // Word `i` of the key.
  void add(size_t i, uint64_t word) {
    const uint64_t mixed = word ^ KEY_SECRETS[i % std::size(KEY_SECRETS)];
    lanes_[i % 2] += (mixed & 0xFFFFFFFF) * (mixed >> 32);
    lanes_[(i + 1) % 2] += word;
  }

  uint32_t value() const { return value_of(lanes_[0], lanes_[1]); }

  // The hash whose lanes hold these sums.
  static uint32_t value_of(uint64_t even, uint64_t odd) {
    uint64_t h = even ^ (odd * 0x9E3779B97F4A7C15ULL);
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBULL;
    h ^= h >> 31;
    return static_cast<uint32_t>(h >> 32);
  }

 private:
  uint64_t lanes_[2];
};

// The hash of the `count` words at `words`.
inline uint32_t key_hash(const uint64_t* words, size_t count) {
  KeyHash hash(count);
  for (size_t i = 0; i < count; ++i) hash.add(i, words[i]);
  return hash.value();
}

}  // namespace qsotrak
