#include <gtest/gtest.h>

#include <algorithm>

#include "core/heap.h"
#include "core/list.h"
#include "core/str.h"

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

// Nodes and texts made inside a zone scope fill blocks of their own, and
// each block goes back once all it held is freed, whatever the order of the
// frees; what is made outside stays on the heap.
TEST(Heap, ZoneBlocksGoBackOnceAllTheyHeldIsFreed) {
  const int before = zone_blocks_in_use();
  list<str> outside;
  for (int i = 0; i < 5000; ++i) outside.push_back(str(i, 0));
  EXPECT_EQ(zone_blocks_in_use(), before);

  list<str> kept, dropped;
  {
    zone_scope scope;
    for (int i = 0; i < 20000; ++i) (i % 2 ? kept : dropped).push_back(str("message ") + str(i, 0));
  }
  const int filled = zone_blocks_in_use();
  EXPECT_GE(filled - before, 40);  // 20000 nodes and texts in 16 KB blocks
  for (int i = 0; i < 5000; ++i) outside.push_back(str(i, 0));
  EXPECT_EQ(zone_blocks_in_use(), filled);

  dropped.clear();  // every block still holds a kept node
  EXPECT_EQ(zone_blocks_in_use(), filled);
  int n = 1;
  bool intact = true;
  for (const str& s : kept) {
    intact = intact && s == str("message ") + str(n, 0);
    n += 2;
  }
  EXPECT_TRUE(intact);
  while (kept.count() > 100) kept.pop_front();  // the oldest go first
  EXPECT_LE(zone_blocks_in_use(), before + 4);  // the newest 100 nodes and their texts
  kept.clear();
  EXPECT_EQ(zone_blocks_in_use(), before);
  {
    zone_scope scope;  // freed slots are taken again
    list<int> churn;
    int most = 0;
    for (int round = 0; round < 20000; ++round) {
      for (int i = 0; i < 10; ++i) churn.push_back(i);
      most = std::max(most, zone_blocks_in_use());
      churn.pop_front();
      while (churn.count() > 50) churn.pop_front();
    }
    EXPECT_LE(most, before + 1);
  }
  EXPECT_EQ(outside.count(), 10000);
}

#if defined(__SANITIZE_ADDRESS__)
// Zone memory that is not handed out stays visible to the address check:
// a read after free and a read past the requested size are reported.
TEST(HeapDeathTest, FreedOrUnrequestedZoneMemoryIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto take = [](std::size_t bytes) {
    zone_scope scope;
    return static_cast<volatile char*>(zone_alloc(bytes));
  };
  volatile char* kept = take(100);
  kept[99] = 1;
  EXPECT_DEATH(
      {
        volatile char* p = take(40);
        zone_free(const_cast<char*>(p));
        (void)p[20];
      },
      "use-after-poison");
  EXPECT_DEATH((void)kept[110], "use-after-poison");
  zone_free(const_cast<char*>(kept));
}
#endif
