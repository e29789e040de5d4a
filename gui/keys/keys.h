#pragma once
// The GUI's keys and LEDs: the keyboard lock's PIN store (the salted PIN
// hash, wrong PINs counted across restarts, the wait without a retry limit
// and the permanent lock), the lock timer, the timers of held keys and the
// on-hook debounce, the function keys' records and flags, and the key
// LEDs as last sent to lid. It owns that state, its flags and timers; what
// it needs of the services (the link to lid, media, SIP, presence, the
// emergency numbers, the key actions) it reads from those it is handed,
// it works on the calls it is handed and changes screens and asks for
// redraws on the state machine it is handed; what it tells and asks the
// components beside and above it (the call features, the function keys'
// actions, the minibrowser, the screens) goes out as keys_events, each
// question with its default answer.
//
// Its operations live in one file per facet:
//   keyboard_lock.cpp  the PIN store and the lock timer
//   leds.cpp           the LED requests and the LED word lists
//   fkey_records.cpp   the key groups' records, key names and slots, and
//                      the settings behind the records
//   led_rules.cpp      each key type's LED from the calls, dialogs and
//                      states, the message LED, the refresh of all LEDs
//   line_activity.cpp  the screen line activity asks for
//   pin_editor.cpp     the PIN editor's modes: unlock, reset, change
//   lock_keys.cpp      the keys the lock lets pass, emergency numbers on
//                      the locked keypad, the PIN editor opened and closed
//   key_entry.cpp      the last key events, the keypad filter, held keys,
//                      the hook switch, translated keys, the press
//   key_mapping.cpp    a server's pictures for the context keys
//   key_dtmf.cpp       key tones, DTMF to the far end, the volume keys
//   key_fallthrough.cpp the keys no screen handled, audio and hook keys,
//                      to the key actions
//   agent_keys.cpp     the call agent keys
//   park_key.cpp       the delay in which park-key presses are refused
//   fkey_type_names.*  the type words of the keys' settings
//   key_names.*        key names, fixed keys' settings, LED records
//   line_keys.cpp      the function key a call is bound to
//   key_events.cpp     notifications, presence and call progress on keys
//   key_questions.cpp  the questions raised on the events
//   key_call_answers.cpp what the calls tell and ask the keys

#include <cstdint>

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/records.h"
#include "core/smap.h"
#include "core/str.h"
#include "fkeys/fkey_definition.h"
#include "fkeys/key_host.h"
#include "gui/audio/audio_events.h"
#include "gui/base/services.h"
#include "gui/display/display_events.h"
#include "gui/edit/edit_events.h"
#include "gui/calls/calls_events.h"
#include "gui/keys/key_records.h"
#include "gui/keys/keys_events.h"
#include "gui/keys/led_names.h"
#include "gui/state/gui_state.h"
#include "settings/setting_ids.h"

class CallListsUtils;
class KeyHandler;
struct identity_state;
class fkey_definition_host;
class gui_audio;
class gui_calls;
class gui_display;
class gui_edit;
class gui_identities;
class gui_state_machine;
class PhoneStateConditions;
class settings;
struct line_status;

class gui_keys;

// The keys' answers to the text entry (the multi-tap back step, the last
// two key events, the PIN check, a key's identity text), to the audio (a
// headset key pressed) and to the display (the remote key records reset),
// each subscribed for the keys' lifetime (keys_*_answers.cpp).
class keys_edit_answers final : public edit_events {
 public:
  keys_edit_answers(gui_keys& keys, gui_edit& edit);
  void multitap_back() override;
  void last_keys(edit_key_pair& keys) override;
  void pin_check(const str& typed, bool& right) override;
  void fkey_identity_text(int key, str& text) override;

 private:
  gui_keys& keys_;
  edit_events_registration registration_;
};
class keys_audio_answers final : public audio_events {
 public:
  keys_audio_answers(gui_keys& keys, gui_audio& audio);
  void headset_key(const str& key) override;

