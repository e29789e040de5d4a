#pragma once
// The GUI's dialling: the template dial plan run over the typed text (its
// templates, the auto-dial timer, the secondary dial tone) and number
// completion by the servers (the completion service's request and answer
// and the guesses that come back). It owns that state, its flags and
// timers. It types into the text entry, draws on the display, plays the
// dial tone on the audio, dials and answers on the calls it is handed and
// sends through the SIP stack of the services; the function keys, the
// phone book's directory, the call features and the messages hear it
// through its events (dialing_events.h), the phone book also guesses the
// typed text through them; it guesses from the call lists, leaves the
// auto-dial timer alone while the contact list is shown, and asks the
// completion service through the services' web client.
//
// Its operations live in one file per facet:
//   dialplan.cpp     the template dial plan and the auto-dial timer
//   completion.cpp   the completion service, number guessing and the guesses
//   number_text.cpp  the US number format and IP addresses typed with stars
//   number_entry.cpp the dialling screen's entry, leaving and timers
//   guess.cpp        the number guessed from the typed text
//   number_keys.cpp  the dialling screen's keys, its line keys
//                    and its picture
//   placing.cpp      dial URIs, speed dial, the call handed to the stack,
//                    and the network link's replug
//   entry_requests.cpp the dial keys' audio device, directory look-ups,
//                    the "button" key's event and a call's on-behalf address
//   guess_list.cpp   the guess list and its screen
//   dialing_call_answers.cpp, dialing_identity_answers.cpp,
//   dialing_machine_answers.cpp what the calls, the identities and the
//                    state machine tell and ask the dialling

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"
#include "fkeys/fkey_host.h"
#include "gui/base/services.h"
#include "gui/calls/calls_events.h"
#include "gui/calls/channels.h"
#include "gui/dialing/dialing_events.h"
#include "gui/display/display_events.h"
#include "gui/edit/edit_events.h"
#include "gui/identities/identities_events.h"
#include "gui/state/state_events.h"
#include "settings/dialplan_template.h"
#include "settings/setting_ids.h"

class CallLists;
class ContactUtils;
class SelectionListCtx;
class gui_audio;
class gui_calls;
class gui_edit;
class gui_identities;
class gui_state_machine;
class gui_display;

class ContactManagerRegistry;
class EmergencyCalls;

class gui_dialing;

// The dialling's answers to the text entry (the typed text as dialled, its
// cursor's style and timer, the dial plan, the guessed number, the dial
// URI) and to the display (the typed and dialled text), each subscribed
// for the dialling's lifetime (dialing_edit_answers.cpp,
// dialing_display_answers.cpp).
class dialing_edit_answers final : public edit_events {
 public:
  dialing_edit_answers(gui_dialing& dialing, gui_edit& edit);
  void number_entry_interrupted() override;
  void dial_text_changed(const str& text) override;
  void cursor_style_changed(int style) override;
  void cursor_style_timer_started() override;
  void cursor_style_timer_stopped() override;
  void dial_plan(const str& number, str& planned, bool& send_now, str& identity) override;
  void guessed_number(const str& typed, str& shown) override;
  void dial_text(str& text) override;
  void cursor_style(int& style) override;
  void dial_uri(const str& number, unsigned identity, str& uri) override;

 private:
  gui_dialing& dialing_;
  edit_events_registration registration_;
};
class dialing_display_answers final : public display_events {
 public:
  dialing_display_answers(gui_dialing& dialing, gui_edit& edit, gui_display& display);
  void typed_text(display_typed_text& typed) override;

 private:
  gui_dialing& dialing_;
  gui_edit& edit_;
  display_events_registration registration_;
};

class gui_dialing {
 public:
  static constexpr int kDialplanSlots = kDialplanTemplateSlots;
  static constexpr int kIdentities = 12;
  using channel_iterator = list<line_status>::iterator;

