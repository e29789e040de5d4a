#pragma once
// What the configurable keys do: the names and settings of the function
// and fixed keys, running a key definition as its identity, speed dials,
// and the periodic audio and LED refreshes. It works on the key records
// and flags of the keys it is handed and on the components below it (the
// calls among them, on which it answers, holds, retrieves and dials);
// what it needs to know of the call features, the dialling and the action
// URLs beside it it asks as question events, and what it asks of them, the
// screens and the minibrowser to do it raises as events.
//
// Its operations live in one file per facet:
//   names.cpp              key names, fixed keys' definitions, identities
//   speed.cpp              speed-dial keys
//   setup.cpp              the key records set up from their settings, and
//                          the subscriptions they share
//   actions.cpp            a key's press and release to its type's handler,
//                          "url" and "dtmf" keys, action URLs
//   bound_calls.cpp        the number entry opened on a key's call
//   binding_keys.cpp       keys that bind calls: lines, destinations,
//                          shared appearances, park orbits, the recorder
//   keyevent.cpp           "keyevent" keys, forwarding, automatic answer,
//                          conference and transfer keys
//   remote.cpp             keys a server drives, line seizes and shared
//                          appearances' states
//   controller_timers.cpp  the audio and LED refresh timers
//   fkey_actions_events.cpp  the questions asked as events
//   fkey_call_answers.cpp  what the calls ask of the key definitions

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"
#include "core/records.h"
#include "gui/base/selection_list.h"
#include "gui/base/services.h"
#include "gui/audio/audio.h"
#include "gui/calls/calls.h"
#include "gui/edit/edit_events.h"
#include "gui/fkey_actions/fkey_actions_events.h"
#include "gui/identities/identities.h"
#include "gui/keys/keys.h"
#include "gui/state/gui_state.h"
#include "gui/state/state_machine.h"
#include "fkeys/fkey_host.h"
#include "settings/setting_ids.h"

class FkeyDefinition;
class gui_edit;
class gui_fetch;
class settings;

class gui_fkey_actions {
 public:
  using channel_iterator = list<line_status>::iterator;
  static constexpr int kIdentities = 12;
  static constexpr int kFkeys = gui_keys::kFkeys;
  static constexpr int kRemoteKeys = gui_keys::kRemoteKeys;

  // The key definitions load on `definitions`; the keys hold
  // the records, flags and subscriptions the actions work on; the state
  // machine the screen; the identities their addresses and the
  // forwarding's load state; the audio the intercom device; the text entry
  // the typed number and the Edit state's fields; the calls their
  // channels, the transfer's and park's marks; the fetches fetch a "url"
  // key's address; the services give the SIP stack, the media and the
  // replacement plan. All outlive the component.
  gui_fkey_actions(fkey_definition_host& definitions, gui_settings_view& settings, gui_services& services,
                   gui_state_machine& machine, gui_identities& identities, gui_audio& audio, gui_edit& edit,
                   gui_calls& calls, gui_keys& keys, gui_fetch& fetch)
      : definitions_(definitions),
        settings_(settings),
        services_(services),
        machine_(machine),
        identities_(identities),
        audio_(audio),
        edit_(edit),
        calls_(calls),
        keys_(keys),
        fetch_(fetch),
        calls_subscription_(calls.events, calls_answers_) {}
  gui_fkey_actions(const gui_fkey_actions&) = delete;
  gui_fkey_actions& operator=(const gui_fkey_actions&) = delete;

  // The identity outgoing calls use, 1..12.
  int current_identity_number() { return identities_.current_identity() + 1; }

  // ---- Key names and identities (names.cpp) ----
  // P1..P12 give 0..11, EK1..EK126 give 12..137; -1 for other names.
  static int parse_fkey_index(const str& key);
  bool is_function_key(const str& key);
  // The type and value words of a fixed key's definition setting.
  void fixed_key_definition(const str& key, str& type, str& value);
  bool fixed_key_is_configured(const str& key);
  str fkey_type(int index);
  int parse_led_key(const str& text);
  int fkey_identity(int index, int group);
  void set_fkey_identity(int index, int group, int identity);
  // event: 0 press, 1 release, 2 notification
  bool run_fkey_action_as_identity(FkeyDefinition& definition, int event);

