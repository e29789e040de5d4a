/*
 * Keeps the armed timers in one binary heap and runs them when they are due. The start functions
 * all end in arm(), which fills in the timer and queues it; runDue() takes the earliest from the
 * top and fire() calls it, then queues it again if it repeats. msToNext() tells how long the loop
 * may wait, passing over resting timers. TimerManager adds timers known by name, each held in a
 * map entry whose address is the callback's argument. The heap holds bare pointers and has no
 * lock, so a timer leaves it when destroyed and everything must run on one thread.
 */
#include "Common/eventloop/timer.h"

#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/log.h"

namespace {

constexpr int64_t kTaskMonMs = 300;
constexpr int64_t kMaxTimerMs = static_cast<int64_t>(kMaxTimerSecs) * 1000;

// Set by stopAll(); until unblockAll() clears it, arm() returns without touching the timer.
bool scheduling_blocked = false;
uint64_t next_seq = 1;

}  // namespace

TickTime TickTime::now() { return fromMs(clock_now_ms()); }

unsigned timeout_limit_secs(unsigned secs) {
  if (secs <= kMaxTimerSecs) return secs;
  log_printf(LOG_WARN, LOG_MOD_PHN, "Time of %u is too long for a callback, limit it to %u\n", secs,
             kMaxTimerSecs);
  return kMaxTimerSecs;
}

// The queue: a binary heap of armed timers ordered by (expiry, start
// order), each timer knowing its own index so it can leave in O(log n).
// The heap holds each timer's order next to it, so that sifting compares
// within the heap's own array and touches a timer only to move it.
struct timer_queue {
  static constexpr int kMinCapacity = 64;
  // Expiry and order are copies of the timer's own fields, so a queued timer must be dequeued
  // before either changes, as armAt() does.
  struct slot {
    int64_t expiry_ms;
    uint64_t seq;
    timeout* t;
  };
  static slot* heap;
  static int size;
  static int capacity;

  // Timers with the same expiry run in the order they were queued.
  static bool before(const slot& a, const slot& b) {
    if (a.expiry_ms != b.expiry_ms) return a.expiry_ms < b.expiry_ms;
    return a.seq < b.seq;
  }
  static void place(int i, const slot& s) {
    heap[i] = s;
    s.t->heap_index_ = i;
  }
  // The moving slot is held aside while later parents drop into the hole, so each step writes one
  // slot and one index.
  static void sift_up(int i) {
    const slot s = heap[i];
    while (i > 0) {
      int parent = (i - 1) / 2;
      if (!before(s, heap[parent])) break;
      place(i, heap[parent]);
      i = parent;
    }
    place(i, s);
  }
  static void sift_down(int i) {
    const slot s = heap[i];
    for (;;) {
      int child = 2 * i + 1;
      if (child >= size) break;
      if (child + 1 < size && before(heap[child + 1], heap[child])) ++child;
      if (!before(heap[child], s)) break;
      place(i, heap[child]);
      i = child;
    }
    place(i, s);
  }
  // Slots keep their positions, so the timers' indexes stay valid. push() doubles a full array and
  // remove() halves one less than a quarter full: 256 slots become 128 when 63 timers are left,
  // with room to spare before the next growth.
  static void resize(int to) {
    slot* moved = new slot[static_cast<std::size_t>(to)];
    if (size > 0) std::memcpy(moved, heap, sizeof(slot) * static_cast<std::size_t>(size));
    delete[] heap;
    heap = moved;
    capacity = to;
  }
  static void push(timeout* t) {
    if (size == capacity) resize(capacity == 0 ? kMinCapacity : capacity * 2);
    heap[size] = slot{t->expiry_ms_, t->seq_, t};
    ++size;
    sift_up(size - 1);
  }
  // An index below 0 marks a timer outside the heap, which makes a second removal harmless.
  static void remove(timeout* t) {
    int i = t->heap_index_;
    if (i < 0) return;
    t->heap_index_ = -1;
    --size;
    if (i != size) {
      // The last slot fills the hole and moves whichever way its order asks.
      heap[i] = heap[size];
      if (i > 0 && before(heap[i], heap[(i - 1) / 2])) sift_up(i);
      else sift_down(i);
    }
    // A queue grown in a burst of calls gives its room back as it drains.
    if (capacity > kMinCapacity && size < capacity / 4) resize(capacity / 2);
  }
  // Needs a queue that is not empty.
  static timeout* first() { return heap[0].t; }
  // The earliest expiry below slot i (i included) of a timer that is not
  // resting: a timer's subtree expires no sooner than it, so only resting
  // timers are looked beneath.
  static int64_t first_waking(int i, int64_t best) {
    // `best` also prunes: a subtree whose top expires no earlier cannot improve the result. When
    // every timer rests, the caller gets back the INT64_MAX it passed in.
    if (i >= size || heap[i].expiry_ms >= best) return best;
    if (!heap[i].t->resting()) return heap[i].expiry_ms;
    return first_waking(2 * i + 2, first_waking(2 * i + 1, best));
  }
};

