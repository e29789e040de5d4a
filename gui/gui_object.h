#pragma once
// The GUI object: the facade of the phone's user interface. Exactly one
// exists, a member of the phone object, rebuilt with the phone when lid
// reconnects. The SIP stack reaches it through call_events, provisioning
// through provisioning_host; it is handed the objects below it and its
// host (gui_host, gui/base/services.h) at construction.
//
// It builds the GUI's components, each in its own folder with its own
// state, flags and timers (state, calls, call_features, dialing,
// identities, keys, fkey_actions, display, edit, audio, screens, phonebook,
// minibrowser, web_push, action_urls, fetch), and implements their hosts
// in the adapters gui_<facet>.cpp. Its own members are the names other
// parts of the phone use: one-line forwards to the components, and
// references to the component fields they read by name.
//   gui_object.cpp        construction, setting accessors, current identity
//                         (forwards)
//   gui_startup.cpp       init: each component's start step in order
//
// Iterators into `channels` are reset by delete_channel before their node
// goes.

#include <cstdint>
#include <memory>

#include "Common/eventloop/timer.h"
#include "contacts/contact_manager_registry.h"
#include "contacts/tbook_records.h"
#include "core/list.h"
#include "core/records.h"
#include "core/smap.h"
#include "core/str.h"
#include "core/uri.h"
#include "core/url_fetch.h"
#include "fkeys/fkey_definition.h"
#include "gui/base/gui_records.h"
#include "gui/base/settings_screen.h"
#include "gui/call_features/call_features_sip_subscriber.h"
#include "gui/calls/calls_sip_subscriber.h"
#include "gui/edit/challenge_entry.h"
#include "gui/fkey_actions/keys_sip_subscriber.h"
#include "gui/fkey_glue.h"
#include "gui/action_urls/action_urls_calls_subscriber.h"
#include "gui/action_urls/action_urls.h"
#include "gui/action_url_answers.h"
#include "gui/audio/audio.h"
#include "gui/gui_call_features.h"
#include "gui/gui_call_lists.h"
#include "gui/gui_calls.h"
#include "gui/gui_constants.h"
#include "gui/gui_dialing.h"
#include "gui/display/display.h"
#include "gui/gui_display_wiring.h"
#include "gui/gui_edit.h"
#include "gui/gui_fetch_wiring.h"
#include "gui/fetch/fetch.h"
#include "gui/base/services.h"
#include "provisioning/provisioning_host.h"
#include "gui/gui_identities_host.h"
#include "gui/gui_keys.h"
#include "gui/gui_minibrowser.h"
#include "gui/gui_phonebook.h"
#include "gui/screens/screens.h"
#include "gui/gui_sip_subscriber.h"
#include "gui/base/settings_screen.h"
#include "device/canvas.h"
#include "gui/edit/challenge_entry.h"
#include "gui/gui_state_machine.h"
#include "gui/web_push/web_commands.h"
#include "gui/web_push/web_push.h"
#include "gui/web_push/web_status.h"
#include "gui/web_push/web_push_calls_subscriber.h"
#include "gui/key_glue.h"
#include "gui/push_party_texts.h"
#include "gui/screens_answers.h"
#include "gui/web_command_steps.h"
#include "gui/state/gui_state.h"
#include "provisioning/provisioning.h"
#include "settings/dialplan_template.h"
#include "settings/setting_ids.h"
#include "settings/tbook_entry.h"
#include "sip/call_events.h"
#include "sip/ice/rtpport.h"
#include "gui/lists/call_list_screens.h"
#include "gui/lists/contact_list_screens.h"

class from_to_spec;
class settings;
class contact_list_events;

// A `$`-function of the minibrowser's documents that the GUI or the phone
// registers: the argument text in, the value out.
using mb_function = str (*)(const str& arguments);

// The address book's eight list formats, as the value editor offers them.

class gui_object : public call_queries, public canvas_owner, public provisioning_host {
 public:
  static constexpr int kDialplanSlots = gui_dialing::kDialplanSlots;
  static constexpr int kSoftkeyIds = gui_display::kSoftkeyIds;
  static constexpr int kSoftkeyRow = gui_display::kSoftkeyRow;
  static constexpr int kRemoteKeys = gui_keys::kRemoteKeys;
  static constexpr int kLeds = gui_keys::kLeds;
  static constexpr int kFkeys = gui_keys::kFkeys;
  static constexpr int kFixedFkeys = gui_keys::kFixedFkeys;
  static constexpr int kIdentities = 12;

  using display_light_mode_t = gui_display::display_light_mode_t;
  static constexpr display_light_mode_t temporarily_on = gui_display::temporarily_on;
  static constexpr display_light_mode_t blinking = gui_display::blinking;
  static constexpr display_light_mode_t constant_on = gui_display::constant_on;
  static constexpr display_light_mode_t constant_off = gui_display::constant_off;

  using SelectionListCtx = ::SelectionListCtx;

  // The settings the GUI reads and the services it works with.
  explicit gui_object(const gui_services& services);
  ~gui_object() override;
  gui_object(const gui_object&) = delete;
  gui_object& operator=(const gui_object&) = delete;