 private:
  gui_keys& keys_;
  audio_events_registration registration_;
};
class keys_display_answers final : public display_events {
 public:
  keys_display_answers(gui_keys& keys, gui_display& display);
  void remote_keys_reset() override;

 private:
  gui_keys& keys_;
  display_events_registration registration_;
};

class gui_keys {
 public:
  static constexpr int kLeds = 139;
  static constexpr int kFkeys = 138;
  static constexpr int kRemoteKeys = 150;
  static constexpr int kFixedFkeys = 42;
  // LED states as sent: off, on, blink, fast blink, slow blink.
  static constexpr int kLedOff = 0;
  static constexpr int kLedOn = 1;
  static constexpr int kLedBlink = 2;
  static constexpr int kLedFastBlink = 3;
  static constexpr int kLedSlowBlink = 4;
  // Colour numbers of the request.
  static constexpr int kLedRed = 0;
  static constexpr int kLedGreen = 1;
  static constexpr int kLedOrange = 2;
  static constexpr int kLedGreenOrange = 5;

  // The identities give their addresses and records; the audio the device
  // in use, the synthesiser and the speaker; the display its light, the
  // soft keys shown and the context keys' pictures; the text entry the PIN editor's fields, the typed text and the input mode;
  // the calls their channels, the hook, what a key does to a call and the
  // call lists' missed calls. The keys no screen handled go to the key
  // actions with `key_actions`; key definitions load with `fkey_actions`.
  gui_keys(gui_settings_view& settings, gui_services& services, gui_state_machine& machine,
           gui_identities& identities, gui_audio& audio, gui_display& display, gui_edit& edit, gui_calls& calls,
           CallListsUtils& call_lists, const key_host& key_actions, fkey_definition_host& fkey_actions);
  gui_keys(const gui_keys&) = delete;
  gui_keys& operator=(const gui_keys&) = delete;

  // ---- The PIN store and the lock timer (keyboard_lock.cpp) ----
  // Stored as keyboard_lock_pw once too many wrong PINs were typed.
  static constexpr char kPermanentLockMarker[] = "*PERMANENTLY*";
  // The lock timer ran out: `secs` 0 for the held "*" key (locks, or asks
  // for the PIN when locked), else the idle time (locks on the idle screen).
  void keyboard_lock_timeout(intptr_t secs);
  // The lock timer's callback: `keys` is the keys, `secs` the seconds above.
  static void keyboard_lock_due(void* keys, void* secs);
  // The PIN check: counts the try; with max_pin_retry the last wrong one
  // locks for good, without it the phone waits after the tenth.
  bool check_pin(const str& typed);
  // The PIN check without a retry limit: false while the phone waits.
  bool check_pin_with_wait(const str& typed);
  bool keyboard_permanently_locked();
  // The PIN as kept in keyboard_lock_pw: a salted, iterated hash.
  static str hash_pin(const str& pin);
  bool pin_matches(const str& typed);
  int stored_pin_length();
  void store_pin(const str& pin);
  void store_lock(bool on);
  void set_lock_off();
  void lock_permanently();
  int pin_retry_limit();
  int min_pin_length();
  // The wrong-PIN count across restarts back to none.
  void clear_pin_tries();
  // A count kept in a file of its own (0 when there is none).
  static int read_count_file(const char* path);
  static void write_count_file(const char* path, int n);

  // ---- The PIN editor's modes (pin_editor.cpp) ----
  // The typed PIN in the editor's mode; true when the editor is done.
  bool pin_entered(const str& typed);
  bool pin_unlock(const str& typed);
  // The SIP password of the active line resets a permanent lock.
  bool pin_reset(const str& typed);
  bool pin_change(const str& typed);
  // Ends the entry when the PIN just typed locked the keypad for good.
  bool leave_if_permanently_locked();
  // A PIN that check_pin refused: the editor says so and stays open,
  // unless the keypad is now locked for good (then true, as the mode ends).
  bool pin_refused();
  // " at least N digits" after the new PIN's title; empty without a minimum.
  str pin_length_hint();

