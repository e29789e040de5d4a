#pragma once
// Timers of the event loop: TickTime (a point on the monotonic clock),
// timeout (one timer, a member of the object it serves) and TimerManager
// (a set of named timers).
//
// All timers read clock_now_ms() (core/clock.h); tests switch it to the
// manual clock and step it. Everything runs on the loop's one thread.

#include <cstdint>

#include "core/smap.h"
#include "core/str.h"
#include "core/var_set.h"

// A time value in clock ticks (one int, wrapping). Differences of two
// readings are taken with operator-, which wraps correctly.
class TickTime {
 public:
  static constexpr int ticks_per_second = 1000;

  TickTime() = default;
  explicit TickTime(int ticks) : ticks_(ticks) {}

  static TickTime now();
  static TickTime fromMs(int64_t ms) { return TickTime(static_cast<int>(static_cast<uint32_t>(ms))); }

  int ticks() const { return ticks_; }
  void clear() { ticks_ = 0; }
  // The value in milliseconds, respectively whole seconds (truncated).
  int msecs() const { return static_cast<int>(static_cast<int64_t>(ticks_) * 1000 / ticks_per_second); }
  int secs() const { return ticks_ / ticks_per_second; }
  static int msecs(int ticks) { return TickTime(ticks).msecs(); }
  static int secs(int ticks) { return TickTime(ticks).secs(); }

  TickTime operator-(const TickTime& o) const {
    return TickTime(static_cast<int>(static_cast<uint32_t>(ticks_) - static_cast<uint32_t>(o.ticks_)));
  }
  TickTime operator+(const TickTime& o) const {
    return TickTime(static_cast<int>(static_cast<uint32_t>(ticks_) + static_cast<uint32_t>(o.ticks_)));
  }
  bool operator==(const TickTime& o) const { return ticks_ == o.ticks_; }
  bool operator!=(const TickTime& o) const { return ticks_ != o.ticks_; }

 private:
  int ticks_ = 0;
};

// The longest callback delay: 14 days.
constexpr unsigned kMaxTimerSecs = 1209600;

// Limits a delay given in seconds to 14 days; a longer one is cut and
// "Time of %u is too long for a callback, limit it to %u" is logged.
unsigned timeout_limit_secs(unsigned secs);

// One timer of the event loop. Constructed idle (quiet, repeat count -1);
// the destructor stops it. A copy of an armed timer is armed with the same
// expiry; assignment unschedules the target, copies, and schedules it again
// when the source was armed.
class timeout {
 public:
  using callback = void (*)(void* first, void* second);

  timeout();
  timeout(const timeout& o);
  timeout& operator=(const timeout& o);
  ~timeout();

  // Arms the timer to call cb(first, second) after ms milliseconds
  // (negative counts as 0, more than 14 days is cut to 14 days). An armed
  // timer is taken out of the queue first, so the new expiry replaces the
  // old one. repeat 0 fires once, n > 0 fires n + 1 times at the same
  // period (while each run's callback executes, repeatCount() reads n,
  // n - 1 ... 0), a negative count fires until stopped. A timer started
  // with 0 ms fires in the next pass of the loop. Nothing happens while
  // scheduling is blocked (stopAll). The file and function texts are kept
  // as pointers: pass string literals (__FILE__, __func__).
  static void start(timeout& t, const char* file, int line, const char* function, int ms,
                    callback cb, int repeat, void* first, void* second);
  void start(const char* file, int line, const char* function, int ms, callback cb, int repeat,
             void* first, void* second) {
    start(*this, file, line, function, ms, cb, repeat, first, second);
  }
  // Arms a one-shot timer that ends a lifetime and needs no precision: its
  // expiry is rounded up to the next kCoarseGrainMs mark of the clock, so
  // that such timers started close together fire in one pass of the loop
  // instead of waking it one by one. delay() still reads ms.
  static constexpr int kCoarseGrainMs = 100;
  static void startCoarse(timeout& t, const char* file, int line, const char* function, int ms, callback cb,
                          void* first, void* second);

