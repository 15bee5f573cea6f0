/*
 * Checks bits_set for all 256 byte values against a count made by shifting out one bit at a time.
 */
#include "platform/bit_count.h"

#include <gtest/gtest.h>

namespace qsotrak {
namespace {

TEST(BitCountTest, EveryByteValue) {
  for (unsigned b = 0; b < 256; ++b) {
    int bits = 0;
    for (unsigned rest = b; rest != 0; rest >>= 1) bits += static_cast<int>(rest & 1);
    EXPECT_EQ(bits_set(static_cast<uint8_t>(b)), bits) << b;
  }
}

}  // namespace
}  // namespace qsotrak
