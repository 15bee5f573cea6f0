// Finding repeated keys among the records by their hashes.
#include "sysop/repeats.h"

#include <algorithm>
#include <bit>

namespace qsotrak {

namespace {

// A hash has one 64-bit word of each filter, by its leading bits, and two
// bits in that word, by its lowest twelve: a look at a hash is a look at
// one word. (A filter of one word has no leading bits to take.)
size_t word_of(uint32_t hash, unsigned filter_log) {
  return static_cast<size_t>((uint64_t{hash} << (filter_log - 6)) >> 32);
}

uint64_t bits_of(uint32_t hash) {
  return uint64_t{1} << (hash & 63) | uint64_t{1} << (hash >> 6 & 63);
}

template <typename T>
void release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

}  // namespace

RepeatFinder::RepeatFinder(size_t records, const RepeatSizes& sizes) {
  const size_t part_records = std::max<size_t>(sizes.part_records, 1);
  parts_ = std::max<size_t>((records + part_records - 1) / part_records, 1);
  const size_t per_part = (records + parts_ - 1) / parts_;
  filter_log_ = std::clamp<unsigned>(
      sizes.filter_log != 0 ? sizes.filter_log
                            : static_cast<unsigned>(std::bit_width(per_part)) + 3,
      SMALLEST_FILTER_LOG, LARGEST_FILTER_LOG);
  // Few keys are seen twice: repeats, and the few that pass by chance.
  twice_log_ = std::max(filter_log_ - 3, SMALLEST_FILTER_LOG);
  if (parts_ == 1) {
    hashes_.reserve(records);
  } else {
    clear_filters();
  }
}

void RepeatFinder::add_in_part(uint32_t hash) {
  if (done_) return;
  const size_t record = next_++;
  if (part_of(hash) != pass_ / 2) return;
  if (pass_ % 2 == 0) {
    see(hash);
  } else if (seen_twice(hash)) {
    candidates_.push_back({hash, record});
  }
}

void RepeatFinder::add_none() {
  if (done_) return;
  ++next_;
  if (parts_ == 1) hashes_.push_back(NO_KEY);
}

bool RepeatFinder::another_pass() {
  if (done_ || parts_ == 1 || ++pass_ == 2 * parts_) {
    done_ = true;
    if (parts_ > 1) {
      release(seen_once_);
      release(seen_twice_);
    }
    return false;
  }
  next_ = 0;
  if (pass_ % 2 == 0) clear_filters();  // for the next part
  return true;
}

void RepeatFinder::see(uint32_t hash) {
  const size_t w = word_of(hash, filter_log_);
  const uint64_t bits = bits_of(hash);
  if ((seen_once_[w] & bits) == bits) seen_twice_[word_of(hash, twice_log_)] |= bits;
  seen_once_[w] |= bits;
}

bool RepeatFinder::seen_twice(uint32_t hash) const {
  const uint64_t bits = bits_of(hash);
  return (seen_twice_[word_of(hash, twice_log_)] & bits) == bits;
}

size_t RepeatFinder::part_of(uint32_t hash) const {
  // The hash mixed again, so that which part it falls in says nothing of
  // the bits by which the filters take it.
  uint32_t x = hash;
  x ^= x >> 16;
  x *= 0x7FEB352DU;
  x ^= x >> 15;
  return static_cast<size_t>((uint64_t{x} * parts_) >> 32);
}

void RepeatFinder::clear_filters() {
  seen_once_.assign(size_t{1} << (filter_log_ - 6), 0);
  seen_twice_.assign(size_t{1} << (twice_log_ - 6), 0);
}

void RepeatFinder::look_at_kept() {
  // Both looks in memory, each a pass straight through the hashes, so that
  // the filters stay in the processor's cache instead of being pushed out
  // by the records streaming by.
  clear_filters();
  for (uint32_t hash : hashes_) {
    if (hash != NO_KEY) see(hash);
  }
  for (size_t r = 0; r < hashes_.size(); ++r) {
    if (hashes_[r] != NO_KEY && seen_twice(hashes_[r])) candidates_.push_back({hashes_[r], r});
  }
  release(hashes_);
  release(seen_once_);
  release(seen_twice_);
}

std::vector<Repeat> RepeatFinder::repeats(const std::function<bool(size_t, size_t)>& same,
                                          const std::function<bool(size_t)>& left_out) {
  if (parts_ == 1) look_at_kept();
  done_ = true;
  // By hash, and of one hash in file order.
  std::sort(candidates_.begin(), candidates_.end(), [](const Candidate& a, const Candidate& b) {
    return a.hash != b.hash ? a.hash < b.hash : a.record < b.record;
  });

  std::vector<Repeat> found;
  std::vector<size_t> firsts;  // of each key among the records of one hash
  for (size_t at = 0; at < candidates_.size();) {
    size_t end = at + 1;
    while (end < candidates_.size() && candidates_[end].hash == candidates_[at].hash) ++end;
    firsts.clear();
    for (size_t i = at; i < end; ++i) {
      const size_t record = candidates_[i].record;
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
  release(candidates_);
  std::sort(found.begin(), found.end(),
            [](const Repeat& a, const Repeat& b) { return a.record < b.record; });
  return found;
}

}  // namespace qsotrak
