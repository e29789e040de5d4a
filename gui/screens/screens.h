#pragma once
// The GUI's resting and setup screens: the idle screen's timers (the clock,
// reboot and log-off after a time without registration), the menu and
// settings screens' inactivity timer and pages, the setup wizard's pages
// and timers, and the drawings these screens share (the digital and the
// analog clock, the welcome and start-up pictures). It owns that state,
// its flags and timers. It is handed the GUI's services (settings, the
// phone's host, SIP, media, timers, message summaries, provisioning's
// state) and the components below it (`below`: the display it draws on,
// the selection list its lists are drawn on, the state machine, the
// identities, the audio, the keys, the call lists' missed counter, the
// ring timer, the calls, the text entry, the web push, the dialling, the
// phone book and the call features) at construction, and moves and redraws
// the state machine itself, and works the documents it is handed (built by
// their owner on first use). What the GUI above does for it (the
// provisioning's steps, the pop-ups, the emergency location page, a call's
// leftovers) it raises on `events`.
//
// Its operations live in one file per screen:
//   idle.cpp    the idle screen's timers, date and title texts, the clocks
//   menu.cpp    the menu and settings screens' keys, the menu's page
//               actions, their timers and counter texts
//   wizard.cpp  the wizard's pages and timers, the welcome pictures
//   wizard_keys.cpp  the wizard's keys and the accepting of a page
//   volume.cpp  the Change_volume screen and the display's contrast
//   message_waiting.cpp  message-waiting summaries, the message keys, the
//                        Mwi screen
//   confirm.cpp the Confirm screen's question and its answers
//   status_screens.cpp   the status messages' pass and their screens
//   registrations.cpp    the account prompts of the Registrations screen
//   ringtone.cpp         the Ringtone screen's list and preview
//   idle_xml.cpp         the XML idle screen fetched for an identity
//   settings_state.cpp   the Settings document and its actions
//   status_line.cpp      the title date, clock, padlock and status line
//   turns_idle.cpp       the work of a phone turning idle, the message tone
//   screen_machine_answers.cpp, screen_identity_answers.cpp what the state
//                        machine and the identities ask and tell the screens

#include <cstdint>
#include <optional>

#include "Common/eventloop/timer.h"
#include "contacts/call_lists.h"
#include "core/alive_guard.h"
#include "core/event_list.h"
#include "core/list.h"
#include "core/str.h"
#include "device/canvas.h"
#include "gui/audio/audio.h"
#include "gui/base/services.h"
#include "gui/base/callback_map.h"
#include "gui/base/selection_list.h"
#include "gui/base/settings_screen.h"
#include "gui/call_features/call_features.h"
#include "gui/fkey_actions/fkey_actions.h"
#include "gui/calls/calls.h"
#include "gui/dialing/dialing.h"
#include "gui/display/display.h"
#include "gui/edit/edit.h"
#include "gui/identities/identities.h"
#include "gui/keys/key_names.h"
#include "gui/keys/keys.h"
#include "gui/phonebook/phonebook.h"
#include "gui/screens/screen_documents.h"
#include "gui/state/gui_state.h"
#include "gui/state/reg_state.h"
#include "gui/state/state_machine.h"
#include "gui/web_push/web_push.h"
#include "gui/action_urls/action_urls.h"
#include "settings/setting_ids.h"

class EmergencyCalls;
class Mwi;
class ocip_client;
class WebUri;
class xml_tree;
class settings;
struct presence_activity;

// The Edit state as a screen opens it: the title, the setting's name, the
// text (the cursor at its end), the kind of entry, the state it returns to,
// and the input mode (kept when none).
struct screen_edit {
  str title;
  str name;
  str text;
  int cursor = -1;  // at the end of the text when negative
  int kind = 0;
  gui_state return_state = gui_state::idle;
  std::optional<text_mode> input_mode;
};

// What the screens tell the GUI that holds what they need done: the
// provisioning's steps, the pop-up messages and the emergency location
// page. An event does nothing unless a subscriber overrides it.
class screens_events {
 public:
  virtual ~screens_events() = default;
  // The wizard finished the setup: its action URL and the firmware check.
  virtual void setup_finished() {}
  // A key on the idle screen puts a pending software update off.
  virtual void software_update_postponed() {}
  // A pop-up message shown for `ms`.
  virtual void message_requested(const str& /*title*/, const str& /*text*/, int /*ms*/, int /*flag*/) {}
  // The emergency location page must be seen (left false: it need not),
  // and it was.
  virtual void location_must_show(bool& /*must*/) {}
  virtual void location_seen() {}
};

