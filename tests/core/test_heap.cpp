#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/heap.h"
#include "core/heap_pages.h"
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

// Tables with many steady entries (a dozen identities re-registering)
// never drain to a sixteenth of a burst's peak: the release comes once the
// drain stalls above them, again as what was left halves, and steady
// traffic alone never asks again.
TEST(Heap, ReleaseIsDueWhenTheDrainOfABurstStallsAboveSteadyEntries) {
  clock_set_manual(true);
  heap_release_mark mark;
  for (int n = 0; n <= 250; n += 10) EXPECT_FALSE(heap_release_due(n, mark)) << n;
  for (int n = 400; n <= 3000; n += 400) EXPECT_FALSE(heap_release_due(n, mark)) << n;
  const struct {
    int64_t step_ms;
    int count;
    bool due;
  } steps[] = {
      {20000, 2990, false},  // still at its peak: no drain yet
      {10000, 1500, false}, {1000, 1100, false},
      {4000, 1120, false},  // 4 s without a new low
      {1000, 1110, true},   // 5 s: the drain stalled
      {30000, 1000, false}, {30000, 549, true},  // the rest expires: what was left halved
      {3000, 262, true},
      {80000, 274, false}, {80000, 250, false}, {80000, 298, false}, {9000, 240, false},  // steady traffic
      {1000, 2000, false},  {1000, 700, false},  {6000, 720, true},  // the next burst
  };
  for (const auto& s : steps) {
    clock_advance_ms(s.step_ms);
    EXPECT_EQ(heap_release_due(s.count, mark), s.due) << s.count;
  }
  clock_set_manual(false);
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

namespace {

std::uintptr_t page_of(const void* p) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  return reinterpret_cast<std::uintptr_t>(p) / page * page;
}

bool resident(std::uintptr_t page) {
  unsigned char in_core = 0;
  return mincore(reinterpret_cast<void*>(page), 1, &in_core) == 0 && (in_core & 1) != 0;
}

}  // namespace

// Once a burst has drained, the pages of the zone's blocks that still hold
// a few slots in use go back where no slot in use lies, and the slots in use
// keep what they hold.
TEST(Heap, ZonePagesWithoutSlotsInUseGoBackOnRelease) {
  std::vector<char*> slots;
  {
    zone_scope scope;
    for (int i = 0; i < 1024; ++i) {
      slots.push_back(static_cast<char*>(zone_alloc(128)));
      std::memset(slots.back(), i % 251, 128);
    }
  }
  std::vector<std::uintptr_t> kept_pages;
  std::vector<int> kept;
  for (int i = 0; i < 1024; ++i) {
    if (i % 96 == 0) {
      kept.push_back(i);
      kept_pages.push_back(page_of(slots[i]));
    }
  }
  for (int i = 0; i < 1024; ++i)
    if (i % 96 != 0) zone_free(slots[i]);
  release_free_heap();

  int released = 0;
  for (int i = 0; i < 1024; ++i) {
    const std::uintptr_t page = page_of(slots[i]);
    const bool holds_kept = std::find(kept_pages.begin(), kept_pages.end(), page) != kept_pages.end();
    EXPECT_EQ(resident(page), holds_kept) << i;
    released += holds_kept ? 0 : 1;
  }
  EXPECT_GT(released, 512);  // the slots on pages given back
  for (int i : kept) {
    char expected[128];
    std::memset(expected, i % 251, sizeof expected);
    EXPECT_EQ(std::memcmp(slots[i], expected, sizeof expected), 0) << i;
  }
  {
    zone_scope scope;  // slots on pages given back are taken again
    for (int i = 0; i < 1024; ++i)
      if (i % 96 != 0) std::memset(slots[i] = static_cast<char*>(zone_alloc(128)), 7, 128);
  }
  for (char* p : slots) zone_free(p);
}

