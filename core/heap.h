#pragma once
// Giving freed heap memory back to the system once a burst of traffic has
// drained from the tables that held it, and keeping the records of such a
// burst out of the heap.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

// The watch over the tables' entry count.
struct heap_release_mark {
  int peak = 0;  // the largest count since the last release
  int tail = 0;  // the count at the last release while a burst drains; 0 none
  int base = 0;  // the count at the last release
  int low = 0;           // the lowest count since the peak
  int64_t low_ms = 0;    // when it was reached (core/clock.h)
  int quiet_ms = 5000;   // a drain that made no new low for this long has stalled
};

// True when the freed memory should go back: once the tables have all but
// drained (to 16 entries or a sixteenth of the peak) from a peak of at
// least `min_peak`, and then each time what was left at the last release
// has halved again, down to the last entry, as the burst's last entries
// and what they held expire. A rise past twice what was left ends the
// watch over that burst: the tables' steady entries (registrations,
// subscriptions) never count as a burst. Tables whose steady entries stay
// above those marks (many identities' re-registrations) get a release
// too: once, after a burst of at least `min_peak` over the count at the
// last release, the count fell `min_peak` below the peak and then made no
// new low for `quiet_ms`; what is left then halves as before.
bool heap_release_due(int count, heap_release_mark& mark, int min_peak = 256);

// Returns the free pages of the heap, and those of the zone's blocks that
// hold no memory in use, to the system.
void release_free_heap();

// Memory apart from the heap for records that come and go in bursts and live
// about as long as one another, such as the messages the SIP tables keep for
// their lifetimes. While a zone_scope lives, list nodes and str buffers (up
// to 4 KB) come from 16 KB blocks of their own, each holding slots of one
// size, and a block goes back to the system whole once all its slots are
// free. The lowest block with room and its lowest free slot are taken
// first, so what a burst leaves behind gathers in few blocks and in their
// first pages; as a large burst drains (and on release_free_heap) the pages
// of those blocks that hold no slot in use go back too. A burst of such
// records then leaves no holes in the heap among which the long-lived
// objects made meanwhile would be scattered. Within a scope a freed slot is
// the next one of its size handed out again (the temporaries of one
// message's handling reuse memory that is still in the cache); the slots a
// scope freed and did not take again go back to their blocks when the
// outermost scope ends. For the main loop's thread.

class zone_scope {
 public:
  zone_scope();
  ~zone_scope() { end(); }
  zone_scope(const zone_scope&) = delete;
  zone_scope& operator=(const zone_scope&) = delete;
  // Ends the scope before its end of life.
  void end();

 private:
  bool open_ = true;
};

// Within it, memory comes from the heap even inside a zone_scope: for what
// lives on after a burst, such as the buffers of a table of fixed size.
class heap_scope {
 public:
  heap_scope();
  ~heap_scope();
  heap_scope(const heap_scope&) = delete;
  heap_scope& operator=(const heap_scope&) = delete;

 private:
  int saved_depth_;
};

// Memory from the zone inside a zone_scope, else from the heap; never null.
void* zone_alloc(std::size_t bytes);
// Frees memory of either kind.
void zone_free(void* p) noexcept;
// The zone's blocks that hold memory in use.
int zone_blocks_in_use();

// One object that only some records hold, owned alone and made in zone
// memory inside a zone_scope (else on the heap), so that a record without
// it carries only a pointer. Empty until made.
template <typename T>
class zone_box {
 public:
  zone_box() = default;
  ~zone_box() { reset(); }
  zone_box(const zone_box&) = delete;
  zone_box& operator=(const zone_box&) = delete;
  zone_box(zone_box&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  zone_box& operator=(zone_box&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }

  // A copy of `value` in place of what was held.
  T& make(const T& value) { return emplace(value); }
  // A value made from `args` in place of what was held.
  template <typename... A>
  T& emplace(A&&... args) {
    static_assert(alignof(T) <= 16, "zone slots are 16-byte aligned");
    T* made = new (zone_alloc(sizeof(T))) T(std::forward<A>(args)...);
    reset();
    p_ = made;
    return *p_;
  }
  void reset() noexcept {
    if (p_ == nullptr) return;
    p_->~T();
    zone_free(p_);
    p_ = nullptr;
  }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};