timer_queue::slot* timer_queue::heap = nullptr;
int timer_queue::size = 0;
int timer_queue::capacity = 0;
timeout* timeout::firing_ = nullptr;
uint64_t timeout::activity_ = 0;
bool timeout::quiet_run_ = false;

timeout::timeout() = default;

timeout::timeout(const timeout& o) { copyFrom(o); }

timeout& timeout::operator=(const timeout& o) {
  if (this == &o) return *this;
  // Leaves the heap first, since copyFrom() queues the timer again when the source is armed and it
  // would otherwise be in there twice.
  dequeue();
  copyFrom(o);
  return *this;
}

timeout::~timeout() {
  dequeue();
  // Tells fire() that the timer was destroyed inside its own callback.
  if (firing_ == this) firing_ = nullptr;
}

// A copy of an armed timer is armed too, with the same expiry but a new place in the order. The
// generation is stepped, not copied, so that a fire() under way on this timer notices the change.
void timeout::copyFrom(const timeout& o) {
  cb_ = o.cb_;
  first_ = o.first_;
  second_ = o.second_;
  expiry_ms_ = o.expiry_ms_;
  delay_ms_ = o.delay_ms_;
  repeat_ = o.repeat_;
  quiet_ = o.quiet_;
  file_ = o.file_;
  function_ = o.function_;
  line_ = o.line_;
  name_ = o.name_;
  restful_ = o.restful_;
  rest_quiet_ = o.rest_quiet_;
  rest_rule_ = o.rest_rule_;
  rest_seen_ = o.rest_seen_;
  rest_due_ = o.rest_due_;
  rest_arg_ = o.rest_arg_;
  armed_ = o.armed_;
  ++generation_;
  if (armed_) enqueue();
}

void timeout::enqueue() {
  seq_ = next_seq++;
  timer_queue::push(this);
}

void timeout::dequeue() { timer_queue::remove(this); }

void timeout::start(timeout& t, const char* file, int line, const char* function, int ms, callback cb,
                    int repeat, void* first, void* second) {
  arm(t, file, line, function, ms, cb, repeat, first, second, 1);
}

void timeout::startCoarse(timeout& t, const char* file, int line, const char* function, int ms, callback cb,
                          void* first, void* second) {
  arm(t, file, line, function, ms, cb, 0, first, second, kCoarseGrainMs);
}

void timeout::restartOnPhase(timeout& t, const char* file, int line, const char* function, int ms, callback cb,
                             void* first, void* second) {
  // While the timer is firing, the new time counts from the expiry that was due, not from the
  // clock: due at 1000 and run at 1020, a restart of 500 ms expires at 1500 rather than 1520. A
  // result already past becomes `now`.
  const int64_t now = clock_now_ms();
  const int64_t at = t.firing() ? t.next_on_phase(t.expiry_ms_ + (ms < 0 ? 0 : ms), ms, now) : now + ms;
  armAt(t, file, line, function, ms, cb, 0, first, second, at < now ? now : at);
}

