#include "core/heap.h"

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

bool heap_release_due(int count, int& peak, int min_peak) {
  if (count > peak) peak = count;
  if (peak < min_peak || count > std::max(16, peak / 16)) return false;
  peak = count;
  return true;
}

void release_free_heap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}
