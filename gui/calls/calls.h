#pragma once
// The GUI's calls: the channels (one line_status per call the GUI knows
// of), the calls it remembers (ringing, connected, holding), the call
// screens' state and the timers of ringing, auto answer and the call
// screens' refresh. It owns that state; what it needs of the rest of the
// GUI (settings, identities, the SIP stack, the call events, the state
// machine) it asks of the host it is handed at construction.
//
// Its operations live in one file per facet:
//   channels.cpp   the channel record, its call states and the list
//   lookups.cpp    finding, counting and listing channels, ending them in
//                  groups, the remembered ringing channel
//   control.cpp    the call-control services by channel id, placing a
//                  call, DTMF digits
//   answer.cpp     answering by the INVITE's hint and the auto-answer timer

#include "Common/eventloop/timer.h"
#include "contacts/contact_id.h"
#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"
#include "gui/calls/channels.h"
#include "settings/setting_ids.h"

class CallLists;
class ContactManagerRegistry;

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

// What the calls ask of the rest of the GUI. The GUI implements it; tests
// hand a fake.
class gui_calls_host {
 public:
  using channel_iterator = list<line_status>::iterator;
  virtual ~gui_calls_host() = default;

  // Settings as the GUI reads them (empty without a store).
  virtual str setting(sid::setting_name id) = 0;
  virtual str setting(aid::array_setting_name id, int index) = 0;
  virtual bool setting_bool(int id, int index) = 0;
  // The number of the identity in use.
  virtual int current_identity_number() = 0;
  // The address of identity 1..12.
  virtual str identity_address(int identity) = 0;
  // The contact of the numbers in identity's store, and a remote party
  // stored under it.
  virtual ContactId contact_id_for_numbers(const list<str>& numbers, int identity) = 0;
  virtual void store_remote_party(const str& address, const str& name, const ContactId& id) = 0;

  // A call's state or hold changed (the event monitor's classes), and a
  // talking call left the connected state.
  virtual void notify_call_event(int event_class, int value, const str& call_id) = 0;
  virtual void recall_connection() = 0;
  // A call that talked ended: its duration goes into the call lists.
  virtual void record_call_duration(const ContactId& contact, const str& identity_address, bool incoming,
                                    int start_secs, int start_usecs) = 0;
  // The action URL of an event of a call.
  virtual void send_action_url(const str& event, const str& call_id) = 0;
  // The SIP side of ending a call.
  virtual void hangup_call(const str& call_id) = 0;
  virtual void deny_call(const str& call_id, const str& local_address, int identity, bool decline) = 0;
  virtual void cancel_call(const str& call_id) = 0;
  virtual void end_dialog_of_call(const str& call_id) = 0;
  // The call's own context-key pictures left the soft keys.
  virtual void drop_context_key_images() = 0;
  // A channel goes with every position the GUI remembers of it; then the
  // GUI picks the screen its calls ask for.
  virtual void delete_channel(channel_iterator channel, int reason) = 0;
  virtual void goto_best_state(bool force) = 0;

  // What the call-control services do to one call (the GUI's own
  // answering, holding and retrieving with their screens and audio).
  virtual bool hold_blocked(const str& call_id) = 0;  // no re-INVITE can go now
  virtual void connect_channel_with_tone(channel_iterator channel) = 0;
  // Answers a ringing call without a key (the auto-answer's way).
  virtual void auto_connect_channel(channel_iterator channel) = 0;
  virtual bool hold_channel(channel_iterator channel, int option) = 0;
  virtual void hold_other_channels() = 0;
  virtual bool retrieve_channel(channel_iterator channel, bool hold_others) = 0;
  // The retrieved calls talk together: the conference screen.
  virtual void start_conference() = 0;
  virtual unsigned max_conference_members() = 0;
  // DTMF: whether a talking call's screen is shown; a digit as INFO on a
  // call; digits played into the stream and collected by the screen.
  virtual bool talking_screen() = 0;
  virtual void send_info_dtmf(const str& call_id, const str& digit) = 0;
  virtual void play_dtmf_in_stream(const str& digits) = 0;
  // Placing a call: a fresh outgoing channel (end() when none is free),
  // the audio device of an intercom call, the identity of the local
  // address, and the INVITE.
  virtual channel_iterator allocate_outgoing_channel(const str& number, const str& local_address) = 0;
  virtual void set_intercom_audio_device() = 0;
  virtual void select_identity_for_address(const str& address) = 0;
  virtual void place_call(const str& call_id, const str& to, const str& request_target, const str& extra_headers) = 0;
};

class gui_calls {
 public:
  using channel_iterator = list<line_status>::iterator;
  using call_state_e = line_status::call_state_e;

  // The channels tidy the identities' local contact stores in `contacts`
  // and the dialled list in `lists` after the last call.
  gui_calls(gui_calls_host& host, ContactManagerRegistry& contacts, CallLists* lists);
  gui_calls(const gui_calls&) = delete;
  gui_calls& operator=(const gui_calls&) = delete;

  gui_calls_host& host() { return host_; }

  // ---- Lookups (lookups.cpp) ----
  static bool channel_in_states(const line_status& channel, const list<int>& states, bool negate);
  static bool channel_in_ids(const line_status& channel, const list<unsigned>& ids);
  // The first (last with reverse) channel in one of the states, by value;
  // end() when there is none, as for every lookup.
  channel_iterator find_channel(const list<int>& states, bool reverse, bool negate);
  channel_iterator find_channel(call_state_e a, call_state_e b, call_state_e c);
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
  // The channels in state a or b go through the host's delete_channel.
  void delete_channels(call_state_e a, call_state_e b, int reason);
  // The remembered ringing channel while it still rings, else the first
  // ringing one (remembered from then on).
  channel_iterator ringing_channel();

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

  // ---- State ----
  channel_list channels;
  channel_iterator connected_call;
  channel_iterator holding_call;
  int ringing_channel_id = 0;  // the ringing call the screens show
  timeout ring_timer;
  ringer_record ringer_source;
  timeout ringer_timer;
  int muted = 0;
  int line_seize_pending = 0;
  int shared_line_appearance = 1;
  int conference_id = 0;
  remote_numbers_memo remote_numbers;
  remote_numbers_memo remote_numbers_before;  // the address asked about before
  lookup_candidate_memo lookup_candidate_last;
  timeout auto_answer_timer;
  int cmc_events = 1;
  // The call screens.
  timeout call_refresh_timer;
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
  // Set while the services retrieve several calls at once.
  bool multi_call_operation = false;

 private:
  gui_calls_host& host_;
};