  // ---- Settings (gui/base/setting_reads.cpp) and the current identity
  // (gui/identities/current_identity.cpp) --------------------------------------
  // The text of a scalar setting, of an indexed one (per-identity settings
  // take 1..12); empty outside the store's range or without a store.
  str setting(sid::setting_name id);
  str setting(aid::array_setting_name id, int index);
  // A negative index reads scalar `id` (0..548 by number, the store's
  // range for setting_bool), else indexed `id` (0..140) at `index`; an id
  // outside that gives the empty text, respectively false.
  str setting_or_empty(int id, int index);
  bool setting_bool(int id, int index = -1);
  int current_identity_number();
  void set_audio_device_field(int device) { audio_.audio_device = device; }
  settings* store() const override { return store_; }
  const gui_services& links() const { return links_; }

  // ---- Start-up (gui_startup.cpp) ------------------------------------------
  void init();

  // ---- Key entry (forwards to the keys component, keys/key_entry.cpp) -------
  // One key event; true when the screen may have changed. `keypad` marks
  // keys of lid's keypad (filtered for bounces and crossed keys).
  bool OnKey(const str& key, bool pressed, bool keypad = false) { return keys_.on_key(key, pressed, keypad); }
  // True when the open minibrowser document owns the screen.
  bool minibrowser_owns_screen() const;

  // ---- Soft keys and text-entry modes (the row and idle keys in gui/display, the modes in gui/edit) ----
  void set_softkeys(const list<int>& ids, bool from_start) { display_.set_softkeys(ids, from_start); }
  void set_softkeys(int id, bool from_start) { display_.set_softkeys(id, from_start); }
  int softkey_for_key_action(const str& action) { return display_.softkey_for_key_action(action); }
  void cycle_input_mode();
  void init_softkey_labels() { display_.init_softkey_labels(); }

  // ---- Screen drawing (forwards to gui/display) ----------------------------
  void draw_title(const str& title) { display_.draw_title(title); }
  void draw_softkeys() { display_.draw_softkeys(); }
  // `keys` are four soft-key ids; -1 first leaves the row unchanged.
  void draw_text_page(bool framed, const str& title, const str& text, const int keys[4]) {
    display_.draw_text_page(framed, title, text, keys);
  }

  // ---- Display light (forwards to gui/display) -----------------------------
  bool display_disabled() override { return display_.display_disabled(); }

  // ---- Call channels (gui_calls.cpp, gui/calls/) ----------------------------
  using channel_iterator = list<line_status>::iterator;
  using call_state_e = line_status::call_state_e;
  // End on failure (too many calls, a refused shared-line seize).
  channel_iterator allocate_channel(int id, bool incoming, int line_key, const str& remote_uri, const str& local_uri,
                                    int identity);
  // The first (last with reverse) channel in one of the states, by value.
  channel_iterator find_channel(const list<int>& states, bool reverse, bool negate);
  channel_iterator find_channel(call_state_e a);
  channel_iterator find_channel(call_state_e a, call_state_e b);
  channel_iterator find_channel_by_id(int id);
  // "moh", "trnsfrd" and "replace" tags find nothing; "a:b" looks for b.
  line_status* find_channel_by_id(const str& id) override;
  int count_channels(call_state_e state, bool negate);
  void delete_channel(channel_iterator channel, int reason);
  void delete_channels(call_state_e state, int reason);
  void delete_channels(call_state_e a, call_state_e b, int reason);
  bool has_channel(const str& sip_call_id) override;

  // ---- Identities (forwards to gui/identities, gui_identities_host.cpp) -----
  bool any_identity_configured() override;
  str usable_identity_address();

  // ---- Placing calls and dial URIs (forwards to gui/dialing/placing.cpp) ----
  // identity: index 0..11, anything else the current identity.
  str make_dial_uri(const str& text, unsigned identity, bool plus, bool strip_tel, bool rewrite);
  str make_dial_uri(const str& text, int identity) override {
    return make_dial_uri(text, static_cast<unsigned>(identity), false, false, false);
  }

  // ---- The state machine (gui/state/, gui_state_machine.cpp) ---------------
  // Changes the state: leave, enter, key tones, redraw and audio. A request
  // for the current state only redraws, except for Menu, Ringing, Holding
  // and Idle, which are left and entered again.
  void goto_state(gui_state new_state) { machine_.goto_state(new_state); }
  // The state the calls in progress ask for; without `force` a screen the
  // user opened stays.
  void goto_best_state(bool force) { machine_.goto_best_state(force); }
  // A deferred redraw (drawn in the next loop pass, throttled), or one now.
  // Deferred `full` requests gather until the next drawing.
  void DisplayState(bool full = false, bool now = false) { machine_.DisplayState(full, now); }
  // Virtual so that tests can watch what reaches the state machine.
  virtual bool on_key(const str& key) { return machine_.on_key(key); }
  // Reports a step of the state machine to lid ("STATE"); virtual so that
  // tests can watch the steps.
  virtual void send_state_step(gui_state s, const char* method);
  bool is_function_key(const str& key) { return fkey_actions_.is_function_key(key); }
  str fkey_value(int key) override { return keys_.fkey_value(key); }
  str fkey_identity_text(int key) override { return keys_.fkey_identity_text(key); }
  // The recording mark is the canvas's only overlay.
  void flush_overlay() override { display_.draw_recording_dot(); }
  // What the canvas asks at each flush (gui_canvas_owner.cpp; the icon is
  // the audio's, gui/audio/device_icon.cpp).
  audio_icon audio_device_icon() override;
  DisplayDevice* canvas_display() override;
  // What the state machine asks of the screens and the minibrowser.
  bool confirm_still_valid();
  void TodosWhenPhoneTurnsIdle();
  // The minibrowser's document closed; with `suspend` it stays on the
  // stack (a state change away from it), with `all` every one goes.
  void MbClose(bool suspend = false, bool all = false);
  void MbRefresh();
  // The status-message line under lists.
  str status_line_text();

