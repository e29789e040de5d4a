#pragma once
// The GUI's calls: the channels (one line_status per call the GUI knows
// of), the calls it remembers (ringing, connected, holding), the call
// screens' state and the timers of ringing, auto answer and the call
// screens' refresh. It owns that state; it is handed the components below
// it at construction and asks them; what the components above it follow
// (the pushed web view, the action URLs, the call features) it raises on
// `events`, and what it asks of them (the function keys, the phone book,
// the key actions) goes there as questions.
//
// Its operations live in one file per facet:
//   channels.cpp   the channel record, its call states and the list
//   lookups.cpp    finding, counting and listing channels, ending them in
//                  groups, the remembered ringing channel
//   control.cpp    the call-control services by channel id, placing a
//                  call, DTMF digits
//   answer.cpp     answering by the INVITE's hint and the auto-answer timer
//   ringing.cpp    the ring time of a ringing call
//   texts.cpp      texts the SIP stack hands over beside the call progress
//   terminated.cpp the end-of-call screen's tone, message and time
//   call_audio.cpp the call audio controller
//   allocation.cpp a fresh channel with its limits and shared-line checks,
//                  the identity a call falls over to, the look-up by
//                  address, deleting a channel
//   call_reports.cpp the SIP stack's call reports the calls handle alone
//   hold_events.cpp the hold reports of both sides of a call
//   progress.cpp   the reports that drive the call screens: an incoming
//                  call offered and ringing, outgoing calls' progress and
//                  answer, busy and unreachable calls
//   screen_steps.cpp the call screens' steps on entering and leaving, their
//                  refresh, ending the calls being set up
//   call_screens.cpp the keys and drawing of Calling, Ringing, Connected
//                  and Holding, the party text they share
//   call_start.cpp small entry points that start or take a call, the number
//                  entry begun by a key
//   recording.cpp  recording the talking call
//   knocking.cpp   the call states of a blank-separated list of names
//   related_contacts.cpp the other parties an incoming request names
//   list_entries.cpp the calls' entries in the call lists

#include "Common/eventloop/timer.h"
#include "contacts/contact_id.h"
#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"
#include "gui/base/gui_records.h"
#include "gui/base/services.h"
#include "gui/calls/audio_answers.h"
#include "gui/calls/calls_events.h"
#include "gui/calls/channels.h"
#include "gui/display/display_events.h"
#include "gui/edit/edit_events.h"
#include "gui/identities/identities_events.h"
#include "gui/state/gui_state.h"
#include "gui/state/reg_state.h"
#include "gui/state/state_events.h"
#include "settings/setting_ids.h"

class CallLists;
struct call_list_channel;
class ContactManagerRegistry;
class gui_audio;
class gui_display;
class gui_edit;
class gui_identities;
class gui_state_machine;

// Where the ringing call's ring tone comes from.
struct ringer_record {
  WebUri uri;
  str text;
  WebUri custom_melody;
};

// The two numbers store_remote_party takes from a remote party's address,
// kept for the next party with the same address: the address with its own
// scheme in canonical form, and the dial number of its user part (empty
// when there is none). Each is worked out when first asked.
struct remote_numbers_memo {
  str address;  // a copy of its own
  bool has_uri_number = false;
  bool has_user_number = false;
  str uri_number;
  str user_number;
};

// Whether a phone number's value may start a name lookup, for the value last
// asked about.
struct lookup_candidate_memo {
  bool valid = false;
  str value;  // a copy of its own
  bool candidate = false;
};

// An incoming INVITE as the SIP stack reports it.
struct incoming_call {
  str call_id;
  int remote_ice = 0;  // not 0 while ICE checks run: it rings once they end
  str caller;
  str other_party;  // the called (local) address
  str picture;
  str identity_text;  // the identity index as digits; empty: by other_party
  str reply_number;
  int security_flags = 0;
  str request_uri;
  str alert_by_url;
  int intercom = 0;
  int redirection = 0xffff;  // the diversion reason; 0xffff for none
  list<str> history_info;
  str subject;
  str call_center;
};

class gui_calls;

// The calls' answers to the text entry (an editor left unused clears the
// closed calls) and to the display (the connected call's recording, the
// call-completion offer, the number of calls), each subscribed for the
// calls' lifetime (calls_edit_answers.cpp, calls_display_answers.cpp).
class calls_edit_answers final : public edit_events {
 public:
  calls_edit_answers(gui_calls& calls, gui_edit& edit);
  void left_unused() override;