namespace {

// Read-only data of the test's own file, 16 pages of a known pattern.
struct alignas(4096) file_text {
  char bytes[16 * 4096];
};
constexpr file_text make_file_text() {
  file_text t{};
  for (int i = 0; i < static_cast<int>(sizeof t.bytes); ++i) t.bytes[i] = static_cast<char>('a' + i % 23);
  return t;
}
constexpr file_text kFileText = make_file_text();

// In this process's page table (mincore would tell the page cache's state).
bool mapped_here(const volatile void* page) {
  FILE* f = std::fopen("/proc/self/pagemap", "rb");
  if (f == nullptr) return false;
  std::uint64_t entry = 0;
  const long at = static_cast<long>(reinterpret_cast<std::uintptr_t>(const_cast<const void*>(page)) / 4096 * sizeof entry);
  const bool read = std::fseek(f, at, SEEK_SET) == 0 && std::fread(&entry, sizeof entry, 1, f) == 1;
  std::fclose(f);
  return read && (entry >> 63) != 0;
}

}  // namespace

// The pages wholly inside the range leave the resident set, the partial
// ones at its ends stay, and what they hold is read from the file again.
TEST(Heap, FilePagesGoBackAndAreReadAgain) {
  const volatile char* text = kFileText.bytes;  // read, not folded at compile time
  long sum = 0;
  for (std::size_t i = 0; i < sizeof kFileText.bytes; ++i) sum += text[i];
  for (int page = 0; page < 16; ++page) ASSERT_TRUE(mapped_here(text + page * 4096)) << page;
  release_file_pages(kFileText.bytes + 100, sizeof kFileText.bytes - 200);
  EXPECT_TRUE(mapped_here(text));
  EXPECT_TRUE(mapped_here(text + 15 * 4096));
  for (int page = 1; page < 15; ++page) EXPECT_FALSE(mapped_here(text + page * 4096)) << page;
  long again = 0;
  for (std::size_t i = 0; i < sizeof kFileText.bytes; ++i) again += text[i];
  EXPECT_EQ(again, sum);
  EXPECT_EQ(text[5 * 4096 + 7], static_cast<char>('a' + (5 * 4096 + 7) % 23));
  release_file_pages(kFileText.bytes + 10, 4000);  // within one page: nothing to give back
  EXPECT_TRUE(mapped_here(text));
}

// The smaps lines of the mappings given back: private, read-only, of a
// file that is no device, with no page written.
TEST(Heap, CleanMappingsAreReadFromTheirSmapsLines) {
  using mapping = clean_mapping_reader::mapping;
  struct smaps_case {
    std::vector<const char*> lines;
    std::vector<mapping> clean;
  } cases[] = {
      {{"7f00a000-7f00c000 r--p 00000000 08:01 123 /usr/lib/libc.so.6", "Rss: 8 kB", "Anonymous:  0 kB"},
       {{0x7f00a000, 0x7f00c000}}},
      {{"7f00a000-7f00c000 r-xp 00001000 08:01 123   /usr/lib/libc.so.6", "Anonymous:\t0 kB"},
       {{0x7f00a000, 0x7f00c000}}},
      {{"7f00a000-7f00c000 r--p 00000000 08:01 123 /usr/lib/libc.so.6", "Anonymous: 4 kB"}, {}},
      {{"7f00a000-7f00c000 rw-p 00000000 08:01 123 /usr/lib/libc.so.6", "Anonymous: 0 kB"}, {}},
      {{"7f00a000-7f00c000 r--s 00000000 08:01 123 /usr/lib/libc.so.6", "Anonymous: 0 kB"}, {}},
      {{"7f00a000-7f00c000 r--p 00000000 00:05 9 /dev/zero", "Anonymous: 0 kB"}, {}},
      {{"7f00a000-7f00c000 r--p 00000000 00:00 0 ", "Anonymous: 0 kB"}, {}},
      {{"7f00a000-7f00c000 r--p 00000000 00:00 0 [vvar]", "Anonymous: 0 kB"}, {}},
      {{"7f00a000-7f00c000 r--p 00000000 08:01", "Anonymous: 0 kB"}, {}},
      {{"7f00a000 r--p 00000000 08:01 123 /a", "Anonymous: 0 kB"}, {}},
      // Only the first count of a mapping counts, and only for its own mapping.
      {{"1000-2000 r--p 0 08:01 1 /a", "Anonymous: 0 kB", "Anonymous: 0 kB", "Anonymous: 0 kB"}, {{0x1000, 0x2000}}},
      {{"Anonymous: 0 kB", "1000-2000 r--p 0 08:01 1 /a", "3000-4000 rw-p 0 08:01 1 /a", "Anonymous: 0 kB"}, {}},
      {{"1000-2000 r--p 0 08:01 1 /a", "Anonymous: 00 kB", "3000-4000 r--p 0 08:01 1 /b", "Anonymous: 10 kB",
        "5000-6000 r--p 0 08:01 1 /c", "Anonymous: 0 kB"},
       {{0x1000, 0x2000}, {0x5000, 0x6000}}},
  };
  for (const smaps_case& c : cases) {
    clean_mapping_reader reader;
    std::vector<mapping> found;
    for (const char* line : c.lines) {
      mapping m;
      if (reader.line(line, static_cast<int>(std::strlen(line)), m)) found.push_back(m);
    }
    ASSERT_EQ(found.size(), c.clean.size()) << c.lines[0];
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].from, c.clean[i].from) << c.lines[0];
      EXPECT_EQ(found[i].to, c.clean[i].to) << c.lines[0];
    }
  }
}

