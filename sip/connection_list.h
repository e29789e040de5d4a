#pragma once
// A call leg (`connection`) and the list of legs of the stack.
//
// Three keys name a leg: `call_id` (the GUI's call id, negative for
// incoming calls), `sip_call_id` with the two tags (the SIP dialog) and
// `id` (a positive number from a process-wide counter). Timers and lid's
// media events carry `id`: every timer of a leg is started with the stack
// object and the id, and its callback looks the leg up again.
//
// A leg is made for one stack, which it is handed at construction and
// reports to; the list of the stack's legs hands its stack to each.

#include <cstdint>

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"
#include "sip/ice/ice_engine.h"
#include "sip/ice/rtpport.h"
#include "sip/message/from_to_spec.h"
#include "sip/message/sip_message.h"
#include "sip/sdp/sdp.h"

class sip;

// A time of day; (0, 0) is "not yet".
struct time_value {
  long sec = 0;
  long usec = 0;
  bool zero() const { return sec == 0 && usec == 0; }
  static time_value now();
  // Milliseconds from this time to `later`, truncated.
  long ms_until(const time_value& later) const;
};

// Where a leg's dialog stands, in the order a call passes through the
// states: comparisons such as `< dialog_phase::confirmed` mean "not yet
// confirmed". `idle` is a leg that has sent or received nothing yet.
enum class dialog_phase { idle, trying, proceeding, early, confirmed, terminated };

class connection {
 public:
  // Waiting for the PRACK of a reliable provisional response.
  struct PrackHandling {
    int state = 0;       // 0 none, 1 a reliable provisional waits for its PRACK
    int ok_pending = 0;  // the 200 to the INVITE waits for that PRACK
    timeout timer;
    // Arms the wait (64 x T1) with the stack object and the leg id.
    void StartTimer(sip& stack, int leg_id);
    static void OnTimeout(void* stack, void* leg_id);
  };