 private:
  gui_calls& calls_;
  edit_events_registration registration_;
};
class calls_display_answers final : public display_events {
 public:
  calls_display_answers(gui_calls& calls, gui_display& display);
  void connected_call_recording(bool& found, int& recording) override;
  void call_completion_offered(bool& offered) override;
  void call_count(int& count) override;

 private:
  gui_calls& calls_;
  display_events_registration registration_;
};

class gui_calls {
 public:
  using channel_iterator = list<line_status>::iterator;
  using call_state_e = line_status::call_state_e;

  // The calls read and write `settings`; they use the phone's host, the
  // media, the emergency state and the settings of `services`; the
  // channels tidy the identities' local contact stores in
  // `services.contacts` and the dialled list in `lists` after the last
  // call; `identities` are the identities (their registrations, addresses
  // and idle-screen texts), `audio` the audio (its device, tone and
  // ringer state), `display` the display (the ringer animation, the
  // display light, the context keys' pictures), `edit` the text entry (the
  // typed number, its input mode) and `machine` the state machine.
  gui_calls(gui_settings_view& settings, gui_services& services, gui_identities& identities,
            gui_audio& audio, gui_display& display, gui_edit& edit, gui_state_machine& machine, CallLists* lists);
  gui_calls(const gui_calls&) = delete;
  gui_calls& operator=(const gui_calls&) = delete;
  // Whether identity n (1 to 12) is registered.
  bool identity_registered(int n) const;
  gui_identities& identities() { return identities_; }
  gui_display& display() { return display_; }
  gui_state_machine& machine() { return machine_; }
  // The call lists the calls were handed (null outside a phone).
  CallLists* call_lists() { return lists_; }
  // The GUI starts: the first channel gets id 2, the handset is on hook.
  void start() {
    last_channel_id = 1;
    handset_off_hook = 0;
  }

  gui_services& services() { return services_; }
  gui_settings_view& settings() { return settings_; }
  // What the calls tell the components above them (calls_events.h).
  calls_event_list events;

  static constexpr int kIdentities = 12;

  // ---- Call-list entries (list_entries.cpp); none without call lists ----
  // What a channel gives the call lists (invalid for none).
  call_list_channel list_channel_of(const line_status* channel);
  // 1 when the channel's missed call was added.
  int add_missed_call(channel_iterator channel);
  // The channel's new entry in list `type`; -1 when nothing was added.
  int add_channel_entry(int type, channel_iterator channel);
  // A caller refused while identity index 0..11 was busy or not to be
  // disturbed.
  void add_incoming_call(int identity_index, const str& caller);
  // A call that talked ended: its duration.
  void record_call_duration(const ContactId& contact, const str& identity_address, bool incoming, int start_secs,
                            int start_usecs);

  // ---- Lookups (lookups.cpp) ----
  static bool channel_in_states(const line_status& channel, const list<int>& states, bool negate);
  static bool channel_in_ids(const line_status& channel, const list<unsigned>& ids);
  // The first (last with reverse) channel in one of the states, by value;
  // end() when there is none, as for every lookup.
  channel_iterator find_channel(const list<int>& states, bool reverse, bool negate);
  channel_iterator find_channel(call_state_e a, call_state_e b, call_state_e c);
  channel_iterator find_channel(call_state_e a);
  channel_iterator find_channel(call_state_e a, call_state_e b);
  list<unsigned> channel_ids(const list<int>& states, bool exclude_held, bool negate, int identity);
  channel_iterator find_channel_by_id(int id);
  // "moh", "trnsfrd" and "replace" tags find nothing; "a:b" looks for b.
  channel_iterator find_channel_by_id_text(const str& text);
  channel_iterator find_channel_by_line_key(int key);
  // The id of the talking (or held, with holding_too) call; empty without.
  str connected_channel_call_id(bool holding_too);
  int count_channels(call_state_e state, bool negate);
  int count_channels(const list<int>& states, bool negate);
  // Calls the phone holds; with reciprocal_hold off not those the far end
  // holds too.
  int count_held_channels();
  void terminate_channel_on_line_key(int key);
  void terminate_all_channels();
  // The channels in state a or b go through delete_channel.
  void delete_channels(call_state_e a, call_state_e b, int reason);
  // The remembered ringing channel while it still rings, else the first
  // ringing one (remembered from then on).
  channel_iterator ringing_channel();
  // The next (previous) ringing call becomes the one the screens show,
  // round to the first (last): true when it changed.
  bool select_ringing_channel(bool backwards);
  // The first call being set up: 0 calling, 1 ringback played here, 2
  // ringback from the far end; -1 without one.
  int outgoing_ringback_state();

