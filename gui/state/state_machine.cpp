// The screen state machine: key and user-input dispatch, state changes,
// the choice of the best state for the calls in progress, the coalesced
// redraw with its throttle, and the state predicates.

#include "gui/state/state_machine.h"

#include <cstdint>

#include "core/clock.h"
#include "core/log.h"

namespace {

// The timers carry the machine as an untyped pointer; each TIMEOUT_START below passes the machine
// itself, so the cast restores the type it had.
gui_state_machine* self(void* machine) { return static_cast<gui_state_machine*>(machine); }

constexpr int kWizardIdleStep = 10;

// Redraw windows and repeats in ms: while a key is handled, and otherwise.
constexpr int kWindowFastMs = 100;
constexpr int kWindowMs = 200;
constexpr int kRepeatFastMs = 250;
constexpr int kRepeatMs = 500;
// The answer of `f`, or `none` while nobody gave one.
template <class R, class... A>
R ask(const std::function<R(A...)>& f, R none, A... args) {
  // Calling an empty std::function would throw, hence the test. R is deduced from both the
  // function and `none`, so the fallback must have the exact result type: false for a bool answer,
  // 0 for an int one.
  return f ? f(args...) : none;
}

void tell(const std::function<void()>& f) {
  if (f) f();
}

// The throttle-end argument that says a redraw is owed.
void* const kRedrawOwed = reinterpret_cast<void*>(static_cast<intptr_t>(42));

// Name n is the name of the state numbered n.
constexpr const char* kStateNames[32] = {
    "Menu", "Registrations", "Addressbook", "TBook_entry", "Status_messages", "Status_msg_details", "Confirm",
    "Wizard", "Edit_number", "Calling", "Call_completion", "Ringing", "Connected", "Transfer", "Holding",
    "Terminated", "Edit", "Change_volume", "Ringtone", "Settings", "Mwi", "Info", "Auto_redial", "Conference",
    "Change_presence", "", "Dialog", "Multicast", "Minibrowser_Message", "Idle", "None", "Minibrowser",
};

// States that a new call may replace without force.
bool call_driven_state(gui_state s) {
  // Together with is_idle_state this list decides what an unforced goto_best_state may leave. A
  // state missing here, such as Settings, stays on the screen while calls come and go.
  switch (s) {
    case gui_state::status_messages:
    case gui_state::edit_number:
    case gui_state::calling:
    case gui_state::call_completion:
    case gui_state::ringing:
    case gui_state::connected:
    case gui_state::holding:
    case gui_state::terminated:
    case gui_state::conference:
    case gui_state::auto_redial:
    case gui_state::multicast:
      return true;
    default:
      return false;
  }
}

}  // namespace

gui_state_machine::gui_state_machine(const gui_screen_stack& screens) : screens_(screens) {}

str gui_state_machine::state_name(gui_state s) {
  // The range check guards the 32-entry table against gui_state::unset; number 25 passes it and
  // gives an empty name.
  return is_gui_state(s) ? str(kStateNames[gui_state_number(s)]) : str("unknown");
}

bool gui_state_machine::is_navigation_key(const str& key) {
  return key == "UP" || key == "DOWN" || key == "LEFT" || key == "RIGHT";
}

bool gui_state_machine::on_key(const str& key) {
  // In these two states the key is refused outright, without being offered to the keys' own
  // actions either.
  if (state == gui_state::none || state == gui_state::minibrowser) return false;
  const gui_screen_handlers* h = handlers(state);
  if (h == nullptr) {
    if (log_get_level(LOG_MOD_GUI) >= 9)
      log_printf(LOG_DEBUG2, LOG_MOD_GUI, "gui_object::on_key: State %d not handled!\n", gui_state_number(state));
    return false;
  }
  // The screen has the first say. A screen without a key handler and one that returns false both
  // pass the key on.
  if (h->key && h->key(key)) return true;
  return screens_.unhandled_key(key);
}

void gui_state_machine::user_input() {
  events.raise(&state_machine_events::state_step, state, "user_input");
  const gui_screen_handlers* h = handlers(state);
  if (h != nullptr && h->user_input) h->user_input();
}

