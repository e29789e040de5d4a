#pragma once
// The GUI's call features: call completion (the dialog subscription that
// watches a busy party and the offer to call it back), the auto-redial
// timer and its countdown, the conference flag and its numbering, pickup
// and park, the REFER that asks for a call, the Dialog screen's refresh
// timer and the multicast pages' streams. It owns that state, its flags
// and timers; it finds the calls and their marks in the calls component
// (gui/calls), answers and holds calls and enters them in the call lists
// there, and follows its events, reads the settings, timers and the
// stack's dialog lists from the services, changes screens, reads the
// identities, plays tones and draws through the state machine,
// identities, audio and display it is handed, writes the typed number
// into the text entry, reads and presses the function keys and their
// monitored dialogs on the keys (gui/keys) it is handed, tells action
// URLs, messages, the multicast page, the number entry's steps, the
// calls to hold, take back and dial and the media restarts and asks the
// function-key actions, the dialling, party names, documents, new
// channels and calls started as events (call_features_events.h), sends
// its pickups, park's hold, transfers, redirects, refusals, client
// matter codes, REFER answers and call-completion watches, places its
// calls and closes and reopens the multicast listening while it pages on
// the services' SIP stack.
//
// Its operations live in one file per facet:
//   call_completion.cpp  the call-completion subscription and its offer
//   features.cpp         auto redial, conference, park retrieve, Dialog refresh
//   park.cpp             pickup, parking a call in an orbit
//   parked_calls.cpp     the Parked call list's entries
//   refer.cpp            the call an out-of-dialog REFER asks for
//   auto_redial.cpp      the Auto_redial screen and dialling again
//   redirect.cpp         do-not-disturb, forwarding and refusing calls
//   conference.cpp       the local conference and its screen
//   dialog_list.cpp      the Dialog list's entries of the dialog subscriptions
//   dialog_screen.cpp    the Dialog screen, pickup from it, the keys' monitored dialogs
//   multicast.cpp        the multicast pages' streams
//   aoc.cpp              advice of charge
//   transfer.cpp         the transfer key and screen, attended and blind transfer
//   cmc.cpp              client matter codes
//   calls_reactions.cpp  what the features do on the calls' events
//   feature_identity_answers.cpp what the identities tell the features
//   questions.cpp        what the features ask on their events, the typed number

#include <initializer_list>

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/str.h"
#include "fkeys/phone_state_conditions.h"
#include "gui/audio/audio.h"
#include "gui/base/services.h"
#include "gui/call_features/call_features_events.h"
#include "gui/calls/calls.h"
#include "gui/calls/calls_events.h"
#include "gui/display/display.h"
#include "gui/edit/edit_events.h"
#include "gui/identities/identities.h"
#include "gui/keys/keys.h"
#include "gui/state/gui_state.h"
#include "gui/state/state_machine.h"
#include "settings/setting_ids.h"
#include "sip/ice/rtpport.h"

class SelectionListCtx;
class gui_edit;
class settings;

class gui_call_features {
 public:
  using channel_iterator = gui_calls::channel_iterator;
  static constexpr int kIdentities = 12;
  // The device of a call the user did not start from a device.
  static constexpr int kAnyDevice = 3;

  // The calls are those of `calls`; the settings, the named timers (a
  // deferred charge report waits in one), the emergency calls and the
  // phone's conference size come from `services`. The screen shown and
  // its changes are the machine's, the identities' addresses and states
  // the identities', tones and the audio device the audio's, the canvas,
  // soft keys and light the display's, the typed text and the value
  // editor the text entry's (`edit`), the function keys, their monitored
  // dialogs and the park key's refusal the keys' (`keys`), and the Dialog
  // and Conference screens' list is `list`. Each outlives the features.
  gui_call_features(gui_calls& calls, gui_services& services, gui_state_machine& machine,
                    gui_identities& identities, gui_audio& audio, gui_display& display, gui_edit& edit,
                    gui_keys& keys, SelectionListCtx& list);
  gui_call_features(const gui_call_features&) = delete;
  gui_call_features& operator=(const gui_call_features&) = delete;