  // A transfer goes on: its screen shows, or a target is being typed for
  // its source call (connect.cpp).
  bool transfer_pending();

  // ---- Call control (control.cpp) ----
  // The multi-call services return 0 done, 1 a call in a state they
  // refuse, 2 an unknown id (nothing changed), 3 a re-INVITE that cannot
  // be sent now or a failed hold or retrieve.
  bool all_calls_exist(const list<unsigned>& ids);
  // Every listed call in one of the states (and, exclusive, no other).
  bool calls_in_states(const list<unsigned>& ids, const list<unsigned>& states, bool exclusive);
  void end_call_by_id(int id);
  bool answer_call_by_id(int id);
  int hold_calls(const list<unsigned>& ids, int option);
  int retrieve_calls(const list<unsigned>& ids);
  int conference_calls(const list<unsigned>& ids);
  int send_dtmf_digits(const str& digits);
  // A new outgoing call (end() when it could not start).
  channel_iterator call_number(const str& number, const str& local_address, const str& request_target,
                               const str& extra_headers);
  channel_iterator start_channel_call(const str& number, const str& local_address, const str& request_target,
                                      const str& extra_headers, channel_iterator channel);

  // ---- Answering by the INVITE's hint (answer.cpp) ----
  // The ringing call's INVITE asked to be answered (call_info_id,
  // answer_after) by a trusted caller, and the policy allows it: true when
  // it was answered at once; a later answer arms the auto-answer timer.
  bool answer_by_hint(channel_iterator channel, bool policy_allows);
  // The call still rings: it is answered; then the best screen.
  static void auto_answer_timeout(void* calls, void* channel_id);
  // The identity answers by itself (user_auto_connect) while no other
  // call is more than offered, ringing, ended or waiting for its redial.
  bool auto_connect_allowed(int identity);
  // The ringing call the screens show is refused and deleted.
  void reject_ringing_call();

  // ---- The ring time (ringing.cpp) ----
  // The ring timer for ringing_time seconds (1..86399; 60 for anything
  // else); when it runs out the host refuses the ringing call.
  void start_ring_timer();
  static void ringing_time_expired(void* calls, void*);

  // ---- Texts beside the call progress (texts.cpp) ----
  // A call's codec name; the end of a REFER's bookkeeping on a call; a
  // REFER's call that failed forgets the extra contact it got.
  void if_set_channel_text(const str& call_id, const str& text);
  void reset_channel_text(const str& call_id);
  void drop_first_channel_contact(const str& call_id);
  // The channel is the SIP call of sip_call_id.
  bool is_current_call(channel_iterator channel, const str& sip_call_id);
  // A text for identity 0..11 (as digits): on the talking call when it is
  // the message's call, else on the identity's idle screen; body "CLEAR"
  // (or empty) clears it. `sender` as the idle screen names it.
  void if_desktop_message(const str& identity, const str& content_type, const str& encoding, const str& body,
                          const str& sender, const str& sip_call_id);
  // The waiting caller's announcement on the talking call ("stop" ends it).
  void if_call_waiting_info(const str& caller, const str& sip_call_id, const str& tone);

  // ---- The end-of-call screen (terminated.cpp) ----
  // Clears the closed calls that get no end message and the one whose
  // message showed last; then the end message of the newest closed call
  // with its tone (or the parked message, or the best screen when no call
  // is left closed).
  void enter_on_terminated();
  void leave_terminated();
  void show_end_screen(const str& title, const str& text, int ms);
  static void end_screen_timeout(void* calls, void*);
  // Deletes the closed channels and lets the other calls choose the screen.
  void clear_ended_calls();
  // Its drawing and keys: any key or the hook switch put down clears the
  // ended calls, a dial character starts the next call.
  void display_on_terminated();
  bool key_on_terminated(const str& key);

  // ---- Channel allocation (allocation.cpp) ----
  // A fresh channel in the offhook state (end() when the call limits or a
  // shared line's seize refuse it); identity -1 takes the line key's or
  // the current one, then its failover.
  channel_iterator allocate_channel(int id, bool incoming, int line_key, const str& remote_uri, const str& local_uri,
                                    int identity);
  // The identity itself while registered, else the user_failover_identity
  // it names (which becomes the outgoing identity).
  int failover_identity(int identity);
  // The channel whose remote address is the URI in normal form (or by
  // user or host alone, for a bare one).
  channel_iterator find_channel_by_uri(const str& uri);
  // Ends the call when it is not closed, forgets it as the connected,
  // holding or transfer call, and removes it.
  void delete_channel(channel_iterator channel, int reason);

