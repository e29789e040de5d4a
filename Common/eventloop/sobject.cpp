/*
 * Keeps one queue of objects waiting for deletion and counts what is allocated. deleteLater()
 * appends to the queue and arms one shared timer, whose callback runs deletePendingNow(). None of
 * this state has a lock, so it belongs to a single thread.
 */
#include "Common/eventloop/sobject.h"

#include <new>

#include "Common/eventloop/timer.h"
#include "core/list.h"

namespace {

int live_objects = 0;
long live_bytes = 0;

// Built on first use, so it does not depend on the order in which static objects are constructed.
list<SObject*>& pending() {
  static list<SObject*> objects;
  return objects;
}

timeout& delete_timer() {
  static timeout t;
  return t;
}

void on_delete_timer(void*, void*) { SObject::deletePendingNow(); }

}  // namespace

SObject::SObject() = default;

SObject::~SObject() {
  if (delete_pending_ != 0) {
    // Deleted directly while queued: take it off the queue.
    auto it = pending().find(this);
    if (it.valid()) pending().erase(it);
  }
}

void SObject::deleteLater() {
  if (delete_pending_ != 0) return;
  delete_pending_ = 1;
  pending().push_back(this);
  if (!delete_timer().armed())
    timeout::start(delete_timer(), __FILE__, __LINE__, __func__, 0, &on_delete_timer, 0, nullptr, nullptr);
}

void SObject::deletePendingNow() {
  // Destructors may queue further objects; those go in the same sweep.
  while (!pending().empty()) {
    SObject* o = pending().front();
    // Unqueued and unmarked before the delete, so the destructor does not search the queue for it.
    pending().pop_front();
    o->delete_pending_ = 0;
    delete o;
  }
  delete_timer().stop();
}

int SObject::pendingCount() { return pending().count(); }

void* SObject::operator new(size_t size) {
  void* p = ::operator new(size);
  ++live_objects;
  live_bytes += static_cast<long>(size);
  return p;
}

// The virtual destructor makes `size` that of the complete object, matching what operator new
// added.
void SObject::operator delete(void* p, size_t size) {
  if (p == nullptr) return;
  --live_objects;
  live_bytes -= static_cast<long>(size);
  ::operator delete(p);
}

int SObject::liveCount() { return live_objects; }
long SObject::liveBytes() { return live_bytes; }

str SObject::statistics() {
  return str::format("SObjects: %d live, %ld bytes, %d pending delete\r\n", live_objects, live_bytes,
                     pending().count());
}
