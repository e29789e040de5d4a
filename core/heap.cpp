#include "core/heap.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "core/clock.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define ZONE_LEAK_ROOTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZONE_LEAK_ROOTS 1
#endif
#endif
#if defined(ZONE_LEAK_ROOTS)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
// Slots not handed out are poisoned, so the address check still sees a use
// after free or past the end of zone memory.
#define ZONE_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ZONE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ZONE_POISON(p, n) ((void)(p), (void)(n))
#define ZONE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

bool heap_release_due(int count, heap_release_mark& mark, int min_peak) {
  const int64_t now = clock_now_ms();
  if (count > mark.peak) {
    mark.peak = count;
    mark.low = count;
    mark.low_ms = now;
  } else if (count < mark.low) {
    mark.low = count;
    mark.low_ms = now;
  }
  if (count > 2 * mark.tail) mark.tail = 0;  // a new rise, not the drain of the last burst
  bool due = mark.peak >= min_peak && count <= std::max(16, mark.peak / 16);
  if (!due && mark.tail > 0 && count <= mark.tail / 2) due = true;
  if (!due && mark.peak - mark.base >= min_peak && mark.peak - count >= min_peak && now - mark.low_ms >= mark.quiet_ms)
    due = true;  // the drain stalled above the steady entries
  if (!due) return false;
  mark.peak = count;
  mark.low = count;
  mark.low_ms = now;
  mark.tail = count;
  mark.base = count;
  return true;
}

// --- the zone ------------------------------------------------------------------------

namespace {

constexpr std::size_t kBlock = 16 * 1024;
constexpr int kBlocks = 16384;  // 256 MB of address space, taken as used
// Each block holds slots of one size; larger requests go to the heap.
// 1088: the largest slot of which a block holds 15, for SIP messages.
constexpr std::uint16_t kClassSize[] = {16,  32,  48,   64,   80,   96,   112,  128,  160,  192,  224,  256,  320,  384,
                                        448, 512, 640, 768, 896, 1024, 1088, 1280, 1536, 1792, 2048, 2560, 3072, 4096};
constexpr int kClasses = sizeof kClassSize / sizeof kClassSize[0];

constexpr std::size_t kPage = 4096;
constexpr int kWords = static_cast<int>(kBlock / kClassSize[0] / 64);  // of a block's map of free slots

// A block's record; all zero while the block is spare.
struct zone_block {
  // Bit i set: slot i is free. The lowest free slot is taken first, so the
  // slots in use gather at the block's start and its last pages fall free.
  std::uint64_t free_map[kWords];
  std::uint16_t live;  // slots in use
  std::uint16_t kind;  // size class
  std::uint8_t low;    // no free slot in the map's words below this one
};

// A set of block numbers whose lowest member is found first: a bit per
// block, and a bit per word of those that is set while the word has one.
struct block_set {
  static constexpr int kWordsOfBits = kBlocks / 64;
  std::uint64_t bits[kWordsOfBits];
  std::uint64_t words[kWordsOfBits / 64];