  // ---- Call reports (call_reports.cpp) ----
  // Refuses an offered call with "486 Busy Here" (a missed call).
  void refuse_incoming_call(const str& call_id);
  // The call talked for the first time: its start time, the action URL.
  void mark_connected_once(line_status& channel);
  // The incoming INVITE's hints: answer after (seconds; empty for none),
  // call waiting allowed, the ring tone of an Alert-Info ("Bellcore"
  // names give none).
  void if_incoming_call_info(const str& call_id, const str& answer_after_text, const str& cwi);
  void if_alert_info(const str& alert_uri, const str& info);
  // An outgoing call failed (RINGBACK, BUSY, UNREACH), another call
  // changed, a call finished.
  void if_call_failed(const str& call_id, const str& kind);
  void if_call_changed();
  void if_call_finished(const str& call_id);

  // ---- Hold reports (hold_events.cpp) ----
  // The far end held the call (a conference member keeps its place);
  // the far end talks again (a call held meanwhile by a talking other is
  // held here, a conference member rejoins); a hold refused (a message
  // unless 491); a retrieve refused (the call stays held); a remote
  // "talk" (only from a trusted source) or "hold" event.
  void if_hold(const str& call_id);
  void if_talkagain(const str& call_id, int security_flags);
  void if_hold_reject(const str& call_id, int code);
  void InterfaceRetrieveRejected(const str& call_id, int code);
  void if_talk_hold_event(const str& call_id, const str& event);

  // ---- Recording (recording.cpp) ----
  // The first connected call's recording turned on or off, the way
  // recording_mechanism says: "SIP" (a record event), "DTMF<digits>", or
  // "SIP_CALL:<target>" (a call to the recorder, ended again when off).
  void toggle_recording();

  // ---- Call states by name (knocking.cpp) ----
  // The states of the names in a blank-separated text, in order (an
  // unknown name counts as own_state): the call states that make a ringing
  // call knock.
  static list<int> call_states_from_names(const str& words);
  // knocking_call_states from the setting call_states_when_knocking.
  void load_knocking_call_states();

  // ---- The parties of an incoming request (related_contacts.cpp) ----
  // The phone's address, the identity's host, or a server the identity's
  // registration trusts (its transport, ":" and the address).
  bool is_own_host(int identity, const str& host);
  // The called address when it is not one of the phone's own hosts, and
  // the first History-Info target (who diverted the call), each as a
  // contact of the channel's once.
  void collect_related_contacts(line_status& channel, const str& called, const list<str>& history_info);

  // ---- Reports that drive the call screens (progress.cpp) ----
  // An offered call: refused (phone book, DND, busy, forwarding), or a
  // channel that rings (after the ICE checks when they run).
  void if_ring(const incoming_call& call);
  // Do not disturb refuses the calls of identity 1..12: its dnd_mode is on
  // while it is registered, unless no_dnd bars it or OCS limits it.
  bool dnd_allowed(int identity);
  void ring_ice_ok(channel_iterator channel);
  void if_ring_ice_ok(const str& call_id);
  // The far end ended an incoming call (CANCEL, or answered elsewhere).
  void SipReportsEndOfIncomingCall(const str& call_id, const str& status, const str& reason, const str& taken_by,
                                   int code);
  void end_recording_with(channel_iterator ended);
  void end_call_completion_after_call();
  // An outgoing call rings, hears early media, is answered, busy or
  // unreachable ("INCOMPLETE" goes back to the number entry).
  void if_ringing(const str& call_id, const str& progress, const str& picture, int security_flags);
  void if_early_media(const str& call_id);
  void if_connected(const str& call_id, int security_flags, int announce);
  void if_busy(const str& call_id, const str& reason, const str& detail);
  void if_unreach(const str& call_id, const str& reason, const str& detail);

  // ---- The call screens' steps (screen_steps.cpp) ----
  // The one-second redraw of a call screen (Connected, Holding); another
  // screen's own tick on the same timer (once, after ms); both stopped.
  void start_call_refresh();
  void start_screen_refresh(int ms, void (*tick)(void*, void*), void* owner);
  void stop_call_refresh();
  static void call_refresh_tick(void* calls, void*);
  // Deletes the calls being set up; call completion gives way with them.
  void cancel_outgoing_calls(int reason);
  void enter_on_calling();
  void leave_calling();
  void enter_on_ringing();
  void leave_ringing();
  static void ringer_animation_tick(void* calls, void*);
  void enter_on_connected();
  void leave_connected();
  void enter_on_holding();

