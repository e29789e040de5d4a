// Timers, named timers, deferred deletion and the loop monitors, all on the
// manual clock.

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Common/eventloop/eventloop.h"
#include "Common/eventloop/sobject.h"
#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "core/log.h"
#include "support/logged.h"
#include "support/test_pipe.h"

namespace {

class ManualClock : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_set_manual(true);
    clock_set_ms(1000000);
    timeout::unblockAll();
    log_set_stderr(false);
    log_clear();
  }
  void TearDown() override {
    SObject::deletePendingNow();
    clock_set_manual(false);
    log_set_stderr(true);
  }
  // Steps the clock and runs the due timers, one loop pass per step.
  static void step(int ms) {
    clock_advance_ms(ms);
    EventLoop::pass(0);
  }
};

struct Recorder {
  str trace;
  static void on_fire(void* self, void* tag) {
    auto* r = static_cast<Recorder*>(self);
    r->trace += static_cast<const char*>(tag);
  }
};

TEST_F(ManualClock, TimersFireInExpiryOrderAndStartOrderOnTies) {
  Recorder r;
  timeout a, b, c, d;
  TIMEOUT_START(a, 30, &Recorder::on_fire, 0, &r, (void*)"a");
  TIMEOUT_START(b, 10, &Recorder::on_fire, 0, &r, (void*)"b");
  TIMEOUT_START(c, 20, &Recorder::on_fire, 0, &r, (void*)"c");
  TIMEOUT_START(d, 20, &Recorder::on_fire, 0, &r, (void*)"d");
  EXPECT_EQ(timeout::count(), 4);
  step(9);
  EXPECT_EQ(r.trace, "");
  step(100);
  EXPECT_EQ(r.trace, "bcda");
  EXPECT_FALSE(a.armed());
  EXPECT_EQ(timeout::count(), 0);
}

struct ExpiryRecorder {
  int64_t last = -1;
  int fired = 0;
  bool in_order = true;
  static void on_fire(void* self, void* delay) {
    auto* r = static_cast<ExpiryRecorder*>(self);
    const int64_t ms = reinterpret_cast<intptr_t>(delay);
    if (ms < r->last) r->in_order = false;
    r->last = ms;
    ++r->fired;
  }
};

// A burst of timers grows the queue; as they fire or stop it keeps its
// order and gives its room back.
TEST_F(ManualClock, QueueGrownInABurstShrinksAsItDrains) {
  constexpr int kTimers = 10000;
  ExpiryRecorder r;
  std::vector<timeout> timers(kTimers);
  for (int i = 0; i < kTimers; ++i) {
    const intptr_t ms = (i * 7919) % kTimers + 1;
    TIMEOUT_START(timers[i], ms, &ExpiryRecorder::on_fire, 0, &r, reinterpret_cast<void*>(ms));
  }
  EXPECT_GE(timeout::queueCapacity(), kTimers);
  for (int i = 1; i < kTimers; i += 2) timers[i].stop();
  for (int ms = 0; ms < kTimers; ms += 50) step(50);
  EXPECT_EQ(r.fired, kTimers / 2);
  EXPECT_TRUE(r.in_order);
  EXPECT_EQ(timeout::count(), 0);
  EXPECT_LE(timeout::queueCapacity(), 64);
}

// Starts, restarts and stops in a mixed order take timers out of the middle
// of the queue: every one left fires in (expiry, start order), as a sorted
// list of the same timers says.
TEST_F(ManualClock, StopsAndRestartsInTheMiddleKeepTheOrder) {
  constexpr int kTimers = 300;
  struct fired_log {
    std::vector<int> order;
    static void on_fire(void* self, void* id) {
      static_cast<fired_log*>(self)->order.push_back(static_cast<int>(reinterpret_cast<intptr_t>(id)));
    }
  } fired;
  std::vector<timeout> timers(kTimers);
  struct expected_entry {
    int64_t expiry;
    int start;
    int id;
  };
  std::vector<expected_entry> armed(kTimers, expected_entry{-1, 0, 0});
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245 + 12345, static_cast<int>(seed >> 16); };
  int starts = 0;
  for (int round = 0; round < 3000; ++round) {
    const int id = next() % kTimers;
    if (next() % 3 == 0) {
      timers[id].stop();
      armed[id].expiry = -1;
    } else {
      const int ms = next() % 40;
      TIMEOUT_START(timers[id], ms, &fired_log::on_fire, 0, &fired, reinterpret_cast<void*>(intptr_t{id}));
      armed[id] = expected_entry{clock_now_ms() + ms, starts++, id};
    }
  }
  std::vector<expected_entry> want;
  for (const expected_entry& e : armed)
    if (e.expiry >= 0) want.push_back(e);
  std::sort(want.begin(), want.end(), [](const expected_entry& a, const expected_entry& b) {
    return a.expiry != b.expiry ? a.expiry < b.expiry : a.start < b.start;
  });
  EXPECT_EQ(timeout::count(), static_cast<int>(want.size()));
  step(100);
  ASSERT_EQ(fired.order.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(fired.order[i], want[i].id) << "at " << i;
}