void timeout::startAlong(timeout& t, const timeout& anchor, const char* file, int line, const char* function,
                         int ms, callback cb, void* first, void* second) {
  const int64_t now = clock_now_ms();
  const int64_t period = anchor.delay_ms_;
  // Only an armed anchor that repeats without end has a rhythm to follow; otherwise this is a
  // plain one-shot start.
  if (!anchor.armed_ || anchor.repeat_ >= 0 || period <= 0 || ms <= 0) {
    arm(t, file, line, function, ms, cb, 0, first, second, 1);
    return;
  }
  armAt(t, file, line, function, ms, cb, 0, first, second, expiryAlong(anchor, now, ms));
}

void timeout::startInStep(timeout& t, const timeout* anchor, const char* file, int line, const char* function,
                          int ms, callback cb, void* first, void* second) {
  const int period = anchor != nullptr ? anchor->delay_ms_ : 0;
  // The interval must be a multiple of the anchor's period, or later runs would drift apart:
  // beside a 200 ms anchor, 600 ms joins and 500 ms starts on its own.
  if (anchor == nullptr || !anchor->armed_ || anchor->repeat_ >= 0 || period <= 0 || ms <= 0 || ms % period != 0) {
    arm(t, file, line, function, ms, cb, -1, first, second, 1);
    return;
  }
  armAt(t, file, line, function, ms, cb, -1, first, second, expiryAlong(*anchor, clock_now_ms(), ms));
}

// Picks the anchor's first expiry at or after now plus half of `ms`. With now 1000, ms 400 and an
// anchor due at 1100 every 250 ms, the bound is 1200 and the result 1350.
int64_t timeout::expiryAlong(const timeout& anchor, int64_t now, int ms) {
  const int64_t period = anchor.delay_ms_;
  int64_t at = anchor.expiry_ms_;
  if (at < now + ms / 2) at += ((now + ms / 2 - at + period - 1) / period) * period;
  return at;
}

// Looks for a run of an endlessly repeating timer between `from` and `from` plus the slack, and
// takes the earliest, so that one wake-up serves both. From 1500 with a slack of 100, a timer due
// at 1200 every 200 ms is joined at 1600. With no match the timer expires at `from`. The scan
// visits the whole heap.
void timeout::startBeside(timeout& t, const char* file, int line, const char* function, int ms, int slack_ms,
                          callback cb, void* first, void* second) {
  const int64_t from = clock_now_ms() + (ms < 0 ? 0 : ms);
  int64_t at = from;
  bool found = false;
  for (int i = 0; i < timer_queue::size; ++i) {
    const timer_queue::slot& s = timer_queue::heap[i];
    const int64_t period = s.t->delay_ms_;
    // A resting refresh takes no wake-up of its own: its pass may not come,
    // so only a repeating timer that wakes the loop is joined.
    if (s.t == &t || s.t->repeat_ >= 0 || period <= 0 || s.t->resting()) continue;
    // Its first run at or after `from`.
    int64_t due = s.expiry_ms;
    if (due < from) due += (from - due + period - 1) / period * period;
    if (due > from + slack_ms || (found && due >= at)) continue;
    at = due;
    found = true;
  }
  armAt(t, file, line, function, ms, cb, 0, first, second, at);
}

void timeout::armAt(timeout& t, const char* file, int line, const char* function, int ms, callback cb,
                    int repeat, void* first, void* second, int64_t at) {
  // arm() applies the block and fills in the fields; only the expiry is then moved. delay_ms_
  // keeps the requested interval, so later repeats use that and not the shifted first wait.
  arm(t, file, line, function, ms, cb, repeat, first, second, 1);
  if (!t.armed_ || t.expiry_ms_ == at) return;
  t.dequeue();
  t.expiry_ms_ = at;
  t.enqueue();
}

