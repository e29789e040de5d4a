#pragma once
// Giving freed heap memory back to the system once a burst of traffic has
// drained from the tables that held it.

// The watch over the tables' entry count.
struct heap_release_mark {
  int peak = 0;  // the largest count since the last release
  int tail = 0;  // the count at the last release while a burst drains; 0 none
};

// True when the freed memory should go back: once the tables have all but
// drained (to 16 entries or a sixteenth of the peak) from a peak of at
// least `min_peak`, and then each time what was left at the last release
// has halved again, down to the last entry, as the burst's last entries
// and what they held expire. A rise past twice what was left ends the
// watch over that burst: the tables' steady entries (registrations,
// subscriptions) never count as a burst.
bool heap_release_due(int count, heap_release_mark& mark, int min_peak = 256);

// Returns the free pages of the heap to the system.
void release_free_heap();