  // The services (the emergency numbers, the contacts, the SIP stack, the
  // phone's host, the event monitor), the GUI's selection list, which
  // shows the guesses, and the identities (their addresses, number rules
  // and the one in use), the state machine (the state shown), the display
  // (the guess list's canvas and soft keys, the dialling screen), the text entry (the typed text, its
  // cursor and input mode), the audio (the secondary dial tone) and the
  // calls (the call off hook, the ringing call, a transfer's target, the
  // calls dialled and answered), the call lists (guessed from, a call
  // placed goes in) and the contact list's screens (while shown, the
  // auto-dial timer is left alone) outlive it.
  gui_dialing(gui_settings_view& settings, gui_services& services,
              SelectionListCtx& selection_list, gui_identities& identities, gui_state_machine& machine,
              gui_display& display, gui_edit& edit, gui_audio& audio, gui_calls& calls, CallLists& call_lists,
              ContactUtils& contact_list);
  gui_dialing(const gui_dialing&) = delete;
  gui_dialing& operator=(const gui_dialing&) = delete;

  // The GUI starts (dialplan.cpp): nothing is shown as dialled.
  void start();
  // What a function key's definition asks while it loads: its dial URIs,
  // the SIP stack's kept notification bodies (dialing_fkey_answers.cpp).
  fkey_definition_host& key_definitions() { return key_definitions_; }

  // ---- Dial plan (dialplan.cpp) ----
  // The dial plan on the typed text: the text to show and dial. `send_now`
  // is only ever set; `identity` gets the address a template fixes.
  str evaluate_dialplan(const str& number, bool& send_now, str& identity);
  // Every template's texts emptied (the identities stay).
  void clear_dialplan();
  // The auto-dial timer with `secs` (limited to 14 days), or as the setting
  // auto_dial says (stopped when off; not touched while the contact list
  // is shown).
  void arm_auto_dial(int secs);
  void auto_dial_or_stop();
  static void auto_dial_timeout(void* dialing, void*);

  // ---- Number completion (completion.cpp) ----
  // The completion service request of the typed text, and its answer.
  static void completion_request_timeout(void* dialing, void*);
  void completion_answer(int code, const str& body);
  void add_guesses(const list<str>& texts, const list<str>& numbers);
  // The number-guessing request of the typed text.
  static void proxy_guess_timeout(void* dialing, void*);
  // The phone book's typed search: with `suggest` the service's next
  // answer becomes the dial text (true); else the text asks the service
  // after a pause (the proxy first when none is known), not while a request
  // is on its way.
  bool complete_search(const str& text, bool suggest);
  // The service's answer, tag, proxy and pending mark dropped.
  void reset_completion();
  // The guesses shown dropped.
  void drop_guesses();

  // ---- The guess list (guess_list.cpp) ----
  // The typed text and the guesses in the selection list, the typed text
  // selected; the list's screen with the input mode's soft key (none when
  // URL dialling is blocked).
  void show_guess_list();
  void draw_guess_list();

  // ---- The guessed number (guess.cpp) ----
  // The guess of a typed text (with `next`, the one after the shown one);
  // the text itself without one. Asks the directory and the completion
  // service as guessing and the text's length allow.
  str determine_guess_number(const str& prefix, bool guessing, bool next = false);

  // ---- The dialling screen's entry, leaving and timers (number_entry.cpp) ----
  void enter_on_edit_number();
  void leave_edit_number();
  // Input on the dialling screen: its idle timer starts again, and the
  // auto-dial timer as the setting auto_dial says, else the hint's timer.
  void user_input_on_edit_number();
  static void edit_number_idle_timeout(void* dialing, void*);
  static void dial_hint_timeout(void* dialing, void*);
  // The cursor back to its plain style, and the typed text guessed again
  // on the dialling screen.
  static void cursor_style_timeout(void* dialing, void*);
  // A number is shown to dial (typed or a chosen guess).
  bool is_dialing();
  // The cursor keys (right takes a shown guess into the number) and the
  // back key, which looks the rest up again.
  bool number_entry_cursor(bool right);
  bool number_entry_back();

