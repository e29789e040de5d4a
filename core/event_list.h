#pragma once
// One event list with many subscribers. A lower part owns (or is handed) an
// event_list of its handler type and raises each event on it; each
// upper part holds a subscription for as long as it wants the events, so
// nothing fans them out by hand. Subscribers hear an event in the order
// they subscribed.
//
// A handler may end its own or another subscription while an event is
// raised: the slot is cleared at once (the gone subscriber is not called
// again) and the list is compacted when the outermost raise returns.
// One thread: no locks.

#include <cstddef>
#include <vector>

template <class Handler>
class event_subscription;

template <class Handler>
class event_list {
 public:
  event_list() = default;
  event_list(const event_list&) = delete;
  event_list& operator=(const event_list&) = delete;

  // Calls `event` with `args` on every subscriber.
  template <class... Params, class... Args>
  void raise(void (Handler::*event)(Params...), Args&&... args) {
    ++raising_;
    for (std::size_t i = 0; i < subscribers_.size(); ++i) {
      Handler* handler = subscribers_[i];
      if (handler != nullptr) (handler->*event)(args...);
    }
    if (--raising_ == 0) compact();
  }

  // Asks `question` of every subscriber: the answer starts as `none`, and
  // each subscriber may change it (the question's last parameter).
  template <class Answer, class... Params, class... Args>
  Answer ask(void (Handler::*question)(Params...), Answer none, Args&&... args) {
    raise(question, args..., none);
    return none;
  }

  bool empty() const {
    for (Handler* handler : subscribers_)
      if (handler != nullptr) return false;
    return true;
  }

 private:
  friend class event_subscription<Handler>;

  void add(Handler* handler) { subscribers_.push_back(handler); }
  void remove(Handler* handler) {
    for (Handler*& slot : subscribers_)
      if (slot == handler) {
        slot = nullptr;
        break;
      }
    if (raising_ == 0) compact();
  }
  void compact() { std::erase(subscribers_, nullptr); }

  std::vector<Handler*> subscribers_;
  int raising_ = 0;
};

// A handler subscribed to a list for the subscription's lifetime. The list
// must outlive it.
template <class Handler>
class event_subscription {
 public:
  event_subscription(event_list<Handler>& list, Handler& handler) : list_(list), handler_(&handler) {
    list_.add(handler_);
  }
  ~event_subscription() { list_.remove(handler_); }
  event_subscription(const event_subscription&) = delete;
  event_subscription& operator=(const event_subscription&) = delete;

 private:
  event_list<Handler>& list_;
  Handler* handler_;
};