  // The GUI starts (features.cpp): no park waits, and the stack's charge
  // reports come here.
  void start();

  // ---- Call completion (call_completion.cpp) ----
  // Watches `uri`; a pending subscription of the same party is taken over.
  void call_completion_subscribe(const str& uri);
  void call_completion_unsubscribe();
  void call_completion_clear();
  // A remote hang-up or forced idle drops a request not taken up.
  void end_unaccepted_call_completion();
  // The user takes up the offer (cc_waiting, and the screens' subscribed
  // flag with it).
  void call_completion_wait();
  // A dialog state of subscription `name` arrived.
  void if_dialog(const str& name, const str& state_text, const str& entity);
  // The Call_completion screen: the offer, and calling the free party.
  void display_on_call_completion();
  bool key_on_call_completion(const str& key);
  void call_completion_call(int device);

  // ---- Auto redial (features.cpp) ----
  // The wait between attempts (the auto_redial_value setting).
  int auto_redial_wait();
  // Dials again after `secs` (limited like every timer).
  void start_redial_timer(int secs);
  static void redial_timeout(void* features, void*);

  // ---- The Auto_redial screen (auto_redial.cpp) ----
  void enter_on_auto_redial();
  void leave_auto_redial();
  void display_on_auto_redial();
  bool key_on_auto_redial(const str& key);
  // The countdown's tick.
  static void refresh_auto_redial(void* features, void*);
  // Deletes the waiting channel and dials its number again on `device`
  // (0 loudspeaker, 1 headset, 2 handset, 3 any other).
  void redial_now(int device);
  // What a hook key does while a number waits: 1 cancel, 0 nothing (a
  // call or a page takes it), 2 left to the screen.
  int redial_audio_key_result(const str& key);
  void redial_offhook_instead(const str& key);
  // A fresh number entry that begins with a typed dial character.
  bool new_call_with_key(const str& key);

  // ---- DND and forwarding (redirect.cpp) ----
  bool dnd_allowed(int identity);
  // -1: every identity.
  void toggle_dnd(int identity);
  // The mute flag the mute LED shows.
  bool mute_state();
  // What the message LED's phone-state conditions read: the calls' states,
  // the mute, the status messages (feature_phone_state.cpp).
  phone_state_host& phone_state() { return phone_state_; }
  // The identity (1..12) leaves that kind of forwarding to its server.
  bool server_manages(aid::array_setting_name flag, int identity);
  bool redirect_always_active(int identity);
  str redirect_always_target(int identity);
  bool redirect_busy_active(int identity);
  str redirect_busy_target(int identity);
  bool redirect_timeout_active(int identity);
  str redirect_timeout_target(int identity);
  str redirect_timeout_delay(int identity);
  int redirect_timeout_seconds(int identity);
  // outgoing_identity changed for a moment, without storing or reacting.
  void set_outgoing_identity_quietly(const str& value);
  // The forwarding settings of the outgoing identity written back as they
  // are: its server's states where the server manages that kind, else
  // the phone's own flags.
  void refresh_forwarding_states();
  void send_feature_code(const str& code, int identity);
  // Changes of forwarding and DND since the last report go to the server
  // as feature codes and action URLs.
  void update_redirection_state();
  void update_dnd_state();
  // True when the call was redirected.
  bool redirect_call(const str& call_id, const str& reason, const str& local_uri, int identity);
  // True when the call was refused (false: redirected).
  bool deny_call(const str& call_id, const str& reason, const str& called, int identity, bool decline);
  // Arms the ringing call's no-answer forwarding timer.
  void start_ring_timeout(channel_iterator channel);
  static void ring_timeout(void* features, void* channel_id);