  sip_message message;  // the received message being processed
  str request_uri;
  // The source address of the INVITE that opened an incoming leg.
  str caller_address;
  from_to_spec remote_target;
  sip_message last_request;  // the last request sent (the INVITE)
  str sip_call_id;
  from_to_spec local_party;
  from_to_spec remote_party;
  from_to_spec preferred_identity;
  str preferred_identity_tel;
  from_to_spec asserted_identity;
  from_to_spec asserted_identity_tel;
  list<str> request_vias;
  list<str> invite_vias;
  int csta_cseq = 0;
  int remote_cseq = 0;
  int local_cseq = 0;
  int invite_cseq = 0;
  int sent_invite_cseq = 0;
  int rseq = 0;
  int ack_cseq = 0;  // CSeq of the INVITE whose ACK has not gone out; 0 none
  str refer_to;
  str referred_by;
  str extra_headers;
  str content_type = str("application/sdp");
  str csta_response;
  list<str> diversions;
  int outgoing = 0;
  int error_info_redirected = 0;
  int initial_invite = 0;
  int dialogless = 0;
  int peer_100rel = 0;
  int peer_moh_stream = 0;
  int peer_supported_read = 0;
  int peer_require_read = 0;
  int sent_ok = 0;
  int invite_completed = 0;
  int received_definitive_response = 0;
  int cancel_pending = 0;
  int cancelled = 0;
  int report_end = 1;
  int intercom = 0;
  int conference = 0;
  int privacy = 0;
  int emergency = 0;
  int diversion_inhibited = 0;
  str codecs;
  sdp remote_sdp;
  str packet_size;
  int offer_pending = 0;
  int answer_pending = 0;
  rtp_port rtp;
  int media_ready = 0;
  int rtp_wait = 1;
  int bandwidth_committed = 0;
  int rtp_wait_200 = 0;
  int invite_deferred = 0;
  int progress_deferred = 0;
  int ringing_deferred = 0;
  int peer_is_mediant = 0;
  str held_call_id;
  str moh_call_id;
  sdp local_sdp;
  int skip_stats = 0;
  int srtp = 0;
  int client_ssrtp = 0;
  int srtp_tag_length = 4;
  int crypto_tag = 1;
  int mki_length = 0;
  int srtp_flag1 = 0;
  int mki_value = 0;
  int srtp_flag2 = 0;
  int session_expires = 0;
  timeout timer;  // session refresh, deletion, repetition after 491
  int terminated = 0;
  int timer_required = 0;
  int refresher_local = 0;
  str session_expires_text;
  int min_se = 90;
  int retry_offset = 0;
  int cbi = 0;
  int deleting = 0;
  list<from_to_spec> route_set;
  int route_set_valid = 0;
  int route_set_from_response = 0;
  list<from_to_spec> record_routes;
  str rtp_rx_stat;
  str rtp_tx_stat;
  str stats_request;
  int stats_state = 1;
  list<from_to_spec> redirect_history;
  timeout ack_timer;
  int appearance_index = 0;
  int held_private = 0;
  int resume_pending = 0;
  from_to_spec focus;
  int cccp = 0;
  str ms_conversation_id;
  str ms_ice_port_name;
  int ice = 0;
  int remote_ice = 0;
  int bypass_offered = 0;
  int ms_forking_active = 0;
  int ice_location = 0;
  int checks_done = 0;
  int check_phase_over = 0;
  int first_valid_pair = 0;
  int candidate_pair_activated = 0;
  int active_rtp_key = 0;
  int active_rtcp_key = 0;
  str active_rtp_address;
  str active_rtcp_address;
  int ice_reinvite_needed = 0;
  int ice_reinvite_sent = 0;
  int provisional_sent = 0;
  int cac = 0;
  int end_code = 0;
  timeout connectivity_timer;
  timeout check_timer;
  int current_pair_key = 0;
  int checks_left = 0;
  str sdr;  // "AN" or "OR": which side ended the call
  time_value connect_time;
  time_value end_time;
  time_value invite_time;
  time_value bye_time;
  int post_dial_delay = -1;
  str sva;
  int sfc = 0;
  str reason_cause;
  str reason_text;
  int service_state = 0;
  int service_cseq = 0;
  str moh_sdp;
  dialog_phase dialog_state = dialog_phase::trying;
  int hold_state = 3;
  int reported_hold_state = 3;
  int saved_hold_state = 4;
  str call_id;
  int id = 0;
  int identity = 0;
  str on_behalf_of;
  str remote_on_behalf_of;
  int local_hold = 0;
  str watched_entity;
  str dialog_id;  // of the dialog-info documents; made on first use
  str watched_remote;
  int remote_party_updates = 1;
  int retarget_private = 0;
  str port_name_prefix;
  str rtcp_port_name_prefix;
  PrackHandling prack;
  int talk_event_pending = 0;
  // Set by the phone when lid reports a media failure in mid-call.
  str end_reason_code;
  str end_reason_text;

  explicit connection(sip& stack);
  connection(const connection& other) = default;
  connection& operator=(const connection& other) = default;
  ~connection() = default;

  // --- states -------------------------------------------------------------
  // Changes the dialog state with its reports; `terminated` marks the leg
  // for deletion.
  void set_dialog_state(dialog_phase state);
  static const char* state_name(dialog_phase state);
  str get_state_name() const { return str(state_name(dialog_state)); }
  void set_service_state(int state);
  void set_local_hold(int on);
  void set_hold_state(int state) { hold_state = state; }
  void set_reported_hold_state(int state) { reported_hold_state = state; }
  void save_hold_state(int state) { saved_hold_state = state; }
  // Sets the media port's direction from the hold state.
  void apply_hold_state();
  // Media both ways again: hold state 3 (send and receive), applied.
  void resume_media();
  void choose_hold_direction();
  void reset_route_set();
  void set_on_behalf_of(const str& name_addr);
  void set_remote_on_behalf_of(const str& value) { remote_on_behalf_of = value; }
  void set_prack_state(int state);
  void set_call_id(const str& new_call_id, bool ring);