  // For a timer that re-arms itself in its callback: fires ms after the
  // expiry it fired for (at once when that has passed), so that it keeps
  // its phase instead of drifting by each run's lateness. Outside its own
  // callback it is start with ms.
  static void restartOnPhase(timeout& t, const char* file, int line, const char* function, int ms, callback cb,
                             void* first, void* second);
  // Arms a one-shot timer to fire in the same pass as `anchor`, a repeating
  // timer, after it: at the anchor's first expiry (counted on by its
  // period) at least ms / 2 away. Without an armed repeating anchor it is
  // start with ms.
  static void startAlong(timeout& t, const timeout& anchor, const char* file, int line, const char* function,
                         int ms, callback cb, void* first, void* second);
  // Arms a timer that repeats every ms until stopped, in step with
  // `anchor`, a repeating timer whose period divides ms: its first run is
  // at the anchor's first expiry at least ms / 2 away, and each later run
  // falls in one of the anchor's passes (until a pass comes later than the
  // anchor's period, which moves the anchor's phase). Without such an
  // anchor (null, idle, one-shot, another period) it is start with ms,
  // repeating.
  static void startInStep(timeout& t, const timeout* anchor, const char* file, int line, const char* function,
                          int ms, callback cb, void* first, void* second);
  // Arms a one-shot timer that needs no precision to fire after ms, or up
  // to slack_ms later together with the first repeating timer due then
  // that wakes the loop (not a resting refresh), so that it costs no
  // wake-up of its own; without one, after ms.
  static void startBeside(timeout& t, const char* file, int line, const char* function, int ms, int slack_ms,
                          callback cb, void* first, void* second);

  // Disarms the timer; harmless when idle or when it is the one whose
  // callback is running (a repeating timer stopped in its own callback is
  // not re-armed).
  static void stop(timeout& t) { t.stop(); }
  void stop();

  // Stops every queued timer and blocks scheduling until unblockAll.
  static void stopAll();
  static void unblockAll();
  static bool blocked();

  // Armed: queued (or firing with runs still to come).
  bool armed() const { return armed_; }
  // Armed, or the timer whose callback the loop is running right now.
  bool running() const { return armed_ || firing_ == this; }
  bool firing() const { return firing_ == this; }
  // The expiry of the armed timer.
  TickTime expiry() const { return TickTime::fromMs(expiry_ms_); }
  // Milliseconds until the timer is due (negative when overdue; 0 idle).
  int64_t remainingMs() const;
  // The delay it was last started with, in ms.
  int delay() const { return delay_ms_; }
  int repeatCount() const { return repeat_; }
  // Replaces the callback arguments, keeping expiry and period.
  void setArguments(void* first, void* second) {
    first_ = first;
    second_ = second;
  }

  void setName(const str& name) { name_ = name; }
  const str& name() const { return name_; }
  // The name, or "file:line function" when it has none.
  str label() const;
  void setQuiet(bool quiet) { quiet_ = quiet; }
  bool quiet() const { return quiet_; }

  // For a timer that only refreshes what the program's state shows: the
  // loop does not wake for it while it rests, and runs it, overdue, in the
  // next pass it takes for anything else (re-armed on its phase, not from
  // that run). It rests once a run of it found
  // nothing else run since its run before (or since setRestful): no
  // descriptor callback, no timer that is not restful (quiet runs aside,
  // see noteQuietRun); and while due(arg)
  // says nothing of its own is due (a null `due` never is). Kept across
  // starts and copies; restful timers' runs count as nothing run. With
  // rest_rule::after_each_run it rests after any run of it that nothing
  // else followed: a refresh that shows the state as it is after its run.
  // With rest_rule::until_due it rests whatever else ran, while due(arg)
  // says nothing is due: work that needs no wake-up of its own until then
  // runs in the passes the loop takes anyway.
  enum class rest_rule { after_quiet_run, after_each_run, until_due };
  void setRestful(bool (*due)(void*), void* arg, rest_rule rule = rest_rule::after_quiet_run);
  void clearRestful() { restful_ = false; }
  bool restful() const { return restful_; }
  bool resting() const;
  // Something ran that may change what restful timers show: they wake again.
  static void noteActivity() { ++activity_; }
  // The running callback (a descriptor's or a timer's) changed nothing a
  // restful timer shows: its run wakes none of them. Activity it notes
  // itself still does.
  static void noteQuietRun() { quiet_run_ = true; }
  // Around a callback the loop or the timer queue runs: the end notes the
  // callback's activity unless it was a quiet run.
  static void beginRun() { quiet_run_ = false; }
  static void endRun() {
    if (!quiet_run_) ++activity_;
    quiet_run_ = false;
  }

  // --- the queue, for the event loop ---------------------------------------
  // Number of queued timers.
  static int count();
  // Room the queue holds (it grows and shrinks with the count).
  static int queueCapacity();
  static bool empty() { return count() == 0; }
  // Milliseconds until the first queued timer that is not resting is due
  // (0 when overdue, -1 when there is none).
  static int64_t msToNext();
  // The same from a clock reading the caller just took.
  static int64_t msToNext(int64_t now);
  // Runs the timers that were due when called, in expiry order. Timers
  // started by these callbacks wait for the next call. Returns how many ran.
  static int runDue();
  // The same for the timers due at `now`, a clock reading the caller just
  // took; `last` gets the clock as last read (after the last callback, or
  // `now` when none ran), so the caller need not read it again.
  static int runDue(int64_t now, int64_t& last);
  // The timer whose callback is running (null outside callbacks).
  static timeout* current() { return firing_; }