class gui_screens {
 public:
  static constexpr int kIdentities = 12;

  // The components below the screens that they work with directly.
  struct below {
    // Draws on its canvas, sets its soft keys and light, and flushes.
    gui_display& display;
    // The lists the screens show.
    SelectionListCtx& selection_list;
    // The state shown, read, and where the phone rests, set.
    gui_state_machine& machine;
    // The identities' records, read and set.
    gui_identities& identities;
    // The screens' tones.
    gui_audio& audio;
    // The expansion modules' text, the remote keys' states, the hash-hold
    // and keyboard-lock timers, the PIN entry and its end, the keys no
    // screen takes.
    gui_keys& keys;
    // The missed-call counter, read and set.
    CallLists& call_lists;
    // The incoming call's ring timer, on which the Ringtone screen's
    // preview runs; stopped when the screen is left.
    timeout& ring_timer;
    // The channels and the call-completion offer: the calls the screens
    // look at, dial, close and pick up, the remote party forgotten on idle.
    gui_calls& calls;
    // The typed text, its cursor and the Edit state's fields, opened by
    // the screens' prompts and address pages.
    gui_edit& edit;
    // The web clients told the call closed when the phone turns idle.
    gui_web_push& web_push;
    // The network cable's state, and the guess dropped on Change_volume.
    gui_dialing& dialing;
    // The remote party's name, the shown entry a Confirm deletes, and the
    // inactivity timer's restart with its end.
    gui_phonebook& phonebook;
    // The call-completion subscription, the monitored keys, the
    // forwardings, DND, the conference and the client matter code.
    gui_call_features& features;
    // A function key's action; the Settings document's forwarding key.
    gui_fkey_actions& fkey_actions;
    // Menu-like screens end a while after the last key on it; the GUI's
    // other screens of that kind share it.
    timeout& inactivity_timer;
    // The documents: whether one owns the screen or took the key; the
    // menu's identity page opened, all closed (the wizard's settings key,
    // the phone turning idle), the web address shown; the status-message
    // and Settings documents worked and evaluated again.
    screen_documents& documents;
    // The "$" query values of the URLs the key actions fetch.
    gui_action_urls& action_urls;
  };
  gui_screens(gui_services& services, const below& parts);
  gui_screens(const gui_screens&) = delete;
  gui_screens& operator=(const gui_screens&) = delete;
  // The GUI starts: one language of each kind, no time-zone or DST offset.
  void start() {
    gui_language_count = web_language_count = 1;
    dst_start = dst_end = dst_offset = utc_offset = 0;
  }

  // ---- Automatic settings refresh (settings_state.cpp) ----
  // Arms the refresh timer with the seconds text (at most 14 days), or
  // stops it for an empty or non-positive text.
  void set_settings_refresh(const str& seconds);
  static void on_settings_refresh_timer(void* screens, void*);

  // ---- Idle screen (idle.cpp) ----
  void enter_idle();
  void leave_idle();
  bool key_on_idle(const str& key);
  // The reboot timer armed or stopped as the identities stand, then the
  // screen drawn.
  void display_idle(bool force);
  static void toggle_seconds(void* screens, void*);
  static void reboot_after_nr_timeout(void* screens, void*);
  // The log-off timer of auto_logoff_time (minutes), when set.
  void arm_auto_logoff();
  static void unregister_all_identities(void* screens, void*);
  // The idle XML screen is asked for again after `ms`.
  void retry_idle_screen_in(int ms);
  static void idle_screen_retry_due(void* screens, void*);
  // A delay configured in minutes as milliseconds, limited to 14 days; 0
  // when the text is no number above 0.
  static int minutes_setting_ms(const str& text);
  // "month/day" or "day.month." as date_us_format says.
  str date_text(int day, int month);
  // phone_name, else phone_type.
  str phone_title_text();
  // The clock with its right edge at x and its top at y.
  void draw_clock_at(int x, int y, bool inverse, int hour, int minute, int second);
  // The analog clock with its right edge at x and its top at y.
  void draw_analog_clock_at(int x, int y, bool clear, int hour, int minute);
  // The identity rows, status line and soft keys, drawn again only when
  // one of them changed (or with `force`).
  void draw_idle_screen(bool force);