  // ---- The lock's key filter and the PIN editor (lock_keys.cpp) ----
  static bool is_confirm_or_cancel_key(const str& key);
  static bool is_pin_edit_key(const str& key);
  // F1 to F4 as the key entry maps them: the idle direct keys or the soft
  // key shown at that place.
  str lock_mapped_key(const str& key);
  // 0 when the key passes the lock; with `pin_entry` a refused key may open
  // the unlock question.
  int keyboard_lock_filter_key(const str& key, bool pin_entry);
  bool locked_emergency_dial(const str& key);
  void update_keyboard_lock(bool unlock);
  void start_pin_entry();
  void start_new_pin_entry(bool unlock_after);
  void open_pin_editor();
  void end_pin_entry(bool press_onhook);

  // ---- Key entry (key_entry.cpp) ----
  // The key as the log shows it: digits are not logged.
  static const char* logged_key(const str& key);
  // One key event, kept as the last (and then the previous) key event.
  bool on_key(const str& key, bool pressed, bool keypad);
  // A keypad event to drop: a second press while a key is down, a release
  // of another key, a second navigation key within navikey_event_time_limit.
  bool key_filtered_by_keypad(const str& key, bool pressed);
  // The "*" key: a hold of 1 s cycles the text-entry mode, of 3 s (in idle
  // or locked) locks or unlocks the keyboard, and the key acts at its
  // release. Returns 1 to stop with false, 0 to go on; `as_press` is set
  // when the event counts as a press from here on.
  int held_star_key(bool pressed, bool locked, int lock_secs, bool& as_press);
  // The rest of a key event's path: the keypad filter, the keys a
  // connected emergency call refuses, key tones, the held keys, the lock,
  // the hook switch, the soft keys, translated keys, then the press.
  bool OnKeyWithoutKeyTracking(const str& key, bool pressed, bool keypad);
  // ONHOOK and OFFHOOK; with `handled` the key ends here with the result.
  bool hook_key(const str& key, bool& handled);
  // The last step of a press: the minibrowser, the function-key
  // definitions and the current state's key handler.
  bool deliver_press(const str& key);
  // The key a press of a key without a fixed-key definition stands for;
  // empty when consumed.
  str translate_key(const str& key);
  bool opens_settings(const str& key);
  void toggle_settings_screen();
  // The held keys' timers: CANCEL (F_ABORT), DND (on the current
  // identity), "#" (F_BACK and "."), and the on-hook debounce.
  static void abort_key_timeout(void* keys, void*);
  static void dnd_key_timeout(void* keys, void*);
  static void hash_key_timeout(void* keys, void*);
  static void onhook_delay_timeout(void* keys, void*);
  // The held "*" key's "EditMode" timer: the text-entry mode changes.
  static void edit_mode_timer_fired(const str& name, TimerManager* manager);

  // ---- Context keys (key_mapping.cpp) ----
  // A key_mapping document of a call: up to four pictures for F1..F4.
  void if_key_mapping(const str& call_id, const str& body);
  // The call's pictures on the soft-key row; returns whether they show.
  int set_context_key_labels(const line_status& channel);

  // ---- Key tones, DTMF and the volume keys (key_dtmf.cpp) ----
  // A dial key's local tone; in a call, the key's digits (or a dtmf/ivr
  // function key's) to the far end at the key's release.
  void key_tone_and_dtmf(const str& key, bool pressed);
  // A volume key opens the volume screen on the volume of the device used.
  void update_audio_after_key(const str& key);

  // ---- Keys no screen handled (key_fallthrough.cpp) ----
  bool unhandled_key(const str& key);
  // An audio key, by name, on the key actions: what it took; a key that
  // lifts the hook.
  int audio_key(const str& key);
  void off_hook_key(const str& key);