void gui_state_machine::goto_state(gui_state target) {
  if (blocked_states.contains(target)) return;
  // Read before anything changes: suspending the document or leaving the old screen may alter who
  // owns the screen, so ownership is asked again further down.
  bool overlay = overlay_owns_screen();
  if (target == state && target != gui_state::menu && target != gui_state::ringing && target != gui_state::holding &&
      target != gui_state::idle) {
    // The redraw is a full one if the document owned the screen when the last real state change
    // began.
    if (overlay) screens_.overlay_refresh();
    else DisplayState(overlay_at_last_change, false);
    return;
  }
  overlay_at_last_change = overlay;
  if (overlay && target != gui_state::minibrowser) screens_.overlay_suspend();
  gui_state old = state;
  events.raise(&state_machine_events::state_step, old, "leave");
  const gui_screen_handlers* h = handlers(old);
  if (h != nullptr && h->leave) h->leave();
  screens_.notify_left(old);
  // The state switches between leaving and entering. Leave handlers and `left` watchers still find
  // the old value in `state`, while `entering` watchers and the enter handler find the new one.
  previous_state = old;
  state = target;
  events.raise(&state_machine_events::state_step, target, "enter");
  if (overlay_owns_screen()) screens_.overlay_refresh();
  screens_.notify_entering(target, old);
  if (!overlay_owns_screen()) {
    h = handlers(target);
    if (h != nullptr && h->enter) h->enter();
  }
  switch (target) {
    case gui_state::edit_number:
    case gui_state::transfer:
    case gui_state::holding:
    case gui_state::terminated:
    case gui_state::idle:
      events.raise(&state_machine_events::local_dtmf_due);
      break;
    case gui_state::connected:
    case gui_state::conference:
      events.raise(&state_machine_events::dtmf_settings_due, true);
      break;
    default: {
      // Outside the states above, tone detection follows the calls: Menu opened during a call
      // keeps it on, Menu without a channel or a multicast turns it off.
      const bool on = ask(calls().has_channels, false) || events.ask(&state_machine_events::multicast_active, false) ||
                      state == gui_state::dialog;
      events.raise(&state_machine_events::dtmf_settings_due, on);
      break;
    }
  }
  // The drawing is only asked for here, so several state changes within one loop pass end in a
  // single drawing of the last state.
  DisplayState(!overlay_owns_screen(), false);
  screens_.notify_entered(target);
}

bool gui_state_machine::goto_previous_state() {
  // Both are equal after a state was left and entered again, for example Idle to Idle; there is
  // then nothing to go back to.
  if (previous_state == state) return false;
  goto_state(previous_state);
  return true;
}

// The channel rules of goto_best_state; true when one decided.
bool gui_state_machine::goto_call_state() {
  using ls = gui_call_kind;
  // The order of the rules is their priority, and the first match wins. With one call connected
  // and another ringing, the result is Connected, not Ringing.
  if (ask(calls().has_channel, false, ls::offhook)) {
    goto_state(gui_state::edit_number);
    return true;
  }
  if (ask(calls().has_either_channel, false, ls::calling, ls::ringback)) {
    goto_state(gui_state::calling);
    return true;
  }
  if (ask(calls().has_either_channel, false, ls::connected, ls::on_hold)) {
    goto_state(is_conference() ? gui_state::conference : gui_state::connected);
    // Ended channels are removed only in this branch. Without a connected or held call they
    // remain, so that the first rule of kOrder can find them and show Terminated.
    tell(calls().delete_closed_channels);
    return true;
  }
  static const struct {
    gui_call_kind call;
    gui_state screen;
  } kOrder[] = {
      {ls::closed, gui_state::terminated}, {ls::holding, gui_state::holding}, {ls::ringing, gui_state::ringing}};
  for (const auto& rule : kOrder) {
    if (!ask(calls().has_channel, false, rule.call)) continue;
    goto_state(rule.screen);
    return true;
  }
  // With the handset off its hook this rule is passed over, and goto_best_state can go on to a
  // fresh number entry, which spares the waiting redial.
  if (ask(calls().has_channel, false, ls::auto_redial) && ask(calls().handset_off_hook, 0) == 0) {
    goto_state(gui_state::auto_redial);
    return true;
  }
  return false;
}