  // ---- Idle screen, status line and clock (gui/screens, gui_screens.cpp) ---------
  // phone_name, else phone_type.
  str phone_title_text();
  // The status message (or `text`) in the 128 x 10 area at x, y; -1, -1
  // stand for 0, 40.
  void draw_status_line(const str& text, int x, int y);

  // The message-waiting indication of the idle screen.
  void mwi_indication();

  // ---- Status messages and their screens (gui/screens/status_screens.cpp) ----
  void collect_status_pass();

  // ---- Confirm (gui/screens/confirm.cpp) --------------------------------------
  static constexpr int kMaxPasswordTries = gui_screens::kMaxPasswordTries;

  // ---- Identity choices (forwards to gui/identities) -------------------------
  str display_light_mode_name() const;
  bool dnd_allowed(int identity);

  // ---- Provisioning pop-up (gui/fetch/, forward in gui_object.cpp) ----
  // Replaces the last provisioning pop-up by one with the language texts
  // of the two keys; `id` becomes the stored provisioning message id.
  void show_provisioning_message(const str& title_key, const str& text_key, int ms, int id) override;

  // ---- Decisions (gui_minibrowser.cpp) -------------------------------------
  // A question with up to three answers, the minibrowser's decision screen;
  // the answer ("yes", "no" or "abort") runs as the action's fragment
  // command.
  void show_decision(const str& title, const str& text, bool yes, bool no, bool abort,
                     const str& action) override;

  // ---- State screens' handlers kept for the tests and the adapters ----
  // The state machine calls the screens the components register on the
  // screen stack (gui_state_machine.cpp); these forward to the same
  // component handlers.
  void display_on_calling(bool full);
  void display_on_connected(bool full);
  void display_on_edit_number(bool full);
  void display_on_holding(bool full);
  void display_on_ringing(bool full);
  void display_on_terminated(bool full);
  void display_on_wizard(bool full);
  bool key_on_edit(const str& key);
  bool key_on_edit_number(const str& key);
  bool key_on_idle(const str& key);
  bool key_on_registrations(const str& key);
  // ---- Function keys and their LEDs (inline forwards to gui/keys and gui/fkey_actions) ----
  FkeyDefinition* get_fkey(int index, int group) { return keys_.get_fkey(index, group); }
  bool handle_fkey(const str& key, bool pressed) { return fkey_actions_.handle_fkey(key, pressed); }
  bool is_shared_line(int identity) override { return keys_.is_shared_line(identity); }
  void set_synth_mode(int mode, int audio, bool force) { audio_.set_synth_mode(mode, audio, force); }
  static void led_controller_timer(const str& name, TimerManager* manager) {
    gui_fkey_actions::led_controller_timer(name, manager);
  }

  // ---- Function-key records, actions and LEDs (forwards to gui/fkey_actions; records and LED rules in gui/keys/) --
  bool handle_agent_key(const str& name) { return keys_.handle_agent_key(name); }

  // ---- Audio devices, tones, ringers, headset link and key DTMF -------------
  // (forwards to the audio component; key DTMF is the keys component's)
  static constexpr int kAudioSpeaker = gui_audio::kAudioSpeaker;
  static constexpr int kAudioHeadset = gui_audio::kAudioHeadset;
  static constexpr int kAudioHandset = gui_audio::kAudioHandset;
  static constexpr int kAudioIgnore = gui_audio::kAudioIgnore;

  // ---- Calls, hold, DND (built with the call handling; gui/calls/call_start.cpp) ---
  void send_action_url(const str& event, const str& text1, const str& text2, int flag);
  // Trimmed, without blanks and "|".
  static str strip_key_list(const str& text);
  channel_iterator start_call(const str& target, const str& local_address, int kind, const str& extra1,
                              const str& extra2);
  // `redial` marks the new call as dialled again by auto redial.
  void dial(int kind, const str& number, const str& local_address, const str& tag, bool redial = false);
  void update_redirection_state();
  void update_dnd_state();
  // The line key of a call to or from these addresses, -1 when none
  // (forwards to the keys component, line_keys.cpp).
  int find_line_key(const str& remote_uri, const str& local_uri) { return keys_.find_line_key(remote_uri, local_uri); }
  // The call-for address the SIP stack keeps for the channel's call.
  bool redirect_always_active(int identity);
  void build_dialog_list(list<str>& dialogs, list<str>& details);

  // ---- Keyboard lock (gui/keys/lock_keys.cpp) --------------------------------
  // Stored as keyboard_lock_pw once too many wrong PINs were typed; the
  // PIN store forwards to the keys component (keys_component).
  static constexpr const char* kPermanentLockMarker = gui_keys::kPermanentLockMarker;
  bool pin_entered(const str& typed) { return keys_.pin_entered(typed); }

  // ---- Action URLs (gui/action_urls/, forwards in gui_object.cpp) ----
  WebUri replace_query_variables(const WebUri& url, const str& call_id, const str& led_text) override;