// Coarse timers started close together fire in one pass at the next 100 ms
// mark, in start order, after the exact timers due before it; their delay
// reads as given.
TEST_F(ManualClock, CoarseTimersFireTogetherAtTheNextMark) {
  Recorder r;
  timeout a, b, c, exact;
  clock_set_ms(1000010);
  timeout::startCoarse(a, __FILE__, __LINE__, __func__, 500, &Recorder::on_fire, &r, (void*)"a");
  step(40);
  timeout::startCoarse(b, __FILE__, __LINE__, __func__, 500, &Recorder::on_fire, &r, (void*)"b");
  TIMEOUT_START(exact, 540, &Recorder::on_fire, 0, &r, (void*)"x");
  step(60);  // 1000110: past the mark, into the next grain
  timeout::startCoarse(c, __FILE__, __LINE__, __func__, 500, &Recorder::on_fire, &r, (void*)"c");
  EXPECT_EQ(a.delay(), 500);
  EXPECT_EQ(b.remainingMs(), 1000600 - 1000110);
  clock_set_ms(1000599);
  EventLoop::pass(0);
  EXPECT_EQ(r.trace, "x");
  step(1);
  EXPECT_EQ(r.trace, "xab");
  step(99);
  EXPECT_EQ(r.trace, "xab");
  step(1);
  EXPECT_EQ(r.trace, "xabc");
}

TEST_F(ManualClock, RestartReplacesExpiryAndNegativeDelayIsZero) {
  Recorder r;
  timeout a;
  TIMEOUT_START(a, 10, &Recorder::on_fire, 0, &r, (void*)"x");
  step(5);
  TIMEOUT_START(a, 10, &Recorder::on_fire, 0, &r, (void*)"y");
  EXPECT_EQ(timeout::count(), 1);
  step(6);  // the first expiry has passed
  EXPECT_EQ(r.trace, "");
  step(4);
  EXPECT_EQ(r.trace, "y");
  TIMEOUT_START(a, -50, &Recorder::on_fire, 0, &r, (void*)"z");
  EXPECT_EQ(a.delay(), 0);
  step(0);
  EXPECT_EQ(r.trace, "yz");
}

struct Counting {
  int runs = 0;
  str counts;  // the remaining count seen in each run
  timeout* t = nullptr;
  int stop_after = -1;
  static void on_fire(void* self, void*) {
    auto* c = static_cast<Counting*>(self);
    ++c->runs;
    c->counts += str(c->t->repeatCount(), 0);
    c->counts += ' ';
    if (c->runs == c->stop_after) c->t->stop();
  }
};

TEST_F(ManualClock, RepeatCounts) {
  struct Case {
    int repeat;
    int stop_after;
    int expect_runs;
    const char* expect_counts;
  } cases[] = {
      {0, -1, 1, "0 "},
      {2, -1, 3, "2 1 0 "},
      {-1, 5, 5, "-1 -1 -1 -1 -1 "},  // until stopped, here from its own callback
      {3, 2, 2, "3 2 "},              // stopped in its own callback: not re-armed
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.repeat);
    Counting c;
    timeout t;
    c.t = &t;
    c.stop_after = k.stop_after;
    TIMEOUT_START(t, 100, &Counting::on_fire, k.repeat, &c, nullptr);
    for (int i = 0; i < 10; ++i) step(100);
    EXPECT_EQ(c.runs, k.expect_runs);
    EXPECT_EQ(c.counts, k.expect_counts);
    EXPECT_FALSE(t.armed());
  }
}

struct Rearm {
  timeout t;
  int runs = 0;
  static void on_fire(void* self, void*) {
    auto* r = static_cast<Rearm*>(self);
    ++r->runs;
    TIMEOUT_START(r->t, 0, &Rearm::on_fire, 0, r, nullptr);
  }
};