void gui_state_machine::goto_fresh_number_entry() {
  if (!ask(calls().has_channel, false, gui_call_kind::auto_redial)) tell(calls().terminate_all_channels);
  events.raise(&state_machine_events::typed_texts_cleared);
  // Without a channel there is nothing to dial on, so the phone shows Idle; the typed texts are
  // already gone by then.
  if (!ask(calls().allocate_fresh_channel, false)) {
    goto_state(gui_state::idle);
    return;
  }
  // Raised before the state change, so that subscribers have done their part when the Edit_number
  // screen is entered.
  events.raise(&state_machine_events::fresh_channel_allocated);
  goto_state(gui_state::edit_number);
}

void gui_state_machine::goto_best_state(bool force) {
  if (log_get_level(LOG_MOD_GUI) >= 8)
    log_printf(LOG_DEBUG1, LOG_MOD_GUI, "Goto Best State from '%s' (%d), force %d\n", state_name(state).c_str(),
               gui_state_number(state), force ? 1 : 0);
  // Unforced, Settings or Menu returns here. Confirm stays only while its question is still open;
  // once that is settled, the rules below choose another screen.
  if (!force && !call_driven_state(state) && !is_idle_state() &&
      (state != gui_state::confirm || events.ask(&state_machine_events::confirm_still_valid, true)))
    return;
  // Waiting for a transfer target outranks every call rule: the number entry must stay although
  // the call to be transferred would otherwise bring up its own screen.
  if (ask(calls().awaiting_transfer_target, false)) {
    if (state != gui_state::edit_number) goto_state(gui_state::edit_number);
    return;
  }
  // Either of two cases shows the offer: one is pending, its call is not waiting yet and nothing
  // is being dialled, or a call has just ended and the other party is reported as "talking".
  if ((ask(calls().cc_offered, 0) != 0 && ask(calls().cc_waiting, 0) == 0 && state != gui_state::calling) ||
      (state == gui_state::terminated && events.ask(&state_machine_events::cc_remote_state, str()) == "talking")) {
    goto_state(gui_state::call_completion);
    return;
  }
  if (goto_call_state()) return;
  if (ask(calls().handset_off_hook, 0) != 0 && !events.ask(&state_machine_events::idle_offhook, false)) {
    goto_fresh_number_entry();
    return;
  }
  // From here on no rule found a call to show, so a transfer still on record is dropped before the
  // phone goes home.
  tell(calls().end_transfer);
  tell(entry().load_input_mode);
  gui_state target = home_state;
  if (state == gui_state::edit && ask(entry().editing_login_or_reset, false)) {
    target = ask(entry().edit_return_state, home_state);
  } else if (entry().auth_realm) {
    // Identities count from 1. The first one with a realm gets the prompt and ends the search
    // without a state change here; if 2 and 5 both wait, 5 has its turn in a later call.
    for (int n = 1; n <= kIdentities; ++n) {
      str realm = entry().auth_realm(n);
      if (realm.empty()) continue;
      if (entry().prompt_credentials) entry().prompt_credentials(home_state, n, realm);
      return;
    }
  }
  if (target != gui_state::idle) events.raise(&state_machine_events::idle_todos_due);
  goto_state(target);
}

void gui_state_machine::DisplayState(bool full, bool now) {
  // With drawing off the request is dropped, not kept: even a `full` one leaves no trace in
  // pending_full_redraw.
  if (screens_.display_disabled()) return;
  if (!now) {
    pending_full_redraw = pending_full_redraw || full;
    redraw_asked_ms = clock_now_ms();
    TIMEOUT_START(next_loop_timer, 0, DisplayStateCbAtNextLoop, 0, this,
                  reinterpret_cast<void*>(static_cast<intptr_t>(screens_.handling_key() ? 1 : 0)));
    return;
  }
  events.raise(&state_machine_events::state_step, state, "display");
  // The gathered flag is taken and cleared before the drawing, so a full redraw requested by a
  // display handler counts for the next drawing.
  bool draw_full = pending_full_redraw || full;
  pending_full_redraw = false;
  if (overlay_owns_screen()) {
    screens_.overlay_display(draw_full);
    return;
  }
  const gui_screen_handlers* h = handlers(state);
  if (h != nullptr && h->display) h->display(draw_full);
}