  // ---- Menu pages (menu_page.cpp) and the Info screen (info.cpp) ----
  void build_menu_page();
  void display_menu();
  void enter_info();
  void display_info(bool full);
  bool key_on_info(const str& key);
  void leave_info();
  void build_info_page();
  static void refresh_info_display(void* screens, void*);
  // Field n (from 0) of the eth0 line of a /proc/net/dev text.
  static str net_dev_field(const str& dev, int n);

  // ---- Menu and settings screens (menu.cpp) ----
  void enter_menu();
  void leave_menu();
  void leave_settings();
  bool key_on_menu(const str& key);
  // OK on the menu's page: the selected row's action.
  bool menu_page_action();
  // Back to the state before the menu, else settings or the best state.
  void menu_exit();
  bool key_on_settings(const str& key);
  // Input on a menu-like screen: its inactivity timer starts again (the
  // phone book runs it, as for its own screens).
  void restart_inactivity();
  static str packet_count_text(uint64_t count);
  static int nominal_memory_mb(uint64_t total_bytes);

  // ---- Wizard (wizard.cpp) ----
  void enter_wizard();
  void leave_wizard();
  int wizard_needed_page();
  int wizard_next_page();
  void start_logon_wizard();
  // Provisioning hands over to the wizard: a screen other than Idle
  // becomes the Wizard; Idle is drawn again (wizard_open.cpp).
  void open_wizard();
  void wizard_abort();
  // ---- Wizard keys (wizard_keys.cpp) ----
  bool key_on_wizard(const str& key);
  // OK on a page: the page's value stored, then the next page.
  bool wizard_accept();
  // The kinds of page: an address field, a list, the time-zone list.
  static bool wizard_address_page(int page);
  static bool wizard_list_page(int page);
  static bool wizard_zone_page(int page);
  static void wizard_timer_expired(void* screens, void*);
  static void wizard_checker_tick(const str& name, TimerManager* manager);
  void draw_welcome_image();
  void draw_startup_image();
  // ---- Wizard pages and lists (wizard_pages.cpp, wizard_lists.cpp) ----
  void display_wizard();
  void build_wizard_list();
  void setup_wizard_list(const list<str>& items, const list<str>& values, int selected);
  // Next (forward) or previous group of zones with the same whole hours.
  bool wizard_zone_jump(bool forward);
  // The country list's items and row values; the selected position.
  static int wizard_country_items(const str& current_key, list<str>& items, list<str>& values);
  static str wizard_country_key(int row);

  str setting(sid::setting_name id) { return settings_.setting(id); }
  str setting(aid::array_setting_name id, int index) { return settings_.setting(id, index); }
  bool setting_bool(int id, int index = -1) { return settings_.setting_bool(id, index); }

  // ---- Change_presence (change_presence.cpp) ----
  void enter_change_presence();
  void display_change_presence();
  bool key_on_change_presence(const str& key);
  void leave_change_presence();
  // The `$` function of the call-centre agent states' menu entries.
  static str acd_states_function(const str& arguments);

  // ---- Change_volume (volume.cpp) ----
  void enter_change_volume();
  // Input: the time after which the level is taken starts again.
  void restart_volume_timer();
  void leave_change_volume();
  static void volume_timeout(void* screens, void*);
  void display_change_volume();
  bool key_on_change_volume(const str& key);
  // The level, or vol_speaker for a negative one.
  int speaker_volume_level(int level);
  // During a call the adjusted device keeps the sound of the call.
  void reapply_call_sound();
  // The display's contrast (0..31, else the middle setting) kept and set.
  void set_contrast(int value);

