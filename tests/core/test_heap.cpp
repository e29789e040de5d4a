#include <gtest/gtest.h>

#include "core/heap.h"

// The release comes once a large table has all but drained, then again
// only after the next large rise.
TEST(Heap, ReleaseIsDueOnceATableDrainedFromALargePeak) {
  int peak = 0;
  EXPECT_FALSE(heap_release_due(200, peak));  // small peaks never ask
  EXPECT_FALSE(heap_release_due(0, peak));
  for (int n = 400; n <= 4000; n += 400) EXPECT_FALSE(heap_release_due(n, peak));
  EXPECT_FALSE(heap_release_due(1000, peak));
  EXPECT_FALSE(heap_release_due(251, peak));
  EXPECT_TRUE(heap_release_due(250, peak));  // a sixteenth of 4000
  EXPECT_EQ(peak, 250);
  EXPECT_FALSE(heap_release_due(10, peak));  // 250 is below the peaks that count
  EXPECT_FALSE(heap_release_due(300, peak));
  EXPECT_FALSE(heap_release_due(19, peak));
  EXPECT_TRUE(heap_release_due(18, peak));  // a sixteenth of 300
  EXPECT_FALSE(heap_release_due(256, peak));
  EXPECT_TRUE(heap_release_due(16, peak));  // 16 left counts as drained
}