  // ---- Call agent keys (agent_keys.cpp) ----
  // A call_agent function key; refused without feature-key synchronisation.
  bool handle_fkey_call_agent(const str& key);
  // An agent key name to the next agent state; false when it changes none.
  bool handle_agent_key(const str& name);

  // ---- The park key's delay (park_key.cpp) ----
  // Park-key presses are refused for fkey_delay_timeout seconds (at most
  // two weeks).
  void start_ignoring_park_key();
  // Presses of the park key are taken again.
  void stop_ignoring_park_key();
  static void park_key_ignore_timeout(void* keys, void*);

  // ---- Line keys (line_keys.cpp) ----
  // The first word of the key's identity text as a number.
  int fkey_identity_number(int key);
  // A "button" key whose remote key record seizes the line.
  bool fkey_seizes_line(int key);
  // The line key of a call to or from these addresses, -1 when none.
  int find_line_key(const str& remote_uri, const str& local_uri);
  int identity_number_for_uri(int index, const str& user, const str& host);
  // A "dest" key that dials this user at this host.
  bool dest_key_matches(int key, const str& user, const str& host);
  int find_function_key_for_uri(const str& uri, const str& fallback, const str& local_uri);
  int free_line_key();
  int find_fkey_by_type_and_uri(const str& type, const str& uri);
  // The shared-line key (P1..P12) whose address is `uri`, as its number.
  str shared_line_uris(const str& uri);

  // ---- Key notifications (key_events.cpp) ----
  // The header lines of a NOTIFY body part by name.
  static smap<str, str> notify_part_headers(const str& part);
  // True when the notification applied to the key.
  bool offer_notify(FkeyDefinition& definition, const xml_tree& body, const smap<str, str>& headers);
  void if_fkey_notify(const xml_tree& body, const str& part);
  void if_presence(const str& basic, const str& entity, const str& activity, const str& user_input);
  // The boss/admin key watching `uri` for identity index `identity`, -1.
  int if_bossadmin_key(int identity, const str& uri);
  void IfOcsBossAdminState(int key, int code);
  // A calling channel's 199 report (`event` false: the far end is shown).
  void InterfaceCallProgress(const str& id, bool event);

  // ---- LEDs (leds.cpp) ----
  // With `remember`, an unchanged state and colour are not sent again.
  void set_led(int index, int state, int colour, bool remember);
  // A state word (presence text, phone-state name) to LED state and colour
  // by the led_* word-list settings.
  void state_text_led(const str& text, int& state, int& colour);
  // `word` is one of the blank-separated words of `words`.
  static bool in_word_list(const str& words, const str& word);

  // ---- Function-key records (fkey_records.cpp) ----
  // The record standing for a missing key; compare by address.
  FkeyDefinition* invalid_fkey();
  FkeyDefinition* get_fkey(int index, int group);
  // The record itself: a function key of group 0 or a fixed key's
  // (key_groups.cpp); the last fixed record for a bad index.
  FkeyDefinition& get_fkey_definition(int index, int group);
  int key_to_fkey_index(const str& key, int& group);
  // Key slot 0..178 to index and group (group 7, -1 for other slots).
  static int fkey_slot_to_index(int slot, int& group);
  // The setting that holds a record's text; `element` the array index or
  // -1 for scalar settings; -1 when the record has none.
  static int fkey_setting_id(int index, int group, int& element);
  str fkey_setting_text(int index, int group);
  void set_fkey_setting_text(int index, int group, const str& text);
  bool fkey_setting_has_macro(int index, int group);
  bool is_shared_line(int identity);
  str fkey_value(int index);
  str fkey_identity_text(int index);
  bool fkey_store(int index, int group, str& type, str& state, list<str>& variables, list<str>& arrays);

