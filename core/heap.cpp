#include "core/heap.h"

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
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