  // ---- Transfer (gui_call_features.cpp, gui/call_features/transfer.cpp) -------
  // Transfers call a (a channel id, or a number) to call b or a number:
  // 0 done, 1 no partners, 2 an unknown channel id, 4 refused by settings.
  int InterfaceTransfer(const str& a, const str& b, bool a_is_channel, bool b_is_channel);
  // ---- Local conference (gui/call_features/features.cpp; forwards in gui_call_features.cpp) ----
  unsigned max_conference_members() const;
  // ---- Phone-book class of callers (gui_phonebook.cpp) ----
  // The phone-book entry of a caller ("user@host") on the called address:
  // true with the entry's contact type ("deny", "vip" ...) when one
  // matches; the entry becomes tbook_cursor.
  bool caller_in_phone_book(const str& caller_uri, const str& local_uri, str& contact_type);

  // ---- Pop-ups, minibrowser, provisioning (gui_minibrowser.cpp, gui_screens.cpp, gui_provisioning.cpp)
  void show_message(const str& title, const str& text, int ms, int flag) override;
  // Two text prompts in a row, steps "user" then "pwd", with the defaults
  // as initial texts and the prefix before language texts 125 and 126 as
  // titles. A confirmed entry goes to the callback (text, step, 1), which
  // returns 0 to stop; a cancel gives (empty, step, 0).
  using credentials_callback = int (*)(void* context, const str& text, const str& step, int confirmed);
  // Closes the pop-up `id`; with `stay`, without returning to the state
  // saved before it.
  void close_message(int id, bool stay = false);
  void show_web_address();
  str ringer_melody(int index) { return audio_.ringer_melody(index); }
  // The padlock of call screens, placed by the state.
  void draw_lock_icon();
  // Clears the frame and draws the start-up picture.
  void draw_startup_image();
  // The user's cancel of the provisioning retries (provisioning/provisioning_cancel.cpp).
  bool cancel_provisioning_retries(bool aborted);
  void setup_language(bool gui, bool web, bool force);
  void MbRegisterFunctions();
  // A `$`-function (or, without one, a value) of the documents
  // (gui/minibrowser/function_vars.cpp).
  void MbAddVar(const str& name, const str& kind, mb_function handler, const str& value, bool global);
  // Opens a built-in document of the page folder (such as
  // "xml/gui/message.xml"); false, opening nothing, when it is missing.
  bool MbOpenXml(const str& path, bool new_context = false, const str& fragment = str(), bool trusted = false);
  void mb_release_key_busy();
  // ---- Advice of charge (gui_call_features.cpp, gui/call_features/aoc.cpp) ----
  static str acd_states_function(const str& arguments);
  void load_config();
  void OnWirelessMessage(const str& value, int) { audio_.OnWirelessMessage(value, dialing_.is_dialing()); }
  str memory_statistics();
  WebUri identity_photo_uri(int identity) override;
  void apply_tone_scheme(const str& value) { audio_.apply_tone_scheme(value); }
  void apply_timezone(int setting_id, const str& value);
  void set_utc_offset(int setting_id, const str& value);
  void apply_dst(int setting_id, const str& value);
  void set_contrast(int contrast);
  void apply_display_method(const str& value);
  // Empties the book and reads it from flash, unless a change is not stored yet.
  void tbook_reload();
  void tbook_delete_all();
  void tbook_straiten();
  list<tbook_entry>::iterator tbook_find_by_id(int id);
  int tbook_free_id();
  void tbook_normalize_group(str& type, str& group);
  // The phone book changed: marked dirty, stored to flash, the XCAP
  // client told.
  void tbook_changed();
  // Resets the change mark of every phone-book entry.
  void tbook_clear_marks();

  // ---- Settings hooks, time zones, settings and wizard screens -------------
  // The completion of the Menu's login prompt: does nothing, gives value.
  static int ignore_login_result(const void* context, const void* text, int value);
  // The store's name of a scalar setting, of an element of an indexed one;
  // empty outside the store's range.
  str setting_element_name(int id, int index = -1);
  void start_logon_wizard();
  // Client matter codes: the start and end events of a code entry and the
  // code itself, for the talking call.
  void cmc_for_active_call(bool end);
  void send_cmc_event(bool start);
  // The F_CMC key: opens the code entry for the one active call.
  bool cmc_key_action();