  // --- small operations ---------------------------------------------------
  bool select_outgoing_identity();
  bool server_type_is(const str& type) const;
  void add_preferred_identity(sip_message& msg) const;
  void add_ice_diagnostics(sip_message& msg) const;

  // --- media ports --------------------------------------------------------
  // Switches ICE on from the identity's setting: the leg gets its ICE
  // instance and prefers the standard path (the peer's SDP decides).
  void choose_ice();
  void setup_rtp_port();
  // Lookups in the leg's media ports: its ICE instance's port list, or its
  // one port when that list is empty. They walk from the front; names and
  // numbers ignore case; null when nothing matches.
  // The port whose RTP or RTCP tunnel name is `name`.
  rtp_port* find_port_by_name(const str& name);
  // The port whose RTP or RTCP TCP connection is named `name`.
  rtp_port* find_port_by_tcp_name(const str& name);
  // The port whose UDP-open or TCP-connect request had that CSeq.
  rtp_port* find_port_by_cseq(const str& cseq);
  // Drops every port of the instance but the active one.
  void remove_inactive_ports();
  str get_port_name_prefix();
  str get_rtcp_port_name();
  str get_ms_ice_port_name();
  int choose_setup_role();
  int choose_tcp_connection_mode();
  int choose_transport_mode();
  bool all_ports_allocated();
  // A failed port: a new MS-ICE name and its allocation started again.
  void restart_allocation(rtp_port& port);
  void reset_srtp();
  void reset_media_negotiation();
  // The media port reports to this leg's id.
  void claim_ports();
  void on_rtp_tcp_connect(int local_port, rtp_port& port);
  void on_rtp_tcp_close(const str& name, rtp_port& port);
  void set_rtp_statistics(const str& rx, const str& tx);
  void clear_rtp_statistics();
  void set_cac_data();

  // The stack the leg belongs to.
  sip& stack() const { return *stack_; }

  // Re-points the leg's running timers at its current id.
  void rearm_timers();