  // ---- Message waiting (message_waiting.cpp) ----
  // A message summary (its body) for identity index (from 0).
  void message_summary(int identity, const str& body);
  bool has_new_messages();
  void dial_mailbox(int audio_device, int identity_index);
  // The message keys (RETRIEVE, F_RETRIEVE, F_MESSAGE): true when taken.
  bool message_key(const str& key);
  // The identity's oldest text message shown for a minute, then removed.
  void show_text_message(int identity_index);
  void call_voice_mail(int identity_index);
  void enter_mwi();
  void display_mwi();
  bool key_on_mwi(const str& key);

  // ---- Confirm (confirm.cpp) ----
  static constexpr int kMaxPasswordTries = 3;
  void enter_confirm();
  void leave_confirm();
  // The question still stands (its conference or call-completion offer).
  bool confirm_still_valid();
  void display_confirm();
  bool key_on_confirm(const str& key);
  // The administrator password before a reset: compared exactly; after
  // kMaxPasswordTries wrong answers the question is given up.
  void confirm_password_step();
  void confirm_cancel();
  bool confirm_accept();

  // ---- Status messages (status_screens.cpp) ----
  void status_msgs_init();
  // The status messages raised and cleared once a second; the named
  // timer's callback, whose data is the screens.
  void collect_status_pass();
  static void collect_status_messages(const str& name, TimerManager* manager);
  // Text and voice messages: a new voice message shows a read or dismissed
  // message again, unread.
  void collect_message_waiting(int account);
  // The list text for a document template: the texts come from servers and
  // users, so they are written as XML text and cannot call `$` functions.
  static str status_message_document_text(const str& empty_text);
  // The global `$` function status_message, registered once.
  void add_status_message_function();
  bool status_screen_on_top();
  void enter_status_messages();
  void leave_status_messages();
  bool key_on_status_messages(const str& key);
  // The id of the selected message (-1 for the placeholder of an empty list).
  int selected_status_message();
  // The selection rested on a message: its unread mark goes at once.
  void mark_status_message_read();
  static void status_details_timeout(void* screens, void*);
  void restart_status_details_timer();

  // ---- Registrations (registrations.cpp) ----
  void leave_registrations();
  // One step: the user name's prompt, then the registrar's, then idle.
  void display_registrations();

  // ---- Ringtone (ringtone.cpp) ----
  // The ringers of the identity (selected_identity + 1) with the stored
  // one selected; the highlighted one is what the ringer plays.
  void setup_ringtone_list();
  int ringtone_identity() const;
  // The table index of the highlighted ringer; -1 when none.
  int ringtone_selected_ringer();
  void leave_ringtone();
  void display_ringtone();
  bool key_on_ringtone(const str& key);

  // ---- The XML idle screen (idle_xml.cpp) ----
  // The active identity's screen drawn in place of the idle screen; false
  // when it has none (its fetch is started then).
  bool show_idle_xml_screen();
  // Asks for the screen of identity index i (0..11) unless a request is on
  // its way or the pause after a failure has not passed.
  void fetch_idle_screen(int i);
  // The answer; a failure is asked again after a growing pause.
  void idle_screen_fetched(const WebUri& uri, const str& tag, int code, const str& body);
  void draw_idle_xml_screen(const str& text, int day, int month, int year, int identity_index);
  static void read_location(xml_tree& element, int& x, int& y, int default_x, int default_y);
  void draw_analog_clock(int x, int y, bool clear);
  void draw_date(int day, int month, int x, int y);

  // ---- Shared texts and drawings (status_line.cpp) ----
  // Identity n's idle text (1..12), as the identities give it.
  str identity_display_text(int n) { return identities_.identity_display_text(n); }
  // Today's date as date_text writes it.
  str date_title_text();
  // The clock of a title bar, at the local time now.
  void draw_clock(int x, int y, bool inverse);
  // The padlock of call screens, placed by the state.
  void draw_lock_icon();
  // The time and date texts of the local time now, and of a given local
  // time, in the formats the settings choose (date_time.cpp).
  void local_date_time(str& time_text, str& date_text);
  void format_date_time(str& time_text, str& date_text, int64_t local_secs);
  // The status message shown at once, else the missed calls on idle.
  str status_line_text();
  static str missed_calls_text(int missed);
  // The status message (or `text`) in the 128 x 10 area at x, y; -1, -1
  // stand for 0, 40.
  void draw_status_line(const str& text, int x, int y);

