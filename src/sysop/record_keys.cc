// The check's keys of a record, and its look at the text fields.
#include "sysop/record_keys.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "platform/fixed_text.h"
#include "sysop/repeats.h"

namespace qsotrak {

namespace {

constexpr size_t NAME = sizeof(PlayerRecord::first_name) - 1;  // as a name is stored: cut to 40
// A name's key is six words (the sixth always zero), the call sign's four
// (the fourth always zero): whole sixteen-byte steps.
constexpr size_t NAME_WORDS = 6;
constexpr size_t CALL_WORDS = 4;
static_assert(8 * (NAME_WORDS - 1) == NAME);

struct Field {
  size_t at;
  size_t width;
};

constexpr Field FIELDS[] = {
    {offsetof(PlayerRecord, first_name), sizeof(PlayerRecord::first_name)},
    {offsetof(PlayerRecord, last_name), sizeof(PlayerRecord::last_name)},
    {offsetof(PlayerRecord, display_first), sizeof(PlayerRecord::display_first)},
    {offsetof(PlayerRecord, display_last), sizeof(PlayerRecord::display_last)},
    {offsetof(PlayerRecord, call_sign), sizeof(PlayerRecord::call_sign)}};
static_assert(std::size(FIELDS) == std::size(TEXT_FIELDS));
constexpr Field FIRST = FIELDS[0];
constexpr Field LAST = FIELDS[1];
constexpr Field CALL = FIELDS[4];
static_assert(CALL.width <= 8 * CALL_WORDS);

// A key's bytes go into its hash without their 0x20 bit, so that a-z come
// out as A-Z. A few other pairs of bytes (a space and a zero, @ and `, a
// digit and a control character) then come out alike too, which only makes
// different keys hash alike a little more often: the second look tells
// them apart.
constexpr unsigned char CASE_BIT = 0x20;

#if defined(__x86_64__)

// The whole look sixteen bytes at a time with the SSE2 instructions that
// every x86-64 processor has. The text fields are the record's first 185
// bytes, and its first 192 are taken.
constexpr size_t MAPPED = 192;
static_assert(CALL.at + CALL.width <= MAPPED && MAPPED <= sizeof(PlayerRecord));
static_assert(LAST.at + 8 * NAME_WORDS <= sizeof(PlayerRecord) &&
              CALL.at + 8 * CALL_WORDS <= sizeof(PlayerRecord));

template <typename T>
__m128i load16(const T* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// The bytes that are zero among the first MAPPED, a bit each, the first
// byte the lowest bit.
struct ZeroMap {
  uint64_t bits[MAPPED / 64 + 1] = {};  // and one word of none

  explicit ZeroMap(const unsigned char* bytes) {
    for (size_t i = 0; i < MAPPED / 16; ++i) {
      const auto zeros = static_cast<uint64_t>(static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(load16(bytes + 16 * i), _mm_setzero_si128()))));
      bits[i / 4] |= zeros << (16 * (i % 4));
    }
  }

  // The bits of the field's bytes.
  uint64_t of(const Field& f) const {
    const size_t word = f.at / 64;
    const size_t shift = f.at % 64;
    uint64_t field = bits[word] >> shift;
    if (shift != 0) field |= bits[word + 1] << (64 - shift);
    return field & ((uint64_t{1} << f.width) - 1);
  }
};

// KeyHash taken two words at a time: words i and i + 1 (i even) of the key
// in the low and high halves of a register.
class PairHash {
 public:
  explicit PairHash(size_t count) : lanes_(_mm_set_epi64x(0, static_cast<long long>(count))) {}

  void add(size_t i, __m128i words) {
    const __m128i mixed = _mm_xor_si128(words, load16(KEY_SECRETS + i % std::size(KEY_SECRETS)));
    const __m128i products = _mm_mul_epu32(mixed, _mm_srli_epi64(mixed, 32));
    const __m128i swapped = _mm_shuffle_epi32(words, _MM_SHUFFLE(1, 0, 3, 2));
    lanes_ = _mm_add_epi64(lanes_, _mm_add_epi64(products, swapped));
  }

  uint32_t value() const {
    const auto even = static_cast<uint64_t>(_mm_cvtsi128_si64(lanes_));
    const auto odd = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(lanes_, lanes_)));
    return KeyHash::value_of(even, odd);
  }

 private:
  __m128i lanes_;
};