TEST_F(ManualClock, ZeroDelayRearmedInCallbackWaitsForNextPass) {
  Rearm r;
  TIMEOUT_START(r.t, 0, &Rearm::on_fire, 0, &r, nullptr);
  EventLoop::pass(0);
  EXPECT_EQ(r.runs, 1);  // no spin within one pass
  EXPECT_TRUE(r.t.armed());
  EventLoop::pass(0);
  EXPECT_EQ(r.runs, 2);
  r.t.stop();
}

struct OnPhase {
  timeout t;
  int runs = 0;
  static void on_fire(void* self, void*) {
    auto* o = static_cast<OnPhase*>(self);
    ++o->runs;
    timeout::restartOnPhase(o->t, __FILE__, __LINE__, __func__, 500, &OnPhase::on_fire, o, nullptr);
  }
};

// A timer re-armed from its own late run keeps its phase; one more than a
// period late runs once at once and does not catch up. Outside its
// callback the restart counts from now.
TEST_F(ManualClock, RestartOnPhaseKeepsThePhaseOfALateTimer) {
  OnPhase o;
  timeout::restartOnPhase(o.t, __FILE__, __LINE__, __func__, 500, &OnPhase::on_fire, &o, nullptr);
  EXPECT_EQ(o.t.remainingMs(), 500);
  step(507);
  EXPECT_EQ(o.runs, 1);
  EXPECT_EQ(o.t.remainingMs(), 493);
  EXPECT_EQ(o.t.delay(), 500);
  step(1700);  // due at 1001000, run at 1002207
  EXPECT_EQ(o.runs, 2);
  EXPECT_EQ(o.t.remainingMs(), 0);
  step(0);
  EXPECT_EQ(o.runs, 3);
  EXPECT_EQ(o.t.remainingMs(), 500);
  o.t.stop();
}

struct Refresh {
  bool due = false;
  static bool is_due(void* self) { return static_cast<Refresh*>(self)->due; }
  static void on_fire(void* self, void*) { ++*static_cast<int*>(self); }
  static void on_ready(Pollset* p, void*) {
    char c;
    while (read(p->fd(), &c, 1) == 1) {
    }
  }
  // A read that changed nothing shown, or (with a `noted` argument) that
  // notes activity of its own beside.
  static void on_quiet_ready(Pollset* p, void* noted) {
    on_ready(p, nullptr);
    timeout::noteQuietRun();
    if (noted != nullptr) timeout::noteActivity();
  }
  static void on_quiet_fire(void* self, void*) {
    ++*static_cast<int*>(self);
    timeout::noteQuietRun();
  }
};

// A descriptor whose callback runs in one pass of the loop.
struct DescriptorActivity {
  TestPipe pipe;
  Pollset p;
  explicit DescriptorActivity(Pollset::callback cb = &Refresh::on_ready, void* arg = nullptr) {
    p.setFd(pipe.read_end());
    p.setEvents(POLLIN);
    p.setCallback(cb, arg);
    p.enable(true);
  }
  void run() {
    pipe.put();
    EventLoop::pass(0);
  }
};

// A restful refresh stops waking the loop once a run of it followed nothing
// else; another timer, a descriptor's callback or its own due work wake it
// again. Resting, it still runs in passes the loop takes, and keeps its
// phase.
TEST_F(ManualClock, ARestfulTimerWakesTheLoopOnlyAfterActivityOrWhenDue) {
  Refresh refresh;
  int runs = 0, other_runs = 0;
  timeout t, other;
  TIMEOUT_START(t, 100, &Refresh::on_fire, -1, &runs, nullptr);
  t.setRestful(&Refresh::is_due, &refresh);
  EXPECT_EQ(timeout::msToNext(), 100);
  step(100);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(t.resting());
  EXPECT_EQ(timeout::msToNext(), -1);
  step(250);  // a pass taken for anything else runs it, overdue
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(t.remainingMs(), 50);  // on its phase
  EXPECT_EQ(timeout::msToNext(), -1);

  // Another timer: waited for past the resting one, and after its run the
  // refresh wakes the loop for two runs.
  TIMEOUT_START(other, 150, &Refresh::on_fire, 0, &other_runs, nullptr);
  EXPECT_EQ(timeout::msToNext(), 150);
  step(150);
  EXPECT_EQ(other_runs, 1);
  EXPECT_FALSE(t.resting());
  EXPECT_EQ(timeout::msToNext(), t.remainingMs());
  step(static_cast<int>(t.remainingMs()));
  EXPECT_FALSE(t.resting());
  step(100);
  EXPECT_TRUE(t.resting());

  // A descriptor's callback.
  DescriptorActivity descriptor;
  descriptor.run();
  EXPECT_FALSE(t.resting());
  for (int i = 0; i < 2; ++i) step(100);
  EXPECT_TRUE(t.resting());

  // Its own due work, and a copy that keeps the rule.
  refresh.due = true;
  EXPECT_FALSE(t.resting());
  EXPECT_EQ(timeout::msToNext(), t.remainingMs());
  refresh.due = false;
  timeout copy(t);
  EXPECT_TRUE(copy.restful());
  copy.stop();
  t.clearRestful();
  EXPECT_FALSE(t.resting());
  t.stop();
}