  // ---- The phone turning idle (turns_idle.cpp) ----
  void user_input_on_idle();
  // The stored settings are read to their end.
  bool settings_loaded() const;
  // On idle: new messages of the current identity sound once.
  void mwi_indication();
  // The call lists' counter: the sum over the identities, or the active
  // identity's count; a reset clears the counts it is made of.
  void update_missed_calls_counter(int reset);
  // The work deferred until the phone is idle, and its steps.
  void when_phone_turns_idle();
  void reset_call_scratch_state();
  void start_keyboard_lock_timer();
  void recover_ocip_directory();

  // ---- The Settings document and its actions (settings_state.cpp) ----
  // The handler of an entry of the settings menu, given the value text
  // registered with it. Handlers return an empty text.
  using settings_action = str (gui_screens::*)(const str& value);
  void enter_settings();
  // The choice list of a choice setting; the table's end without one.
  static const setting_choices& find_setting_choices(int id);
  // One "Action" record per entry, into the document's context.
  void register_settings_actions();
  void add_settings_action(const str& name, settings_action handler, const str& value);
  str settings_toggle(const str& value);
  str settings_edit_choice(const str& value);
  str settings_edit_text(const str& value);
  str settings_admin_mode(const str& value);
  str settings_user_mode(const str& value);
  str settings_open_wizard(const str& value);
  str settings_open_menu(const str& value);
  str settings_open_contrast(const str& value);
  str settings_confirm(const str& value);
  str settings_toggle_dnd(const str& value);
  str settings_vlan_reset(const str& value);
  str settings_handle_redirect(const str& value);
  str settings_show_status_messages(const str& value);
  str settings_change_pin(const str& value);
  str settings_support(const str& value);

  // ---- Settings hooks (party_display.cpp) ----
  // How remote parties are shown, from the setting's text: 1 name, 2
  // number, 3 name and number, 4 number and name, 0 another text; an empty
  // text keeps `current`.
  static int display_method_of(const str& value, int current);

  // ---- Time zone and language files (timezone.cpp, language_file.cpp) ----
  // The zone's offset and rule written to the store (an unknown zone
  // writes nothing); the offset in seconds; the daylight-saving rule
  // applied now or at a given UTC time, then told to the device.
  void apply_timezone(const str& value);
  void set_utc_offset(const str& value);
  void apply_dst(const str& value);
  void apply_dst_at(const str& rule, int64_t utc_now);
  // The language name of a GUI (or, with `web`, web) language file; empty
  // when the file cannot be read or names none.
  static str read_language_name(const str& path, bool web);

  // Raised for the provisioning's steps, the pop-ups, the location page
  // and the call's leftovers.
  event_list<screens_events> events;

  // ---- State ----
  // What the idle screen drew last; it is drawn again only when one changed.
  struct idle_drawing {
    int active_line = -1;
    str status;
    list<str> texts;
    list<str> markers;
    list<int> softkeys;
  };
  idle_drawing idle_drawn;
  timeout clock_timer;
  timeout reboot_nr_timer;
  timeout auto_logoff_timer;
  timeout idle_screen_retry_timer;
  bool xml_screen_shown = false;
  callback_map status_callbacks;  // the actions behind status messages
  timeout mb_loading_timer;  // stopped when the menu is left
  bool logon_page_shown = false;
  str last_function_key;

  timeout& inactivity_timer;
  // The state the menu returns to (set before the menu is entered).
  gui_state menu_return_state = gui_state::idle;
  int menu_page = 0;
  int ringtone_mode = 0;  // 1: the Ringtone state chooses selected_identity's ringer
  int selected_identity = 0;
  int account_edit_step = 0;
  int confirm_action = -1;
  // The Settings screen is open (states it opened return to it); a fresh
  // Settings state registers its actions again.
  bool settings_screen_open = false;
  int contrast = 0;

  int wizard_step = 0;
  timeout wizard_timer;
  int wizard_first = 1;
  int logon_wizard_enabled = 1;
  bool zone_list_reduced = false;
  bool zone_list_preselect = true;
  list<int> zone_group_starts;  // rows that begin an offset group