  // ---- Callbacks of the SIP stack (gui_calls.cpp, gui_call_features.cpp, gui_identities_host.cpp, gui_phonebook.cpp)
  void if_ring(const str& call_id, int remote_ice, const str& caller, const str& other_party, const str& alert_uri,
               const str& identity, const str& reply_number, int security_flags, const str& request_uri,
               const str& alert_by_url, int intercom, int redirection, const list<str>& history_info,
               const str& subject, const str& call_center);
  void if_connected(const str& call_id, int security_flags, int ice_result);
  void if_incoming_call_info(const str& call_id, const str& answer_after, const str& cwi, const str& appearance_index);
  int if_bossadmin_key(int identity, const str& uri) override { return keys_.if_bossadmin_key(identity, uri); }
  void if_transfer_done(const str& call_id, int flag);
  static void ntp_time_set(void* gui, int value, const str& argument, const str& key);
  str connected_channel_call_id(bool holding_too) override;
  bool take_private_transfer(const str& call_id) override;
  void if_desktop_message(const str& identity, const str& content_type, const str& encoding, const str& body,
                          const from_to_spec& from, const str& sip_call_id);
  void if_mwi_account(const str& to, const str& from_uri, const str& body);
  // ---- Subscriptions and event packages (SIP callbacks) ---------------------
  void if_check_sync();
  void if_xml_notify(const str& body);
  void if_message_summary(int identity, const str& from, const str& body);
  void if_number_guess(const str& guess);
  void if_proxy_config(const str& server);
  // ---- Registration, log-off, settings reload, completion server (gui_identities_host.cpp) ----
  // A completion request got no answer; a text not empty is shown as the
  // completion while none is.
  void if_completion_failed(const str& text);
  bool update_parked_call(const str& sip_call_id, const str& remote, const str& target) override;
  void if_key_mapping(const str& call_id, const str& body) { keys_.if_key_mapping(call_id, body); }
  str shared_line_uris(const str& uri) override { return keys_.shared_line_uris(uri); }
  int identity_for_address(const str& address, bool exact_only) override;
  int redirect_timeout_seconds(int identity_number) override;
  int ringback_cycle_ms(const str& tone_scheme) override { return audio_.ringback_cycle_ms(tone_scheme); }
  str format_remote_identity(const str& party) override;
  // The identity (a name-address) as the display method shows it; number
  // and name override what the identity says (gui/phonebook/party_texts.cpp).
  str format_remote_identity(const str& identity, bool exact, const str& separator, const str& number,
                             const str& name);
  // ---- What the web server reads and calls (gui_object.cpp, gui_phonebook.cpp, gui_minibrowser.cpp) ----
  // Sends the present call state to a new push client.
  void push_web_line_state();
  // The GUI state and the identities as text for the diagnostic pages.
  str html_state_dump();
  str html_identities_dump();
  // The HTML state of the registration of identity index 0 to 11.
  str registrations_html(int index, int flag);
  // The minibrowser context stack: its entries, and the URL history and
  // the soft keys of the front context.
  int mb_stack_size();
  int mb_url_history_size();
  int mb_softkey_count();
  // The variable store of a key: its type and state texts and its scalar
  // and array variables ("name = value" in key order); false when the
  // group has no key of that index.
  bool fkey_store(int index, int group, str& type, str& state, list<str>& variables, list<str>& arrays) {
    return keys_.fkey_store(index, group, type, state, variables, arrays);
  }
  // Phone book: the entry of a number, an attribute by number (1 name, 2
  // number, 3 index, 4 contact type, 5 context, 6 first name, 7 last name,
  // 8 number type, 9 group, 18 photo ...), the kind of an entry (1 plain,
  // 2 group master, 3 member), a master's members, a list without the
  // entries whose attribute equals a text (with keep_matching, without the
  // others), and the display texts and indexes of a list.
  // With a context, only the entries that serve it take part (empty or
  // "active": the entries for any identity and for the current one).
  list<tbook_entry>::iterator tbook_find_by_number(const str& number, bool no_partial,
                                                   const str* context = nullptr);
  str tbook_get_attribute(const tbook_entry& entry, int type, bool follow_master);
  int tbook_entry_kind(const tbook_entry& entry);
  void tbook_collect_members(const tbook_entry& entry, list<tbook_entry>& members);
  void tbook_filter_list(list<tbook_entry>& entries, int attribute, const str& text, bool keep_matching);
  void tbook_list_texts(const list<tbook_entry>& entries, int style, list<str>& items, list<str>& values,
                        list<str>& extras);
  // ---- What the web forms call (forwards in gui_object.cpp) ---------------
  // Remote control from the web page: "DIAL", "CONFERENCE", "HANGUP",
  // "FORCEIDLE" and "ACCEPT" with a number, an identity number text (empty:
  // the current identity) and an extra text (forward to the web commands).
  void web_remote_command(const str& command, const str& number, const str& identity, const str& extra);
  // Call control of a CTI client: 0 answer, 1 clear connection, 2 clear
  // call, 3 hold, 4 retrieve, 5 transfer, 6 single-step transfer, 7 make
  // call; the status text of the result (forward to the web commands).
  str remote_command(int type, const str& call_id, const str& second_call_id, const str& target,
                     const str& calling_identity);
  // The display lines of a call party (name, number).
  list<str> contact_display_texts(const str& party);
  // ---- Contact and remote-party texts (gui/phonebook/remote_party.cpp, forwards in gui_phonebook.cpp) ----
  using request_info = gui_phonebook::request_info;
  // The contact store the GUI works on.
  ContactManagerRegistry& contact_registry() { return links_.contacts; }
  ContactId contact_id_for_numbers(const list<str>& numbers, int identity, bool always_new);
  void store_remote_party(const str& address, const str& display_name, const ContactId& id, bool set_source);
  list<str> contact_display_texts(const ContactId& id, bool no_line_prefix);
  // The call-for / on-behalf-of line of a call screen.
  str call_for_text(const line_status& channel);
  // Phone book: applies an import form (field0, field1, ... column
  // assignments of tbook_upload_rows, or a delete), finds or creates the
  // entry of a number, sets one attribute by kind, makes an entry a member
  // of a master, deletes one entry.
  void tbook_apply_web_form(const str& form);
  bool tbook_find_or_make_record(const str& number, list<tbook_entry>::iterator& entry, const str& outgoing);
  // 1 when the attribute was written, 0 when refused.
  int tbook_change_number(list<tbook_entry>::iterator entry, const str& value, int kind);
  void make_member(list<tbook_entry>::iterator member, list<tbook_entry>::iterator master);
  bool tbook_delete_by_id(int id);
  // ---- Phone-book records and editing (gui/phonebook/book_entries.cpp; forwards in gui_phonebook.cpp) ----
  // The display text of a row kind 1 to 27 (empty for others).
  str tbook_get_text(const tbook_entry& entry, int kind, bool follow_master);
  // The letters mode of the screen's name search.
  // The first entry that is not a member with this number; end when none.
  list<tbook_entry>::iterator get_master(const str& number);
  // A new single entry for the number; end when empty or the book is full.
  list<tbook_entry>::iterator tbook_make_record(const str& number);
  bool tbook_find_or_make_record(const str& number, list<tbook_entry>::iterator& entry);
  // ---- Phone-book screen (gui/phonebook/book_state.cpp; forwards in gui_phonebook.cpp) ----
  // Drops the entries that do not pass the filter (attribute 0: none).
  void tbook_filter_list(list<tbook_entry>& entries, const tbook_filter& filter);
  // ---- The XCAP exchange's view of the phone book (gui_phonebook.cpp) ----
  tbook_records& xcap_records();
  // ---- The contact-list screens' view of the GUI (gui_contact_list.cpp) ----
  void link_contact_lists();
  // The contact-list screens (gui_contact_list.cpp).
  ContactUtils& contact_list_screen();
  // ---- Phone-book entry screen (gui/phonebook/entry_state.cpp, entry_screen.cpp; forwards in gui_phonebook.cpp) ----
  // Minibrowser: a document opened from its text or address, the screen
  // brought up.
  void MbOpenUrl(const str& source, bool new_context, const WebUri& uri);
  // A document fetched into the front context (the web interface's
  // minibrowser page), the URL's "$" query values filled in.
  void MbFetchDocument(const WebUri& uri);
  // True while the minibrowser shows its front context.
  bool mb_shows_context();
  // Starts the software update from firmware_update_uri (may defer it).
  void SoftwareUpdate();

