// The screen state machine: key and user-input dispatch, state changes,
// the choice of the best state for the calls in progress, the coalesced
// redraw with its throttle, and the state predicates.

#include "core/log.h"
#include "csta/event_monitor.h"
#include "gui/gui_object.h"
#include "gui/state/state_table.h"
#include "settings/settings.h"

namespace {

gui_object* self(void* gui) { return static_cast<gui_object*>(gui); }

// Rows are indexed by the state's number in state_handlers, so a state added out of order would
// run another state's handlers. The assertion turns that mistake into a build error.
static_assert(gui_state_rows_in_order<gui_object>());

// Null for a value that is no state (gui_state::unset).
const gui_state_handlers* state_handlers(gui_state s) {
  return gui_state_has_row(s) ? &gui_state_rows<gui_object>[gui_state_number(s)] : nullptr;
}

constexpr int kWizardIdleStep = 10;
constexpr int kReasonTidy = 6;

// Redraw windows and repeats in ms: while a key is handled, and otherwise.
constexpr int kWindowFastMs = 100;
// Each window is shorter than its repeat interval (200 against 500, 100 against 250), so a
// throttle that ends on time stops the repeat before it has fired once. Keep that relation when
// changing the numbers.
constexpr int kWindowMs = 200;
constexpr int kRepeatFastMs = 250;
constexpr int kRepeatMs = 500;
// The throttle-end argument that says a redraw is owed.
void* const kRedrawOwed = reinterpret_cast<void*>(static_cast<intptr_t>(42));

// States that a new call may replace without force.
bool call_driven_state(gui_state s) {
  // In these states goto_best_state(false) may change the screen. A state left out of the list,
  // such as menu, keeps its screen until the caller forces the change, apart from the idle and
  // confirm cases tested there.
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

void gui_object::send_state_step(gui_state s, const char* method) {
  links_.host.send_state(s, method);
}

void gui_object::notify_call_event(int event_class, int value, const str& call_id) {
  links_.events.Notify(event_class, value, call_id);
}

bool gui_object::on_key(const str& key) {
  const gui_state_handlers* h = state_handlers(state);
  // These two states take no keys here; false tells the caller that the key was not used.
  if (state == gui_state::none || state == gui_state::minibrowser) return false;
  if (h == nullptr || h->key == nullptr) {
    if (log_get_level(LOG_MOD_GUI) >= 9)
      log_printf(LOG_DEBUG2, LOG_MOD_GUI, "gui_object::on_key: State %d not handled!\n", gui_state_number(state));
    return false;
  }
  // A handler that returns false has not consumed the key, and the key then goes on to
  // unhandled_key. A handler that has dealt with a key completely must therefore return true.
  if (h->key(this, key)) return true;
  return unhandled_key(key);
}

void gui_object::user_input() {
  // The event goes out before the handler lookup, so it is sent even for a state that has no
  // user_input handler.
  send_state_step(state, "user_input");
  const gui_state_handlers* h = state_handlers(state);
  if (h != nullptr && h->user_input != nullptr) h->user_input(this);
}

void gui_object::goto_state(gui_state target) {
  if (blocked_states.contains(target)) return;
  bool overlay = minibrowser_owns_screen();
  // Going to the state already shown is just a redraw, with neither leave nor enter. The four
  // states named here are exempt and run the whole sequence again, for example when a second call
  // rings while ringing is on screen.
  if (target == state && target != gui_state::menu && target != gui_state::ringing && target != gui_state::holding &&
      target != gui_state::idle) {
    if (overlay) MbRefresh();
    else DisplayState(overlay_at_last_change, false);
    return;
  }
  // Kept for later calls with an unchanged state: if the minibrowser covered the screen at the
  // last real change, the redraw above is asked for as a full one.
  overlay_at_last_change = overlay;
  if (overlay && target != gui_state::minibrowser) MbClose(true, false);
  gui_state old = state;
  send_state_step(old, "leave");
  const gui_state_handlers* h = state_handlers(old);
  // Leave runs while state still holds the old value, and enter runs after both state and
  // previous_state are set. Handlers depend on this: enter_on_confirm reads previous_state to tell
  // a new question from a return from the password prompt.
  if (h != nullptr && h->leave != nullptr) h->leave(this);
  selection_list.stop_timers();
  softkey_page = 0;
  previous_state = old;
  state = target;
  send_state_step(target, "enter");
  if (minibrowser_owns_screen()) MbRefresh();
  if (!(target == old && target == gui_state::idle)) restore_display_light();
  // Ownership is asked again because state has changed since the first test. While the minibrowser
  // owns the screen the state's enter handler does not run.
  if (!minibrowser_owns_screen()) {
    h = state_handlers(target);
    if (h != nullptr && h->enter != nullptr) h->enter(this);
  }
  switch (target) {
    case gui_state::edit_number:
    case gui_state::transfer:
    case gui_state::holding:
    case gui_state::terminated:
    case gui_state::idle:
      update_local_dtmf();
      break;
    case gui_state::connected:
    case gui_state::conference:
      send_dtmf_settings(true);
      break;
    default:
      // The argument is true when there is a channel, active multicast or the dialog state. A menu
      // opened with no channels and no multicast sends false, while the same menu during a call
      // sends true.
      send_dtmf_settings(!(channels.empty() && multicast_active == 0 && state != gui_state::dialog));
      break;
  }
  selection_list.reset_ticker();
  DisplayState(!minibrowser_owns_screen(), false);
  update_audio_state();
}

bool gui_object::goto_previous_state() {
  // After a state was entered again from itself both values are equal. False then lets the caller
  // choose another way out, as menu_exit does.
  if (previous_state == state) return false;
  goto_state(previous_state);
  return true;
}

// The channel rules of goto_best_state; true when one decided.
bool gui_object::goto_call_state() {
  using ls = line_status;
  // The order of the tests is the priority, and the first match wins. With one call connected and
  // another ringing, the connected test matches first and the ringing rule is not reached.
  if (find_channel(ls::offhook).valid()) {
    goto_state(gui_state::edit_number);
    return true;
  }
  if (find_channel(ls::calling, ls::ringback).valid()) {
    goto_state(gui_state::calling);
    return true;
  }
  if (find_channel(ls::connected, ls::on_hold).valid()) {
    goto_state(is_conference() ? gui_state::conference : gui_state::connected);
    // Runs after goto_state, so the leave and enter handlers still find the closed channels in the
    // list.
    delete_channels(ls::closed, kReasonTidy);
    return true;
  }
  static const struct {
    call_state_e call;
    gui_state screen;
  } kOrder[] = {
      {ls::closed, gui_state::terminated}, {ls::holding, gui_state::holding}, {ls::ringing, gui_state::ringing}};
  // An ended call is shown before a held one, and a held one before a ringing one. With one closed
  // and one holding channel the terminated screen comes first.
  for (const auto& rule : kOrder) {
    if (!find_channel(rule.call).valid()) continue;
    goto_state(rule.screen);
    return true;
  }
  // With the handset off the hook this rule is passed over. goto_best_state can then reach the
  // number entry, which leaves the channels alone because of the waiting redial.
  if (find_channel(ls::auto_redial).valid() && handset_off_hook == 0) {
    goto_state(gui_state::auto_redial);
    return true;
  }
  return false;
}

// The handset is off its hook with nothing to show: a fresh number entry.
void gui_object::goto_fresh_number_entry() {
  if (!find_channel(line_status::auto_redial).valid()) terminate_all_channels();
  edit_buffer.clear();
  dial_text.clear();
  ++last_channel_id;
  // The number entry needs a channel to work on. If none can be allocated the phone goes to idle
  // instead of showing an entry without a line.
  if (!allocate_channel(last_channel_id, false, -1, str(), str(), -1).valid()) {
    goto_state(gui_state::idle);
    return;
  }
  apply_preselection();
  goto_state(gui_state::edit_number);
}

void gui_object::goto_best_state(bool force) {
  if (log_get_level(LOG_MOD_GUI) >= 8)
    log_printf(LOG_DEBUG1, LOG_MOD_GUI, "Goto Best State from '%s' (%d), force %d\n", state_name(state).c_str(),
               gui_state_number(state), force ? 1 : 0);
  // Without force, a screen the user opened stays, so a new call does not push away a menu. A
  // confirm question is given up once its subject is gone, such as ending a conference that has
  // shrunk to one call.
  if (!force && !call_driven_state(state) && !is_idle_state() && (state != gui_state::confirm || confirm_still_valid()))
    return;
  // While a transfer waits for its target the number entry takes precedence over all the call
  // rules below.
  if (awaiting_transfer_target) {
    if (state != gui_state::edit_number) goto_state(gui_state::edit_number);
    return;
  }
  if ((cc_offered != 0 && cc_waiting == 0 && state != gui_state::calling) ||
      (state == gui_state::terminated && cc_remote_state == "talking")) {
    goto_state(gui_state::call_completion);
    return;
  }
  if (goto_call_state()) return;
  if (handset_off_hook != 0 && !setting_bool(sid::idle_offhook)) {
    goto_fresh_number_entry();
    return;
  }
  awaiting_transfer_target = false;
  transfer_source = channel_iterator();
  load_input_mode();
  gui_state target = home_state;
  int edited = store_ != nullptr ? store_->find_setting(edit_name) : -1;
  // An administrator password prompt returns to the state that asked for it, not to the home
  // state. For a settings reset, confirm_password_step has set that to confirm, whose next display
  // checks the typed text.
  if (state == gui_state::edit && (edited == sid::admin_mode_login || edited == sid::reset_settings)) {
    target = edit_return_state;
  } else {
    // The first identity with a pending realm gets the prompt and ends the search. Further ones
    // have to wait for a later call of this method.
    for (int n = 1; n <= kIdentities; ++n) {
      str realm = setting(aid::auth_tmp_realm, n);
      if (realm.empty()) continue;
      prompt_credentials(home_state, n, realm);
      return;
    }
  }
  if (target != gui_state::idle) TodosWhenPhoneTurnsIdle();
  goto_state(target);
}

void gui_object::DisplayState(bool full, bool now) {
  if (display_disabled()) return;
  if (!now) {
    // The full flag accumulates: if three requests arrive before the timer runs and one of them is
    // full, the single redraw is full. The zero delay moves the drawing out of the caller's code.
    pending_full_redraw = pending_full_redraw || full;
    TIMEOUT_START(next_loop_timer, 0, DisplayStateCbAtNextLoop, 0, this,
                  reinterpret_cast<void*>(static_cast<intptr_t>(handling_key ? 1 : 0)));
    return;
  }
  send_state_step(state, "display");
  bool draw_full = pending_full_redraw || full;
  // Cleared before drawing, so a full redraw requested by the display handler itself is kept for
  // the next pass.
  pending_full_redraw = false;
  if (minibrowser_owns_screen()) {
    display_on_minibrowser(draw_full, false);
    return;
  }
  const gui_state_handlers* h = state_handlers(state);
  if (h != nullptr && h->display != nullptr) h->display(this, draw_full);
}

void gui_object::DisplayStateCbAtNextLoop(void* gui, void* fast_arg) {
  gui_object* g = self(gui);
  bool fast = fast_arg != nullptr;
  // A redraw inside the window is not drawn now but owed to the end of the throttle, so a burst
  // costs one drawing at its start and one at its end.
  if (g->redraw_throttle_timer.armed()) {
    int ms = fast ? kWindowFastMs : g->redraw_throttle_timer.delay();
    TIMEOUT_START(g->redraw_throttle_timer, ms, DisplayStateCbThrottleEnd, 0, g, kRedrawOwed);
    return;
  }
  g->DisplayState(false, true);
  TIMEOUT_START(g->redraw_throttle_timer, fast ? kWindowFastMs : kWindowMs, DisplayStateCbThrottleEnd, 0, g, nullptr);
  // Covers requests that keep moving the throttle end. With key redraws every 60 ms the 100 ms
  // window does not run out, and the repeat still draws after 250 ms.
  TIMEOUT_START(g->redraw_repeat_timer, fast ? kRepeatFastMs : kRepeatMs, DisplayStateCbRepeat, -1, g, nullptr);
}

void gui_object::DisplayStateCbThrottleEnd(void* gui, void* owed) {
  gui_object* g = self(gui);
  // The pointer is a flag tested against null and is not dereferenced.
  if (owed != nullptr) g->DisplayState(false, true);
  g->redraw_repeat_timer.stop();
}

void gui_object::DisplayStateCbRepeat(void* gui, void*) { self(gui)->DisplayState(false, true); }

bool gui_object::is_conference() {
  // Two connected channels count as a conference even when conference_active is 0.
  return conference_active != 0 || count_channels(line_status::connected, false) > 1;
}

bool gui_object::is_idle_state() { return is_idle_state(state); }

bool gui_object::is_idle_state(gui_state s) {
  if (minibrowser_owns_screen()) return false;
  return s == gui_state::idle || (state == gui_state::wizard && wizard_step == kWizardIdleStep);
}

bool gui_object::is_terminated_state() const {
  // A minibrowser message laid over the terminated screen still counts as terminated, because the
  // phone returns there afterwards.
  return state == gui_state::terminated ||
         (state == gui_state::minibrowser_message && message_return_state == gui_state::terminated);
}

bool gui_object::is_non_call_state() { return is_non_call_state(state); }

bool gui_object::is_non_call_state(gui_state s) const {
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
      // Targets 3 to 5 belong to a call: target 4 gives false, targets 2 and 6 give true.
      return volume_target < 3 || volume_target > 5;
    default:
      return false;
  }
}