void timeout::arm(timeout& t, const char* file, int line, const char* function, int ms, callback cb, int repeat,
                  void* first, void* second, int grain_ms) {
  if (scheduling_blocked) return;
  // Starting an armed timer restarts it, so its old slot must go before the expiry is overwritten.
  t.dequeue();
  int64_t delay = ms < 0 ? 0 : ms;
  if (delay > kMaxTimerMs) {
    log_printf(LOG_WARN, LOG_MOD_PHN, "Time of %u is too long for a callback, limit it to %u\n",
               static_cast<unsigned>(delay), static_cast<unsigned>(kMaxTimerMs));
    delay = kMaxTimerMs;
  }
  t.cb_ = cb;
  t.first_ = first;
  t.second_ = second;
  t.file_ = file ? file : "";
  t.function_ = function ? function : "";
  t.line_ = line;
  t.delay_ms_ = static_cast<int>(delay);
  t.repeat_ = repeat;
  t.expiry_ms_ = clock_now_ms() + delay;
  // Rounds the expiry up to a multiple of the grain, so that nearby timers share a pass: with a
  // grain of 100, 1234 becomes 1300.
  if (grain_ms > 1) t.expiry_ms_ = (t.expiry_ms_ + grain_ms - 1) / grain_ms * grain_ms;
  t.armed_ = true;
  ++t.generation_;
  t.enqueue();
}

// The new generation matters when a repeating timer is stopped from its own callback: it is out of
// the queue then, and fire() must not put it back.
void timeout::stop() {
  dequeue();
  armed_ = false;
  ++generation_;
}

void timeout::stopAll() {
  while (timer_queue::size > 0) {
    timeout* t = timer_queue::first();
    t->stop();
  }
  scheduling_blocked = true;
}

void timeout::unblockAll() { scheduling_blocked = false; }
bool timeout::blocked() { return scheduling_blocked; }

// Negative when the timer is overdue; 0 when it is not armed.
int64_t timeout::remainingMs() const {
  if (!armed_) return 0;
  return expiry_ms_ - clock_now_ms();
}

str timeout::label() const {
  if (!name_.empty()) return name_;
  const char* base = std::strrchr(file_, '/');
  return str::format("%S:%d %S", base ? base + 1 : file_, line_, function_);
}

int timeout::count() { return timer_queue::size; }

int timeout::queueCapacity() { return timer_queue::capacity; }

int64_t timeout::msToNext() { return timer_queue::size == 0 ? -1 : msToNext(clock_now_ms()); }

// Gives -1 when nothing needs a wake-up, because the queue is empty or every timer in it rests,
// and 0 when one is overdue.
int64_t timeout::msToNext(int64_t now) {
  if (timer_queue::size == 0) return -1;
  int64_t first = timer_queue::heap[0].expiry_ms;
  if (timer_queue::heap[0].t->resting()) {
    first = timer_queue::first_waking(0, INT64_MAX);
    if (first == INT64_MAX) return -1;
  }
  int64_t left = first - now;
  return left < 0 ? 0 : left;
}

void timeout::setRestful(bool (*due)(void*), void* arg, rest_rule rule) {
  restful_ = true;
  rest_rule_ = rule;
  rest_due_ = due;
  rest_arg_ = arg;
  // Cleared here, so under any rule but until_due the timer has to run once before it can rest.
  rest_quiet_ = false;
  rest_seen_ = activity_;
}

// Under until_due the `due` function alone decides. Otherwise the last run must also have been
// quiet and activity_ unchanged since. Without a `due` function, nothing counts as due.
bool timeout::resting() const {
  if (!restful_ || (rest_rule_ != rest_rule::until_due && !(rest_quiet_ && rest_seen_ == activity_))) return false;
  return rest_due_ == nullptr || !rest_due_(rest_arg_);
}

int timeout::runDue() {
  int64_t last = 0;
  return runDue(clock_now_ms(), last);
}

int timeout::runDue(int64_t now, int64_t& last) {
  // Timers started from here on get a later sequence number and wait for
  // the next pass, so a 0 ms timer re-armed by its callback cannot spin.
  const uint64_t pass_seq = next_seq;
  int ran = 0;
  int64_t mark = now;  // end of the previous callback: one clock read per timer
  while (timer_queue::size > 0) {
    const timer_queue::slot& first = timer_queue::heap[0];
    // Resting is not asked about here: a resting timer past its expiry still runs in a pass that
    // something else brought about.
    if (first.expiry_ms > now || first.seq >= pass_seq) break;
    // The pointer is taken out first because fire() changes the heap and may reallocate the array
    // `first` refers to.
    timeout* t = first.t;
    t->fire(now, mark);
    ++ran;
  }
  last = mark;
  return ran;
}

