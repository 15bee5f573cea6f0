#include "sysop/repeats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace qsotrak {
namespace {

// The key as words, zeros after its end, as check gives its keys.
uint32_t hash_of(const std::string& key) {
  uint64_t words[5] = {};
  std::memcpy(words, key.data(), std::min(key.size(), sizeof words));
  return key_hash(words, 5);
}

std::vector<std::pair<size_t, size_t>> pairs(const std::vector<Repeat>& repeats) {
  std::vector<std::pair<size_t, size_t>> out;
  for (const Repeat& r : repeats) out.emplace_back(r.record, r.first);
  return out;
}

struct Keys {
  std::vector<std::string> keys;  // "" for a record without a key
  int second_looks = 0;

  // The records' keys given to a finder, each hashed by `hash`.
  RepeatFinder finder(uint32_t (*hash)(const std::string&)) const {
    RepeatFinder f(keys.size());
    for (const std::string& k : keys) {
      if (k.empty()) {
        f.add_none();
      } else {
        f.add(hash(k));
      }
    }
    return f;
  }
  std::vector<Repeat> repeats(RepeatFinder& f, const std::function<bool(size_t)>& left_out = {}) {
    return f.repeats(
        [this](size_t a, size_t b) {
          ++second_looks;
          return keys[a] == keys[b];
        },
        left_out);
  }
};

uint32_t one_hash_for_all(const std::string&) { return 7; }

// Each repeat is paired with the first record of its key, in record order,
// whether the hashes tell the keys apart or not: a second look decides.
// Records without a key, or left out, take no part.
TEST(RepeatFinderTest, EachRepeatWithTheFirstRecordOfItsKey) {
  Keys k{{"A", "B", "A", "C", "B", "A", "", "C", ""}};
  const std::vector<std::pair<size_t, size_t>> expected = {{2, 0}, {4, 1}, {5, 0}, {7, 3}};
  for (auto hash : {&hash_of, &one_hash_for_all}) {
    RepeatFinder f = k.finder(hash);
    EXPECT_EQ(pairs(k.repeats(f)), expected);
  }
  RepeatFinder f = k.finder(&hash_of);
  const std::vector<std::pair<size_t, size_t>> without_0 = {{4, 1}, {5, 2}, {7, 3}};
  EXPECT_EQ(pairs(k.repeats(f, [](size_t r) { return r == 0; })), without_0);
}

// Keys that merely hash alike are no repeats; keys whose hashes differ
// are never looked at again.
TEST(RepeatFinderTest, SecondLooksOnlyWhereHashesMeet) {
  Keys alike{{"A", "B", "C", "D"}};
  RepeatFinder f = alike.finder(&one_hash_for_all);
  EXPECT_TRUE(alike.repeats(f).empty());
  EXPECT_GT(alike.second_looks, 0);

  Keys distinct;
  for (int i = 0; i < 50'000; ++i) {
    distinct.keys.push_back(std::string("FIRST").append(std::to_string(i)));
  }
  RepeatFinder g = distinct.finder(&hash_of);
  EXPECT_TRUE(distinct.repeats(g).empty());
  EXPECT_LT(distinct.second_looks, 10) << "the hash spreads keys that differ in a digit";

  Keys none{{"", ""}};
  RepeatFinder h = none.finder(&hash_of);
  EXPECT_TRUE(none.repeats(h).empty());
}

// Every bit of every word counts: keys that differ in one bit anywhere
// hash apart.
TEST(RepeatFinderTest, KeyHashTakesEveryBitOfEveryWord) {
  uint64_t words[10];
  for (size_t i = 0; i < 10; ++i) words[i] = 0x4A4F484E00000000ULL + i;
  const uint32_t base = key_hash(words, 10);
  std::set<uint32_t> hashes{base};
  for (size_t w = 0; w < 10; ++w) {
    for (int bit = 0; bit < 64; ++bit) {
      words[w] ^= uint64_t{1} << bit;
      hashes.insert(key_hash(words, 10));
      words[w] ^= uint64_t{1} << bit;
    }
  }
  EXPECT_EQ(hashes.size(), 1u + 10 * 64);
  EXPECT_EQ(key_hash(words, 10), base);
  EXPECT_NE(key_hash(words, 9), base) << "the number of words counts too";
}

}  // namespace
}  // namespace qsotrak
