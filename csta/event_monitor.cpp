#include "csta/event_monitor.h"

namespace {

bool valid_class(int event_class) { return event_class >= 0 && event_class < EventMonitor::kClasses; }

}  // namespace

bool EventMonitor::Subscription::operator==(const Subscription& other) const {
  return filter == other.filter && callback == other.callback && object_callback == other.object_callback &&
         object == other.object && key == other.key;
}

void EventMonitor::Subscribe(int event_class, int filter, Callback callback, const str& key) {
  add(event_class, Subscription{filter, key, callback, nullptr, nullptr});
}

void EventMonitor::Subscribe(int event_class, int filter, ObjectCallback callback, void* object, const str& key) {
  add(event_class, Subscription{filter, key, nullptr, callback, object});
}

void EventMonitor::Unsubscribe(int event_class, int filter, Callback callback, const str& key) {
  remove(event_class, Subscription{filter, key, callback, nullptr, nullptr});
}

void EventMonitor::Unsubscribe(int event_class, int filter, ObjectCallback callback, void* object,
                               const str& key) {
  remove(event_class, Subscription{filter, key, nullptr, callback, object});
}

void EventMonitor::SetSubscription(bool subscribe, int event_class, int filter, Callback callback, const str& key) {
  if (subscribe)
    Subscribe(event_class, filter, callback, key);
  else
    Unsubscribe(event_class, filter, callback, key);
}

void EventMonitor::SetSubscription(bool subscribe, int event_class, int filter, ObjectCallback callback,
                                   void* object, const str& key) {
  if (subscribe)
    Subscribe(event_class, filter, callback, object, key);
  else
    Unsubscribe(event_class, filter, callback, object, key);
}

void EventMonitor::Notify(int event_class, int value, const str& argument) {
  if (!valid_class(event_class)) return;
  // The copy keeps the walk whole while callbacks change the list. A lone
  // entry (the usual case) is copied without a list node.
  const list<Subscription>& live = lists_[event_class];
  if (live.count() == 1) {
    const Subscription only = live.front();
    call(only, value, argument);
    return;
  }
  const list<Subscription> entries = live;
  for (const Subscription& entry : entries) call(entry, value, argument);
}

void EventMonitor::call(const Subscription& entry, int value, const str& argument) {
  if (entry.filter >= 0 && entry.filter != value) return;
  if (entry.callback != nullptr) entry.callback(value, argument, entry.key);
  if (entry.object_callback != nullptr) entry.object_callback(entry.object, value, argument, entry.key);
}

int EventMonitor::subscription_count(int event_class) const {
  return valid_class(event_class) ? lists_[event_class].count() : 0;
}

void EventMonitor::add(int event_class, const Subscription& entry) {
  if (!valid_class(event_class) || (entry.callback == nullptr && entry.object_callback == nullptr)) return;
  if (!lists_[event_class].contains(entry)) lists_[event_class].push_back(entry);
}

void EventMonitor::remove(int event_class, const Subscription& entry) {
  if (!valid_class(event_class)) return;
  auto found = lists_[event_class].find(entry);
  if (found.valid()) lists_[event_class].erase(found);
}