  // ---- The dialling screen's keys and picture (number_keys.cpp) ----
  // A key on the dialling screen; false leaves it to the generic action.
  bool key_on_edit_number(const str& key);
  // A P or EK key during number entry, by the key's type.
  bool edit_number_line_key(const str& key);
  // Dials the chosen guess, else the dial plan's number, on the key's device;
  // false when there is nothing to dial.
  bool number_entry_dial(const str& key);
  // A typed dial character: test-call codes, "#" as the guess key outside
  // the digits mode, else the character with the dial plan run on it.
  bool number_entry_dial_char(const str& key);
  // CANCEL drops a shown guess first; then the number entry and its call.
  bool number_entry_cancel();
  void display_on_edit_number();
  // The test call of a service code: false when no channel was free. The
  // call goes out without ICE.
  bool start_test_call(const str& destination);
  // Every typed digit sends the call off hook again, with the longer number.
  void overlap_dial();

  // ---- Placing calls (placing.cpp) ----
  // The request URI of a dialled text for identity index 0..11 (anything
  // else: the current identity).
  str make_dial_uri(const str& text, unsigned identity, bool plus, bool strip_tel, bool rewrite);
  str dial_uri_for_csta(const str& text, int identity_number, bool strip_angle, bool strip_scheme,
                        bool strip_params);
  // A speed-dial code (0-9, "#", "*", 10-30) replaced by its target.
  void apply_speed_dial(str& text);
  void call_attempt(channel_iterator channel, const str& dial_text, const str& local_address,
                    const str& display_name);
  void place_call(const str& dial_text, channel_iterator channel, const str& number, const str& display_name);
  void on_ethernet_replug(bool link_up);

  // ---- What the entry asks of the phone (entry_requests.cpp) ----
  static int audio_device_of_key(const str& key);
  void request_directory_lookup(const str& text, int kind);
  void send_abandoned_button_event();
  str remote_contact_uri_of(const line_status& channel);

  // ---- The typed number as text (number_text.cpp) ----
  // Digits only (the empty text counts).
  static bool all_digits(const str& text);
  // The US format is on when the setting asks for it and the time zone is
  // one of the USA's.
  void choose_us_number_format();
  str format_us_number(const str& number) const;
  // "10*0*0*1" as "10.0.0.1"; other texts as they are.
  static str ip_from_star_notation(const str& text);

  // What the dialling tells and asks the phone book, the function keys,
  // the call features and the messages (dialing_events.h).
  dialing_event_list events;
  str setting(sid::setting_name id) { return settings_.setting(id); }
  str setting(aid::array_setting_name id, int index) { return settings_.setting(id, index); }
  bool setting_bool(int id, int index = -1) { return settings_.setting_bool(id, index); }

  // ---- State ----
  dialplan_template dialplan[kDialplanSlots];
  bool second_dialtone_active = false;
  timeout auto_dial_timer;
  list<str> guess_numbers;
  list<str> guess_names;
  list<str> guess_extra;
  timeout url_guess_timer;
  bool guess_request_pending = false;
  str guess_tag;          // "tag" of the last completion answer, sent back
  str guess_result_text;  // the result lines of the last completion answer
  timeout guess_timer;
  bool us_number_format = false;
  // The number entry: guessing on, the offset of the guess shown, a
  // multi-tap character waiting, the proxy's address, the text shown and
  // dialled, the entry's timer and its guessed number.
  int guess_active = 0;
  int guess_offset = 0;
  int multitap_pending = 0;
  str proxy_text;
  str dial_text;
  timeout number_entry_timer;
  str guess_number;
  // The dialling screen's hint is due, the cursor's style (1 while a
  // multi-tap character waits, 2 plain), and the screen's timers.
  bool dial_hint_due = false;
  int cursor_style = 2;
  timeout edit_number_idle_timer;
  timeout dial_hint_timer;
  timeout cursor_style_timer;
  // The guess chosen from the guess list, dialled instead of the text.
  str selected_guess;
  str guess_completion;  // the completion number guessing offers
  str last_fkey;  // the last function key handed on from number entry
  // The network link: up (1) or down (0).
  int ethernet_connected = 1;