// A refresh that rests after each run: anything else running wakes it for
// one run, on its phase, whether that was another timer or a descriptor;
// a copy keeps the rule.
TEST_F(ManualClock, ARefreshRestingAfterEachRunWakesOnceAfterActivity) {
  Refresh refresh;
  int runs = 0, other_runs = 0;
  timeout t, other;
  TIMEOUT_START(t, 100, &Refresh::on_fire, -1, &runs, nullptr);
  t.setRestful(&Refresh::is_due, &refresh, timeout::rest_rule::after_each_run);
  step(100);
  EXPECT_TRUE(t.resting());

  TIMEOUT_START(other, 30, &Refresh::on_fire, 0, &other_runs, nullptr);
  step(30);
  EXPECT_EQ(other_runs, 1);
  EXPECT_FALSE(t.resting());
  EXPECT_EQ(timeout::msToNext(), 70);
  step(70);
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(t.resting());
  EXPECT_EQ(timeout::msToNext(), -1);

  DescriptorActivity descriptor;
  descriptor.run();
  EXPECT_FALSE(t.resting());
  step(static_cast<int>(t.remainingMs()));
  EXPECT_EQ(runs, 3);
  EXPECT_TRUE(t.resting());

  // Its own due work still wakes it at every period.
  refresh.due = true;
  step(100);
  step(100);
  EXPECT_EQ(runs, 5);
  refresh.due = false;
  timeout copy(t);
  EXPECT_TRUE(copy.resting());
  copy.stop();
  t.stop();
}

// A quiet run, a descriptor's or a timer's, wakes no resting refresh; the
// next run that is not quiet, or activity a quiet run notes itself, does.
TEST_F(ManualClock, AQuietRunLeavesARefreshResting) {
  int runs = 0, other_runs = 0;
  timeout t, other;
  TIMEOUT_START(t, 100, &Refresh::on_fire, -1, &runs, nullptr);
  t.setRestful(nullptr, nullptr, timeout::rest_rule::after_each_run);
  step(100);
  ASSERT_TRUE(t.resting());

  DescriptorActivity quiet(&Refresh::on_quiet_ready);
  quiet.run();
  EXPECT_TRUE(t.resting());
  TIMEOUT_START(other, 30, &Refresh::on_quiet_fire, 0, &other_runs, nullptr);
  step(30);
  EXPECT_EQ(other_runs, 1);
  EXPECT_TRUE(t.resting());
  EXPECT_EQ(timeout::msToNext(), -1);

  // The flag ends with its run: the next plain read wakes it.
  DescriptorActivity plain;
  plain.run();
  EXPECT_FALSE(t.resting());
  step(static_cast<int>(t.remainingMs()));
  EXPECT_EQ(runs, 2);
  ASSERT_TRUE(t.resting());

  int noted = 0;
  DescriptorActivity noting(&Refresh::on_quiet_ready, &noted);
  noting.run();
  EXPECT_FALSE(t.resting());
  t.stop();
}

// A timer resting until due wakes the loop only for its own due work:
// neither another timer's run nor a descriptor's wakes it, yet it runs in
// the passes they take, overdue and on its phase.
TEST_F(ManualClock, ATimerRestingUntilDueWakesOnlyForItsDueWork) {
  Refresh refresh;
  int runs = 0, other_runs = 0;
  timeout t, other;
  TIMEOUT_START(t, 100, &Refresh::on_fire, -1, &runs, nullptr);
  t.setRestful(&Refresh::is_due, &refresh, timeout::rest_rule::until_due);
  EXPECT_TRUE(t.resting());
  EXPECT_EQ(timeout::msToNext(), -1);

  TIMEOUT_START(other, 150, &Refresh::on_fire, 0, &other_runs, nullptr);
  EXPECT_EQ(timeout::msToNext(), 150);
  step(150);
  EXPECT_EQ(other_runs, 1);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(t.remainingMs(), 50);
  EXPECT_TRUE(t.resting());
  EXPECT_EQ(timeout::msToNext(), -1);
  DescriptorActivity descriptor;
  descriptor.run();
  EXPECT_TRUE(t.resting());
  EXPECT_EQ(timeout::msToNext(), -1);

  refresh.due = true;
  EXPECT_FALSE(t.resting());
  EXPECT_EQ(timeout::msToNext(), 50);
  step(50);
  step(100);
  EXPECT_EQ(runs, 3);
  refresh.due = false;
  EXPECT_TRUE(t.resting());
  t.stop();
}

