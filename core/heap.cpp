#include "core/heap.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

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
  if (count > mark.peak) mark.peak = count;
  if (count > 2 * mark.tail) mark.tail = 0;  // a new rise, not the drain of the last burst
  bool due = mark.peak >= min_peak && count <= std::max(16, mark.peak / 16);
  if (!due && mark.tail > 0 && count <= mark.tail / 2) due = true;
  if (!due) return false;
  mark.peak = count;
  mark.tail = count;
  return true;
}

void release_free_heap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// --- the zone ------------------------------------------------------------------------

namespace {

constexpr std::size_t kBlock = 16 * 1024;
constexpr int kBlocks = 16384;  // 256 MB of address space, taken as used
// Each block holds slots of one size; larger requests go to the heap.
constexpr std::uint16_t kClassSize[] = {16,  32,  48,  64,  80,   96,   112,  128,  160,  192,  224,  256,  320, 384,
                                        448, 512, 640, 768, 896, 1024, 1280, 1536, 1792, 2048, 2560, 3072, 4096};
constexpr int kClasses = sizeof kClassSize / sizeof kClassSize[0];

struct free_slot {
  free_slot* next;
};

struct zone_block {
  std::uint16_t live = 0;   // slots in use
  std::uint16_t kind = 0;   // size class
  std::uint32_t carved = 0; // bytes handed out from the start at least once
  free_slot* freed = nullptr;
  int prev = -1, next = -1;  // in its kind's list of blocks with room
  bool listed = false;
};

struct zone_state {
  char* base = nullptr;
  bool unavailable = false;
  int with_room[kClasses] = {};  // first block with a free slot, plus one (0: none)
  int fresh = 0;               // blocks never handed out start here
  int in_use = 0;
  zone_block blocks[kBlocks] = {};
  int spare[kBlocks] = {};  // emptied blocks, for reuse
  int spare_count = 0;
};

constinit zone_state zone;
thread_local int scope_depth = 0;

bool in_zone(const void* p) {
  const char* c = static_cast<const char*>(p);
  return zone.base != nullptr && c >= zone.base && c < zone.base + kBlock * kBlocks;
}

char* block_at(int b) { return zone.base + kBlock * static_cast<std::size_t>(b); }

void* heap_alloc(std::size_t bytes) {
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p == nullptr) std::abort();
  return p;
}

int size_class(std::size_t bytes) {
  for (int c = 0; c < kClasses; ++c)
    if (bytes <= kClassSize[c]) return c;
  return -1;
}

void list_block(int b) {
  zone_block& blk = zone.blocks[b];
  const int first = zone.with_room[blk.kind] - 1;
  blk.prev = -1;
  blk.next = first;
  if (first >= 0) zone.blocks[first].prev = b;
  zone.with_room[blk.kind] = b + 1;
  blk.listed = true;
}

void unlist_block(int b) {
  zone_block& blk = zone.blocks[b];
  if (blk.prev >= 0) zone.blocks[blk.prev].next = blk.next;
  else zone.with_room[blk.kind] = blk.next + 1;
  if (blk.next >= 0) zone.blocks[blk.next].prev = blk.prev;
  blk.prev = blk.next = -1;
  blk.listed = false;
}

// A block for slots of this kind, listed as having room; -1 when the zone
// is used up or could not be reserved.
int take_block(int kind) {
  if (zone.base == nullptr) {
    if (zone.unavailable) return -1;
    void* m = mmap(nullptr, kBlock * kBlocks, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
    if (m == MAP_FAILED) {
      zone.unavailable = true;
      return -1;
    }
    zone.base = static_cast<char*>(m);
  }
  int b;
  if (zone.spare_count > 0) b = zone.spare[--zone.spare_count];
  else if (zone.fresh < kBlocks) b = zone.fresh++;
  else return -1;
#if defined(ZONE_LEAK_ROOTS)
  // The leak check looks for pointers to the heap in the blocks in use.
  __lsan_register_root_region(block_at(b), kBlock);
#endif
  ZONE_POISON(block_at(b), kBlock);
  zone.blocks[b] = zone_block{};
  zone.blocks[b].kind = static_cast<std::uint16_t>(kind);
  list_block(b);
  ++zone.in_use;
  return b;
}

// Gives an emptied block's pages back and keeps it for reuse.
void release_block(int b) {
  if (zone.blocks[b].listed) unlist_block(b);
  zone.blocks[b] = zone_block{};
  madvise(block_at(b), kBlock, MADV_DONTNEED);
  ZONE_POISON(block_at(b), kBlock);
#if defined(ZONE_LEAK_ROOTS)
  __lsan_unregister_root_region(block_at(b), kBlock);
#endif
  zone.spare[zone.spare_count++] = b;
  --zone.in_use;
}

}  // namespace

zone_scope::zone_scope() { ++scope_depth; }

void zone_scope::end() {
  if (!open_) return;
  open_ = false;
  --scope_depth;
}

void* zone_alloc(std::size_t bytes) {
  const int cls = scope_depth == 0 ? -1 : size_class(bytes);
  if (cls < 0) return heap_alloc(bytes);
  int b = zone.with_room[cls] - 1;
  if (b < 0 && (b = take_block(cls)) < 0) return heap_alloc(bytes);
  zone_block& blk = zone.blocks[b];
  const std::uint32_t size = kClassSize[cls];
  void* p;
  if (blk.freed != nullptr) {
    p = blk.freed;
    blk.freed = blk.freed->next;
  } else {
    p = block_at(b) + blk.carved;
    blk.carved += size;
  }
  ++blk.live;
  if (blk.freed == nullptr && blk.carved + size > kBlock) unlist_block(b);
  ZONE_POISON(p, size);
  ZONE_UNPOISON(p, bytes);
  return p;
}

void zone_free(void* p) noexcept {
  if (!in_zone(p)) {
    std::free(p);
    return;
  }
  const int b = static_cast<int>((static_cast<char*>(p) - zone.base) / kBlock);
  zone_block& blk = zone.blocks[b];
  if (--blk.live == 0) {
    release_block(b);
    return;
  }
  const std::size_t size = kClassSize[blk.kind];
  ZONE_POISON(p, size);
  ZONE_UNPOISON(p, sizeof(free_slot));  // the free list's link
  auto* slot = static_cast<free_slot*>(p);
  slot->next = blk.freed;
  blk.freed = slot;
  if (!blk.listed) list_block(b);
}

int zone_blocks_in_use() { return zone.in_use; }
