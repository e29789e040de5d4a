#pragma once
// SObject: base of the objects of the event loop. Such an object is never
// deleted inside a callback that may still use it: deleteLater queues it,
// once, and a 0 ms timer deletes the queue in the next pass of the loop.
// Allocation goes through the counted operator new.

#include <cstddef>

#include "core/str.h"

class SObject {
 public:
  SObject();
  virtual ~SObject();
  SObject(const SObject&) = delete;
  SObject& operator=(const SObject&) = delete;

  // Queues the object for deletion by a 0 ms timer; a second call does
  // nothing.
  virtual void deleteLater();
  bool deletePending() const { return delete_pending_ != 0; }

  // Deletes every queued object at once (shutdown).
  static void deletePendingNow();
  static int pendingCount();

  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  // Live objects and their bytes.
  static int liveCount();
  static long liveBytes();
  // "SObjects: %d live, %ld bytes, %d pending delete\r\n"
  static str statistics();

 private:
  int delete_pending_ = 0;
};