// Lines are read whole across the reads of a file, a line longer than the
// reader's buffer by its start.
TEST(Heap, CleanMappingsAreReadFromAFileOfThem) {
  std::string smaps;
  smaps += "1000-2000 r--p 00000000 08:01 1 /" + std::string(20000, 'x') + "\n";
  smaps += "Anonymous: 0 kB\n";
  for (int i = 0; i < 400; ++i) {
    char line[128];
    std::snprintf(line, sizeof line, "%x-%x r-xp 00000000 08:01 1 /lib/%d.so\nRss: 4 kB\nAnonymous: %d kB\n",
                  0x10000 + i * 0x1000, 0x11000 + i * 0x1000, i, i % 2);
    smaps += line;
  }
  smaps += "30000000-30001000 r--p 00000000 08:01 1 /last\nAnonymous: 0 kB";  // no line end
  char path[] = "/tmp/smaps-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  unlink(path);
  ASSERT_EQ(write(fd, smaps.data(), smaps.size()), static_cast<ssize_t>(smaps.size()));
  ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
  clean_mapping_reader::mapping found[300];
  const int count = clean_mapping_reader().read_all(fd, found, 300);
  close(fd);
  ASSERT_EQ(count, 202);
  EXPECT_EQ(found[0].from, 0x1000u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(found[1 + i].from, static_cast<std::uintptr_t>(0x10000 + 2 * i * 0x1000));
  EXPECT_EQ(found[201].from, 0x30000000u);
  EXPECT_EQ(found[201].to, 0x30001000u);
}

// As a large burst drains from the zone, the block it leaves partly used
// gives back its free pages without a heap release being asked for.
TEST(Heap, ZoneDrainGivesBackTheFreePagesOfTheBlocksLeft) {
  std::vector<char*> slots;
  {
    zone_scope scope;
    for (int i = 0; i < 300 * 128; ++i) slots.push_back(static_cast<char*>(zone_alloc(128)));  // 300 blocks
  }
  std::sort(slots.begin(), slots.end());
  for (char* p : slots) std::memset(p, 1, 128);
  char* kept = slots.front();
  for (char* p : slots)
    if (p != kept) zone_free(p);
  int resident_pages = 0;
  for (char* p : slots)
    if (page_of(p) != page_of(kept) && resident(page_of(p))) ++resident_pages;
  EXPECT_EQ(resident_pages, 0);
  EXPECT_EQ(kept[127], 1);
  zone_free(kept);
}

// While traffic goes on, an emptied block keeps its pages and is the next
// one taken; a release gives its pages back.
TEST(Heap, AnEmptiedBlockStaysWarmUntilARelease) {
  std::vector<char*> slots;
  {
    zone_scope scope;
    for (int i = 0; i < 160; ++i) slots.push_back(static_cast<char*>(zone_alloc(4096)));  // 40 full blocks
  }
  for (char* p : slots) std::memset(p, 3, 4096);
  std::sort(slots.begin(), slots.end());
  const auto block = [](const char* p) { return reinterpret_cast<std::uintptr_t>(p) / (16 * 1024); };
  ASSERT_EQ(block(slots[0]), block(slots[3]));
  ASSERT_NE(block(slots[3]), block(slots[4]));
  for (int i = 0; i < 4; ++i) zone_free(slots[i]);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(resident(page_of(slots[i]))) << i;
  {
    zone_scope scope;
    slots[0] = static_cast<char*>(zone_alloc(4096));
  }
  EXPECT_EQ(block(slots[0]), block(slots[1]));
  zone_free(slots[0]);
  for (std::size_t i = 4; i < slots.size(); ++i) zone_free(slots[i]);
  release_free_heap();
  int resident_pages = 0;
  for (char* p : slots) resident_pages += resident(page_of(p)) ? 1 : 0;
  EXPECT_EQ(resident_pages, 0);
}

// A block's lowest free slot is taken first, whatever the order of the frees.
TEST(Heap, ZoneTakesTheLowestFreeSlotOfABlock) {
  char* run[3] = {};
  std::vector<char*> skipped;
  {
    zone_scope scope;
    for (int tries = 0; tries < 4; ++tries) {  // three slots in a row of one block
      for (char*& p : run) p = static_cast<char*>(zone_alloc(200));
      if (run[1] == run[0] + 224 && run[2] == run[1] + 224) break;
      skipped.insert(skipped.end(), run, run + 3);
    }
  }
  ASSERT_EQ(run[2], run[0] + 448);
  zone_free(run[0]);
  zone_free(run[2]);
  {
    zone_scope scope;
    EXPECT_EQ(zone_alloc(200), run[0]);
    EXPECT_EQ(zone_alloc(200), run[2]);
  }
  for (char* p : run) zone_free(p);
  for (char* p : skipped) zone_free(p);
}

// Inside a scope a freed slot is the next one of its size taken; when the
// outermost scope ends, the slots it freed and did not take again go back
// to their blocks, and a block whose slots all went back is given back.
TEST(Heap, SlotsFreedInAScopeAreTakenAgainAndGoBackAtItsEnd) {
  const int before = zone_blocks_in_use();
  std::vector<char*> slots;
  char* other = nullptr;
  {
    zone_scope scope;
    for (int i = 0; i < 3 * 128; ++i) slots.push_back(static_cast<char*>(zone_alloc(100)));  // three blocks
    {
      zone_scope inner;
      char* late = slots.front();
      zone_free(late);
      EXPECT_EQ(zone_alloc(110), late);  // the same size class
      char* small = static_cast<char*>(zone_alloc(16));
      zone_free(small);
      other = static_cast<char*>(zone_alloc(120));  // another size class
      EXPECT_NE(other, small);
    }
    for (char* p : slots) zone_free(p);
    zone_free(other);
    EXPECT_GE(zone_blocks_in_use(), before + 3);  // held for this scope's requests
  }
  EXPECT_EQ(zone_blocks_in_use(), before);
}

// A box made inside a scope holds its object in the zone and gives the slot
// back when reset, replaced or destroyed; a moved box leaves its source empty.
TEST(Heap, ZoneBoxOwnsOneObjectInTheZone) {
  struct big {
    char bytes[3000];
    int* destroyed;
    ~big() { ++*destroyed; }
  };
  const int before = zone_blocks_in_use();
  int destroyed = 0;
  big sample{};
  sample.destroyed = &destroyed;
  zone_box<big> box;
  EXPECT_FALSE(box);
  {
    zone_scope scope;
    box.make(sample);
  }
  ASSERT_TRUE(box);
  EXPECT_EQ(zone_blocks_in_use(), before + 1);
  {
    zone_scope scope;
    box.make(sample);  // the old object goes
  }
  EXPECT_EQ(destroyed, 1);
  zone_box<big> moved(std::move(box));
  EXPECT_FALSE(box);
  ASSERT_TRUE(moved);
  moved.reset();
  EXPECT_EQ(destroyed, 2);
  EXPECT_FALSE(moved);
  EXPECT_EQ(zone_blocks_in_use(), before);
  {
    zone_box<big> outside;
    outside.make(sample);  // no scope: the heap
    EXPECT_EQ(zone_blocks_in_use(), before);
  }
  EXPECT_EQ(destroyed, 3);
}

// Slots come from the lowest block with room, so the blocks a burst filled
// last are the first to empty and go back.
TEST(Heap, ZoneTakesSlotsFromTheLowestBlockWithRoom) {
  std::vector<char*> slots;
  {
    zone_scope scope;
    for (int i = 0; i < 640; ++i) slots.push_back(static_cast<char*>(zone_alloc(128)));  // five blocks
  }
  std::sort(slots.begin(), slots.end());
  char* lowest = slots.front();
  char* highest = slots.back();
  for (char* p : slots)
    if (p != lowest && p != highest) zone_free(p);  // the highest block gets its room last
  {
    zone_scope scope;
    char* next = static_cast<char*>(zone_alloc(128));
    EXPECT_LT(next, lowest + 16 * 1024);
    zone_free(next);
  }
  zone_free(lowest);
  zone_free(highest);
}

// Inside a heap scope memory comes from the heap again, and the zone scope
// around it holds once the heap scope has ended.
TEST(Heap, HeapScopeKeepsMemoryOutOfTheZone) {
  const int before = zone_blocks_in_use();
  zone_scope scope;
  list<str> kept;
  {
    heap_scope lives_on;
    for (int i = 0; i < 2000; ++i) kept.push_back(str("kept ") + str(i, 0));
    EXPECT_EQ(zone_blocks_in_use(), before);
  }
  list<str> burst;
  for (int i = 0; i < 2000; ++i) burst.push_back(str("burst ") + str(i, 0));
  EXPECT_GT(zone_blocks_in_use(), before);
  scope.end();
  burst.clear();
  EXPECT_EQ(zone_blocks_in_use(), before);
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

// A busy spell is over at the first quiet interval after enough CPU; idle
// traffic (short intervals of a few ms) never makes one, nor does a quiet
// interval before the spell is long enough.
TEST(Heap, BusySpellEndsOnceAtTheFirstQuietInterval) {
  struct step {
    long cpu_ms;
    bool over;
  };
  const std::vector<std::vector<step>> cases = {
      {{100, false}, {160, false}, {220, false}, {225, true}, {230, false}, {400, false}, {401, true}},
      {{0, false}, {5, false}, {10, false}, {15, false}, {20, false}, {40, false}, {60, false}},
      {{0, false}, {60, false}, {65, false}, {120, false}, {121, true}},
      {{0, false}, {121, false}, {141, true}},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    busy_spell spell;
    for (std::size_t i = 0; i < cases[c].size(); ++i)
      EXPECT_EQ(spell.over(cases[c][i].cpu_ms), cases[c][i].over) << "case " << c << " step " << i;
  }
  EXPECT_GE(process_cpu_ms(), 0);
}

// The spell waits for its quiet interval from the reading that makes it
// long enough until the one that ends it.
TEST(Heap, BusySpellIsPendingUntilItsQuietInterval) {
  busy_spell spell;
  EXPECT_FALSE(spell.over(0));
  EXPECT_FALSE(spell.over(60));
  EXPECT_FALSE(spell.pending());
  EXPECT_FALSE(spell.over(120));
  EXPECT_TRUE(spell.pending());
  EXPECT_TRUE(spell.over(121));
  EXPECT_FALSE(spell.pending());
}