 private:
  // start with the expiry rounded up to a multiple of grain_ms.
  static void arm(timeout& t, const char* file, int line, const char* function, int ms, callback cb, int repeat,
                  void* first, void* second, int grain_ms);
  // start, then the expiry moved to `at` (the delay still reads ms).
  static void armAt(timeout& t, const char* file, int line, const char* function, int ms, callback cb,
                    int repeat, void* first, void* second, int64_t at);
  // The anchor's first expiry at least ms / 2 from now.
  static int64_t expiryAlong(const timeout& anchor, int64_t now, int ms);
  void enqueue();
  void dequeue();
  void copyFrom(const timeout& o);
  void fire(int64_t now, int64_t& mark);
  // For a restful timer, the first expiry on the phase of `next` and
  // `period` that is not before now; `next` for any other.
  int64_t next_on_phase(int64_t next, int period, int64_t now) const;

  callback cb_ = nullptr;
  void* first_ = nullptr;
  void* second_ = nullptr;
  int64_t expiry_ms_ = 0;
  uint64_t seq_ = 0;       // order among equal expiries; start order
  int heap_index_ = -1;    // position in the queue, -1 when not queued
  int delay_ms_ = 0;
  int repeat_ = -1;
  bool armed_ = false;
  bool quiet_ = true;
  unsigned generation_ = 0;  // changes on every start and stop
  const char* file_ = "";
  const char* function_ = "";
  int line_ = 0;
  str name_;
  bool restful_ = false;
  bool rest_quiet_ = false;       // its last run had nothing else run since the one before
  rest_rule rest_rule_ = rest_rule::after_quiet_run;
  uint64_t rest_seen_ = 0;        // activity_ at its last run
  bool (*rest_due_)(void*) = nullptr;
  void* rest_arg_ = nullptr;

  static timeout* firing_;
  static uint64_t activity_;      // descriptor callbacks and runs of timers that are not restful
  static bool quiet_run_;         // the running callback changed nothing shown
  friend struct timer_queue;
};

// A set of named timers. A named timer's callback receives (timer name,
// manager); the timer's data set is created on first use.
class TimerManager {
 public:
  using callback = void (*)(const str& name, TimerManager* manager);

  struct ManagerTimer {
    timeout timer;
    callback cb = nullptr;
    str name;
    TimerManager* owner = nullptr;
    void* data1 = nullptr;
    void* data2 = nullptr;
    var_set* data = nullptr;  // owned

    ManagerTimer() = default;
    ManagerTimer(const ManagerTimer& o);
    ManagerTimer& operator=(const ManagerTimer& o);
    ~ManagerTimer();
  };

  TimerManager() = default;
  // A copy copies every named entry (armed ones are armed in the copy).
  TimerManager(const TimerManager& o);
  TimerManager& operator=(const TimerManager& o);
  // Stops and deletes every named timer.
  ~TimerManager();

  // Starts or restarts the named timer and returns the name it runs under;
  // with `unique` the running number (from 42) is appended to the name and
  // then incremented. A name shorter than 3 characters is refused with the
  // empty result. A null callback arms a timer that only marks time.
  str Start(const str& name, int ms, callback cb, int repeat = 0, void* data1 = nullptr,
            void* data2 = nullptr, bool unique = false);
  static str Start(TimerManager& set, const str& name, int ms, callback cb, int repeat = 0,
                   void* data1 = nullptr, void* data2 = nullptr, bool unique = false) {
    return set.Start(name, ms, cb, repeat, data1, data2, unique);
  }
  // Start for callers that hand a timer on to another manager's callback.
  str StartForward(const str& name, int ms, callback cb, int repeat, void* data1, void* data2);

  // Stops and forgets the named timer; harmless when unknown.
  void Stop(const str& name);
  // 0 armed, 1 its callback is running now, 2 unknown or idle.
  int GetTimerState(const str& name) const;
  static int GetTimerState(const TimerManager& set, const str& name) { return set.GetTimerState(name); }
  // True with the seconds until the named timer fires when it is known.
  bool GetRemainingSecs(const str& name, int& secs) const;
  // Restarts the named timer with a new period; false when unknown.
  bool SetFirePeriod(const str& name, int ms);
  // The data set of a named timer, created on first use; null when the
  // name is unknown.
  var_set* GetData(const str& name);
  ManagerTimer* Find(const str& name);

  int count() const { return timers_.count(); }
  const smap<str, ManagerTimer>& timers() const { return timers_; }

 private:
  static void on_fire(void* self, void* entry);
  void rebind();

  smap<str, ManagerTimer> timers_;
  int next_unique_ = 42;
};

#define TIMEOUT_START(t, ms, cb, repeat, a1, a2) \
  timeout::start((t), __FILE__, __LINE__, __func__, (ms), (cb), (repeat), (a1), (a2))
