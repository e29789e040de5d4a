#pragma once
// The screen state machine: the current and previous state, state changes
// through the screens registered on the screen stack, the best state for
// the calls in progress, the key and user-input dispatch to the current
// screen, the coalesced and throttled redraw, and the questions about the
// state.

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/str.h"
#include "gui/state/gui_state.h"
#include "gui/state/screen_stack.h"
#include "gui/state/state_events.h"

class gui_state_machine {
 public:
  static constexpr int kIdentities = 12;

  // The screens are those registered on `screens`, which outlives the
  // machine; the calls, the text entry and the screens answer theirs on
  // it (gui_call_answers, gui_entry_answers, gui_screen_answers).
  explicit gui_state_machine(const gui_screen_stack& screens);
  gui_state_machine(const gui_state_machine&) = delete;
  gui_state_machine& operator=(const gui_state_machine&) = delete;

  // Changes the state: leave, enter, key tones, redraw and audio. A request
  // for the current state only redraws, except for Menu, Ringing, Holding
  // and Idle, which are left and entered again.
  void goto_state(gui_state target);
  bool goto_previous_state();
  // The state the calls in progress ask for; without `force` a screen the
  // user opened stays.
  void goto_best_state(bool force);
  // The handset is off its hook with nothing to show: a fresh number entry.
  void goto_fresh_number_entry();
  // The key to the current screen; what it leaves goes to the keys.
  bool on_key(const str& key);
  void user_input();

  // A deferred redraw (drawn in the next loop pass, throttled), or one now.
  // Deferred `full` requests gather until the next drawing.
  void DisplayState(bool full = false, bool now = false);
  static void DisplayStateCbAtNextLoop(void* machine, void* fast);
  static void DisplayStateCbThrottleEnd(void* machine, void* owed);
  static void DisplayStateCbRepeat(void* machine, void*);

  // The conference flag is set or more than one call talks.
  bool is_conference();
  bool is_idle_state() { return is_idle_state(state); }
  bool is_idle_state(gui_state s);
  bool is_terminated_state() const;
  bool is_non_call_state() const { return is_non_call_state(state); }
  bool is_non_call_state(gui_state s) const;

  // The state's name ("Idle" ...); "unknown" for a value that is no state.
  static str state_name(gui_state state);
  static bool is_navigation_key(const str& key);
  // The screen stack it runs on, for the components that ask its answers.
  const gui_screen_stack& screens() const { return screens_; }
  // What the machine tells and asks the components above it.
  state_machine_event_list events;

  // ---- State ----
  gui_state state = gui_state::idle;
  gui_state previous_state = gui_state::menu;
  gui_state home_state = gui_state::idle;  // where goto_best_state goes without calls
  gui_state message_return_state = gui_state::menu;  // the state the pop-up message returns to
  list<gui_state> blocked_states;          // states goto_state refuses
  timeout next_loop_timer;                 // the deferred redraw of the next loop pass
  timeout redraw_throttle_timer;           // ends a redraw window in which a redraw was asked for
  timeout redraw_repeat_timer;             // redraws while the window stays open
  // The window after a drawing (100 or 200 ms) as clock readings: the
  // timers above are armed only once a redraw is asked for in it, so a
  // drawing nothing follows costs no wake-up.
  int64_t redraw_window_end_ms = 0;
  int64_t redraw_asked_ms = 0;  // when the deferred redraw was last asked for
  int redraw_window_ms = 0;
  int64_t redraw_repeat_at_ms = 0;
  int redraw_repeat_ms = 0;
  bool pending_full_redraw = false;        // OR of the deferred `full` requests
  bool overlay_at_last_change = false;

 private:
  const gui_screen_handlers* handlers(gui_state s) const { return screens_.handlers(s); }
  bool overlay_owns_screen() const { return screens_.overlay_owns_screen(); }
  const gui_call_answers& calls() const { return screens_.call_answers(); }
  const gui_entry_answers& entry() const { return screens_.entry_answers(); }
  const gui_screen_answers& screen() const { return screens_.screen_answers(); }
  // goto_best_state's channel rules (true when one decided).
  bool goto_call_state();


  const gui_screen_stack& screens_;
};