  // ---- Conference (features.cpp) ----
  // `count`: a conference that starts now gets the next number.
  void set_conference_flag(bool count);
  void clear_conference_flag() { conference_active = 0; }
  bool toggle_conference_flag();

  // ---- The local conference (conference.cpp) ----
  bool conference_has_room(unsigned channels_count);
  // The calls that still talk after one stopped get their media restarted.
  void recall_connection();
  // True when a conference was started or ended.
  bool start_conference();
  // The conference key in a call state.
  bool conference_key_action();
  void enter_on_conference();
  void leave_conference();
  void display_on_conference();
  bool key_on_conference(const str& key);
  void end_conference();
  void end_or_hold_conference(const str& key);
  bool cancel_in_conference(const str& key);

  // ---- Park retrieve (features.cpp) ----
  // A parked call is retrieved through the key numbered `key`.
  void begin_park_retrieve(const str& key);
  // True when one was in progress.
  bool end_park_retrieve();

  // ---- Pickup and park (park.cpp) ----
  // A directed pickup through the dialog subscription of the key numbered
  // `key`: the channel talks at once, or is deleted when the stack finds
  // nothing to pick up.
  void pickup_call(channel_iterator channel, const str& key, const str& target);
  void start_park();
  // The park stays pending until the phone turns idle.
  void finish_park();
  void park_channel_to(channel_iterator channel, const str& target);

  // ---- The Parked call list (parked_calls.cpp) ----
  // The stack parked a call of identity 0..11 in `orbit`: a Parked entry
  // for the talking (or held) party, kept by the call's Call-ID.
  void add_parked_call(int identity, const str& sip_call_id, const str& orbit);
  // The parked call ended, taken by `remote` at `target`; false when no
  // entry has that Call-ID.
  bool update_parked_call(const str& sip_call_id, const str& remote, const str& target);

  // ---- REFER (refer.cpp) ----
  // An out-of-dialog REFER asks for a call to `target`.
  void if_refer(const str& call_id, const str& local, const str& referrer, const str& target);
  // A status line of a call; the referrer of a referred call is told.
  void if_state(const str& call_id, const str& status_line);

  // ---- The Dialog list (dialog_list.cpp) ----
  // A dialog between these two parties is a call of this phone.
  bool is_own_dialog(const str& local, const str& remote);
  // The entries of the dialogs the subscriptions report (the
  // call-completion watch aside), ringing calls to the phone first.
  void add_subscription_dialogs(list<str>& items, list<str>& values);

  // ---- Dialog screen (features.cpp) ----
  void start_dialog_refresh();
  static void dialog_refresh(void* features, void*);

  // ---- The Dialog screen and the keys' monitored dialogs (dialog_screen.cpp) ----
  // The entries of the remotely driven keys' calls.
  void add_remote_key_dialogs(list<str>& items, list<str>& values);
  // Every entry: the subscriptions' dialogs with their key names, then
  // the remotely driven keys' calls.
  void build_dialog_list(list<str>& items, list<str>& values);
  void enter_on_dialog();
  void leave_dialog();
  void display_on_dialog(bool full);
  bool key_on_dialog(const str& key);
  // The list drawn again, or the best state once it is empty.
  void refresh_dialog();
  void pickup_selected_dialog(int device);
  void dial_with_headers(channel_iterator channel, const str& uri, const str& header_text, int device);
  bool has_active_monitored_key();
  bool should_goto_monitor_state();
  void clear_monitored_key_dialogs();
  // The key that monitors `target` takes the dialog state.
  void set_fkey_dialog_state(const str& target, const str& state_text);
  // A dialog report of the subscription `key` for the keys that made it
  // (and the dest key of its entity).
  void if_dialog_key_state(const SubscriptionKey& key, const str& state_text, const str& entity, const str& address,
                           const str& party, const str& header, const str& target);

