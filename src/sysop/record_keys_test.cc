#include "sysop/record_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "support/test_players.h"

namespace qsotrak {
namespace {

using testing_players::make_player;

bool same_look(const TextLook& a, const TextLook& b) {
  return a.unterminated == b.unterminated && a.call_empty == b.call_empty &&
         a.names_hash == b.names_hash && a.call_hash == b.call_hash;
}

// The record's text fields filled with `fill` (no terminator anywhere).
void fill_texts(PlayerRecord& r, char fill) {
  for (char* field : {r.first_name, r.last_name, r.display_first, r.display_last}) {
    std::memset(field, fill, sizeof r.first_name);
  }
  std::memset(r.call_sign, fill, sizeof r.call_sign);
}

// The look sixteen bytes at a time gives what the plain look byte by byte
// gives, for records of every kind of byte: terminators anywhere or none,
// letters of both cases, spaces, bytes above 0x7F, and bytes after a
// terminator.
TEST(RecordKeysTest, QuickLookIsThePlainLook) {
  std::mt19937 rng(2024);
  for (int n = 0; n < 20'000; ++n) {
    PlayerRecord r;
    auto* bytes = reinterpret_cast<unsigned char*>(&r);
    const unsigned zeros = rng() % 40;  // from often to never
    for (size_t i = 0; i < sizeof r; ++i) {
      const unsigned kind = rng() % 40;
      bytes[i] = kind < zeros ? 0
                 : kind % 4 == 0 ? static_cast<unsigned char>('a' + rng() % 26)
                 : kind % 4 == 1 ? static_cast<unsigned char>('A' + rng() % 26)
                 : kind % 4 == 2 ? ' '
                                 : static_cast<unsigned char>(rng());
    }
    ASSERT_TRUE(same_look(look_at_texts(r), look_at_texts_bytewise(r))) << "record " << n;
  }
  for (char fill : {'\0', 'z', '\x01', '\xFF'}) {
    PlayerRecord r{};
    fill_texts(r, fill);
    EXPECT_TRUE(same_look(look_at_texts(r), look_at_texts_bytewise(r))) << int{fill};
  }
}

// The look tells which fields have no terminator and whether the call sign
// is empty; names and call signs that the door takes as the same give the
// same keys and hashes: letter case aside, each name cut to the 40
// characters its field holds, whatever follows a terminator.
TEST(RecordKeysTest, SameKeysSameHashes) {
  const PlayerRecord john = make_player("John", "Smith", "w1aw");
  TextLook look = look_at_texts(john);
  EXPECT_EQ(look.unterminated, 0u);
  EXPECT_FALSE(look.call_empty);

  PlayerRecord unterminated = john;
  fill_texts(unterminated, 'Q');
  look = look_at_texts(unterminated);
  EXPECT_EQ(look.unterminated, 0x1Fu);
  EXPECT_FALSE(look.call_empty);
  std::memset(unterminated.display_last, 0, sizeof unterminated.display_last);
  unterminated.call_sign[0] = '\0';
  look = look_at_texts(unterminated);
  EXPECT_EQ(look.unterminated, 0x07u) << "first_name, last_name, display_first";
  EXPECT_TRUE(look.call_empty);

  const std::string forty(40, 'F');
  PlayerRecord long_name = make_player(forty.c_str(), "SEVEN", "K7");
  const struct {
    const char* name;
    PlayerRecord a;
    std::function<void(PlayerRecord&)> change;  // of a copy of `a`
    bool same_names;
    bool same_call;
  } cases[] = {
      {"letter case", john,
       [](PlayerRecord& r) {
         store_text(r.first_name, "JOHN");
         store_text(r.last_name, "sMiTh");
         store_text(r.call_sign, "W1Aw");
       },
       true, true},
      {"bytes after the terminators", john,
       [](PlayerRecord& r) {
         std::memset(r.first_name + 5, 'x', sizeof r.first_name - 5);
         std::memset(r.last_name + 6, 'y', sizeof r.last_name - 6);
         std::memset(r.call_sign + 5, 'z', sizeof r.call_sign - 5);
       },
       true, true},
      {"the 41st character", long_name,
       [](PlayerRecord& r) { std::memset(r.first_name, 'F', sizeof r.first_name); }, true,
       true},
      {"the display names and the marks", john,
       [](PlayerRecord& r) {
         store_text(r.display_first, "Johnny");
         r.band_marks[0] = 0xFF;
       },
       true, true},
      {"another first name", john, [](PlayerRecord& r) { store_text(r.first_name, "Jon"); },
       false, true},
      {"a name moved between the fields", john,
       [](PlayerRecord& r) {
         store_text(r.first_name, "JohnSmith");
         store_text(r.last_name, "");
       },
       false, true},
      {"another call sign", john, [](PlayerRecord& r) { store_text(r.call_sign, "W1AX"); }, true,
       false},
      {"a longer call sign", john, [](PlayerRecord& r) { store_text(r.call_sign, "W1AW/P"); },
       true, false},
  };
  for (const auto& c : cases) {
    PlayerRecord b = c.a;
    c.change(b);
    EXPECT_EQ(lookup_key(c.a) == lookup_key(b), c.same_names) << c.name;
    EXPECT_EQ(folded_call(c.a) == folded_call(b), c.same_call) << c.name;
    // Equal keys must hash alike; these different ones happen not to.
    const TextLook a = look_at_texts(c.a);
    const TextLook changed = look_at_texts(b);
    EXPECT_EQ(a.names_hash == changed.names_hash, c.same_names) << c.name;
    EXPECT_EQ(a.call_hash == changed.call_hash, c.same_call) << c.name;
  }
}

}  // namespace
}  // namespace qsotrak