void timeout::fire(int64_t now, int64_t& mark) {
  // Taken off the queue and its arguments copied before the call, since the callback may stop,
  // restart or destroy the timer.
  dequeue();
  callback cb = cb_;
  void* first = first_;
  void* second = second_;
  const bool last = repeat_ == 0;
  if (last) armed_ = false;
  const unsigned gen = generation_;
  if (cb == nullptr) {
    // A timer without callback only marks time.
    armed_ = false;
    return;
  }
  if (!quiet_) log_printf(LOG_DEBUG2, LOG_MOD_PHN, "timeout: %s\n", label().c_str());
  const bool restful = restful_;
  if (restful) {
    rest_quiet_ = rest_rule_ == rest_rule::after_each_run || rest_seen_ == activity_;
    rest_seen_ = activity_;
  }
  // Saved because a callback may itself run timers; the outer one is firing again once this
  // returns.
  timeout* outer = firing_;
  firing_ = this;
  if (restful) {
    cb(first, second);
  } else {
    beginRun();
    cb(first, second);
    endRun();
  }
  const int64_t after = clock_now_ms();
  // Measured from the end of the previous callback, so a pass needs one clock reading per timer
  // instead of two.
  const int64_t took = after - mark;
  mark = after;
  if (took > kTaskMonMs) {
    // The label is read only when the timer survived its callback.
    log_printf(LOG_WARN, LOG_MOD_PHN, "TaskMon: timer %s took %ld ms\n",
               firing_ == this ? label().c_str() : "(deleted)", static_cast<long>(took));
  }
  if (firing_ != this) {
    // Destroyed inside its own callback.
    firing_ = outer;
    return;
  }
  firing_ = outer;
  // If the callback restarted the timer, arm() has already queued it with its new settings.
  if (last || generation_ != gen) return;  // done, or stopped / restarted
  // A count of 2 gives three runs, the last one at 0; a negative count is never lowered and
  // repeats without end.
  if (repeat_ > 0) --repeat_;
  // Counted from the expiry, not from the clock, so small delays do not add up. An ordinary timer
  // due at 1000 every 100 ms but run at 1350 goes on at 1350: the missed runs become one.
  int64_t next = next_on_phase(expiry_ms_ + delay_ms_, delay_ms_, now);
  expiry_ms_ = next < now ? now : next;
  enqueue();
}

int64_t timeout::next_on_phase(int64_t next, int period, int64_t now) const {
  // A refresh runs late mostly because it rested: it keeps its phase, so
  // that the timers that shared its passes share them again.
  if (!restful_ || next >= now || period <= 0) return next;
  // Skips whole periods up to the first one not before `now`: 1100 with a period of 100 at 1350
  // gives 1400.
  return next + (now - next + period - 1) / period * period;
}

// --- TimerManager ----------------------------------------------------------

TimerManager::ManagerTimer::ManagerTimer(const ManagerTimer& o)
    : timer(o.timer), cb(o.cb), name(o.name), owner(o.owner), data1(o.data1), data2(o.data2),
      data(o.data ? new var_set(*o.data) : nullptr) {}

// Each entry owns its var_set, so the data is duplicated. The copied timer still carries the
// source's callback arguments until rebind() replaces them.
TimerManager::ManagerTimer& TimerManager::ManagerTimer::operator=(const ManagerTimer& o) {
  if (this == &o) return *this;
  timer = o.timer;
  cb = o.cb;
  name = o.name;
  owner = o.owner;
  data1 = o.data1;
  data2 = o.data2;
  delete data;
  data = o.data ? new var_set(*o.data) : nullptr;
  return *this;
}

TimerManager::ManagerTimer::~ManagerTimer() {
  timer.stop();
  delete data;
}