  // ==== Call handling: dial plan, number entry and the call states ==========
  // (gui_dialing.cpp, gui/dialing, gui/calls/call_screens.cpp,
  // gui/calls/connect.cpp)
  // Answering and holding (the far end through the SIP stack).
  bool hold_other_channels(channel_iterator keep);
  // The call screens (gui/calls/call_screens.cpp).
  void hold_all_calls();
  // The first call being set up: 0 calling, 1 ringback played here, 2
  // ringback from the far end; -1 without one.
  int outgoing_ringback_state();

 private:
  gui_services links_;
  settings* store_ = nullptr;
  // Each component's screens onto the screen stack (gui_state_machine.cpp).
  void register_states();

 public:
  // ---- Members of the state machine (gui_state_machine) ----
  // The current and previous state, the redraw timers, and the screens the
  // components register on the screen stack once they are built
  // (register_states); the state-machine members above forward to it
  // (gui_state_machine.cpp).
  gui_state_machine& state_machine() { return machine_; }
  gui_screen_stack& screen_stack() { return screen_stack_; }
  friend class gui_state_machine_reactions;  // the machine's events reach the GUI's own steps

  gui_screen_stack screen_stack_;
  gui_state_machine machine_{screen_stack_};
  gui_state_machine_reactions machine_reactions_{*this};
  state_machine_events_registration machine_subscription_{machine_.events, machine_reactions_};
  // The soft-key row, the display light, the bell of the Ringing screen and
  // the recording mark, owning `canvas`; they flush to this GUI. The
  // soft-key and display members forward to it.
  gui_display& display_component() { return display_; }
  gui_display display_{links_.settings, links_.lpcp, links_.host, machine_, *this};
  // ---- Pickup and park (gui/call_features/features.cpp; forwards in gui_call_features.cpp) ----
  // The list draws on the display's canvas and flushes to this GUI; the
  // display and the screens answer what it asks and draw around it, the
  // key actions give the timer its redraw joins.
  SelectionListCtx selection_list{&display_.canvas, this, &links_.settings, &machine_.state};
  gui_display::list_answers display_list_answers_{display_, selection_list};
  // ---- Minibrowser (gui_minibrowser.cpp; built after the fetches) ----
  gui_minibrowser& mb_component() { return mb_; }
  // Every document closed without a state change (the GUI's own screens
  // that replace them).
  void mb_clear_contexts();
  // The browser's host works the GUI's own handling of keys.
  friend class gui_mb_host;
  // ---- Call lists (gui_call_lists.cpp) ----
  // The lists' and their screens' side of the GUI; a channel's entries.
  gui_call_lists call_lists_glue{*this};
  CallLists call_lists{call_lists_glue};
  CallListsUtils call_list_screens_{links_.settings, call_lists, links_.contacts, links_.presence};
  call_list_events_registration call_list_subscription_{call_list_screens_.events, call_lists_glue};
  ContactUtils contact_list_screens_{links_.settings,     links_.contacts,    links_.sip, links_.presence,
                                     links_.call_control, call_list_screens_, machine_};
  // What the contact-list screens ask above them, linked at start-up
  // (gui_contact_list.cpp); it goes before the screens.
  std::unique_ptr<contact_list_events> contact_list_links_;
  CallListsUtils& call_list_screen() { return call_list_screens_; }
  friend class gui_call_lists;
  // What the key definitions and the message LED ask of the phone.
  gui_fkey_host fkey_glue{*this};
  // ---- Key actions of the keys the states leave (gui/key_glue.cpp) ----
  // What KeyHandler's key actions ask of the GUI.
  gui_key_host key_glue{*this};