// A one-shot started along a repeating timer fires in its pass, after it,
// at its first expiry at least half the delay away.
TEST_F(ManualClock, StartAlongFiresInTheAnchorsPass) {
  Recorder r;
  timeout anchor, t, once;
  TIMEOUT_START(anchor, 1000, &Recorder::on_fire, -1, &r, (void*)"a");
  struct Case {
    int after_ms;  // clock step before the start
    int expect_remaining;
  } cases[] = {{300, 700}, {400, 300 + 1000}, {1300, 1000}};  // the last in the anchor's pass
  for (const Case& k : cases) {
    SCOPED_TRACE(k.after_ms);
    step(k.after_ms);
    timeout::startAlong(t, anchor, __FILE__, __LINE__, __func__, 1000, &Recorder::on_fire, &r, (void*)"t");
    EXPECT_EQ(t.remainingMs(), k.expect_remaining);
    EXPECT_EQ(t.delay(), 1000);
  }
  r.trace = "";
  clock_advance_ms(t.remainingMs());
  EventLoop::pass(0);
  EXPECT_EQ(r.trace, "at");
  // Without a repeating anchor the delay counts from now.
  TIMEOUT_START(once, 100, &Recorder::on_fire, 0, &r, (void*)"o");
  timeout::startAlong(t, once, __FILE__, __LINE__, __func__, 1000, &Recorder::on_fire, &r, (void*)"t");
  EXPECT_EQ(t.remainingMs(), 1000);
  anchor.stop();
  timeout::startAlong(t, anchor, __FILE__, __LINE__, __func__, 1000, &Recorder::on_fire, &r, (void*)"t");
  EXPECT_EQ(t.remainingMs(), 1000);
}

// A repeating timer started in step with a faster repeating one runs only
// in its passes, also after late runs; an anchor whose period does not
// divide the delay, or none, leaves it on its own plain period.
TEST_F(ManualClock, StartInStepRepeatsInTheAnchorsPasses) {
  Recorder r;
  timeout anchor, t, once;
  TIMEOUT_START(anchor, 500, &Recorder::on_fire, -1, &r, (void*)"a");
  step(130);
  timeout::startInStep(t, &anchor, __FILE__, __LINE__, __func__, 1000, &Recorder::on_fire, &r, (void*)"t");
  EXPECT_EQ(t.remainingMs(), 870);
  EXPECT_EQ(t.delay(), 1000);
  EXPECT_EQ(t.repeatCount(), -1);
  // Pass by pass along the anchor, the last one `late`.
  for (int late : {0, 40, 0, 450, 0}) {
    SCOPED_TRACE(late);
    EXPECT_EQ((t.remainingMs() - anchor.remainingMs()) % 500, 0);
    bool with_t = false;
    for (int pass = 0; pass < 3 && !with_t; ++pass) {
      r.trace = "";
      const int64_t due = anchor.remainingMs();
      with_t = due == t.remainingMs();
      clock_advance_ms(due + (with_t ? late : 0));
      EventLoop::pass(0);
      EXPECT_EQ(r.trace.length(), with_t ? 2 : 1);
    }
    ASSERT_TRUE(with_t);
    EXPECT_EQ(t.remainingMs(), 1000 - late);
  }
  struct Case {
    const timeout* anchor;
    int ms;
  } plain[] = {{&anchor, 700}, {&once, 1000}, {nullptr, 1000}};
  TIMEOUT_START(once, 100, &Recorder::on_fire, 0, &r, (void*)"o");
  for (const Case& k : plain) {
    SCOPED_TRACE(k.ms);
    timeout::startInStep(t, k.anchor, __FILE__, __LINE__, __func__, k.ms, &Recorder::on_fire, &r, (void*)"t");
    EXPECT_EQ(t.remainingMs(), k.ms);
    EXPECT_EQ(t.repeatCount(), -1);
  }
  anchor.stop();
  t.stop();
}

