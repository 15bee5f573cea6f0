// Finding repeated keys among the records by their hashes.
#include "sysop/repeats.h"

#include <algorithm>
#include <array>

namespace qsotrak {

namespace {

// Random odd multipliers, one per word of a key.
constexpr uint64_t MULTIPLIERS[] = {
    0x1F70D5DC2E675FC7ULL, 0x72E63AC7A9538323ULL, 0x3D4FA08455A5B465ULL, 0xF3B08F6932AC2B63ULL,
    0xA0D0E9B47D50E093ULL, 0x2ED764B27E790E8BULL, 0x4BA417007AD25F93ULL, 0xE3089C7A75553001ULL,
    0x3234C93C43B84219ULL, 0xE6342C1C40F91905ULL};

// The table of shared hashes: 64 bits a hash, from 4096 bits to 16M.
constexpr size_t TABLE_BITS_PER_HASH = 64;
constexpr unsigned SMALLEST_TABLE_LOG = 12;
constexpr unsigned LARGEST_TABLE_LOG = 24;

// Sorts `values` by their digits of 11 bits, the lowest first: a few
// passes straight through memory, however many values there are.
void radix_sort(std::vector<uint32_t>& values) {
  constexpr unsigned DIGIT = 11;
  constexpr uint32_t DIGITS = 1u << DIGIT;
  std::vector<uint32_t> sorted(values.size());
  for (unsigned shift = 0; shift < 32; shift += DIGIT) {
    std::array<size_t, DIGITS + 1> start{};
    for (uint32_t v : values) ++start[((v >> shift) & (DIGITS - 1)) + 1];
    for (uint32_t d = 1; d <= DIGITS; ++d) start[d] += start[d - 1];
    for (uint32_t v : values) sorted[start[(v >> shift) & (DIGITS - 1)]++] = v;
    values.swap(sorted);
  }
}

struct Candidate {
  uint32_t hash;
  size_t record;
};

}  // namespace

RepeatFinder::RepeatFinder(size_t records) {
  hashes_.reserve(records);
  no_key_.reserve(records);
}

void RepeatFinder::add(uint32_t hash) {
  hashes_.push_back(hash);
  no_key_.push_back(false);
}

void RepeatFinder::add_none() {
  hashes_.push_back(0);
  no_key_.push_back(true);
}

std::vector<Repeat> RepeatFinder::repeats(const std::function<bool(size_t, size_t)>& same,
                                          const std::function<bool(size_t)>& left_out) const {
  // The hash values that more than one record has, once each: few, in a
  // file without repeats only those of keys that hash alike.
  std::vector<uint32_t> shared;
  {
    std::vector<uint32_t> sorted;
    sorted.reserve(hashes_.size());
    for (size_t r = 0; r < hashes_.size(); ++r) {
      if (!no_key_[r]) sorted.push_back(hashes_[r]);
    }
    radix_sort(sorted);
    for (size_t i = 1; i < sorted.size(); ++i) {
      if (sorted[i] == sorted[i - 1] && (shared.empty() || shared.back() != sorted[i])) {
        shared.push_back(sorted[i]);
      }
    }
  }
  if (shared.empty()) return {};

  // The records with those hashes, by hash and then in file order. A bit
  // for the leading bits of each shared hash, in a table small enough to
  // stay in the processor's cache, passes over most records at once.
  unsigned log = SMALLEST_TABLE_LOG;
  while (log < LARGEST_TABLE_LOG && (size_t{1} << log) < shared.size() * TABLE_BITS_PER_HASH) ++log;
  std::vector<uint64_t> table((size_t{1} << log) / 64);
  const unsigned shift = 32 - log;
  for (uint32_t hash : shared) table[(hash >> shift) / 64] |= uint64_t{1} << ((hash >> shift) % 64);
  std::vector<Candidate> candidates;
  for (size_t r = 0; r < hashes_.size(); ++r) {
    const uint32_t bit = hashes_[r] >> shift;
    if ((table[bit / 64] >> (bit % 64) & 1) == 0 || no_key_[r]) continue;
    if (std::binary_search(shared.begin(), shared.end(), hashes_[r])) {
      candidates.push_back({hashes_[r], r});
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.hash < b.hash; });

  std::vector<Repeat> found;
  std::vector<size_t> firsts;  // of each key among the records of one hash
  for (size_t at = 0; at < candidates.size();) {
    size_t end = at + 1;
    while (end < candidates.size() && candidates[end].hash == candidates[at].hash) ++end;
    firsts.clear();
    for (size_t i = at; i < end; ++i) {
      const size_t record = candidates[i].record;
      if (left_out && left_out(record)) continue;
      const auto first =
          std::find_if(firsts.begin(), firsts.end(), [&](size_t f) { return same(f, record); });
      if (first == firsts.end()) {
        firsts.push_back(record);
      } else {
        found.push_back({record, *first});
      }
    }
    at = end;
  }
  std::sort(found.begin(), found.end(),
            [](const Repeat& a, const Repeat& b) { return a.record < b.record; });
  return found;
}

uint32_t key_hash(const uint64_t* words, size_t count) {
  // A sum over the words, each mixed with a multiplier of its own, so that
  // the words need not wait for each other; then the bits mixed down. A
  // word's high bits are folded down before its product and the product's
  // after, for a product carries a change only upwards.
  uint64_t h = count;
  for (size_t i = 0; i < count; ++i) {
    uint64_t k = words[i];
    k ^= k >> 29;
    k *= MULTIPLIERS[i % std::size(MULTIPLIERS)];
    k ^= k >> 32;
    h += k;
  }
  h ^= h >> 31;
  h *= 0x94D049BB133111EBULL;
  h ^= h >> 29;
  return static_cast<uint32_t>(h >> 32);
}

}  // namespace qsotrak
