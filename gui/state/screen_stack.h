#pragma once
// The screen stack: what each GUI state's screen does, registered by the
// component that owns the state (each component's register_*_states()).
// The state machine calls the handlers of the state it is in; a state
// nobody registered has no screen, and its keys are not handled. The
// calls, the text entry and the screens register here too what the
// machine asks of them (register_*_answers()); an answer nobody gave is
// that of a phone without them.
//
// Lifetime: the handlers hold references to their component; the GUI that
// owns the stack owns the components, and registers them once they are
// built.

#include <functional>

#include "core/list.h"
#include "core/str.h"
#include "gui/state/gui_state.h"

// One state's screen; a missing handler does nothing. A screen without a
// key handler leaves every key to the keys' own actions.
struct gui_screen_handlers {
  std::function<bool(const str& key)> key = nullptr;  // true when the screen used the key
  std::function<void()> user_input = nullptr;
  std::function<void()> leave = nullptr;
  std::function<void()> enter = nullptr;
  std::function<void(bool full)> display = nullptr;
};

// The document over the screen (the minibrowser's): while it owns the
// screen, a state's own screen is neither entered nor drawn.
struct gui_screen_overlay {
  std::function<bool()> owns_screen = nullptr;
  std::function<void()> refresh = nullptr;
  // The document is suspended; it stays on the browser's stack.
  std::function<void()> suspend = nullptr;
  std::function<void(bool full)> display = nullptr;
};

// What a component does around every state change; a missing step does
// nothing. Watchers run in the order they were added.
struct gui_state_watch {
  // After the old state's screen left.
  std::function<void(gui_state old)> left = nullptr;
  // The new state is set; its screen is entered next.
  std::function<void(gui_state target, gui_state old)> entering = nullptr;
  // After the new state's screen entered, its DTMF mode was sent and its
  // redraw was asked for.
  std::function<void(gui_state target)> entered = nullptr;
};

// The call states the best-state rules ask about; the values are the
// calls' own (line_status::call_state_e).
enum class gui_call_kind : int {
  connected = 0,
  holding = 1,
  on_hold = 2,
  ringing = 4,
  closed = 5,
  offhook = 6,
  calling = 7,
  ringback = 8,
  auto_redial = 9,
};

// What the state machine asks of the calls, registered by them; a missing
// answer is that of a phone without calls.
struct gui_call_answers {
  std::function<bool()> has_channels = nullptr;
  std::function<bool(gui_call_kind a)> has_channel = nullptr;
  // A channel in either state.
  std::function<bool(gui_call_kind a, gui_call_kind b)> has_either_channel = nullptr;
  std::function<int()> talking_channels = nullptr;
  // Ended channels go once the calls talk again.
  std::function<void()> delete_closed_channels = nullptr;
  std::function<int()> handset_off_hook = nullptr;
  std::function<void()> terminate_all_channels = nullptr;
  // A new channel for a fresh number entry; false when none could be had.
  std::function<bool()> allocate_fresh_channel = nullptr;
  // A transfer waits for its target; end_transfer: no longer, and its
  // source is forgotten.
  std::function<bool()> awaiting_transfer_target = nullptr;
  std::function<void()> end_transfer = nullptr;
  // A call-completion offer is pending, and the call it offers waits.
  std::function<int()> cc_offered = nullptr;
  std::function<int()> cc_waiting = nullptr;
};

// What the state machine asks of the text entry, registered by it; a
// missing answer is that of an entry that edits nothing.
struct gui_entry_answers {
  // The input mode read again from its setting.
  std::function<void()> load_input_mode = nullptr;
  // The Edit screen edits the admin login or the settings reset, and the
  // state it returns to.
  std::function<bool()> editing_login_or_reset = nullptr;
  std::function<gui_state()> edit_return_state = nullptr;
  // The realm identity 1..12 waits to be given credentials for ("" none),
  // and the prompt for them, which returns to `back`.
  std::function<str(int identity)> auth_realm = nullptr;
  std::function<void(gui_state back, int identity, const str& realm)> prompt_credentials = nullptr;
};

// What the state machine asks of the screens, registered by them; a
// missing answer is 0.
struct gui_screen_answers {
  // The logon wizard's step, and the level Change_volume adjusts (0..9).
  std::function<int()> wizard_step = nullptr;
  std::function<int()> volume_target = nullptr;
};

// The keys' side: what they do with a key the screen left (true when
// used), and whether a key is being handled now (the redraw comes sooner).
struct gui_screen_keys {
  std::function<bool(const str& key)> unhandled = nullptr;
  std::function<bool()> handling = nullptr;
};

class gui_screen_stack {
 public:
  static constexpr int kStates = 32;

  gui_screen_stack() = default;
  gui_screen_stack(const gui_screen_stack&) = delete;
  gui_screen_stack& operator=(const gui_screen_stack&) = delete;

  // Gives the state its screen; a later registration replaces it. False
  // for a value that is no state (gui_state::unset).
  bool register_state(gui_state s, gui_screen_handlers screen);
  // Null for a state nobody registered.
  const gui_screen_handlers* handlers(gui_state s) const;

  void watch_states(gui_state_watch watch) { watches_.push_back(std::move(watch)); }
  void notify_left(gui_state old) const;
  void notify_entering(gui_state target, gui_state old) const;
  void notify_entered(gui_state target) const;

  // The keys; without them a key the screen left is not used.
  void set_keys(gui_screen_keys keys) { keys_ = std::move(keys); }
  bool unhandled_key(const str& key) const { return keys_.unhandled && keys_.unhandled(key); }
  bool handling_key() const { return keys_.handling && keys_.handling(); }

  // Whether drawing is off (the display's); on until one is set.
  void set_display_disabled(std::function<bool()> disabled) { display_disabled_ = std::move(disabled); }
  bool display_disabled() const { return display_disabled_ && display_disabled_(); }

  // The calls' answers; none until they are set.
  void set_call_answers(gui_call_answers answers) { calls_ = std::move(answers); }
  const gui_call_answers& call_answers() const { return calls_; }
  // The text entry's answers; none until they are set.
  void set_entry_answers(gui_entry_answers answers) { entry_ = std::move(answers); }
  const gui_entry_answers& entry_answers() const { return entry_; }
  // The screens' answers; none until they are set.
  void set_screen_answers(gui_screen_answers answers) { screen_answers_ = std::move(answers); }
  const gui_screen_answers& screen_answers() const { return screen_answers_; }

  // The document over the screen; none until one is set.
  void set_overlay(gui_screen_overlay overlay) { overlay_ = std::move(overlay); }
  bool overlay_owns_screen() const { return overlay_.owns_screen && overlay_.owns_screen(); }
  void overlay_refresh() const;
  void overlay_suspend() const;
  void overlay_display(bool full) const;

 private:
  gui_screen_handlers screens_[kStates];
  bool registered_[kStates] = {};
  gui_screen_overlay overlay_;
  list<gui_state_watch> watches_;
  gui_screen_keys keys_;
  gui_call_answers calls_;
  gui_entry_answers entry_;
  gui_screen_answers screen_answers_;
  std::function<bool()> display_disabled_ = nullptr;
};