  // ---- Starting and taking calls (call_start.cpp) ----
  // start_call with the hold-others flag; a null choice counts as 3.
  channel_iterator start_call_from_device(const str& number, const str& local_address, const int* audio_device_choice,
                                          const str& kind);
  // Selects the headset (headset_active on) and connects the call.
  void connect_channel_on_headset(channel_iterator channel);
  // preselection_nr in front of the typed text; false when there is none.
  bool apply_preselection();
  // The typed text, with the cursor after it.
  void set_typed_text(const str& text);
  // The first letter a dial key types in the text entry's input mode,
  // loaded from its setting (the key itself in digits mode).
  str typed_char(const str& key);
  // Trimmed, without blanks and "|".
  static str strip_key_list(const str& text);
  // The call details' suffix of a media security value: " (SRTP)",
  // " (TLS)", " (SRTP/TLS)", else empty.
  static str media_security_suffix(int value);
  bool agent_key_action(const str& key);
  // A fresh channel whose number entry begins with the key (its first
  // multitap letter with multitap in a letters mode); false when no
  // channel was free.
  bool start_number_entry(const str& key, int identity, bool multitap);
  static void press_cancel_key(void* calls, void*);

  // ---- The call screens' keys and drawing (call_screens.cpp) ----
  // A party as the call screens name it: its contact's texts, else its
  // address, else "ID" and the channel id.
  str remote_contact_text(const line_status& channel);
  // What the components above answer on `events`: a contact's display
  // lines, a channel's "call for" line.
  list<str> contact_texts(const ContactId& id, bool no_line_prefix);
  str call_for_text(const line_status& channel);
  // The key actions the call screens hand on (a fixed "keyevent" key stands
  // for its action word): the hook switch ends the call it stands for, the
  // hold key holds the talking call and, in Holding, retrieves the held one.
  bool call_key_fallback(const str& key);
  bool key_on_calling(const str& key);
  void display_on_calling();
  bool key_on_ringing(const str& key);
  void display_on_ringing();
  // CANCEL in a call: a ringing call is refused (true), else the talking
  // one ends.
  bool cancel_in_call();
  void end_active_call();
  void hold_all_calls();
  bool key_on_connected(const str& key);
  void display_on_connected();
  bool key_on_holding(const str& key);
  void display_on_holding();

  // ---- Dialling, answering and holding (connect.cpp) ----
  // A number typed for a pending transfer goes to its partner; else a new
  // call (`redial` marks it dialled again by auto redial).
  void dial(int kind, const str& number, const str& local_address, const str& tag, bool redial);
  // Refused while a call is set up; a non-empty extra2 holds the talking
  // calls first. kind 0 speaker, 2 handset, else the intercom's device.
  channel_iterator start_call(const str& target, const str& local_address, int kind, const str& extra1,
                              const str& extra2);
  // Taking a call drops the phone's own attempts still being set up.
  void answer_call(channel_iterator channel);
  void connect_channel(channel_iterator channel);
  void connect_channel_with_tone(channel_iterator channel);
  bool connect_channel_on_handset(channel_iterator channel);
  void connect_channel_with_audio(channel_iterator channel);
  // The ringing call answered on the device the other calls leave; then
  // the best screen.
  void connect_ringing_call_audio();
  void auto_connect_channel(channel_iterator channel);
  bool hold_channel(channel_iterator channel, int option);
  bool hold_other_channels(channel_iterator keep);
  bool no_other_call_to_hold(channel_iterator keep);
  // Starts the hold of the first active call outside keep_ids: false when
  // it did.
  bool hold_first_other_call(const list<unsigned>& keep_ids);
  bool retrieve_channel(channel_iterator channel, bool hold_others);

  // ---- The call audio controller (call_audio.cpp) ----
  // The Calling screen shows a call that already hears ringback.
  bool calling_has_early_dialog();
  // The tone the tone generator plays (ringer, call-waiting tone, ringback,
  // dial tone, holding reminder or silence) as the calls and the screen
  // stand, and whether digit keys sound as DTMF tones.
  void update_audio_state();
  // The tone generator's mode, on the audio device in use.
  void set_tone(int mode);

