#include "utils/retry_schedules.h"

#include "Common/eventloop/timer.h"
#include "core/random.h"

namespace {

constexpr unsigned kHourMs = 3600000;

// A seconds value in ms, limited to 14 days (negative counts as too long).
unsigned seconds_to_ms(int secs) { return timeout_limit_secs(static_cast<unsigned>(secs)) * 1000u; }

unsigned draw(const str& a, const str& b, bool milliseconds) {
  int low = a.to_int(0);
  int high = b.to_int(0);
  return static_cast<unsigned>(milliseconds ? random_int(low, high) : random_ms(low, high));
}

}  // namespace

int retry_schedules::add(const str& text, bool milliseconds) {
  if (text.empty()) return -2;
  int slot = 0;
  while (slot < kSlots && !slots_[slot].empty()) ++slot;
  if (slot == kSlots) return -1;
  list<unsigned>& delays = slots_[slot];

  if (text.is_number()) {
    int n = text.to_int(0);
    delays.push_back(milliseconds ? static_cast<unsigned>(n) : seconds_to_ms(n));
    return slot;
  }

  str range;
  str limit_text;
  if (text.split_at(":", range, limit_text)) {
    if (range.empty()) return -3;
    str a;
    str b;
    range.split_at(",", a, b);
    if (a.empty() || b.empty()) return slot;
    unsigned start = draw(a, b, milliseconds);
    unsigned limit;
    if (limit_text.empty())
      limit = kHourMs;
    else
      limit = milliseconds ? static_cast<unsigned>(limit_text.to_int(0)) : seconds_to_ms(limit_text.to_int(0));
    // A start of 0 would never reach the limit by doubling, and a huge
    // limit would make an endless series: both are bounded.
    if (start == 0) {
      delays.push_back(limit);
      return slot;
    }
    while (start < limit && delays.count() < kMaxDelays - 1) {
      delays.push_back(start);
      if (start > limit / 2) break;
      start *= 2;
    }
    delays.push_back(limit);
    return slot;
  }

  str rest = text;
  while (!rest.empty()) {
    str entry;
    rest.split_at(";", entry, rest);
    str a;
    str b;
    entry.split_at(",", a, b);
    if (!a.empty() && !b.empty()) delays.push_back(draw(a, b, milliseconds));
  }
  return slot;
}

unsigned retry_schedules::first_delay(int slot) const {
  if (!valid_slot(static_cast<unsigned>(slot)) || slots_[slot].empty()) return 0;
  return slots_[slot].front();
}

unsigned retry_schedules::last_delay(int slot) const {
  if (!valid_slot(static_cast<unsigned>(slot)) || slots_[slot].empty()) return 0;
  return slots_[slot].back();
}

unsigned retry_schedules::next_delay(int slot, unsigned previous) const {
  if (!valid_slot(static_cast<unsigned>(slot))) return 0;
  for (auto it = slots_[slot].begin(); it.valid(); ++it) {
    if (*it != previous) continue;
    auto next = it;
    ++next;
    return next.valid() ? *next : previous;
  }
  return 0;
}

bool retry_schedules::clear(int slot) {
  if (!valid_slot(static_cast<unsigned>(slot))) return false;
  slots_[slot].clear();
  return true;
}