  void add(int b) {
    bits[b / 64] |= std::uint64_t{1} << (b % 64);
    words[b / 4096] |= std::uint64_t{1} << (b / 64 % 64);
  }
  void remove(int b) {
    std::uint64_t& word = bits[b / 64];
    word &= ~(std::uint64_t{1} << (b % 64));
    if (word == 0) words[b / 4096] &= ~(std::uint64_t{1} << (b / 64 % 64));
  }
  // The lowest member, or -1.
  int first() const {
    for (int s = 0; s < kWordsOfBits / 64; ++s) {
      if (words[s] == 0) continue;
      const int w = s * 64 + std::countr_zero(words[s]);
      return w * 64 + std::countr_zero(bits[w]);
    }
    return -1;
  }
};
static_assert(kBlocks % 4096 == 0);

// Slots freed inside a zone scope, kept per size class for the requests of
// the same scope: the temporaries of one message's handling take them back
// at once, without the free maps. They go back to their blocks when the
// outermost scope ends.
constexpr int kCachedSlots = 32;
struct slot_cache {
  void* slots[kCachedSlots];
  int count;
};

struct zone_state {
  char* base = nullptr;  // the blocks
  // Their records, in a mapping of their own so that the pages of the
  // records of blocks no longer used can go back too.
  zone_block* blocks = nullptr;
  bool unavailable = false;
  // Blocks are taken lowest first, so those a burst used last empty first
  // and the blocks in use stay few and low.
  block_set with_room[kClasses] = {};  // blocks with a free slot, per size class
  block_set spare = {};                // emptied blocks below `fresh`, pages given back
  // The last few emptied blocks keep their pages while traffic goes on, so
  // the next block taken costs no page faults; a release gives them back.
  int warm[8] = {};
  int warm_count = 0;
  int fresh = 0;                       // blocks never handed out start here
  int in_use = 0;
  heap_release_mark drain_mark;  // over the blocks in use
  slot_cache cached[kClasses] = {};
};

constinit zone_state zone;
thread_local int scope_depth = 0;

constexpr std::size_t kRecords = sizeof(zone_block) * kBlocks;

bool in_zone(const void* p) {
  const char* c = static_cast<const char*>(p);
  return zone.base != nullptr && c >= zone.base && c < zone.base + kBlock * kBlocks;
}

char* block_at(int b) { return zone.base + kBlock * static_cast<std::size_t>(b); }

// Per size class: the slots of a block, and the multiplier that divides an
// offset in a block by the slot size ((offset * m) >> 32, exact below 16 KB).
struct class_table {
  std::uint8_t of_sixteenths[kBlock / 4 / 16 + 1];  // class of (bytes + 15) / 16, up to 4 KB
  std::uint16_t slots[kClasses];
  std::uint64_t divider[kClasses];
};

constexpr class_table make_class_table() {
  class_table t{};
  int c = 0;
  for (std::size_t i = 0; i < sizeof t.of_sixteenths; ++i) {
    while (kClassSize[c] < i * 16) ++c;
    t.of_sixteenths[i] = static_cast<std::uint8_t>(c);
  }
  for (int k = 0; k < kClasses; ++k) {
    t.slots[k] = static_cast<std::uint16_t>(kBlock / kClassSize[k]);
    t.divider[k] = (std::uint64_t{1} << 32) / kClassSize[k] + 1;
  }
  return t;
}

constexpr class_table kClassTable = make_class_table();
static_assert(kClassSize[kClasses - 1] == kBlock / 4);

int slots_of(int kind) { return kClassTable.slots[kind]; }

void* heap_alloc(std::size_t bytes) {
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p == nullptr) std::abort();
  return p;
}

// The size class of a request, or -1 when it is too large for the zone.
int size_class(std::size_t bytes) {
  return bytes <= kBlock / 4 ? kClassTable.of_sixteenths[(bytes + 15) / 16] : -1;
}