  // ---- answers, session timer, route set and media ------------------------
  int warning_code = 0;      // warn-code of the last 488 or 503 with a Warning
  int session_interval = 0;  // negotiated session interval, seconds
  int route_set_frozen = 0;  // the route set no longer changes
  int has_record_route = 0;
  // SDP processing.
  int direction_significant = 0;  // a direction attribute was seen in this call
  int media_bypass = 0;           // the peer's media bypass ("x-bypass")
  int bandwidth_managed = 0;
  str destination_override;       // media destination used instead of the SDP's
  str rtcp_destination_override;
  payload_format_map codec_map;  // the port's payload table as the last offer left it
  // ---- release, hold, transfer and services -------------------------------
  // A release that waits for the stream statistics; the timer continues
  // it when they do not come.
  int release_started = 0;
  timeout release_timer;
  // Call metadata of the voice-quality report ("SCM" and "SCT").
  str session_setup_metrics() const;
  str session_disconnect_metrics(int duration_secs) const;
  // Bandwidth admission of the media port.
  void AdjustCodecsToAvailableBandwidth();
  // The reservation after ICE chose the peer's pairs; the rest is released.
  void CommitBandwidth(IcePeer& peer);
  // ICE: the leg's own check phase (timer callbacks carry the leg id).
  bool has_active_pair();
  void start_connectivity_check();
  // The 2xx to our INVITE repeats (or leaves out) the answer that a
  // reliable provisional response brought: ICE goes on as with an answer.
  void take_final_ice_answer();
  // The checks of a leg that answers an offer with ICE, as its 200 goes.
  void start_answer_checks();
  void reset_connectivity_timeout(int ms);
  void finish_connectivity_check();
  static void connectivity_check_callback(void* stack, void* id);
  // ---- ICE on the leg: candidates, peer outcomes, the own path -------------
  IceInstance* ice_instance = nullptr;  // the leg's instance in the ICE engine
  IceInstanceHandle ice_owner;          // keeps the instance the leg made
  list<media_candidate> local_candidates;
  list<media_candidate> remote_candidates;
  list<TransportAddressPair> candidate_pairs;  // the own path's check list
  void ProcessIceCandidates(const str& ufrag, const str& pwd, const list<str>& remote_candidates_values,
                            const list<str>& candidates, const str& default_address);
  void process_remote_candidates(const list<str>& remote_candidates_values, const list<str>& candidates,
                                 const str& default_address);
  void process_early_media_ice();
  void process_forked_early_sdp();
  void ActivateValidPair(IcePeer& peer, bool nominated);
  // The engine peer of the remote tag; null when none.
  IcePeer* ice_peer();
  // The own path's activated pair; null when none.
  const TransportAddressPair* selected_pair() const;
  void set_local_candidates();
  void set_remote_candidates(const list<str>& candidates, const str& default_address);
  void open_turn_permissions();
  void pair_up_ice_candidates();
  void check_connectivity();
  void activate_best_candiate();
  void activate_selected_candiates(const list<str>& remote_candidates_values);
  void release_inactive_candidates();
  void activate_port(const str& port_name, int kind, const str& rtp_address, const str& rtcp_address);
  // The own path's check steps: a pair's check for a component and its
  // retransmission, the port that carries the pair (null when none can),
  // the check phase cut short as pairs succeed, and the pair made the
  // leg's media path.
  void send_check(TransportAddressPair& pair, int component);
  void retransmit_check(int key, int component);
  rtp_port* pair_port(TransportAddressPair& pair);
  void send_on_pair(TransportAddressPair& pair, int component, const str& data);
  void note_check_progress();
  void activate_own_pair(TransportAddressPair& pair);
  // A check or an answer on a media port, for the stack's leg with that
  // number when it runs its own ICE path.
  static void on_own_path_check(sip& stack, rtp_port& port, bool request, int leg_id, const str& pdu,
                                const host_port& sender, bool rtp, bool log);
  // The peer's check and the answers to ours, from the media port.
  void on_own_binding_request(rtp_port& port, const str& pdu, const host_port& source, bool rtp, bool log);
  void on_own_binding_response(const str& pdu, const host_port& source, bool rtp, bool log);
  // After a copy of the leg: its pairs point to its own candidates.
  void repoint_candidate_pairs();

 private:
  sip* stack_;
};

// The stack's call legs. Lookups walk from the head and return the first
// match, or null when none matches.
class connection_list {
 public:
  using iterator = list<connection>::iterator;

  explicit connection_list(sip& stack) : stack_(&stack) {}

  iterator begin() { return legs.begin(); }
  iterator end() { return legs.end(); }
  connection* find_by_call_id(const str& call_id);
  connection* find_by_id(int id);
  connection* find_by_sip_call_id(const str& sip_call_id);
  connection* find_by_stats_request(const str& cseq);
  connection* find_by_sip_call_id_and_state(const str& sip_call_id, dialog_phase state);
  connection* find_by_identity(int identity);
  // Appends a new default leg.
  connection& add_new();
  // A further dialog instance of a forked INVITE: a copy of `leg` that
  // keeps the earlier dialog goes to the head; `leg` takes a new id.
  void add(connection& leg);
  // Terminates and removes the leg (null does nothing); starts a pending
  // reboot when it was the last one.
  void remove(connection* leg);
  void remove_by_sip_call_id(str sip_call_id);
  int count_by_sip_call_id(str sip_call_id) const;
  int count(bool calls_only) const;
  // While held (the keypad is locked) no leg's stream carries the keypad's
  // digits; legs added later take the flag too.
  void hold_keypad_dtmf(bool held);
  bool empty() const { return legs.empty(); }

  list<connection> legs;

 private:
  sip* stack_;
  bool keypad_dtmf_held_ = false;
};

// The next leg id that a new leg or a forked instance takes.
int connection_peek_next_id();
