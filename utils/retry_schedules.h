#pragma once
// Up to 16 series of retry delays, drawn once from the ranges of a text
// when the series is registered.
//
// Texts: a whole number ("30"); a list of ranges "a,b;c,d" (one delay drawn
// from each); or doubling "a,b:limit" (a start drawn from a..b, doubled
// while below the limit, then the limit). Numbers are seconds unless the
// milliseconds flag is given.

#include <cstdint>

#include "core/list.h"
#include "core/str.h"

class retry_schedules {
 public:
  static constexpr int kSlots = 16;
  // Bounds a doubling series: no series is longer than this.
  static constexpr int kMaxDelays = 64;

  // The slot 0..15 of the new series; -1 all slots taken, -2 empty text,
  // -3 doubling text without a start range.
  int add(const str& text, bool milliseconds);
  static bool valid_slot(unsigned slot) { return slot < kSlots; }
  // 0 for an invalid or empty slot.
  unsigned first_delay(int slot) const;
  unsigned last_delay(int slot) const;
  // The delay after the first one equal to previous; previous itself when
  // that one is the last; 0 when none equals it or the slot is invalid.
  unsigned next_delay(int slot, unsigned previous) const;
  bool clear(int slot);
  const list<unsigned>& delays(int slot) const { return slots_[valid_slot(slot) ? slot : 0]; }

 private:
  list<unsigned> slots_[kSlots];
};