// A timer started beside the others waits up to its slack for a repeating
// timer's pass; a one-shot in that window does not count.
TEST_F(ManualClock, StartBesideJoinsARepeatingTimerWithinItsSlack) {
  Recorder r, ticks;
  timeout repeating, once, t;
  TIMEOUT_START(once, 5200, &Recorder::on_fire, 0, &r, (void*)"o");
  timeout::startBeside(t, __FILE__, __LINE__, __func__, 5000, 500, &Recorder::on_fire, &r, (void*)"t");
  EXPECT_EQ(t.remainingMs(), 5000);
  TIMEOUT_START(repeating, 500, &Recorder::on_fire, -1, &ticks, (void*)"r");
  step(100);
  timeout::startBeside(t, __FILE__, __LINE__, __func__, 5000, 500, &Recorder::on_fire, &r, (void*)"t");
  EXPECT_EQ(t.remainingMs(), 5400);
  EXPECT_EQ(t.delay(), 5000);
  for (int i = 0; i < 539; ++i) step(10);
  EXPECT_EQ(r.trace, "o");
  EXPECT_EQ(ticks.trace, "rrrrrrrrrr");
  step(10);  // with the repeating timer's 11th run
  EXPECT_EQ(r.trace, "ot");
  EXPECT_EQ(ticks.trace, "rrrrrrrrrrr");
  timeout::startBeside(t, __FILE__, __LINE__, __func__, 5000, 300, &Recorder::on_fire, &r, (void*)"t");
  EXPECT_EQ(t.remainingMs(), 5000);  // a run of the repeating one falls on it
  timeout::startBeside(t, __FILE__, __LINE__, __func__, 5100, 300, &Recorder::on_fire, &r, (void*)"t");
  EXPECT_EQ(t.remainingMs(), 5100);  // none within 300 ms of it
  repeating.stop();
}

// A resting refresh may take no pass at its time: a timer started beside
// the others waits for one that wakes the loop.
TEST_F(ManualClock, StartBesidePassesOverARestingTimer) {
  Recorder r;
  timeout resting, waking, t;
  TIMEOUT_START(resting, 500, [](void*, void*) {}, -1, nullptr, nullptr);
  resting.setRestful(nullptr, nullptr, timeout::rest_rule::after_each_run);
  TIMEOUT_START(waking, 1000, [](void*, void*) { timeout::noteQuietRun(); }, -1, nullptr, nullptr);
  step(1100);
  ASSERT_TRUE(resting.resting());
  timeout::startBeside(t, __FILE__, __LINE__, __func__, 5000, 900, &Recorder::on_fire, &r, (void*)"t");
  EXPECT_EQ(t.remainingMs(), 5900);  // the waking timer's pass, not the resting one's at 5400
  step(5899);
  EXPECT_EQ(r.trace, "");
  step(1);
  EXPECT_EQ(r.trace, "t");
  resting.stop();
  waking.stop();
  t.stop();
}

struct SelfDeleting {
  timeout* t;
  static void on_fire(void* self, void*) { delete static_cast<SelfDeleting*>(self)->t; }
};

TEST_F(ManualClock, TimerDestroyedInsideItsOwnRepeatingCallback) {
  SelfDeleting s;
  s.t = new timeout();
  TIMEOUT_START(*s.t, 10, &SelfDeleting::on_fire, -1, &s, nullptr);
  step(10);
  EXPECT_EQ(timeout::count(), 0);
  step(10);
}

TEST_F(ManualClock, CopiesOfArmedTimersAreArmedWithTheSameExpiry) {
  Recorder r;
  timeout a;
  TIMEOUT_START(a, 50, &Recorder::on_fire, 0, &r, (void*)"a");
  step(20);
  timeout copy(a);
  timeout assigned;
  TIMEOUT_START(assigned, 500, &Recorder::on_fire, 0, &r, (void*)"x");
  assigned = a;
  EXPECT_EQ(timeout::count(), 3);
  EXPECT_EQ(copy.expiry(), a.expiry());
  a.stop();
  step(30);
  EXPECT_EQ(r.trace, "aa");
  step(1000);
  EXPECT_EQ(r.trace, "aa");  // the assigned timer's own expiry was forgotten
  timeout idle;
  timeout idle_copy(idle);
  EXPECT_FALSE(idle_copy.armed());
}