  // ---- Provisioning ------------------------------------------------------------
  // What provisioning asks of the GUI (gui_provisioning.cpp).
  provisioning_data& provisioning() override { return links_.provisioning; }
  dns_resolver& resolver() override { return links_.dns; }
  str page_dir() const override { return links_.host.page_dir(); }
  bool screen_idle() const override { return machine_.state == gui_state::idle; }
  bool has_calls() const override { return !calls_.channels.empty(); }
  int screen_state_number() const override { return gui_state_number(machine_.state); }
  void open_wizard() override;  // gui/screens/wizard_open.cpp
  bool reload_requested() const override { return screens_.settings_reload_requested != 0; }
  void clear_reload_request() override { screens_.settings_reload_requested = 0; }
  void close_provisioning_message() override;
  language_lists languages() override;
  void gui_texts_changed(bool redraw) override;
  void request_reboot() override { links_.host.request_reboot(false, false); }
  void start_tr69() override { links_.host.start_tr69(); }
  void request_plug_and_play() override;
  void set_update_confirmation_pending(bool pending) override { links_.host.set_update_confirmation_pending(pending); }
  void reset_failed_update() override { links_.host.reset_failed_update(); }
  void reload_moh_file() override;
  void clear_failed_update() override { links_.host.clear_failed_update(); }

  // ---- Members of the audio (gui_audio): built before the calls, the
  // keys, the phone book and the screens, which answer its questions and
  // hear its events; it keeps a reference to the calls' ring timer ----
  // The audio component; the audio members above forward to it.
  gui_audio& audio_component() { return audio_; }
  gui_audio audio_{links_.settings, links_.media, links_.lpcp, links_.mwi, machine_, calls_.ring_timer};

  // ---- Members of the calls (gui_calls) ----
  // The channels and the call screens' state with their host on this GUI;
  // the call members above forward to it (gui_calls.cpp).
  gui_calls& calls_component() { return calls_; }
  // The identities come first: the calls read their states.
  gui_identities identities_{links_.settings, machine_, links_};
  gui_identities_reactions identities_reactions_{*this};
  identities_events_registration identities_subscription_{identities_.events, identities_reactions_};
  // ---- Members of the text entry and value editor (gui_edit) ----
  // The edit buffer, the input modes and the Edit screen's prompt with
  // their host on this GUI; the text-entry and editor members above
  // forward to it (gui_edit.cpp). Built before the calls and the dialling,
  // which type into it.
  gui_edit& edit_component() { return edit_; }
  gui_edit edit_{links_.settings, links_, identities_.identities, machine_, selection_list, display_};
  gui_edit_reactions edit_reactions_{*this};
  edit_events_registration edit_subscription_{edit_.events, edit_reactions_};

  gui_calls calls_{links_.settings, links_, identities_, audio_, display_, edit_, machine_, &call_lists};
  calls_sip_subscriber calls_sip_{calls_, links_.sip_events};
  // The calls' events for the components above that do not subscribe yet.
  gui_calls_listener calls_listener_{*this, calls_.events};

  // ---- Members of the number entry and dialling (gui_dialing) ----
  // The dial plan and number completion with their host on this GUI; the
  // dial-plan and completion members above forward to it (gui_dialing.cpp).
  gui_dialing& dialing_component() { return dialing_; }
  gui_dialing dialing_{links_.settings, links_, selection_list, identities_,
                       machine_,      display_,        edit_,  audio_,         calls_,     call_lists,
                       contact_list_screens_};
  gui_dialing_reactions dialing_reactions_{*this};
  dialing_events_registration dialing_subscription_{dialing_.events, dialing_reactions_};

  // ---- Members of the identities (gui_identities) ----
  // The identities' records with their host on this GUI (declared before
  // the calls); the identity members above forward to it
  // (gui_identities_host.cpp).
  gui_identities& identities_component() { return identities_; }

  // ---- Members of the phone-book editor (gui_phonebook) ----
  // The phone book, its events answered on this GUI; the phone-book
  // members above forward to it (gui_phonebook.cpp).
  gui_phonebook& phonebook_component() { return phonebook_; }
  friend class gui_phonebook_reactions;  // the screens hand the keys they leave to unhandled_key
  // The inactivity timer of the screens that end a while after the last
  // key: the phone book's and the screens' (gui_screens).
  timeout inactivity_timer;
  gui_phonebook phonebook_{links_.settings, links_, machine_, display_, selection_list,
                           identities_,     edit_,  audio_,   calls_,   contact_list_screens_,
                           inactivity_timer, [this](unsigned, const str&, unsigned) { DisplayState(false, false); }};
  gui_phonebook_reactions phonebook_reactions_{*this};
  phonebook_events_registration phonebook_subscription_{phonebook_.events, phonebook_reactions_};

  // ---- Members of the display (gui_display): built right after the state
  // machine, so that the list and the components above draw on its canvas ----
  // The display's events and questions that no one component above it
  // answers (gui_display_wiring.cpp).
  gui_display_wiring display_wiring_{*this};

  // ---- Members of the keys and LEDs (the keys component, gui/keys) ----
  // The keyboard lock's PIN store, the key timers, the function keys'
  // records, the LED rules and the LEDs with their host on this GUI; the
  // PIN-store, record and LED members above forward to it (gui_keys.cpp).
  gui_keys& keys_component() { return keys_; }
  gui_keys keys_{links_.settings, links_,  machine_,           identities_, audio_,   display_,
                 edit_,           calls_,  call_list_screens_, key_glue,    fkey_glue};
  gui_keys_listener keys_listener_{*this, keys_.events};
  // lid's count of expansion modules, for the keys and the action URLs.
  void set_expansion_module_count(int count) {
    keys_.expansion_module_count = count;
    action_urls_.set_expansion_module_count(count);
  }