// The `length` bytes of a text at `bytes`, without their case bit, then
// zeros, as `Count` words from word `first` of `hash` on (the bytes after
// the text are read, and must lie in the record).
template <size_t Count>
void add_key_words(const unsigned char* bytes, size_t length, PairHash& hash, size_t first) {
  static_assert(Count % 2 == 0);
  const __m128i ends = _mm_set1_epi8(static_cast<char>(length));
  const __m128i case_bits = _mm_set1_epi8(static_cast<char>(CASE_BIT));
  __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  for (size_t i = 0; i < Count; i += 2) {
    const __m128i in_text = _mm_cmplt_epi8(index, ends);
    hash.add(first + i,
             _mm_andnot_si128(case_bits, _mm_and_si128(load16(bytes + 8 * i), in_text)));
    index = _mm_add_epi8(index, _mm_set1_epi8(16));
  }
}

#endif

}  // namespace

std::string lookup_key(const PlayerRecord& r) {
  std::string key;
  for (std::string_view name : {field_text(r.first_name), field_text(r.last_name)}) {
    for (char c : name.substr(0, NAME)) key += ascii_upper(c);
    key += '\0';
  }
  return key;
}

std::string folded_call(const PlayerRecord& r) {
  std::string call;
  for (char c : field_text(r.call_sign)) call += ascii_upper(c);
  return call;
}

TextLook look_at_texts_bytewise(const PlayerRecord& r) {
  // A PlayerRecord is the record's file image, bytes only.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&r);
  TextLook look{};
  size_t lengths[std::size(FIELDS)];
  for (size_t f = 0; f < std::size(FIELDS); ++f) {
    const unsigned char* field = bytes + FIELDS[f].at;
    lengths[f] = static_cast<size_t>(std::find(field, field + FIELDS[f].width, 0) - field);
    if (lengths[f] == FIELDS[f].width) look.unterminated |= 1u << f;
  }
  unsigned char names[16 * NAME_WORDS] = {};
  unsigned char call[8 * CALL_WORDS] = {};
  for (size_t i = 0; i < std::min(lengths[0], NAME); ++i) {
    names[i] = bytes[FIRST.at + i] & ~CASE_BIT;
  }
  for (size_t i = 0; i < std::min(lengths[1], NAME); ++i) {
    names[8 * NAME_WORDS + i] = bytes[LAST.at + i] & ~CASE_BIT;
  }
  for (size_t i = 0; i < lengths[4]; ++i) call[i] = bytes[CALL.at + i] & ~CASE_BIT;
  // The first name's words, then the last name's; the call sign's.
  uint64_t name_words[2 * NAME_WORDS];
  uint64_t call_words[CALL_WORDS];
  std::memcpy(name_words, names, sizeof names);
  std::memcpy(call_words, call, sizeof call);
  look.names_hash = key_hash(name_words, std::size(name_words));
  look.call_hash = key_hash(call_words, std::size(call_words));
  look.call_empty = lengths[4] == 0;
  return look;
}

TextLook look_at_texts(const PlayerRecord& r) {
#if defined(__x86_64__)
  const auto* bytes = reinterpret_cast<const unsigned char*>(&r);
  const ZeroMap zeros(bytes);
  TextLook look{};
  size_t lengths[std::size(FIELDS)];
  for (size_t f = 0; f < std::size(FIELDS); ++f) {
    const uint64_t field_zeros = zeros.of(FIELDS[f]);
    if (field_zeros == 0) look.unterminated |= 1u << f;
    // Up to the first zero, or the whole field.
    lengths[f] =
        static_cast<size_t>(std::countr_zero(field_zeros | uint64_t{1} << FIELDS[f].width));
  }
  PairHash names(2 * NAME_WORDS);
  add_key_words<NAME_WORDS>(bytes + FIRST.at, std::min(lengths[0], NAME), names, 0);
  add_key_words<NAME_WORDS>(bytes + LAST.at, std::min(lengths[1], NAME), names, NAME_WORDS);
  look.names_hash = names.value();
  PairHash call(CALL_WORDS);
  add_key_words<CALL_WORDS>(bytes + CALL.at, lengths[4], call, 0);
  look.call_hash = call.value();
  look.call_empty = lengths[4] == 0;
  return look;
#else
  return look_at_texts_bytewise(r);
#endif
}

}  // namespace qsotrak
