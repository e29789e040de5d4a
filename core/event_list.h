#pragma once
// One event with any number of subscribers. A lower part offers an
// event_list and raises it; each upper part that wants the event holds an
// event_subscription for as long as it listens, and the subscription takes
// itself off the list when it goes (or when cancelled), so a lower part
// never calls a part that has gone.
//
// Subscribers are called in the order they subscribed. A handler may
// cancel its own or any other subscription of the list while the event
// runs; a cancelled one is not called again. A handler must not raise the
// same list again. A list that goes first detaches its subscriptions.

#include <functional>
#include <utility>

template <class... Args>
class event_list;

template <class... Args>
class event_subscription {
 public:
  using handler = std::function<void(Args...)>;

  event_subscription() = default;
  event_subscription(event_list<Args...>& list, handler on_event) { subscribe(list, std::move(on_event)); }
  ~event_subscription() { cancel(); }
  event_subscription(const event_subscription&) = delete;
  event_subscription& operator=(const event_subscription&) = delete;

  // Listens to `list` from now on (a former subscription ends first).
  void subscribe(event_list<Args...>& list, handler on_event) {
    cancel();
    on_event_ = std::move(on_event);
    list.link(this);
  }
  void cancel() {
    if (list_ != nullptr) list_->unlink(this);
  }
  bool active() const { return list_ != nullptr; }

 private:
  friend class event_list<Args...>;
  event_list<Args...>* list_ = nullptr;
  event_subscription* prev_ = nullptr;
  event_subscription* next_ = nullptr;
  handler on_event_;
};

template <class... Args>
class event_list {
 public:
  event_list() = default;
  ~event_list() {
    while (head_ != nullptr) unlink(head_);
  }
  event_list(const event_list&) = delete;
  event_list& operator=(const event_list&) = delete;

  // Calls every subscriber with the arguments.
  void raise(Args... args) {
    event_subscription<Args...>* s = head_;
    while (s != nullptr) {
      next_ = s->next_;
      s->on_event_(args...);
      s = next_;
    }
    next_ = nullptr;
  }
  bool empty() const { return head_ == nullptr; }

 private:
  friend class event_subscription<Args...>;

  void link(event_subscription<Args...>* s) {
    s->list_ = this;
    s->prev_ = tail_;
    s->next_ = nullptr;
    (tail_ != nullptr ? tail_->next_ : head_) = s;
    tail_ = s;
  }
  void unlink(event_subscription<Args...>* s) {
    if (next_ == s) next_ = s->next_;
    (s->prev_ != nullptr ? s->prev_->next_ : head_) = s->next_;
    (s->next_ != nullptr ? s->next_->prev_ : tail_) = s->prev_;
    s->list_ = nullptr;
    s->prev_ = s->next_ = nullptr;
  }

  event_subscription<Args...>* head_ = nullptr;
  event_subscription<Args...>* tail_ = nullptr;
  // The subscriber a running raise calls next.
  event_subscription<Args...>* next_ = nullptr;
};
