#include <gtest/gtest.h>

#include "core/heap.h"

// The release comes once a large table has all but drained, again each
// time what was left has halved, and then only after the next large rise.
TEST(Heap, ReleaseIsDueOnceATableDrainedFromALargePeakAndAsItsTailExpires) {
  heap_release_mark mark;
  EXPECT_FALSE(heap_release_due(200, mark));  // small peaks never ask
  EXPECT_FALSE(heap_release_due(0, mark));
  for (int n = 400; n <= 4000; n += 400) EXPECT_FALSE(heap_release_due(n, mark));
  EXPECT_FALSE(heap_release_due(1000, mark));
  EXPECT_FALSE(heap_release_due(251, mark));
  EXPECT_TRUE(heap_release_due(250, mark));  // a sixteenth of 4000
  EXPECT_EQ(mark.peak, 250);
  // The burst's last entries expire, with steady traffic in between.
  EXPECT_FALSE(heap_release_due(200, mark));
  EXPECT_FALSE(heap_release_due(201, mark));
  EXPECT_FALSE(heap_release_due(126, mark));
  EXPECT_TRUE(heap_release_due(125, mark));  // half of 250
  EXPECT_FALSE(heap_release_due(100, mark));
  EXPECT_TRUE(heap_release_due(62, mark));
  EXPECT_TRUE(heap_release_due(31, mark));
  EXPECT_TRUE(heap_release_due(15, mark));
  EXPECT_FALSE(heap_release_due(20, mark));
  EXPECT_FALSE(heap_release_due(8, mark));
  EXPECT_TRUE(heap_release_due(7, mark));
  EXPECT_TRUE(heap_release_due(3, mark));
  EXPECT_TRUE(heap_release_due(0, mark));  // the last entry went
  // Drained: steady traffic alone never asks again.
  for (int n : {2, 8, 30, 4, 0, 12, 1, 0}) EXPECT_FALSE(heap_release_due(n, mark)) << n;

  // The next burst.
  EXPECT_FALSE(heap_release_due(300, mark));
  EXPECT_FALSE(heap_release_due(19, mark));
  EXPECT_TRUE(heap_release_due(18, mark));  // a sixteenth of 300
  EXPECT_FALSE(heap_release_due(256, mark));
  EXPECT_TRUE(heap_release_due(16, mark));  // 16 left counts as drained
}