  // The status-message pass: the idle text, the missed-call count and the
  // new voice-message counts (the current identity's and all identities'
  // together) of the previous pass.
  str status_direct_seen;
  int status_missed_seen = 0;
  unsigned status_voice_seen = 0;
  unsigned status_voice_total_seen = 0;
  int confirm_password_tries = 0;  // wrong answers to the reset's password prompt
  int volume_target = 2;           // the level Change_volume adjusts (0..9)
  int ringtone_preview = 0;
  int presence_identity = 0;  // the identity Change_presence sets, 0 for the current one
  int menu_origin = 0;

  // Settings sync: a pass of the settings is due, a reload was asked for,
  // the periodic refresh is due, and its timer; a notify waits for the
  // settings.
  int settings_sync_pending = 0;
  int settings_reload_requested = 0;
  int settings_refresh_due = 0;
  timeout settings_refresh_timer;
  int notify_settings_pending = 0;

  // The GUI and web language names and files (set by the settings store).
  list<str> gui_languages;
  list<str> gui_language_urls;
  list<str> web_languages;
  list<str> web_language_urls;
  int gui_language_count = 1;
  int web_language_count = 1;
  int gui_language_index = 0;
  int languages_changed = 0;
  str language;
  str web_language;

  // Time: daylight saving's start and end (UTC seconds, the end excluded),
  // the seconds added inside it (0 without daylight saving), the
  // standard-time offset from UTC in seconds, the wait for NTP.
  int64_t dst_start = 0;
  int64_t dst_end = 0;
  int dst_offset = 0;
  int utc_offset = 0;
  timeout ntp_wait_timer;
  bool ntp_unreachable = false;

 private:
  gui_services& services_;
  gui_settings_view& settings_;
  gui_display& display_;
  Canvas& canvas_;
  SelectionListCtx& selection_list_;
  gui_state_machine& machine_;
  gui_identities& identities_;
  gui_audio& audio_;
  gui_keys& keys_;
  CallLists& call_lists_;
  timeout& ring_timer_;
  gui_calls& calls_;
  gui_edit& edit_;
  gui_web_push& web_push_;
  gui_dialing& dialing_;
  gui_phonebook& phonebook_;
  gui_call_features& features_;
  gui_fkey_actions& fkey_actions_;
  screen_documents& documents_;
  // An idle screen fetched after these screens are gone finds nobody.
  alive_guard<gui_screens> alive_{*this};

  // A tone on the current audio device; `now` plays it even when it only
  // repeats the last request.
  void play_tone(int mode) { audio_.set_synth_mode(mode, audio_.audio_device, false); }
  void play_tone_now(int mode) { audio_.set_synth_mode(mode, audio_.audio_device, true); }
  // Moves to `to`, which returns to the state shown now.
  void goto_returning(gui_state to) {
    menu_return_state = machine_.state;
    machine_.goto_state(to);
  }
  // The emergency location page must be seen, as the events answer.
  bool location_must_show() { return events.ask(&screens_events::location_must_show, false); }
  // The Edit state opened as a screen asks for it (confirm.cpp).
  void open_editor(const screen_edit& edit);
  // The phone book's shown entry deleted; none is shown then; the
  // call-completion offer dropped; the conference's calls ended; a target
  // as the current identity dials it (confirm.cpp).
  void delete_shown_phonebook_entry();
  void drop_call_completion_offer();
  void end_conference(int reason);
  str dial_uri(const str& target);
  // The Edit state is open for the wizard or a document.
  bool editing_for_wizard() const {
    return machine_.state == gui_state::edit &&
           (edit_.edit_return_state == gui_state::wizard || edit_.edit_return_state == gui_state::minibrowser);
  }
  // The typed text and its cursor set.
  void set_edit_text(const str& text, int cursor) {
    edit_.edit_buffer = text;
    edit_.edit_cursor = cursor;
  }
  // A key in the typed address's edit field.
  void edit_address_key(const str& key) { edit_.edit_ip_address_key(key, edit_.edit_buffer, edit_.edit_cursor); }
  // A key with a definition of its own: a function key, a fixed key
  // configured (and on idle a configured navigation key); what it is set
  // to.
  bool is_function_key(const str& key) {
    return key_names::is_function_key(settings_, machine_.is_idle_state(), key);
  }
  bool fixed_key_is_configured(const str& key) {
    return key_names::fixed_key_is_configured(settings_, machine_.is_idle_state(), key);
  }
  void fixed_key_definition(const str& key, str& type, str& value) {
    key_names::fixed_key_definition(settings_, machine_.is_idle_state(), key, type, value);
  }
  // The outgoing call being set up; none when not valid.
  gui_calls::channel_iterator outgoing_call() { return calls_.find_channel(line_status::calling, line_status::ringback); }