  // ---- State ----
  channel_list channels;
  channel_iterator connected_call;
  channel_iterator holding_call;
  int ringing_channel_id = 0;  // the ringing call the screens show
  timeout ring_timer;
  ringer_record ringer_source;
  timeout ringer_timer;
  int muted = 0;
  bool line_seize_pending = false;
  int shared_line_appearance = 1;
  int conference_id = 0;
  remote_numbers_memo remote_numbers;
  remote_numbers_memo remote_numbers_before;  // the address asked about before
  lookup_candidate_memo lookup_candidate_last;
  timeout auto_answer_timer;
  int cmc_events = 1;
  // The call screens.
  timeout call_refresh_timer;  // their refresh; Auto_redial's tick too
  timeout ringer_animation_timer;
  str call_ticker;
  bool ticker_restart = false;
  bool call_details_shown = false;
  bool muted_by_early_media = false;
  bool key_tones_on = false;
  bool pin_entry_active = false;
  bool speech_path_open = false;
  int call_waiting_runs = 0;
  int holding_reminder_runs = 0;
  int held_count_at_entry = 0;
  int ringing_count_at_entry = 0;
  // The hints of the last incoming INVITE.
  str call_info_id;
  int answer_after = -1;
  bool forced_answer_trusted = false;
  bool cwi_allowed = true;
  str alert_info_uri;
  str alert_info_param;
  str alert_info;  // the ringing call's Alert-Info text
  // The call states in which a second call knocks (call_states_when_knocking).
  list<int> knocking_call_states;
  // The transfer's calls, a pending park and the call-completion watch.
  call_marks marks;
  // Set while the services retrieve several calls at once.
  bool multi_call_operation = false;
  // The end-of-call screen.
  int last_end_screen_channel = 0;  // the closed call whose end message showed last
  str end_screen_title;
  str end_screen_text;
  timeout end_screen_timer;  // the end message's display time
  // The hook, the channel ids, the next call's intercom mark.
  int handset_off_hook = 0;
  // While an ONHOOK is handled: it puts down a handset that was lifted (an
  // ONHOOK with the handset resting puts nothing down).
  bool handset_going_down = false;
  int last_channel_id = 0;  // the last id a channel got
  int early_media = 0;
  bool intercom_next_call = false;
  int conference_pending = 0;  // set while a conference or a typed transfer joins calls
  str remote_party;  // cleared when a call is answered and on the idle screen

 private:
  // A party as the screens show it (call_screens.cpp).
  str party_text(const str& party);
  // A function key that the key actions took (call_screens.cpp).
  bool function_key_taken(const str& key);
  bool refused_before_ringing(const incoming_call& call, int identity);
  // The number 1..12 of the identity in use.
  int current_identity_number();
  gui_settings_view& settings_;
  gui_services& services_;
  gui_identities& identities_;
  gui_audio& audio_;
  gui_display& display_;
  gui_edit& edit_;
  gui_state_machine& machine_;
  ContactManagerRegistry& contacts_;
  CallLists* lists_;
  // Built last: it reads the state above.
  calls_audio_answers audio_answers_;
  calls_edit_answers edit_answers_{*this, edit_};
  calls_display_answers display_answers_{*this, display_};
  // A fresh number entry's channel takes the preselected identity
  // (call_machine_answers.cpp); whether an identity may be set to
  // do-not-disturb, and the calls a settings reload waits for
  // (call_identity_answers.cpp).
  class machine_answers final : public state_machine_events {
   public:
    explicit machine_answers(gui_calls& calls) : calls_(calls) {}
    void fresh_channel_allocated() override;

   private:
    gui_calls& calls_;
  };
  class identities_answers final : public identities_events {
   public:
    explicit identities_answers(gui_calls& calls) : calls_(calls) {}
    void dnd_allowed(int n, bool& allowed) override;
    void ongoing_calls(list<std::pair<int, str>>& calls) override;

   private:
    gui_calls& calls_;
  };
  machine_answers machine_answers_{*this};
  state_machine_events_registration machine_subscription_;
  identities_answers identities_answers_{*this};
  identities_events_registration identities_subscription_;
};

// Registers the screens of the states this component owns (call_states.cpp).
class gui_screen_stack;
void register_call_states(gui_screen_stack& stack, gui_calls& calls);
// The calls' answers to the state machine's questions (call_machine_answers.cpp).
void register_call_answers(gui_screen_stack& stack, gui_calls& calls);