void gui_state_machine::DisplayStateCbAtNextLoop(void* machine, void* fast_arg) {
  gui_state_machine* g = self(machine);
  bool fast = fast_arg != nullptr;
  const int64_t now = clock_now_ms();
  // A request asked for inside the window waits, however late this pass.
  if (g->redraw_throttle_timer.armed() || g->redraw_asked_ms < g->redraw_window_end_ms) {
    // The first request of a window arms its timers: the owed redraw at
    // its end and the repeats on the drawing's phase.
    const bool first = !g->redraw_throttle_timer.armed();
    // A key cuts the wait to 100 ms. Otherwise the first request waits the length of the window,
    // and later ones reuse the delay of the armed timer.
    int ms = fast ? kWindowFastMs : first ? g->redraw_window_ms : g->redraw_throttle_timer.delay();
    TIMEOUT_START(g->redraw_throttle_timer, ms, DisplayStateCbThrottleEnd, 0, g, kRedrawOwed);
    if (first) {
      // From now on the armed throttle timer alone marks the window as open, so the clock reading
      // is no longer needed.
      g->redraw_window_end_ms = 0;
      TIMEOUT_START(g->redraw_repeat_timer, static_cast<int>(g->redraw_repeat_at_ms - now), DisplayStateCbRepeat, 0,
                    g, nullptr);
    }
    return;
  }
  g->DisplayState(false, true);
  // The clock is read again because the drawing itself takes time; the window has to count from
  // its end.
  const int64_t drawn = clock_now_ms();
  g->redraw_window_ms = fast ? kWindowFastMs : kWindowMs;
  // Example without a key: drawn at 1000, the window ends at 1200 and the repeat is set for 1500.
  // A request at 1050 that is handled at once arms the throttle with 200 ms and the repeat with
  // 450 ms. A first request at 1300 is drawn directly.
  g->redraw_window_end_ms = drawn + g->redraw_window_ms;
  g->redraw_repeat_ms = fast ? kRepeatFastMs : kRepeatMs;
  g->redraw_repeat_at_ms = drawn + g->redraw_repeat_ms;
}

void gui_state_machine::DisplayStateCbThrottleEnd(void* machine, void* owed) {
  gui_state_machine* g = self(machine);
  g->redraw_window_end_ms = 0;
  // This drawing opens no new window, so the next request is drawn in its loop pass without
  // waiting.
  if (owed != nullptr) g->DisplayState(false, true);
  g->redraw_repeat_timer.stop();
}

void gui_state_machine::DisplayStateCbRepeat(void* machine, void*) {
  gui_state_machine* g = self(machine);
  // This drawing also uses up a pending full request, so the one at the throttle's end may be a
  // partial one.
  g->DisplayState(false, true);
  // Again each period while the window stays open.
  if (g->redraw_throttle_timer.armed())
    timeout::restartOnPhase(g->redraw_repeat_timer, __FILE__, __LINE__, __func__, g->redraw_repeat_ms,
                            DisplayStateCbRepeat, g, nullptr);
}

bool gui_state_machine::is_conference() {
  return events.ask(&state_machine_events::conference_active, false) || ask(calls().talking_channels, 0) > 1;
}

bool gui_state_machine::is_idle_state(gui_state s) {
  // Idle covered by the document does not count as idle, which also keeps an unforced
  // goto_best_state from leaving it.
  if (overlay_owns_screen()) return false;
  return s == gui_state::idle || (state == gui_state::wizard && ask(screen().wizard_step, 0) == kWizardIdleStep);
}

bool gui_state_machine::is_terminated_state() const {
  return state == gui_state::terminated ||
         (state == gui_state::minibrowser_message && message_return_state == gui_state::terminated);
}

bool gui_state_machine::is_non_call_state(gui_state s) const {
  switch (s) {
    case gui_state::menu:
    case gui_state::registrations:
    case gui_state::addressbook:
    case gui_state::tbook_entry:
    case gui_state::status_messages:
    case gui_state::status_msg_details:
    case gui_state::confirm:
    case gui_state::wizard:
    case gui_state::edit:
    case gui_state::ringtone:
    case gui_state::settings:
    case gui_state::mwi:
    case gui_state::info:
    case gui_state::change_presence:
    case gui_state::dialog:
      return true;
    case gui_state::change_volume:
    {
      // Targets 3 to 5 make this a call state: 4 gives false, 0 and 6 give true. Without an answer
      // the target is 0, hence a non-call state.
      const int target = ask(screen().volume_target, 0);
      return target < 3 || target > 5;
    }
    // Idle ends up here too, so false does not by itself mean that a call is in progress.
    default:
      return false;
  }
}
