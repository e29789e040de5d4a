#pragma once
// The GUI's call features: call completion (the dialog subscription that
// watches a busy party and the offer to call it back), the auto-redial
// timer and its countdown, the conference flag and its numbering, the
// park retrieve in progress, the Dialog screen's refresh timer and the
// multicast pages' streams. It owns that state, its flags and timers; the
// calls themselves and the screens stay with the GUI, which it reaches
// through the host it is handed at construction.
//
// Its operations live in one file per facet:
//   call_completion.cpp  the call-completion subscription and its offer
//   features.cpp         auto redial, conference, park retrieve, Dialog refresh
//   multicast.cpp        the multicast pages' streams

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/str.h"
#include "settings/setting_ids.h"
#include "sip/rtpport.h"

// What the call features ask of the rest of the GUI. The GUI implements
// it; tests hand a fake.
class gui_call_features_host {
 public:
  virtual ~gui_call_features_host() = default;

  // Settings as the GUI reads them (empty without a store).
  virtual str setting(sid::setting_name id) = 0;
  virtual bool setting_bool(int id, int index) = 0;

  // ---- Call completion ----
  // The identity in use (0-based), after the GUI picked its default one.
  virtual void select_default_identity() = 0;
  virtual int current_identity() = 0;
  // The stack's dialog subscription of purpose "call-completion".
  virtual void subscribe_call_completion(const str& id, const str& uri, int identity) = 0;
  virtual void stop_call_completion(const str& id) = 0;
  // The idle screen's view of the offer: the watched address, whether the
  // party is free to call, and whether the user waits for it.
  virtual void set_offer_uri(const str& uri) = 0;
  virtual void set_offer_available(int available) = 0;
  virtual void set_offer_subscribed(int subscribed) = 0;
  // Which screen shows, and drawing it.
  virtual bool on_call_completion_screen() = 0;
  virtual bool on_calling_or_ended_screen() = 0;
  virtual void redraw() = 0;
  virtual void open_call_completion_screen() = 0;

  // ---- Auto redial, conference, park, Dialog ----
  // The redial timer ran out: the waiting number is dialled again.
  virtual void redial_now() = 0;
  // A new conference got its number.
  virtual void set_conference_id(int id) = 0;
  // The park key's dialog state of key `index` drops to none, and the
  // park key is ignored for a while (or no longer).
  virtual void clear_key_dialog_state(int index) = 0;
  virtual void start_ignoring_park_key() = 0;
  virtual void stop_ignoring_park_key() = 0;
  // The Dialog screen's periodic refresh.
  virtual void refresh_dialog_screen() = 0;

  // ---- Multicast paging ----
  // A stream starts: the synthesizer plays the streams.
  virtual void multicast_tone() = 0;
  // The streams changed and some still run: the page's document is
  // refreshed and the Multicast screen redrawn.
  virtual void multicast_streams_changed() = 0;
  // The last stream stopped: the GUI goes to the state it should be in.
  virtual void multicast_ended() = 0;
};

class gui_call_features {
 public:
  explicit gui_call_features(gui_call_features_host& host);
  gui_call_features(const gui_call_features&) = delete;
  gui_call_features& operator=(const gui_call_features&) = delete;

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

  // ---- Auto redial (features.cpp) ----
  // The wait between attempts (the auto_redial_value setting).
  int auto_redial_wait();
  // Dials again after `secs` (limited like every timer).
  void start_redial_timer(int secs);
  static void redial_timeout(void* features, void*);

  // ---- Conference (features.cpp) ----
  // `count`: a conference that starts now gets the next number.
  void set_conference_flag(bool count);
  void clear_conference_flag() { conference_active = 0; }
  bool toggle_conference_flag();

  // ---- Park retrieve (features.cpp) ----
  // A parked call is retrieved through the key numbered `key`.
  void begin_park_retrieve(const str& key);
  // True when one was in progress.
  bool end_park_retrieve();

  // ---- Dialog screen (features.cpp) ----
  void start_dialog_refresh();
  static void dialog_refresh(void* features, void*);

  // ---- Multicast paging (multicast.cpp) ----
  // Sends and receives the stream of the page `name` on `address`.
  void start_multicast(const str& name, const str& address);
  // An empty name stops every stream.
  void stop_multicast(const str& name);
  // The position of the stream named "RP_MC" + name, -1 when none runs.
  int find_multicast_port(const str& name);

  gui_call_features_host& host() { return host_; }

  // ---- State ----
  // Call completion: the subscription watched, and one still pending
  // (made while the call was being set up).
  int cc_offered = 0;  // a call-completion offer is pending
  int cc_waiting = 0;
  str cc_remote_state;
  str cc_subscription_id;  // empty: no call-completion subscription
  str cc_remote;
  int cc_remote_idle = 0;
  int cc_counter = 1000;
  str cc_pending_remote;
  str cc_pending_id;
  str cc_pending_state;
  int cc_pending_enabled = 0;
  int cc_pending_remote_idle = 0;
  // Auto redial.
  timeout auto_redial_timer;
  int auto_redial_countdown = 0;  // seconds shown until the next attempt
  // Conference.
  int conference_active = 0;
  int conference_counter = 0;
  // Transfers sent and not yet done, by channel id.
  list<unsigned> pending_channel_ids;
  // Park retrieve.
  int park_retrieve_pending = 0;
  // The Dialog screen.
  timeout dialog_timer;
  bool dialog_by_activity = false;  // Dialog was entered by line activity
  int dialog_selected_index = 0;
  // Multicast paging.
  int multicast_active = 0;
  list<rtp_port> multicast_ports;  // the running streams, oldest first

 private:
  gui_call_features_host& host_;
};