 private:
  gui_settings_view& settings_;
  gui_services& services_;
  SelectionListCtx& selection_list_;
  gui_identities& identities_;
  gui_state_machine& machine_;
  gui_display& display_;
  gui_edit& edit_;
  gui_audio& audio_;
  CallLists& call_lists_;
  ContactUtils& contact_list_;
  gui_calls& calls_;
  // The typed text's cursor set for the entry (to its end when at 0),
  // with no multi-tap back step; the typed text cleared.
  void start_entry_text();
  void clear_typed_text();
  // The first call off hook (end() without one); the calls off hook
  // dropped with `reason`; whether one is made on behalf of someone.
  channel_iterator offhook_channel();
  void drop_offhook_calls(int reason);
  bool offhook_call_on_behalf();
  // A function key as the number entry sees it, by its name or index, and
  // one pressed (false: left to the generic action).
  dialing_key key_named(const str& key);
  dialing_key key_at(int index);
  bool function_key_pressed(const str& key);
  // The dialling screen is shown; digits are typed on it (input mode 0).
  bool dialing_shown() const;
  bool typing_digits();
  // What a completion request looks up on the screen shown ("guess" on the
  // dialling screen, "address" in the phone book, empty elsewhere).
  str completion_lookup() const;
  // The link went down since the last replug, and the id of the message
  // that says so (-1 none).
  bool link_was_down_ = false;
  int link_down_message_id_ = -1;
  dialing_edit_answers edit_answers_{*this, edit_};
  dialing_display_answers display_answers_{*this, edit_, display_};

  // The calls' call to place, the typed text they read or empty, a key of
  // the number entry (dialing_call_answers.cpp).
  class calls_answers final : public calls_events {
   public:
    explicit calls_answers(gui_dialing& dialing) : dialing_(dialing) {}
    void call_to_place(list<line_status>::iterator channel, const str& dial_text, const str& local_address,
                       const str& extra) override;
    void dial_text_cleared() override;
    void dial_text(str& text) override;
    void number_entry_key(const str& key, bool& handled) override;

   private:
    gui_dialing& dialing_;
  };
  // The completion server's steps and the number it answers with
  // (dialing_identity_answers.cpp).
  class identities_answers final : public identities_events {
   public:
    explicit identities_answers(gui_dialing& dialing) : dialing_(dialing) {}
    void completion_server_configured(const str& text) override;
    void completion_answered() override;
    void dial_text_replaced(const str& text) override;

   private:
    gui_dialing& dialing_;
  };
  // A fresh number entry empties the typed number (dialing_machine_answers.cpp).
  class machine_answers final : public state_machine_events {
   public:
    explicit machine_answers(gui_dialing& dialing) : dialing_(dialing) {}
    void typed_texts_cleared() override;

   private:
    gui_dialing& dialing_;
  };
  calls_answers calls_answers_{*this};
  calls_events_registration calls_subscription_;
  identities_answers identities_answers_{*this};
  identities_events_registration identities_subscription_;
  machine_answers machine_answers_{*this};
  state_machine_events_registration machine_subscription_;
  class key_definition_answers final : public fkey_definition_host {
   public:
    explicit key_definition_answers(gui_dialing& dialing) : dialing_(dialing) {}
    str dial_uri(const str& number, int identity_index) override;
    void forget_notify_bodies() override;

   private:
    gui_dialing& dialing_;
  };
  key_definition_answers key_definitions_{*this};
};

// Registers the screens of the states this component owns (dialing_states.cpp).
class gui_screen_stack;
void register_dialing_states(gui_screen_stack& stack, gui_dialing& dialing);