TEST_F(ManualClock, StopAllBlocksSchedulingUntilUnblocked) {
  Recorder r;
  timeout a, b;
  TIMEOUT_START(a, 10, &Recorder::on_fire, 0, &r, (void*)"a");
  timeout::stopAll();
  EXPECT_FALSE(a.armed());
  TIMEOUT_START(b, 10, &Recorder::on_fire, 0, &r, (void*)"b");
  EXPECT_FALSE(b.armed());
  timeout::unblockAll();
  TIMEOUT_START(b, 10, &Recorder::on_fire, 0, &r, (void*)"b");
  step(10);
  EXPECT_EQ(r.trace, "b");
}

TEST_F(ManualClock, OverlongDelayIsCutToFourteenDays) {
  Recorder r;
  timeout a;
  TIMEOUT_START(a, 2000000000, &Recorder::on_fire, 0, &r, (void*)"a");
  EXPECT_EQ(a.delay(), 1209600000);
  EXPECT_TRUE(logged("Time of 2000000000 is too long for a callback, limit it to 1209600000"));
  EXPECT_EQ(timeout_limit_secs(1209600), 1209600u);
  EXPECT_EQ(timeout_limit_secs(1209601), 1209600u);
  EXPECT_TRUE(logged("Time of 1209601 is too long for a callback, limit it to 1209600"));
}

TEST_F(ManualClock, LabelFromSourcePositionUnlessNamed) {
  timeout a;
  timeout::start(a, "/src/gui/gui_idle.cpp", 42, "refresh", 10, &Recorder::on_fire, 0, nullptr, nullptr);
  EXPECT_EQ(a.label(), "gui_idle.cpp:42 refresh");
  a.setName("Blink");
  EXPECT_EQ(a.label(), "Blink");
  EXPECT_TRUE(timeout().quiet());
  EXPECT_EQ(timeout().repeatCount(), -1);
}

TEST(TickTime, ConversionsAndWrappingDifference) {
  EXPECT_EQ(TickTime(2500).msecs(), 2500);
  EXPECT_EQ(TickTime(2999).secs(), 2);
  TickTime late(static_cast<int>(0x80000010u));
  TickTime early(0x7ffffff0);
  EXPECT_EQ((late - early).msecs(), 32);
}

// --- named timers -------------------------------------------------------

struct Named {
  str fired;
  int state_inside = -1;
  static void on_fire(const str& name, TimerManager* m) {
    auto* self = static_cast<Named*>(m->Find(name)->data1);
    self->fired += name + ";";
    self->state_inside = m->GetTimerState(name);
  }
  static void stop_self(const str& name, TimerManager* m) {
    auto* self = static_cast<Named*>(m->Find(name)->data1);
    self->fired += name + ";";
    m->Stop(name);
  }
};

TEST_F(ManualClock, NamedTimersStartStopAndStates) {
  Named n;
  TimerManager m;
  EXPECT_EQ(m.Start("ab", 10, &Named::on_fire, 0, &n), "");  // too short
  EXPECT_EQ(m.Start("Ring", 10, &Named::on_fire, 0, &n), "Ring");
  EXPECT_EQ(m.Start("blink", 10, &Named::on_fire, 0, &n, nullptr, true), "blink42");
  EXPECT_EQ(m.Start("blink", 10, &Named::on_fire, 0, &n, nullptr, true), "blink43");
  EXPECT_EQ(m.GetTimerState("ring"), 0);  // names ignore case
  EXPECT_EQ(m.GetTimerState("unknown"), 2);
  int secs = -1;
  EXPECT_FALSE(m.GetRemainingSecs("unknown", secs));
  m.Stop("blink43");
  m.Stop("unknown");
  EXPECT_EQ(m.count(), 2);
  step(10);
  EXPECT_EQ(n.fired, "Ring;blink42;");
  EXPECT_EQ(n.state_inside, 1);
  EXPECT_EQ(m.GetTimerState("Ring"), 2);

  EXPECT_TRUE(m.SetFirePeriod("Ring", 5000));
  EXPECT_TRUE(m.GetRemainingSecs("Ring", secs));
  EXPECT_EQ(secs, 5);
  EXPECT_FALSE(m.SetFirePeriod("none", 10));

  // A timer that forgets itself in its callback.
  m.Start("Oneshot", 10, &Named::stop_self, -1, &n);
  step(10);
  step(10);
  EXPECT_EQ(m.Find("Oneshot"), nullptr);
  EXPECT_EQ(n.fired, "Ring;blink42;Oneshot;");
}