  // ---- The LED rules per key type (led_rules.cpp, line_activity.cpp) ----
  // Named modes and colours as the minibrowser's documents give them.
  void set_led_by_name(int index, const str& mode, const str& colour);
  // The monitored state of a function key, idle outside 0..137.
  monitor_state fkey_monitor_state(int index) const;
  // Function key `index`'s (0-based) monitored dialog drops to none; keys
  // outside the keys are ignored.
  void clear_key_dialog_state(int index);
  // The message LED's mode and colour from the phone's state.
  void message_led_state(bool ringing, int& state, int& colour);
  int led_state_of_key(int index, FkeyDefinition& record, int& colour, bool& ringing);
  int button_key_led(int index, int& colour, bool& ringing);
  int mult_key_led(int index, int& colour, bool& ringing);
  int dest_key_led(int index, int& colour, bool& ringing);
  bool keyevent_key_lit(int index, int& colour);
  int call_agent_key_led(const str& value);
  int line_key_led(int index, int& colour, bool& ringing);
  // Every LED off (`all_off`), else each key's and the message LED as the
  // rules give them; then the screen line activity asks for.
  void set_leds(bool all_off);
  // Dialog while the monitored-calls list has entries, else Idle;
  // `changed` when its number of entries changed.
  gui_state line_key_led_state(bool& changed);

  str setting(sid::setting_name id) { return settings_.setting(id); }
  str setting(aid::array_setting_name id, int index) { return settings_.setting(id, index); }
  bool setting_bool(int id, int index = -1) { return settings_.setting_bool(id, index); }
  // The identity outgoing calls use, 1..12.
  int current_identity_number() { return settings_.current_identity() + 1; }
  // The key names' settings as the current screen reads them (key_names.h).
  bool is_function_key(const str& key);
  bool fixed_key_is_configured(const str& key);
  void fixed_key_definition(const str& key, str& type, str& value);
  str fkey_type(int index);

  // What the keys ask of the components beside and above them.
  keys_event_list events;

  // ---- State ----
  // The keyboard lock and the PIN editor.
  timeout keyboard_lock_timer;
  int pin_editor_open = 0;
  int new_pin_entry = 0;  // the new PIN unlocks once it is stored
  int pin_tries = 0;
  // Without max_pin_retry: no PIN is checked before this time (clock ms).
  int64_t pin_wait_until_ms = 0;
  str first_new_pin;  // the new PIN until it is typed again
  bool emergency_dialled = false;  // the locked keypad dialled an emergency number
  gui_state pin_return_state = gui_state::unset;  // where unlocking returns to
  gui_state return_state = gui_state::menu;  // where HELP's menu and the volume screen return to
  // Key entry: the last two key events, the keypad's bounce filter (the
  // last accepted key, whether it is still down and when it went down),
  // a key being handled for the device link and what it was, the soft
  // keys' names by id.
  key_event_record last_key;
  key_event_record previous_key;
  struct keypad_filter_state {
    str key;
    bool down = false;
    bool started = false;
    gui_time pressed;
  };
  keypad_filter_state keypad_filter;
  bool handling_key = false;
  int key_is_function_key = 0;  // the key being handled is F1..F5
  bool key_from_softkey = false;  // set while a key from a soft key (F1..F4) is handled
  str context_key_texts[4];  // the context keys' map texts
  str pending_dtmf_key;       // a key tone waiting for the synthesiser
  gui_time dtmf_key_pressed;  // when the DTMF key went down
  // Held keys and the on-hook debounce.
  bool star_locked_press = false;  // a "*" press came while locked
  str edit_mode_timer_name;        // the running "EditMode" timer
  timeout cancel_hold_timer;
  timeout dnd_hold_timer;
  timeout hash_hold_timer;
  timeout onhook_delay_timer;
  int onhook_delivered = 0;
  // The LEDs as last sent.
  int led_states[kLeds] = {};
  int led_params[kLeds] = {};
  int leds_initialised = 0;
  // Function keys: the line activity the LEDs follow, the key calls.
  int line_activity_entries = 0;  // entries of the monitored-calls list
  gui_state line_activity_state = gui_state::idle;  // what line activity asked for last
  bool monitor_state_switched = false;  // line activity opened the list
  bool p2t_active = false;
  bool intercom_pending = false;
  bool settings_applied = false;
  bool expansion_keys_set_up = false;
  int expansion_module_count = 0;  // expansion modules lid reported
  str expansion_module_type;  // their version text, set once
  int call_from_fkey = 0;
  // The message LED's conditions; null until the phone hands them in.
  PhoneStateConditions* message_led_conditions = nullptr;
  int ignore_park_key = 0;
  timeout ignore_park_key_timer;  // ends the refusal of park-key presses
  str barge_in_key;  // the shared-appearance key waiting for the barge-in answer
  // The function keys' records and the dialog subscriptions they hold.
  FkeyDefinition fkeys[kFkeys];
  FkeyDefinition fixed_fkeys[kFixedFkeys];
  list<SubscriptionKey> key_subscriptions;
  // The keys a server drives, and the shared lines and monitored dialogs.
  fkey_remote_state fkey_remote_states[kRemoteKeys];
  key_dialog_state key_dialog_states[kFkeys];

