#include "sysop/repeats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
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

// What a finder must find: each record whose key an earlier record taking
// part has, with the first of them.
std::vector<std::pair<size_t, size_t>> expected_repeats(
    const std::vector<std::string>& keys, const std::function<bool(size_t)>& left_out) {
  std::map<std::string, size_t> firsts;
  std::vector<std::pair<size_t, size_t>> out;
  for (size_t r = 0; r < keys.size(); ++r) {
    if (keys[r].empty() || (left_out && left_out(r))) continue;
    const auto [at, first] = firsts.emplace(keys[r], r);
    if (!first) out.emplace_back(r, at->second);
  }
  return out;
}

// The keys given to a finder of the given sizes for as many passes as it
// asks for; how many it asked for.
size_t give_keys(RepeatFinder& f, const std::vector<std::string>& keys,
                 uint32_t (*hash)(const std::string&)) {
  size_t passes = 1;
  for (;; ++passes) {
    for (const std::string& k : keys) {
      if (k.empty()) {
        f.add_none();
      } else {
        f.add(hash(k));
      }
    }
    if (!f.another_pass()) return passes;
  }
}

// Whatever the filters' size and however many parts a long file is taken
// in, every repeat is found and nothing else: a filter of one word, which
// every key fills, passes every record to the second look; a single hash
// for all leaves the second look to tell every key apart; a file of parts
// is given again twice for each part.
TEST(RepeatFinderTest, ExactWhateverTheFiltersAndParts) {
  Keys k;
  for (int i = 0; i < 3000; ++i) {
    if (i % 97 == 5) {
      k.keys.push_back("");
    } else if (i % 13 == 7) {
      k.keys.push_back("REPEAT" + std::to_string(i % 50));  // an earlier key again, or a new one
    } else {
      k.keys.push_back("NAME" + std::to_string(100'000 + i));
    }
  }
  k.keys.push_back("NAME" + std::to_string(100'000 + 1));  // repeats record 1 at the very end
  const auto left_out = [](size_t r) { return r % 400 == 39; };
  const std::vector<std::pair<size_t, size_t>> all = expected_repeats(k.keys, {});
  const std::vector<std::pair<size_t, size_t>> without = expected_repeats(k.keys, left_out);
  ASSERT_GT(all.size(), 50u);
  ASSERT_LT(without.size(), all.size());

  const struct {
    const char* name;
    RepeatSizes sizes;
    uint32_t (*hash)(const std::string&);
    size_t passes;
  } cases[] = {
      {"as built", {}, &hash_of, 1},
      {"a filter of one word", {PART_RECORDS, SMALLEST_FILTER_LOG}, &hash_of, 1},
      {"a filter of 512 bits", {PART_RECORDS, 9}, &hash_of, 1},
      {"one hash for all in one word", {PART_RECORDS, SMALLEST_FILTER_LOG}, &one_hash_for_all, 1},
      {"parts of 1000", {1000, 0}, &hash_of, 2 * 4},
      {"parts of 256 and one word each", {256, SMALLEST_FILTER_LOG}, &hash_of, 2 * 12},
  };
  for (const auto& c : cases) {
    for (bool leave_out : {false, true}) {
      RepeatFinder f(k.keys.size(), c.sizes);
      EXPECT_EQ(give_keys(f, k.keys, c.hash), c.passes) << c.name;
      EXPECT_EQ(pairs(k.repeats(f, leave_out ? std::function<bool(size_t)>(left_out) : nullptr)),
                leave_out ? without : all)
          << c.name << (leave_out ? ", some left out" : "");
    }
  }
}

// In a filter that every key fills, the keys are told apart by their hashes
// before any second look; only keys that hash alike are looked at again.
TEST(RepeatFinderTest, AFullFilterStillLooksAgainOnlyWhereHashesMeet) {
  Keys distinct;
  for (int i = 0; i < 5000; ++i) distinct.keys.push_back("CALL" + std::to_string(i));
  RepeatFinder f(distinct.keys.size(), {PART_RECORDS, SMALLEST_FILTER_LOG});
  give_keys(f, distinct.keys, &hash_of);
  EXPECT_TRUE(distinct.repeats(f).empty());
  EXPECT_LT(distinct.second_looks, 10);
}

}  // namespace
}  // namespace qsotrak