TEST_F(ManualClock, NamedTimerDataAndCopies) {
  Named n;
  auto* m = new TimerManager();
  m->Start("Wizard", 100, &Named::on_fire, 0, &n);
  EXPECT_EQ(m->GetData("none"), nullptr);
  m->GetData("Wizard")->numbers.insert("previous state", 7);
  TimerManager copy(*m);
  EXPECT_EQ(*copy.GetData("Wizard")->numbers.find("previous state"), 7);
  EXPECT_NE(copy.GetData("Wizard"), m->GetData("Wizard"));
  delete m;  // stops its timers; the copy's still run
  EXPECT_EQ(timeout::count(), 1);
  step(100);
  EXPECT_EQ(n.fired, "Wizard;");
  EXPECT_EQ(n.state_inside, 1);  // the copy's entry is the one reported
}

TEST_F(ManualClock, AckInhibitWithoutCallbackOnlyMarksTime) {
  TimerManager m;
  m.Start("AckRepeatInhibit", 50, nullptr);
  EXPECT_EQ(m.GetTimerState("AckRepeatInhibit"), 0);
  step(50);
  EXPECT_EQ(m.GetTimerState("AckRepeatInhibit"), 2);
}

// --- deferred deletion ----------------------------------------------------

struct Tracked : SObject {
  static int alive;
  Tracked() { ++alive; }
  ~Tracked() override { --alive; }
};
int Tracked::alive = 0;

struct DeleteInCallback {
  Tracked* obj;
  int seen_alive = -1;
  static void on_fire(void* self, void*) {
    auto* d = static_cast<DeleteInCallback*>(self);
    d->obj->deleteLater();
    d->obj->deleteLater();  // once only
    d->seen_alive = Tracked::alive;
  }
};

TEST_F(ManualClock, DeleteLaterDuringCallbackFreesInNextPass) {
  int live_before = SObject::liveCount();
  DeleteInCallback d{new Tracked()};
  EXPECT_EQ(SObject::liveCount(), live_before + 1);
  timeout t;
  TIMEOUT_START(t, 0, &DeleteInCallback::on_fire, 0, &d, nullptr);
  EventLoop::pass(0);
  EXPECT_EQ(d.seen_alive, 1);  // still there for the rest of the callback
  EXPECT_EQ(Tracked::alive, 1);
  EXPECT_EQ(SObject::pendingCount(), 1);
  EventLoop::pass(0);
  EXPECT_EQ(Tracked::alive, 0);
  EXPECT_EQ(SObject::liveCount(), live_before);

  (new Tracked())->deleteLater();
  (new Tracked())->deleteLater();
  SObject::deletePendingNow();
  EXPECT_EQ(Tracked::alive, 0);
  EXPECT_EQ(SObject::pendingCount(), 0);
}

// --- monitors -------------------------------------------------------------

struct Slow {
  int ms;
  static void on_fire(void* self, void*) { clock_advance_ms(static_cast<Slow*>(self)->ms); }
};

TEST_F(ManualClock, TaskMonAndLoopMonLines) {
  struct Case {
    int callback_ms;
    bool task_mon;
    bool loop_mon;
  } cases[] = {{250, false, true}, {300, false, true}, {301, true, true}, {150, false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.callback_ms);
    log_clear();
    Slow s{k.callback_ms};
    timeout t;
    TIMEOUT_START(t, 0, &Slow::on_fire, 0, &s, nullptr);
    t.setName("slow job");
    EventLoop::pass(0);
    EXPECT_EQ(logged("TaskMon: timer slow job took"), k.task_mon);
    EXPECT_EQ(logged("LoopMon: "), k.loop_mon);
  }
}

TEST(EventLoopStats, StatisticsText) {
  Pollset p;
  p.setFd(0);
  p.enable(true);
  str s = EventLoop::statistics();
  EXPECT_TRUE(s.starts_with("Polllist size: "));
  EXPECT_TRUE(s.contains("\r\nPolltable size: "));
}

}  // namespace

namespace {

struct StopFlag {
  int* flag;
  int runs = 0;
  static void on_fire(void* self, void*) {
    auto* s = static_cast<StopFlag*>(self);
    if (++s->runs == 3) *s->flag = 1;
  }
};

TEST(EventLoopRun, EndsWhenTheStopFlagIsSet) {
  int stop = 0;
  StopFlag s{&stop};
  timeout t;
  TIMEOUT_START(t, 1, &StopFlag::on_fire, -1, &s, nullptr);
  EXPECT_EQ(EventLoop::run(&stop), 0);
  EXPECT_EQ(s.runs, 3);
  t.stop();
}

}  // namespace