  // ---- Advice of charge (aoc.cpp) ----
  // A charge report of a call; one the screen cannot show now waits in a
  // state-filtered timer until it can.
  void if_aoc(var_set& params);
  // Runs the handler of a state-filtered timer's data ("proc") when the
  // screen state is in its "states" list, then ends the timer.
  static void run_state_filtered_timer(const str& name, TimerManager* manager);

  // ---- Transfer (transfer.cpp) ----
  // The transfer key in a call state; true when it acted.
  bool transfer_key_action();
  void set_transfer_partner(channel_iterator channel);
  // In the Transfer state, or a transfer target is being typed.
  bool transfer_pending();
  bool select_transfer_target(bool forwards);
  // True when it left the Transfer state.
  bool check_transfer_partners();
  void enter_transfer_number();
  // Abandons a pending target entry and takes back the calls held for it.
  void finish_pending_conference();
  // The Transfer screen.
  void enter_on_transfer();
  void leave_transfer();
  void user_input_on_transfer();
  bool key_on_transfer(const str& key);
  void display_on_transfer();
  static void transfer_auto_dial_expired(void* features, void*);
  // Transfers call a (a channel id, or a number) to call b or a number:
  // 0 done, 1 no partners, 2 an unknown channel id, 4 refused by settings.
  int InterfaceTransfer(const str& a, const str& b, bool a_is_channel, bool b_is_channel);
  void attended_transfer(channel_iterator source, channel_iterator target);
  bool blind_transfer_channel(channel_iterator* channel, const str& target);
  bool blind_transfer(channel_iterator channel, const str& target);
  void deflect_call(channel_iterator ringing, const str& target);
  void if_transfer_failed(const str& call_id, bool retrieve);
  // The safe-transfer key marks a call; its next transfer takes the mark
  // and asks for private handling without diversion.
  void mark_safe_transfer(int id);
  bool take_safe_transfer(int id);
  // A call from identity 1..12 (on its seized line when it is shared).
  void call_on_identity(const str& number, const str& local_address, const str& request_target,
                        const str& extra_headers, int identity);

  // ---- Client matter codes (cmc.cpp) ----
  void set_cmc_events(bool on);
  // The code entry starts or ends in the talking (or ringing) call.
  void send_cmc_event(bool start);
  void cmc_for_active_call(bool end);
  void send_cmc_code(const str& code);
  // The code's prompt during a single call; false without one.
  bool cmc_key_action();

  // ---- Multicast paging (multicast.cpp) ----
  // Sends and receives the stream of the page `name` on `address`.
  void start_multicast(const str& name, const str& address);
  // An empty name stops every stream.
  void stop_multicast(const str& name);
  // The position of the stream named "RP_MC" + name, -1 when none runs.
  int find_multicast_port(const str& name);
  // The Multicast screen: function keys start and stop their pages.
  bool key_on_multicast(const str& key);
  void enter_on_multicast();
  void leave_multicast();
  void display_on_multicast();
  // The Multicast screen's text: the running streams' addresses.
  str multicast_page_text();

  // What the call features tell the components above and beside them
  // (call_features_events.h).
  call_features_event_list events;