  // ---- Speed dials (speed.cpp) ----
  bool handle_fkey_speed(const str& key);

  // ---- Key records and subscriptions (setup.cpp) ----
  void SetupKey(int index, int group);
  void subscribe_expansion_keys(int from_settings);
  void release_key_subscription(const FkeyDefinition& definition, FkeyDefinition* record);
  void unsubscribe_key(const FkeyDefinition& record);
  // Completes a key's subscription for the SIP stack: the target as the
  // dial URI of the key's identity.
  void complete_key_subscription(FkeyDefinition& definition);
  void load_event_list_entry(FkeyDefinition& record, int index, const str& text);

  // ---- Press and release (actions.cpp) ----
  bool handle_fkey(const str& key, bool pressed);
  bool handle_fkey_xml(const str& key, bool pressed);
  bool handle_fkey_url(const str& key, bool pressed);
  bool handle_fkey_dtmf(const str& key);
  // Sends an action URL, its "$" query values filled in.
  void post_action_url(const WebUri& uri);

  // ---- Number entry on a key's call (bound_calls.cpp) ----
  void start_dialing_on_channel(channel_iterator channel, const str& number);

  // ---- Keys that bind calls (binding_keys.cpp) ----
  void handle_line_key_channel(channel_iterator channel);
  bool handle_fkey_line(const str& key);
  bool handle_fkey_dest(const str& key);
  bool dial_fkey_target(int index, const str& type, const str& target, const str& identity_text);
  bool handle_fkey_mult(const str& key);
  // The user's answer to the barge-in question of a shared-appearance key.
  void barge_in_answered(bool yes);
  // The channel of a call on a shared line of the identity 1..12; end when
  // the seized appearance belongs to another identity.
  channel_iterator shared_line_channel(int identity);
  bool park_call();
  bool handle_fkey_orbit(const str& key);
  void send_record_event(const str& call_id, bool on);
  bool handle_fkey_recorder(const str& key);

  // ---- Key events and feature keys (keyevent.cpp) ----
  bool handle_fkey_keyevent(const str& key);
  bool handle_fkey_conference(const str& value);
  bool handle_fkey_transfer(const str& value);
  bool redirect_status(const str& target, const str& identity_text, int& state_setting, int& number_setting,
                       int& identity_index);
  bool handle_fkey_redirect(const str& target, const str& identity_text, int index, bool force);
  // The Edit state for the forwarding target stored under `setting_name`.
  void open_redirect_target_editor(const str& setting_name);
  void redirect_ringing_calls();
  bool handle_fkey_auto_answer(const str& value);
  bool redirect_key_active(const str& target, int index);
  bool auto_answer_key_active(const str& value);

  // ---- Keys a server drives (remote.cpp) ----
  // The header lines a remote key's call takes from its URI's headers
  // part: allowed names only, values without control characters.
  static str remote_call_headers(const str& uri_headers);
  bool handle_fkey_button(const str& key);
  void send_button_event(int record, int identity_index, int flag);
  void if_x_buttons(const str& identity, const str& from, const str& body);
  void if_line_seize(const str& call_id, bool active);
  void if_shared_line_state(const str& key, const str& appearance, const str& state_text);

  // What the actions ask of and tell the components beside and above them.
  fkey_actions_event_list events;

  // ---- Refresh timers (controller_timers.cpp); the timers' data is the component ----
  static void audio_controller_timer(const str& name, TimerManager* manager);
  static void led_controller_timer(const str& name, TimerManager* manager);
  // The name the audio refresh runs under, for timers that join its passes.
  void set_refresh_timer_name(const str& name) { refresh_timer_name_ = name; }
  const str& refresh_timer_name() const { return refresh_timer_name_; }

 private:
  bool pickup_monitored(int index);
  void answer_from_key(channel_iterator channel);
  // The text entry's typed text and its cursor (bound_calls.cpp).
  void set_edit_text(const str& text, int cursor);
  // The channel calls `target` from the current identity (binding_keys.cpp).
  void attempt_call(channel_iterator channel, const str& target);