bool reserve_zone() {
  if (zone.base != nullptr) return true;
  if (zone.unavailable) return false;
  const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
  void* records = mmap(nullptr, kRecords, PROT_READ | PROT_WRITE, flags, -1, 0);
  void* blocks = records == MAP_FAILED ? MAP_FAILED : mmap(nullptr, kBlock * kBlocks, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (blocks == MAP_FAILED) {
    if (records != MAP_FAILED) munmap(records, kRecords);
    zone.unavailable = true;
    return false;
  }
  zone.blocks = static_cast<zone_block*>(records);
  zone.base = static_cast<char*>(blocks);
  return true;
}

void release_free_zone();

// A block for slots of this kind, counted as having room; -1 when the zone
// is used up or could not be reserved.
int take_block(int kind) {
  if (!reserve_zone()) return -1;
  int b = -1;
  if (zone.warm_count > 0) {
    b = zone.warm[--zone.warm_count];
  } else if ((b = zone.spare.first()) >= 0) {
    zone.spare.remove(b);
  } else if (zone.fresh < kBlocks) {
    b = zone.fresh++;
  } else {
    return -1;
  }
#if defined(ZONE_LEAK_ROOTS)
  // The leak check looks for pointers to the heap in the blocks in use.
  __lsan_register_root_region(block_at(b), kBlock);
#endif
  ZONE_POISON(block_at(b), kBlock);
  zone_block& blk = zone.blocks[b];
  blk = zone_block{};
  blk.kind = static_cast<std::uint16_t>(kind);
  const int slots = slots_of(kind);
  for (int w = 0; w < slots / 64; ++w) blk.free_map[w] = ~std::uint64_t{0};
  if (slots % 64 != 0) blk.free_map[slots / 64] = (std::uint64_t{1} << (slots % 64)) - 1;
  zone.with_room[kind].add(b);
  ++zone.in_use;
  if (heap_release_due(zone.in_use, zone.drain_mark)) release_free_zone();  // sees the peak
  return b;
}

// Gives back the page of records that holds block b's record once the
// blocks of all records on it are spare.
void release_records_around(int b) {
  const std::size_t page = sizeof(zone_block) * static_cast<std::size_t>(b) / kPage * kPage;
  const int first = static_cast<int>(page / sizeof(zone_block));
  const int last = static_cast<int>(std::min((page + kPage - 1) / sizeof(zone_block), std::size_t{kBlocks - 1}));
  for (int other = first; other <= last; ++other)
    if (zone.blocks[other].live > 0) return;
  madvise(reinterpret_cast<char*>(zone.blocks) + page, kPage, MADV_DONTNEED);
}

bool slot_free(const zone_block& blk, int slot) { return (blk.free_map[slot / 64] >> (slot % 64) & 1) != 0; }

// Gives back the pages of a block in use that no slot in use touches.
void trim_block(int b) {
  const zone_block& blk = zone.blocks[b];
  const std::size_t size = kClassSize[blk.kind];
  const int slots = slots_of(blk.kind);
  for (std::size_t page = 0; page < kBlock; page += kPage) {
    bool unused = true;
    const int last = static_cast<int>(std::min((page + kPage - 1) / size, static_cast<std::size_t>(slots - 1)));
    for (int slot = static_cast<int>(page / size); slot <= last && unused; ++slot) unused = slot_free(blk, slot);
    if (unused) madvise(block_at(b) + page, kPage, MADV_DONTNEED);
  }
}

// Gives back the pages of the warm blocks and trims the blocks in use.
void release_free_zone() {
  if (zone.base == nullptr) return;
  while (zone.warm_count > 0) {
    const int b = zone.warm[--zone.warm_count];
    madvise(block_at(b), kBlock, MADV_DONTNEED);
    zone.spare.add(b);
  }
  for (int b = 0; b < zone.fresh; ++b)
    if (zone.blocks[b].live > 0) trim_block(b);
}

// Keeps an emptied block for reuse, warm or with its pages given back.
void release_block(int b) {
  zone.with_room[zone.blocks[b].kind].remove(b);
  zone.blocks[b] = zone_block{};
  release_records_around(b);
  ZONE_POISON(block_at(b), kBlock);
#if defined(ZONE_LEAK_ROOTS)
  __lsan_unregister_root_region(block_at(b), kBlock);
#endif
  if (zone.warm_count < static_cast<int>(std::size(zone.warm))) {
    zone.warm[zone.warm_count++] = b;
  } else {
    madvise(block_at(b), kBlock, MADV_DONTNEED);
    zone.spare.add(b);
  }
  --zone.in_use;
  // The blocks a burst left partly used give back their free pages as it drains.
  if (heap_release_due(zone.in_use, zone.drain_mark)) release_free_zone();
}

// Gives a slot back to its block.
void free_slot(void* p) {
  const std::size_t offset = static_cast<std::size_t>(static_cast<char*>(p) - zone.base);
  const int b = static_cast<int>(offset / kBlock);
  zone_block& blk = zone.blocks[b];
  const bool was_full = blk.live == slots_of(blk.kind);
  if (--blk.live == 0) {
    release_block(b);
    return;
  }
  const std::size_t size = kClassSize[blk.kind];
  ZONE_POISON(p, size);
  const int slot = static_cast<int>((offset % kBlock) * kClassTable.divider[blk.kind] >> 32);
  blk.free_map[slot / 64] |= std::uint64_t{1} << (slot % 64);
  if (slot / 64 < blk.low) blk.low = static_cast<std::uint8_t>(slot / 64);
  if (was_full) zone.with_room[blk.kind].add(b);
}

// The cached slots go back to their blocks.
void flush_slot_caches() {
  for (slot_cache& cache : zone.cached)
    while (cache.count > 0) free_slot(cache.slots[--cache.count]);
}

// A slot from a block's free map, or from the heap.
[[gnu::noinline]] void* alloc_from_blocks(std::size_t bytes) {
  const int cls = scope_depth == 0 ? -1 : size_class(bytes);
  if (cls < 0) return heap_alloc(bytes);
  int b = zone.with_room[cls].first();
  if (b < 0 && (b = take_block(cls)) < 0) return heap_alloc(bytes);
  zone_block& blk = zone.blocks[b];
  int w = blk.low;
  while (blk.free_map[w] == 0) ++w;  // a block with room has a free slot
  const int slot = w * 64 + std::countr_zero(blk.free_map[w]);
  blk.free_map[w] &= blk.free_map[w] - 1;
  blk.low = static_cast<std::uint8_t>(w);
  if (++blk.live == slots_of(cls)) zone.with_room[cls].remove(b);
  char* p = block_at(b) + std::size_t{kClassSize[cls]} * static_cast<std::size_t>(slot);
  ZONE_UNPOISON(p, bytes);
  return p;
}

// A slot back to its block, or a heap allocation to the heap.
[[gnu::noinline]] void free_outside_cache(void* p) {
  if (!in_zone(p)) {
    std::free(p);
    return;
  }
  free_slot(p);
}

}  // namespace

