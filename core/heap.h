#pragma once
// Giving freed heap memory back to the system once a burst of traffic has
// drained from the tables that held it.

// Tracks the largest entry count seen since the last release; true (and
// the mark reset to `count`) when the tables have all but drained (to 16
// entries or a sixteenth of the peak) from a peak of at least `min_peak`.
bool heap_release_due(int count, int& peak, int min_peak = 256);

// Returns the free pages of the heap to the system.
void release_free_heap();
