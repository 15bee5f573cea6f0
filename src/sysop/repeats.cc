// Finding repeated keys among the records by their hashes.
#include "sysop/repeats.h"

#include <algorithm>
#include <bit>

namespace qsotrak {

namespace {

// A filter of at least 16 bits a record keeps the hashes that meet in it
// few: about one record in 32 shares its bit with an earlier one.
constexpr size_t FILTER_BITS_PER_RECORD = 16;
constexpr unsigned SMALLEST_FILTER_LOG = 16;
constexpr unsigned LARGEST_FILTER_LOG = 32;

// Random odd multipliers, one per word of a key.
constexpr uint64_t MULTIPLIERS[] = {
    0x1F70D5DC2E675FC7ULL, 0x72E63AC7A9538323ULL, 0x3D4FA08455A5B465ULL, 0xF3B08F6932AC2B63ULL,
    0xA0D0E9B47D50E093ULL, 0x2ED764B27E790E8BULL, 0x4BA417007AD25F93ULL, 0xE3089C7A75553001ULL,
    0x3234C93C43B84219ULL, 0xE6342C1C40F91905ULL};

struct Candidate {
  uint32_t hash;
  size_t record;
};

}  // namespace

RepeatFinder::RepeatFinder(size_t records) {
  unsigned log = SMALLEST_FILTER_LOG;
  while (log < LARGEST_FILTER_LOG && (size_t{1} << log) < records * FILTER_BITS_PER_RECORD) ++log;
  filter_.assign((size_t{1} << log) / 64, 0);
  shift_ = 32 - log;
  hashes_.reserve(records);
  keyed_.reserve(records);
}

bool RepeatFinder::marked(uint32_t hash) const {
  const uint32_t bit = hash >> shift_;
  return (filter_[bit / 64] >> (bit % 64) & 1) != 0;
}

void RepeatFinder::add(uint32_t hash) {
  hashes_.push_back(hash);
  keyed_.push_back(true);
  const uint32_t bit = hash >> shift_;
  uint64_t& word = filter_[bit / 64];
  const uint64_t mask = uint64_t{1} << (bit % 64);
  if ((word & mask) != 0) suspects_.push_back(hash);
  word |= mask;
}

void RepeatFinder::add_none() {
  hashes_.push_back(0);
  keyed_.push_back(false);
}

std::vector<Repeat> RepeatFinder::repeats(const std::function<bool(size_t, size_t)>& same,
                                          const std::function<bool(size_t)>& left_out) {
  // The filter now marks only the bits of the keys that met another: the
  // records with those bits are the only ones that may repeat, the first of
  // each key among them.
  std::fill(filter_.begin(), filter_.end(), 0);
  for (uint32_t hash : suspects_) {
    const uint32_t bit = hash >> shift_;
    filter_[bit / 64] |= uint64_t{1} << (bit % 64);
  }
  std::vector<Candidate> candidates;
  for (size_t r = 0; r < hashes_.size(); ++r) {
    if (keyed_[r] && marked(hashes_[r])) candidates.push_back({hashes_[r], r});
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return a.hash != b.hash ? a.hash < b.hash : a.record < b.record;
  });

  std::vector<Repeat> found;
  std::vector<size_t> firsts;  // of each key among records of one hash
  for (size_t at = 0; at < candidates.size();) {
    size_t end = at + 1;
    while (end < candidates.size() && candidates[end].hash == candidates[at].hash) ++end;
    if (end - at > 1) {
      firsts.clear();
      for (size_t i = at; i < end; ++i) {
        const size_t record = candidates[i].record;
        if (left_out && left_out(record)) continue;
        const auto first = std::find_if(firsts.begin(), firsts.end(),
                                        [&](size_t f) { return same(f, record); });
        if (first == firsts.end()) {
          firsts.push_back(record);
        } else {
          found.push_back({record, *first});
        }
      }
    }
    at = end;
  }
  std::sort(found.begin(), found.end(),
            [](const Repeat& a, const Repeat& b) { return a.record < b.record; });
  return found;
}

uint32_t key_hash(const uint64_t* words, size_t count) {
  // A sum of products, each word by a multiplier of its own, so that the
  // products need not wait for each other; then the bits mixed down.
  uint64_t h = count;
  for (size_t i = 0; i < count; ++i) {
    h += words[i] * MULTIPLIERS[i % std::size(MULTIPLIERS)];
  }
  h ^= h >> 31;
  h *= 0x94D049BB133111EBULL;
  h ^= h >> 29;
  return static_cast<uint32_t>(h >> 32);
}

}  // namespace qsotrak