zone_scope::zone_scope() { ++scope_depth; }

void zone_scope::end() {
  if (!open_) return;
  open_ = false;
  if (--scope_depth == 0) flush_slot_caches();
}

heap_scope::heap_scope() : saved_depth_(scope_depth) { scope_depth = 0; }

heap_scope::~heap_scope() { scope_depth += saved_depth_; }

void release_free_heap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  flush_slot_caches();
  release_free_zone();
}

// The cached slots of a scope first, with no frame of its own; the rest
// out of line.
void* zone_alloc(std::size_t bytes) {
  if (scope_depth != 0 && bytes <= kBlock / 4) {
    slot_cache& cache = zone.cached[kClassTable.of_sixteenths[(bytes + 15) / 16]];
    if (cache.count > 0) {
      void* p = cache.slots[--cache.count];
      ZONE_UNPOISON(p, bytes);
      return p;
    }
  }
  return alloc_from_blocks(bytes);
}

void zone_free(void* p) noexcept {
  if (scope_depth > 0 && in_zone(p)) {
    const int b = static_cast<int>(static_cast<std::size_t>(static_cast<char*>(p) - zone.base) / kBlock);
    const int kind = zone.blocks[b].kind;
    slot_cache& cache = zone.cached[kind];
    if (cache.count < kCachedSlots) {
      ZONE_POISON(p, kClassSize[kind]);
      cache.slots[cache.count++] = p;
      return;
    }
  }
  free_outside_cache(p);
}

int zone_blocks_in_use() { return zone.in_use; }
