// Counting the bits set in a byte. The first x86-64 processors had no
// instruction for it, and every build must run on them, so there the
// compiler's own bit count is a call into its support library; a look in a
// table of the 256 byte values is one load instead. Other processors count
// with their own instruction.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace qsotrak {

// The number of bits set in each byte value, worked out when compiling.
inline constexpr std::array<uint8_t, 256> BITS_IN_BYTE = [] {
  std::array<uint8_t, 256> bits{};
  for (unsigned b = 0; b < 256; ++b) bits[b] = static_cast<uint8_t>(std::popcount(b));
  return bits;
}();

inline int bits_set(uint8_t byte) {
#if defined(__x86_64__) || defined(__i386__)
  return BITS_IN_BYTE[byte];
#else
  return std::popcount(byte);
#endif
}

}  // namespace qsotrak