  // ---- State ----
  // Call completion: the subscription watched, and one still pending
  // (made while the call was being set up). The offer, the subscription
  // and the pending request's id are the calls' marks (call_marks).
  int cc_subscribed = 0;
  str cc_remote_state;
  int cc_remote_idle = 0;
  int cc_counter = 1000;
  str cc_pending_remote;
  str cc_pending_state;
  int cc_pending_enabled = 0;
  int cc_pending_remote_idle = 0;
  // Auto redial.
  timeout auto_redial_timer;
  int auto_redial_countdown = 0;  // seconds shown until the next attempt
  // Conference.
  int conference_active = 0;
  int conference_counter = 0;
  int conference_members = 0;  // connected calls when the screen was drawn
  // Transfers sent and not yet done, by channel id.
  list<unsigned> pending_channel_ids;
  // Park retrieve (a park sent and not yet done is the calls' mark).
  int park_retrieve_pending = 0;
  // The Dialog screen.
  timeout dialog_timer;
  bool dialog_by_activity = false;  // Dialog was entered by line activity
  int dialog_selected_index = 0;
  // Multicast paging.
  int multicast_active = 0;
  list<rtp_port> multicast_ports;  // the running streams, oldest first
  // Transfer: the calls that talked when the Transfer screen opened, and
  // its auto-dial timer. The call that goes, the call it goes to and the
  // target being typed are the calls' marks, which forget a call whose
  // channel goes.
  list<unsigned> transfer_held_calls;
  list<int> safe_transfers;  // channel ids marked by the safe-transfer key
  timeout transfer_auto_dial_timer;
  int conference_mode = 0;  // the conference key waits for a second call
  // The name of the latest deferred charge report's timer.
  str latest_charge_timer;

 private:
  // The key is one of the names, as the GUI's key tables compare them.
  static bool key_is(const str& key, std::initializer_list<const char*> names);
  // The stack's call-completion subscription `id` ends.
  void stop_call_completion(const str& id);
  // The channel whose number waits to be dialled again.
  channel_iterator waiting_redial();
  // A new channel and a call started, as the subscribers to `events`
  // give them (invalid: none).
  channel_iterator allocate_channel(int id, bool incoming, int line_key, const str& remote_uri,
                                    const str& local_uri, int identity) {
    return events.ask(&call_features_events::channel_allocation, channel_iterator(), id, incoming, line_key,
                      remote_uri, local_uri, identity);
  }
  channel_iterator start_call(const str& number, const str& local_address, int device, const str& extra1,
                              const str& extra2) {
    return events.ask(&call_features_events::call_start, channel_iterator(), number, local_address, device, extra1,
                      extra2);
  }
  // The first channel in state s.
  channel_iterator find(line_status::call_state_e s) { return calls_.find_channel(s, s, s); }
  void select_conference_member(bool right);

  // The settings store (none in some tests).
  settings* store() { return services_.settings.store(); }
  // The identity 1..12 outgoing calls use.
  int current_identity_number() { return identities_.current_identity() + 1; }
  // A text page with the Cancel soft key (and OK beside it), shown at once.
  void show_cancel_page(const str& title, const str& body, bool with_ok);

  // What the features ask on `events` (questions.cpp).
  bool handle_fkey(const str& key);
  str format_remote_identity(const str& party);
  bool document_shown();
  str make_dial_uri(const str& text, unsigned identity, bool plus, bool strip_tel, bool rewrite);
  void apply_speed_dial(str& number);
  str dial_text();
  // The typed number: begun with `text` (after the preselection); emptied
  // for a transfer target; the Transfer screen's, preset with the
  // preselection and emptied when the screen closes (questions.cpp).
  void begin_number_entry(const str& text);
  void clear_number_entry();
  void preset_transfer_entry();
  void clear_transfer_entry();

  // What the calls tell the features: parks done, refused and ringing
  // calls, call-completion steps, conferences and transfers; and the
  // monitor screen and the transfer, client-matter-code and conference
  // keys they ask of them (calls_reactions.cpp).
  class calls_reactions final : public calls_events {
   public:
    explicit calls_reactions(gui_call_features& features) : features_(features) {}
    void call_changed() override;
    void offered_call_refused(const str& call_id, const str& reason, const str& local_address, int identity) override;
    void call_rings(list<line_status>::iterator channel) override;
    void call_completion_offer_waits() override;
    void call_completion_request_dropped() override;
    void call_completion_watch_ended() override;
    void talking_call_left() override;
    void conference_started() override;
    void conference_rejoined() override;
    void conference_left() override;
    void transfer_partner_gone(unsigned channel_id) override;
    void pending_conference_done() override;
    void incoming_call_denied(const str& call_id, const str& local_address, int identity, bool decline) override;
    void multicast_active(bool& active) override;
    void monitor_screen_due(bool& due) override;
    void transfer_key(bool& handled) override;
    void cmc_key(bool& handled) override;
    void conference_key(bool& handled) override;
    void transfer_call(const str& a, const str& b, bool a_is_channel, bool b_is_channel, int& result) override;

