/*
 * Tries the probe on both ends of a new pipe as they are closed in turn, and on numbers that are
 * not open.
 */
#include "platform/descriptors.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace qsotrak {
namespace {

TEST(DescriptorsTest, OnlyAnOpenDescriptorCountsAsOpen) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_TRUE(descriptor_is_open(ends[0]));
  EXPECT_TRUE(descriptor_is_open(ends[1]));
  close(ends[1]);
  // Closing one end must leave the other open.
  EXPECT_TRUE(descriptor_is_open(ends[0]));
  EXPECT_FALSE(descriptor_is_open(ends[1]));
  close(ends[0]);
  EXPECT_FALSE(descriptor_is_open(ends[0]));
  EXPECT_FALSE(descriptor_is_open(-1));
  EXPECT_FALSE(descriptor_is_open(1 << 30));
}

}  // namespace
}  // namespace qsotrak