  // The screens' part in the audio's events (the headset toggled on idle,
  // a ringer's preview started and ended), their answers to the selection
  // list (the title and status texts, the clock and the status line drawn
  // around it) and their part in the display's events (the start-up
  // picture, the padlock), each subscribed for the screens' lifetime
  // (screens_audio_answers.cpp, screens_list_answers.cpp,
  // screens_display_answers.cpp).
  class audio_answers final : public audio_events {
   public:
    audio_answers(gui_screens& screens, gui_audio& audio);
    void headset_toggled_when_idle() override;
    void ringer_preview_started() override;
    void ringer_preview_ended() override;

   private:
    gui_screens& screens_;
    audio_events_registration registration_;
  };
  class list_answers final : public selection_list_events {
   public:
    list_answers(gui_screens& screens, SelectionListCtx& list);
    void status_line_text(str& text) override;
    void date_title_text(str& text) override;
    void phone_title_text(str& text) override;
    void draw_clock(int x, int y, bool inverse) override;
    void draw_status_line(int y) override;

   private:
    gui_screens& screens_;
    event_subscription<selection_list_events> registration_;
  };
  class display_answers final : public display_events {
   public:
    display_answers(gui_screens& screens, gui_display& display);
    void draw_startup_image() override;
    void draw_lock_icon() override;

   private:
    gui_screens& screens_;
    display_events_registration registration_;
  };
  // Built last: they read the state above.
  audio_answers audio_answers_{*this, audio_};
  list_answers list_answers_{*this, selection_list_};
  display_answers display_answers_{*this, display_};
  // The machine's questions of the Confirm and Idle screens, and the work
  // of a phone that turns idle (screen_machine_answers.cpp).
  class machine_answers final : public state_machine_events {
   public:
    explicit machine_answers(gui_screens& screens) : screens_(screens) {}
    void idle_todos_due() override;
    void confirm_still_valid(bool& valid) override;
    void idle_offhook(bool& stays) override;

   private:
    gui_screens& screens_;
  };
  // The screens the identities' events change: redraws, the best state, the
  // logon wizard, the credentials prompt and its end; the settings sync and
  // the wait for the network time (screen_identity_answers.cpp).
  class identities_answers final : public identities_events {
   public:
    explicit identities_answers(gui_screens& screens) : screens_(screens) {}
    void identity_confirmed(int n) override;
    void redraw(bool now) override;
    void best_state_wanted() override;
    void logon_wizard_wanted() override;
    void credentials_wanted(int index, const str& realm) override;
    void settings_sync_held(bool held) override;
    void settings_reload_wanted() override;
    void ntp_wait_started(int ms) override;
    void ntp_wait_ended() override;
    void ntp_server_unreachable(bool unreachable) override;

   private:
    gui_screens& screens_;
  };
  // The wait for the network time ran out.
  static void ntp_wait_timeout(void* screens, void*);
  machine_answers machine_answers_{*this};
  state_machine_events_registration machine_subscription_;
  identities_answers identities_answers_{*this};
  identities_events_registration identities_subscription_;
  // What the key actions ask of the screens and the components below them:
  // the log-off and Confirm question, pop-ups and decisions, the call
  // features' and the dialling's steps and answers, the fetched key
  // document, the query values (screens_fkey_answers.cpp).
  class fkey_answers final : public fkey_actions_events {
   public:
    fkey_answers(gui_screens& screens, const below& parts);
    void logoff_all_requested() override;
    void confirm_requested(int action) override;
    void message_requested(const str& title, const str& text, int ms, int flag) override;
    void decision_requested(const str& title, const str& text, bool yes, bool no, bool abort,
                            const str& action) override;
    void conference_mode_set(int mode) override;
    void pending_conference_finish_requested() override;
    void deflect_requested(list<line_status>::iterator ringing, const str& target) override;
    void park_requested(list<line_status>::iterator channel, const str& target) override;
    void call_completion_unsubscribe_requested() override;
    void call_attempt_requested(list<line_status>::iterator channel, const str& dial_text,
                                const str& local_address, const str& display_name) override;
    void guess_completion_cleared() override;
    void key_document_fetched(const WebUri& uri, const str& tag, int status, const str& body) override;
    void dial_uri(const str& text, int identity, str& uri) override;
    void call_uri(const str& number, int identity, str& uri) override;
    void redirect_always_target(int identity, str& target) override;
    void redirect_always_active(int identity, bool& active) override;
    void redirect_call(const str& call_id, const str& reason, const str& local_uri, int identity,
                       bool& redirected) override;
    void key_on_multicast(const str& key, bool& taken) override;
    void blind_transfer_channel(list<line_status>::iterator* channel, const str& target, bool& started) override;
    void query_variables_replaced(WebUri& uri) override;

