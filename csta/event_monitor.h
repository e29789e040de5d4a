#pragma once
// EventMonitor: the phone's registry of call-event callbacks. Code that
// changes a call, a SIP dialog or the time announces it with Notify; a
// subscriber registers a callback for one event class, for one value or
// (negative filter) all of them, with a key text handed back to it. A
// subscriber that is an object passes itself along with an object
// callback, so that no global has to find it again.
//
// Notify calls the matching entries in subscription order, synchronously,
// over a copy of the class list: a callback may subscribe or unsubscribe
// (itself too) without disturbing the notification in progress.

#include "core/list.h"
#include "core/str.h"

class EventMonitor {
 public:
  enum EventClass : int {
    CallStateChanged = 0,    // value: the line_status call state 0 to 9, 10 other; argument: the channel id
    CallAction = 1,          // value: an Action; argument: see Action
    DialogStateChanged = 2,  // value: SIP dialog state, 5 terminated; argument: the SIP connection's number
    NumberEntryStarted = 3,  // value 0, empty argument
    TimeSynchronised = 4,    // value 0, empty argument
  };
  static constexpr int kClasses = 5;

  enum Action : int {
    TransferStarted = 0,    // "target-call-id call-id"
    TransferCompleted = 1,  // the call id text the SIP stack reported
    DigitSent = 2,          // "call-id digit"
    HeldByRemote = 3,       // the channel id
    RetrievedByRemote = 4,
    HeldLocally = 5,
    RetrievedLocally = 6,
  };

  using Callback = void (*)(int value, const str& argument, const str& key);
  using ObjectCallback = void (*)(void* object, int value, const str& argument, const str& key);

  EventMonitor() = default;
  EventMonitor(const EventMonitor&) = delete;
  EventMonitor& operator=(const EventMonitor&) = delete;

  // Appends an entry unless the class list holds an equal one (same filter,
  // same callback and object, keys equal without regard to case). A class
  // outside 0 to 4 is ignored.
  void Subscribe(int event_class, int filter, Callback callback, const str& key);
  void Subscribe(int event_class, int filter, ObjectCallback callback, void* object, const str& key);
  // Removes the first equal entry, if any.
  void Unsubscribe(int event_class, int filter, Callback callback, const str& key);
  void Unsubscribe(int event_class, int filter, ObjectCallback callback, void* object, const str& key);
  void SetSubscription(bool subscribe, int event_class, int filter, Callback callback, const str& key);
  void SetSubscription(bool subscribe, int event_class, int filter, ObjectCallback callback, void* object,
                       const str& key);
  // Calls every entry of the class whose filter is negative or equals the
  // value.
  void Notify(int event_class, int value, const str& argument);

  int subscription_count(int event_class) const;

 private:
  struct Subscription {
    int filter = 0;
    str key;
    Callback callback = nullptr;
    ObjectCallback object_callback = nullptr;
    void* object = nullptr;
    bool operator==(const Subscription& other) const;
  };
  static void call(const Subscription& entry, int value, const str& argument);
  void add(int event_class, const Subscription& entry);
  void remove(int event_class, const Subscription& entry);

  list<Subscription> lists_[kClasses];
};
