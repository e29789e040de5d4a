#include "lid/timer_queue.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "core/clock.h"
#include "lid/lidutil.h"

namespace lid {

int TickTime::ticks_per_second = static_cast<int>(sysconf(_SC_CLK_TCK)) > 0
                                     ? static_cast<int>(sysconf(_SC_CLK_TCK))
                                     : 100;

namespace {
// Never destroyed: timers that are globals of other files may be destroyed
// after it at exit and still take themselves out of it.
list<timeout*>& queue() {
  static list<timeout*>* q = new list<timeout*>;
  return *q;
}
// The widest early window any timer was started with: the queue is sorted
// by due time, so no timer behind one due later than this runs early.
uint32_t g_widest_early_ticks = 0;
}  // namespace

TickTime TickTime::now() {
  // The phone counts times() ticks since boot plus 300 s; here the ticks
  // come from the one monotonic clock of the system.
  int64_t ms = clock_now_ms();
  int64_t t = ms * ticks_per_second / 1000 + 300LL * ticks_per_second;
  return TickTime(static_cast<uint32_t>(t));
}

TickTime TickTime::from_timeval(long seconds, long microseconds) {
  long per_tick = 1000000 / ticks_per_second;
  return TickTime(static_cast<uint32_t>(seconds * ticks_per_second + microseconds / per_tick));
}

timeout::~timeout() {
  if (call_) dequeue();
}

timeout::timeout(const timeout& other) : call_(other.call_), due_(other.due_), early_ticks_(other.early_ticks_) {
  if (call_) enqueue();
}

timeout& timeout::operator=(const timeout& other) {
  if (this == &other) return *this;
  dequeue();
  call_ = other.call_;
  due_ = other.due_;
  early_ticks_ = other.early_ticks_;
  if (call_) enqueue();
  return *this;
}

void timeout::start(uint32_t delay, timeout_proc proc, uint32_t user, uint32_t value, int unit) {
  if (proc == nullptr) {
    start(delay, timeout_call(), unit);
    return;
  }
  start(delay, [proc, user, value] { proc(user, value); }, unit);
}

void timeout::start(uint32_t delay, timeout_call call, int unit) {
  dequeue();
  call_ = std::move(call);
  due_ = TickTime::now();
  early_ticks_ = 0;
  if (unit == 0) {
    due_.ticks += delay / static_cast<uint32_t>(1000 / TickTime::ticks_per_second);
  } else if (unit == 1) {
    due_.ticks += delay * static_cast<uint32_t>(TickTime::ticks_per_second);
  }
  if (call_) enqueue();
}

void timeout::start_early(uint32_t delay_ms, uint32_t early_ms, timeout_proc proc, uint32_t user, uint32_t value) {
  start(delay_ms, proc, user, value);
  const uint32_t per_tick = static_cast<uint32_t>(1000 / TickTime::ticks_per_second);
  const uint32_t delay_ticks = delay_ms / per_tick;
  // Never as early as its start: a timer that starts itself again from its
  // callback must not run again in the same pass.
  early_ticks_ = delay_ticks > 0 ? std::min(early_ms / per_tick, delay_ticks - 1) : 0;
  g_widest_early_ticks = std::max(g_widest_early_ticks, early_ticks_);
}

void timeout::stop() {
  dequeue();
  call_ = nullptr;
}

void timeout::run() {
  if (!call_) {
    lid_log(0, "timeout::run: proc not set\n");
    return;
  }
  dequeue();
  timeout_call call = std::move(call_);
  call_ = nullptr;
  call();
}

int64_t timeout::remaining_ms() const {
  return static_cast<int64_t>(due_.minus(TickTime::now())) * 1000 / TickTime::ticks_per_second;
}

void timeout::enqueue() {
  list<timeout*>& q = queue();
  for (auto it = q.begin(); it.valid(); ++it) {
    if (due_.minus((*it)->due_) < 0) {
      position_ = q.insert(it, this).get_node();
      return;
    }
  }
  position_ = q.push_back(this).get_node();
}

void timeout::dequeue() {
  if (position_ == nullptr) return;
  list<timeout*>::iterator it(position_);
  queue().erase(it);
  position_ = nullptr;
}

void timeout::next() {
  if (queue().empty()) {
    lid_log(0, "timeout::next() No timeout pending!\n");
    return;
  }
  queue().front()->run();
}

void timeout::run_early(const TickTime& now) {
  // The queue may change under each callback: look again from its head.
  for (bool ran = true; ran;) {
    ran = false;
    for (timeout* t : queue()) {
      const int32_t ahead = t->due_.minus(now);
      if (ahead > static_cast<int32_t>(g_widest_early_ticks)) break;
      if (t->early_ticks_ == 0 || ahead > static_cast<int32_t>(t->early_ticks_)) continue;
      t->run();
      ran = true;
      break;
    }
  }
}

bool timeout::first_due(const TickTime& at) {
  if (queue().empty()) return false;
  return queue().front()->due_.minus(at) <= 0;
}

timeval timeout::delay() {
  timeval tv = {0, 0};
  if (queue().empty()) {
    lid_log(3, "timeout::delay() Timeout must not be empty!\n");
    return tv;
  }
  int64_t ms = static_cast<int64_t>(queue().front()->due_.minus(TickTime::now())) * 1000 /
               TickTime::ticks_per_second;
  if (ms < 0) ms = 0;
  tv.tv_sec = static_cast<time_t>(ms / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  return tv;
}

bool timeout::empty() { return queue().empty(); }

int timeout::queued_count() { return queue().count(); }

}  // namespace lid