  // ---- Members of the call features (transfer, conference, park, completion, redial, redirect, dialog, multicast)
  // The call features and their listener on this GUI; the call-completion,
  // auto-redial, conference, transfer, pickup and park, REFER, DND and
  // forwarding, Dialog, multicast, charge and client-matter-code members
  // above forward to it (gui_call_features.cpp, gui_multicast.cpp).
  gui_call_features& call_features_component() { return features_; }
  // Built after the components below it that it is handed.
  gui_call_features features_{calls_, links_, machine_, identities_, audio_,
                             display_, edit_, keys_,  selection_list};
  friend class gui_call_features_listener;  // the calls, action URLs, messages and multicast page it hands on
  gui_call_features_listener features_listener_{*this, features_.events};
  call_features_sip_subscriber features_sip_{features_, links_.sip_events};

  // ---- Members of the GUI's fetches (gui_fetch) ----
  // The fetches by scheme, the provisioning pop-up and the software
  // update; fetch_url, show_provisioning_message and SoftwareUpdate
  // forward to them (gui_object.cpp).
  gui_fetch& fetch_component() { return fetch_; }
  gui_fetch fetch_{links_.settings, links_.web_client, links_.tftp};
  // The fetches' events, answered on the provisioning and the browser
  // this GUI owns (gui_fetch_wiring.cpp).
  gui_fetch_wiring fetch_wiring_{*this};

  // ---- Members of the minibrowser (gui_minibrowser) ----
  // The browser on the display, the text entry, the calls and the
  // call-list screens, with
  // its host on this GUI; built after the components it is handed.
  gui_minibrowser mb_{*this,   display_,       edit_,  links_.settings,    machine_,         selection_list,
                      fetch_,  audio_,         calls_, call_list_screens_, inactivity_timer, screen_stack_};

  // ---- Members of the function-key actions (gui_fkey_actions) ----
  // What the configurable keys do, running the key definitions on this
  // GUI (fkey_glue); the function-key action members above forward to it.
  gui_fkey_actions& fkey_actions_component() { return fkey_actions_; }
  gui_fkey_actions fkey_actions_{fkey_glue, links_.settings, links_, machine_, identities_, audio_, edit_,
                                 calls_, keys_, fetch_};
  gui_fkey_actions_listener fkey_actions_listener_{*this, fkey_actions_.events};
  gui_fkey_actions::list_answers fkey_list_answers_{fkey_actions_, selection_list};
  keys_sip_subscriber keys_sip_{keys_, fkey_actions_, links_.sip_events};

  // ---- Members of the web status push (gui_web_push) ----
  // The pushed call view on the calls and the call lists; the push members
  // above forward to it (gui_object.cpp).
  gui_web_push& web_push_component() { return web_push_; }
  gui_web_push web_push_{links_.settings, links_.host, calls_, call_list_screen()};
  // The party texts of the pushed view are the phone book's.
  push_party_texts push_party_texts_{*this, web_push_.events};
  web_push_calls_subscriber web_push_calls_{web_push_, calls_.events};

  // ---- Members of the idle, menu, settings and wizard screens (gui_screens) ----
  // The resting and setup screens on the documents of this GUI's browser;
  // the idle, menu, settings and wizard members above forward to it
  // (gui_screens.cpp).
  gui_screens& screens_component() { return screens_; }
  // The documents on this GUI's browser.
  screen_documents screen_documents_{[this] { return &mb_.browser; },
                                     [this]() -> minibrowser::browser& { return mb_.browser; }};
  gui_screens screens_{links_,
                       {display_, selection_list, machine_, identities_, audio_, keys_, call_lists, calls_.ring_timer,
                        calls_, edit_, web_push_, dialing_, phonebook_, features_, fkey_actions_, inactivity_timer,
                        screen_documents_}};
  // What the screens tell this GUI: the provisioning's steps, the pop-ups
  // and the emergency location page.
  screens_answers screens_answers_{*this, screens_.events};

  // The status texts on the components below them; the status members
  // forward to it, handing in what it shows of the others (gui_object.cpp).
  gui_web_status& web_status_component() { return web_status_; }
  gui_web_status web_status_{links_, calls_, identities_, display_, machine_, selection_list, call_lists};
  // The web call commands on the calls, the audio, the identities and the
  // screens; remote_command and web_remote_command forward to them
  // (gui_object.cpp).
  gui_web_commands& web_commands_component() { return web_commands_; }
  gui_web_commands web_commands_{links_.settings, links_.host, calls_, audio_, identities_, machine_};
  // What the web commands ask of the call features, the dial plan, the
  // keys and the call lists.
  web_command_steps web_command_steps_{*this, web_commands_.events};

  // ---- Members of the action URLs (gui_action_urls) ----
  // The action URLs and their "$" query values on the calls and the
  // identities; send_action_url, post_action_url and
  // replace_query_variables forward to them (gui_object.cpp).
  gui_action_urls& action_urls_component() { return action_urls_; }
  gui_action_urls action_urls_{links_.settings, links_.sip, calls_, identities_};
  // The answers to action URLs go to the minibrowser.
  action_url_answers action_url_answers_{*this, action_urls_.events};
  action_urls_calls_subscriber action_urls_calls_{action_urls_, calls_.events};

  // The SIP stack's reports for the other components.
  gui_sip_subscriber sip_subscriber_{*this, links_.sip_events};
};