  // The answers of the question events (fkey_actions_events.cpp): the
  // empty text or false when no subscriber gives one.
  str make_dial_uri(const str& text, int identity);
  str make_call_uri(const str& number, int identity);
  str redirect_always_target(int identity);
  bool redirect_always_active(int identity);
  bool redirect_call(const str& call_id, const str& reason, const str& local_uri, int identity);
  bool key_on_multicast(const str& key);
  WebUri replace_query_variables(const WebUri& uri);
  bool blind_transfer_channel(channel_iterator* channel, const str& target);

  fkey_definition_host& definitions_;
  gui_settings_view& settings_;
  gui_services& services_;
  gui_state_machine& machine_;
  gui_identities& identities_;
  gui_audio& audio_;
  gui_edit& edit_;
  gui_calls& calls_;
  gui_keys& keys_;
  gui_fetch& fetch_;
  str refresh_timer_name_;

 public:
  // The key actions' answers to the text entry (whether a key is a
  // function key, its action on a press, its type), subscribed for the
  // component's lifetime, and to the selection list (the refresh key's
  // timer, which the by-second redraw joins), subscribed by its owner
  // for as long as both live (fkey_edit_answers.cpp, fkey_list_answers.cpp).
  class edit_answers final : public edit_events {
   public:
    edit_answers(gui_fkey_actions& actions, gui_edit& edit);
    void is_function_key(const str& key, bool& is_one) override;
    void function_key_pressed(const str& key, bool& used) override;
    void fkey_type(int key, str& type) override;

   private:
    gui_fkey_actions& actions_;
    edit_events_registration registration_;
  };
  class list_answers final : public selection_list_events {
   public:
    list_answers(gui_fkey_actions& actions, SelectionListCtx& list);
    void redraw_anchor(const timeout*& anchor) override;

   private:
    gui_fkey_actions& actions_;
    event_subscription<selection_list_events> registration_;
  };

 private:
  edit_answers edit_answers_{*this, edit_};
  // What the calls ask of the key definitions: a key's type, whether a key
  // is a function key or a configured fixed key and its definition, a
  // function key pressed; a call on a line key refreshes the LEDs
  // (fkey_call_answers.cpp).
  class calls_answers final : public calls_events {
   public:
    explicit calls_answers(gui_fkey_actions& actions) : actions_(actions) {}
    void line_key_call_allocated() override;
    void fkey_type(int key, str& type) override;
    void is_function_key(const str& key, bool& is_fkey) override;
    void fixed_key_is_configured(const str& key, bool& configured) override;
    void fixed_key_definition(const str& key, str& type, str& value) override;
    void function_key_pressed(const str& key, bool& handled) override;

   private:
    gui_fkey_actions& actions_;
  };
  calls_answers calls_answers_{*this};
  calls_events_registration calls_subscription_;
  // What the keys hand the key actions: an action URL, a button event, a
  // definition to run, a function key; whether a forwarding or auto-answer
  // key is lit (fkey_key_answers.cpp).
  class keys_answers final : public keys_events {
   public:
    keys_answers(gui_fkey_actions& actions, gui_keys& keys);
    void action_url_posted(const str& url) override;
    void button_event_requested(int led_index, int identity_index, int flag) override;
    void fkey_action_requested(FkeyDefinition& definition, int event) override;
    void redirect_key_lit(const str& target, int index, bool& lit) override;
    void auto_answer_key_lit(const str& value, bool& lit) override;
    void function_key(const str& key, bool pressed, bool& handled) override;

   private:
    gui_fkey_actions& actions_;
    event_subscription<keys_events> registration_;
  };
  keys_answers keys_answers_{*this, keys_};

 public:
  // What a key's actions ask while they run: the calls they place, DTMF on
  // the connected call, the URLs they fetch; the definitions' own questions
  // go to `definitions` (fkey_run_answers.cpp).
  class run_answers final : public fkey_host {
   public:
    explicit run_answers(gui_fkey_actions& actions) : actions_(actions) {}
    str dial_uri(const str& number, int identity_index) override;
    void forget_notify_bodies() override;
    int make_call(const str& device, const str& number) override;
    int make_call_with_options(const str& device, const str& number, const str& request_uri,
                               const str& extra_header) override;
    bool connected_call(int& call_id) override;
    int send_digits(const str& digits, const list<int>& call_ids) override;
    void fetch_action_url(const WebUri& uri) override;

   private:
    gui_fkey_actions& actions_;
  };

 private:
  run_answers key_runs_{*this};
};