 private:
  // The PIN editor's mode and title, and its typed text emptied, in the
  // text entry's fields (pin_editor.cpp).
  void set_pin_editor_mode(const str& mode, const str& title);
  void clear_pin_text();
  // Starts the held "*" key's timer; returns its name (key_entry.cpp).
  str start_edit_mode_timer();
  // The lock fell after idle time: the idle screen (keyboard_lock.cpp).
  void show_idle_screen();
  // The questions of keys_events with their default answers
  // (key_questions.cpp).
  bool document_shown();
  bool redirect_key_lit(const str& target, int index);
  bool auto_answer_key_lit(const str& value);
  bool screen_takes_key(const str& key);
  bool function_key_takes(const str& key, bool pressed);
  str dial_uri(const str& text, int identity);
  int conference_mode();
  int menu_origin();

  gui_settings_view& settings_;
  gui_services& services_;
  gui_state_machine& machine_;
  gui_identities& identities_;
  gui_audio& audio_;
  gui_display& display_;
  gui_edit& edit_;
  gui_calls& calls_;
  CallListsUtils& call_lists_;
  key_host key_actions_;
  fkey_definition_host& fkey_actions_;
  // Built last: they read the state above.
  keys_edit_answers edit_answers_{*this, edit_};
  keys_audio_answers audio_answers_{*this, audio_};
  keys_display_answers display_answers_{*this, display_};

  // What the calls tell the keys and ask of their records: a park done,
  // the context keys, keys pressed for them, a key tone that waited, the
  // line keys and shared lines, agent keys (key_call_answers.cpp).
  class calls_answers final : public calls_events {
   public:
    explicit calls_answers(gui_keys& keys) : keys_(keys) {}
    void park_ended() override;
    void context_keys_due(const line_status& channel) override;
    void key_pressed(const str& key, bool down) override;
    void waiting_key_tone_due() override;
    void shared_line(int identity, bool& shared) override;
    void function_key_count(int& count) override;
    void fkey_identity_text(int key, str& text) override;
    void line_key_dialog_state(int key, monitor_state& state) override;
    void find_line_key(const str& remote_uri, const str& local_uri, int& key) override;
    void call_from_fkey(bool& from_fkey) override;
    void agent_key(const str& name, bool& handled) override;

   private:
    gui_keys& keys_;
  };
  calls_answers calls_answers_{*this};
  calls_events_registration calls_subscription_;
};

// Registers the keys behind the screens (key_states.cpp).
class gui_screen_stack;
void register_key_states(gui_screen_stack& stack, gui_keys& keys);