   private:
    gui_screens& screens_;
    gui_action_urls& action_urls_;
    event_subscription<fkey_actions_events> registration_;
  };
  fkey_answers fkey_answers_;
  // What the keys ask of the screens and of the dialling, the calls, the
  // action URLs and the documents: the missed-call counter seen, the
  // Confirm question, the volume's target, the menu's origin; the typed
  // text set, a dial URI, a number dialled, an action URL; the web address
  // shown, the Settings screen opened afresh, the document closed for the
  // idle screen, whether one is shown and the keys handed to it
  // (screens_keys_events.cpp).
  class keys_answers final : public keys_events {
   public:
    keys_answers(gui_screens& screens, const below& parts);
    void missed_calls_seen(int reset) override;
    void confirm_requested(int action) override;
    void volume_target_chosen(int target) override;
    void menu_origin_set(int origin) override;
    void menu_origin(int& origin) override;
    void dial_text_set(const str& text) override;
    void dial_uri(const str& text, int identity, str& uri) override;
    void dial_requested(int kind, const str& number, const str& tag) override;
    void action_url_event(const str& event, const str& text1, const str& text2, int flag) override;
    void web_address_requested() override;
    void settings_screen_reset() override;
    void idle_screen_coming() override;
    void document_shown(bool& shown) override;
    void document_key(const str& key, minibrowser::key_route& route) override;

   private:
    gui_screens& screens_;
    gui_action_urls& action_urls_;
    event_subscription<keys_events> registration_;
  };
  keys_answers keys_answers_;
  // What the phone book asks of the screens and of the dialling, the keys,
  // the key actions, the call features and the XCAP client below them: the
  // typed text and its completion and guesses, dial URIs, the last key and
  // the keys it leaves, audio and hook keys, function keys, a pending
  // transfer, the Confirm question, the book's changes
  // (screens_phonebook_answers.cpp).
  class phonebook_answers final : public phonebook_events {
   public:
    phonebook_answers(gui_screens& screens, gui_phonebook& phonebook);
    void book_changed() override;
    void entry_deleted(const str& entry_id) override;
    void audio_key(const str& key, int& taken) override;
    void off_hook_key(const str& key) override;
    void search_typed(const str& text, bool suggest, bool& suggested) override;
    void dial_text_set(const str& text) override;
    void completion_reset() override;
    void completion_stopped() override;
    void guesses_dropped() override;
    void guess_numbers_dropped() override;
    void dial_uri(const str& number, unsigned identity, bool plus, bool strip_tel, bool rewrite, str& uri) override;
    void last_key(str& key) override;
    void function_key(const str& key, bool& is_function_key) override;
    void function_key_pressed(const str& key, bool& handled) override;
    void key_left(const str& key, bool& handled) override;
    void transfer_pending(bool& pending) override;
    void confirm_requested(int action) override;

   private:
    gui_screens& screens_;
    phonebook_events_registration registration_;
  };
  phonebook_answers phonebook_answers_;
};

// Registers the screens of the states this component owns (screen_states.cpp).
class gui_screen_stack;
void register_screen_states(gui_screen_stack& stack, gui_screens& screens);
// The screens' answers to the state machine (screen_machine_answers.cpp).
void register_screen_answers(gui_screen_stack& stack, gui_screens& screens);