TimerManager::TimerManager(const TimerManager& o) : timers_(o.timers_), next_unique_(o.next_unique_) {
  rebind();
}

TimerManager& TimerManager::operator=(const TimerManager& o) {
  if (this == &o) return *this;
  timers_ = o.timers_;
  next_unique_ = o.next_unique_;
  rebind();
  return *this;
}

TimerManager::~TimerManager() { timers_.clear(); }

// Copied entries still carry the source's callback arguments: point each
// armed one at this manager and its own entry, keeping its expiry.
void TimerManager::rebind() {
  for (auto it = timers_.begin(); it.valid(); ++it) {
    ManagerTimer& e = it->value;
    e.owner = this;
    if (e.timer.armed()) e.timer.setArguments(this, &e);
  }
}

// The entry must not be used after the callback, which may have erased it through Stop().
void TimerManager::on_fire(void* self, void* entry) {
  TimerManager* manager = static_cast<TimerManager*>(self);
  ManagerTimer* e = static_cast<ManagerTimer*>(entry);
  if (e->cb == nullptr) return;
  const str name = e->name;  // the callback may stop and forget the entry
  e->cb(name, manager);
}

// Returns the name to use with the other methods, or an empty string when `name` has fewer than 3
// characters. With `unique` a counter is appended; otherwise an existing entry is restarted in
// place and keeps its data.
str TimerManager::Start(const str& name, int ms, callback cb, int repeat, void* data1, void* data2,
                        bool unique) {
  if (name.length() < 3) return str();
  str used = name;
  if (unique) {
    used = name + str(next_unique_, 0);
    ++next_unique_;
  }
  ManagerTimer* e = timers_.find(used);
  if (e == nullptr) {
    // The entry's address goes to the timer below, so entries have to stay where they are while
    // the map changes.
    e = &timers_.insert(used, ManagerTimer());
    e->name = used;
  }
  e->owner = this;
  e->cb = cb;
  e->data1 = data1;
  e->data2 = data2;
  e->timer.setName(used);
  timeout::start(e->timer, __FILE__, __LINE__, __func__, ms, &on_fire, repeat, this, e);
  return used;
}

str TimerManager::StartForward(const str& name, int ms, callback cb, int repeat, void* data1, void* data2) {
  return Start(name, ms, cb, repeat, data1, data2, false);
}

void TimerManager::Stop(const str& name) {
  auto* node = timers_.find_element(name);
  if (node == nullptr) return;
  // Destroying the entry stops its timer and deletes its data, so pointers from Find() and
  // GetData() end here.
  timers_.erase_node(node);
}

int TimerManager::GetTimerState(const str& name) const {
  const ManagerTimer* e = timers_.find(name);
  if (e == nullptr) return 2;
  // Asked before armed(), because a repeating timer stays armed while its callback runs.
  if (e->timer.firing()) return 1;
  return e->timer.armed() ? 0 : 2;
}

bool TimerManager::GetRemainingSecs(const str& name, int& secs) const {
  const ManagerTimer* e = timers_.find(name);
  if (e == nullptr) return false;
  int64_t left = e->timer.armed() ? e->timer.remainingMs() : 0;
  // Rounded down to whole seconds: 1999 ms left gives 1, and an overdue timer gives 0.
  secs = static_cast<int>(left <= 0 ? 0 : left / 1000);
  return true;
}

bool TimerManager::SetFirePeriod(const str& name, int ms) {
  ManagerTimer* e = timers_.find(name);
  if (e == nullptr) return false;
  // Starts a full new period from now with the repeats still left.
  timeout::start(e->timer, __FILE__, __LINE__, __func__, ms, &on_fire, e->timer.repeatCount(), this, e);
  return true;
}

var_set* TimerManager::GetData(const str& name) {
  ManagerTimer* e = timers_.find(name);
  if (e == nullptr) return nullptr;
  // Made on first request and owned by the entry.
  if (e->data == nullptr) e->data = new var_set();
  return e->data;
}

TimerManager::ManagerTimer* TimerManager::Find(const str& name) { return timers_.find(name); }
