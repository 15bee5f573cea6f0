/*
 * Dirties the shared records state, resets it and compares it with fresh values, so a variable
 * that the reset skips fails.
 */
#include "records/records_globals.h"

#include <gtest/gtest.h>

#include <cstring>

#include "records/data_files.h"

namespace qsotrak {
namespace {

template <typename T>
bool all_zero(const T& value) {
  const T fresh{};
  // Compares raw bytes, so leftovers behind a string's terminator count too, which strcmp would
  // pass over.
  return std::memcmp(&value, &fresh, sizeof(T)) == 0;
}

TEST(RecordsGlobals, ResetLeavesNothingOfARun) {
  std::memset(&current_player, 0x5A, sizeof current_player);
  current_index = 7;
  std::memset(&signed_on_player, 0x5A, sizeof signed_on_player);
  std::memset(&standings, 0x5A, sizeof standings);
  std::memset(&winner, 0x5A, sizeof winner);

  reset_records_globals();

  EXPECT_TRUE(all_zero(current_player));
  EXPECT_EQ(current_index, 0);
  EXPECT_TRUE(all_zero(signed_on_player));
  EXPECT_TRUE(all_zero(standings));
  EXPECT_TRUE(all_zero(winner));
}

}  // namespace
}  // namespace qsotrak