   private:
    gui_call_features& features_;
  };

  gui_calls& calls_;
  gui_services& services_;
  call_marks& marks_;  // the calls' transfer, park and call-completion marks
  gui_state_machine& machine_;
  gui_identities& identities_;
  gui_audio& audio_;
  gui_display& display_;
  gui_edit& edit_;
  gui_keys& keys_;
  SelectionListCtx& list_;
  calls_reactions calls_reactions_{*this};
  calls_events_registration calls_subscription_;

  // What the machine and the keys ask that the features' own state
  // answers: whether a page plays, the conference flag, the watched
  // party's state; the conference view and the keys' pages (calls_reactions.cpp).
  class machine_answers final : public state_machine_events {
   public:
    explicit machine_answers(gui_call_features& features) : features_(features) {}
    void multicast_active(bool& active) override;
    void conference_active(bool& active) override;
    void cc_remote_state(str& state) override;

   private:
    gui_call_features& features_;
  };
  class keys_answers final : public keys_events {
   public:
    explicit keys_answers(gui_call_features& features) : features_(features) {}
    void conference_mode_set(int mode) override;
    void multicast_port(const str& name, int& port) override;
    void conference_mode(int& mode) override;
    void dnd_toggle_requested(int identity) override;
    void code_entry_for_active_call(bool end) override;
    void call_muted(bool& muted) override;
    void dialog_list(list<str>& items, list<str>& values) override;

   private:
    gui_call_features& features_;
  };
  machine_answers machine_answers_{*this};
  state_machine_events_registration machine_subscription_;
  keys_answers keys_answers_{*this};
  event_subscription<keys_events> keys_subscription_;

  // The features' part in the text entry's events (a client matter code
  // typed, its entry ended) and their answers to the display (the dialogs
  // to show, always-on redirection), each subscribed for the features'
  // lifetime (features_edit_answers.cpp, features_display_answers.cpp).
  class edit_answers final : public edit_events {
   public:
    edit_answers(gui_call_features& features, gui_edit& edit);
    void cmc_code_entered(const str& code) override;
    void cmc_entry_ended() override;

   private:
    gui_call_features& features_;
    edit_events_registration registration_;
  };
  class display_answers final : public display_events {
   public:
    display_answers(gui_call_features& features, gui_display& display);
    void has_dialogs(bool& has) override;
    void redirect_always_active(bool& active) override;

   private:
    gui_call_features& features_;
    display_events_registration registration_;
  };
  edit_answers edit_answers_{*this, edit_};
  display_answers display_answers_{*this, display_};
  // An identity registered brings the forwarding state up to date
  // (feature_identity_answers.cpp).
  class identities_answers final : public identities_events {
   public:
    explicit identities_answers(gui_call_features& features) : features_(features) {}
    void identity_registered() override;

   private:
    gui_call_features& features_;
  };
  identities_answers identities_answers_{*this};
  identities_events_registration identities_subscription_;
  class phone_state_answers final : public phone_state_host {
   public:
    explicit phone_state_answers(gui_call_features& features) : features_(features) {}
    int call_state_of_name(const str& name) override;
    int status_message_of_name(const str& name) override;
    bool has_call_in_states(const list<int>& states) override;
    bool has_call() override;
    bool call_is_mute() override;
    bool status_message_shown(int id) override;

   private:
    gui_call_features& features_;
  };
  phone_state_answers phone_state_{*this};
};

// Registers the screens of the states this component owns (feature_states.cpp).
class gui_screen_stack;
void register_feature_states(gui_screen_stack& stack, gui_call_features& features);
