#pragma once
// The SIP stack object: pending packets (client transactions), routing,
// the identities' registration records, the packet trace and the calls
// into the SIP core that the transport needs.

#include <cstdint>
#include <memory>

#include "Common/eventloop/timer.h"
#include "core/heap.h"
#include "core/ip.h"
#include "core/list.h"
#include "core/records.h"
#include "core/smap.h"
#include "core/str.h"
#include "settings/presence_lists.h"
#include "sip/base/sip_config.h"
#include "sip/call_events.h"
#include "sip/connection_list.h"
#include "sip/dialog.h"
#include "sip/dialog_boss_publication.h"
#include "sip/message/from_to_spec.h"
#include "sip/message/sip_message.h"
#include "sip/packets/route_plan.h"
#include "sip/packets/sent_packets.h"
#include "sip/packets/sip_trace.h"
#include "sip/presence_state.h"
#include "sip/registrar.h"
#include "sip/sip_core.h"
#include "sip/sip_records.h"
#include "sip/source_addresses.h"
#include "sip/stack_ports.h"
#include "sip/subscription.h"

class dns_resolver;
class MediaInterface;
class sip_host;
class xml_tree;
class WebUri;
class sip_interface;
class webclient;

// Call legs and their list: sip/connection_list.h; an identity's
// registration record: sip/registrar.h; the sent packets: sip/packets/sent_packets.h.

class sip {
  // The quiet stand-in a stack made on its own owns (null with a host);
  // first, as the legs' ports ask it until they are gone.
  std::shared_ptr<sip_host> own_host_;

 public:
  using send_fn = void (*)(void* context, void* packet_id, const str& data, const str& transport,
                           const str& host, int port);
  using keepalive_fn = void (*)(void* context, const str& transport, const str& host, int port, int seconds,
                                int identity);

  // A stack on its own: the quiet host of sip/sip_host.h; it reads the
  // store (null: every setting reads as empty); media requests go to
  // `media` (null: they are dropped). Its call events go to a list of its
  // own, its questions get "none".
  explicit sip(settings* store, MediaInterface* media = nullptr);
  // The same, reporting the calls to `events` and asking `queries`.
  sip(settings* store, MediaInterface* media, call_event_list& events, call_queries& queries);
  // A stack that asks the host for what lies around it, reads the store,
  // raises its call events on `events` and asks `queries` of the calls.
  // All outlive it.
  sip(sip_host& host, settings& store, MediaInterface& media, call_event_list& events, call_queries& queries);
  sip(const sip&) = delete;
  sip& operator=(const sip&) = delete;

  // Set while the stack takes over a forwarding state from the server.
  bool applying_server_state = false;
  bool sip_tracing = true;
  bool flood_tracing = true;
  list<presence_activity> activities;
  list<::presence_role> roles;
  // What the legs' media ports and ICE instances ask of the stack.
  stack_ports media_ports{*this};
  connection_list connections{*this};
  // Set while plug-and-play provisioning is still to run.
  int pnp_pending = 1;
  // The HTTP client the presence of a hosted PBX is posted through: the
  // host's, unless a test puts its own; null: nothing is posted.
  webclient* web_client = nullptr;

  // --- transaction layer ----------------------------------------------------
  sent_packets pending_packets;
  send_fn send_callback = nullptr;
  void* send_context = nullptr;
  keepalive_fn keepalive_callback = nullptr;
  void* keepalive_context = nullptr;
  registration registrations[12];
  sip_trace trace;
  // The resolver used for routing; null: names are not resolved.
  dns_resolver* resolver = nullptr;
  dns_resolver* dns();
  // What the stack asks of the program around it (sip/sip_host.h).
  sip_host& host() const { return host_; }
  // Where the media requests go; null when they are dropped.
  MediaInterface* media() const { return media_; }
  // The settings the stack reads (sip/base/sip_config.h).
  const sip_config& config() const { return config_; }
  str sip_setting(int id) const { return config_.setting(id); }
  str sip_array_setting(int id, int index) const { return config_.array_setting(id, index); }
  bool sip_setting_on(int id) const { return config_.setting_on(id); }
  // How the name-addresses that the stack writes carry a display name.
  display_name_coding name_coding() const;
  bool sip_array_setting_on(int id, int index) const { return config_.array_setting_on(id, index); }
  int sip_setting_int(int id, int def) const { return config_.setting_int(id, def); }
  const str& sip_setting_text(int id) const { return config_.setting_text(id); }
  const str& sip_array_setting_text(int id, int index) const { return config_.array_setting_text(id, index); }
  // The subscribers to the call events, and the one that answers the
  // stack's questions about the calls.
  call_event_list& events() const { return events_; }
  call_queries& queries() const { return queries_; }
  // The transport the routing asks for TCP and TLS connections.
  sip_interface* transport_layer = nullptr;
  // Sees every received message first (the SIP core's entry point).
  using receive_fn = void (*)(void* context, const str& packet, const str& transport, const str& host, int port);
  receive_fn receive_observer = nullptr;
  void* receive_context = nullptr;

  void send_packet(const sip_message& message, bool deferred = false);
  // The same for a message built only to be sent: a response is kept as
  // it is, not copied.
  void send_packet(sip_message&& message, bool deferred = false);
  void send_response(const sip_message& response);
  void send_response(sip_message&& response);
  void send_request(const sip_message& request, bool deferred);
  bool request_is_complete(const sip_message& request);
  void plan_request_route(sip_message& request, pending_packet& packet);
  void send_a_packet(pending_packet& packet, const char* tag);
  static void resend_packet(void* self, void* id);
  void update_packet_ttl(pending_packet& packet);
  // The same with T1 as the caller just read it.
  void update_packet_ttl(pending_packet& packet, int t1);
  void update_packet_timeout(pending_packet& packet);
  static void transaction_timeout(void* self, void* id);
  void stop_subscription_retransmissions(int identity, const str& sip_call_id);
  void stop_call_retransmissions(const str& gui_call_id);
  void stop_dialog_retransmissions(const str& gui_call_id);
  pending_packet* find_pending(int id);

  // --- routing ----------------------------------------------------------------
  static void route_pending_packet(void* self, void* id);
  // The same, with the T1 the sending pass has read (0: not read).
  void route_pending_packet(int id, int t1);
  void reroute_pending_packet(pending_packet& packet);
  void enum_redirect(const sip_message& request, const str& target);
  void add_discovered_address(int identity, const str& transport, const str& address);

  // --- placeholders -----------------------------------------------------------
  sip_message expand_message(const sip_message& message, const str& transport, const str& host,
                             const str& local_address);
  // False when expand_message would give the message back unchanged.
  static bool needs_expansion(const sip_message& message);
  // The wire text of the message expanded for the destination (the text
  // expand_message's copy would serialise to); the message itself is left
  // as it was. The text is allocated to outlive a burst.
  str wire_text(sip_message& message, const str& transport, const str& host, const str& local_address,
                int compact);
  void expand_placeholders(str& text, const str& transport, const str& host, const str& local_address,
                           const host_port& public_address, const str& request_uri);
  str local_address_for(const str& host, const host_port& public_address);
  // True when the host (an address text) is the phone's own: the stored
  // `ip_adr` or the address of one of its interfaces.
  bool is_own_address(const str& host);
  // The phone's address as stored in `ip_adr`; empty where none is (the
  // loopback that lid takes in its place on a host counts as none).
  str stored_address();
  // The phone's address towards the host: the stored one, else that of the
  // interface that reaches the host.
  str own_address_towards(const str& host);
  str sent_by_text(const host_port& public_address, const str& local_address);
  str interface_list_text();

  // --- authentication, identities, Contacts -----------------------------------
  int process_auth(unsigned identity, const str& challenge, const str& method, const str& request_uri,
                   str& realm, str& user, str& uri, str& nonce, str& response, str& qop, str& nc, str& cnonce,
                   str& opaque, int* stale, bool user_at_host);
  from_to_spec get_identity_uri(int identity, bool with_display);
  // The identity's Contact; the one built from its settings is kept (in
  // registrations[i].contact) until a setting text or registration field
  // it was built from differs.
  from_to_spec make_contact(int identity, bool use_gruu, bool use_registered);
  // The same Contact built anew, without the memo.
  from_to_spec build_contact(int identity, bool use_gruu, bool use_registered);
  bool is_own_uri(const str& uri);
  bool call_id_in_use(const str& sip_call_id);
  bool has_option_tag(const list<str>& values, const str& tag);

  // --- services of the SIP core and registration (other subsystems) ---------
  void reboot_request(bool force, bool reset);
  void register_identities(int first_index, bool flag, bool retry_list);
  void set_forwarding_csta(const str& type, const str& number, bool active, const str& time);
  void set_do_not_disturb_csta(bool on, int identity_index);
  // Media streams over TCP tunnels ("RP" RTP, "RC" RTCP and the call id).
  void on_rtp_tcp_accept(const str& name, const str& remote);
  void on_rtcp_tcp_accept(const str& name, const str& remote);
  void on_rtp_closed(const str& name, const str& message);
  void on_rtp_stats(const str& name, const str& message);
  // Ends the call with that call id (direction tag 0).
  void set_call_direction_tag(const str& call_id, int tag);
  bool is_ocs_identity(int identity);
  // The presence model's agent-state callback.
  void set_agent_state_csta(const str& state);

  void on_packet(const str& packet, const str& transport, const str& host, int port);
  void on_stun_pdu(const str& pdu, const str& host, int port);
  void on_transport_error(int packet_id);
  void final_transport_error(int packet_id);
  static void remove_pending_packet(void* self, void* id);
  void mark_host_dirty(const str& transport, const str& host, int port, int seconds = -1);
  bool host_dirty(const str& transport, const str& host, int port);
  void process_packet(const sip_message& message, const str& transport, const str& host, int port);
  // The same for a message of the caller's own, which it works on in place.
  void process_packet(sip_message&& message, const str& transport, const str& host, int port);
  // The source of the received request that a response over a stream
  // answers (same CSeq number, Call-ID and top Via branch).
  bool received_request_source(const sip_message& response, host_port& source);
  bool use_registration_flow(int identity, const str& method);
  bool stun_needed_before_register(int identity);
  str outbound_proxy(const sip_message& message, int n);
  void line_trusted_hosts(int identity);
  void set_identity_connection_id(registration& reg, const str& local_address);
  int identity_from_uri(const str& uri);
  void restart_registration(int identity);
  void on_media_rtp_data(const str& name, const str& remote, const str& data);
  void on_media_rtcp_data(const str& name, const str& remote, const str& data);
  void on_media_port_reply(const str& cseq, const str& local_port);
  void on_call_stats_reply(const str& cseq, const str& message);
  // Publishes a call's voice-quality report; evaluates the Reason of its
  // final response.
  void send_vq_report(connection& leg, const str& report);
  void process_reason(connection& leg);
  str status_text();
  void subscribe_message_summary(int identity, const str& name, const str& uri);
  void send_subscribe_pnp();
  // ---- Call legs, dispatch and basic calls ---------------------------------
  int reboot_pending = 0;
  // Decremented before each use: -1, -2, ... name incoming calls.
  int incoming_call_id_counter = 0;
  list<str> transfers;  // GUI call ids of calls being transferred
  received_memory received_packets;
  int next_received_packet_id = 1;
  heap_release_mark table_mark;  // sent + received entries, for giving freed heap back
  // Outgoing calls of each identity cancelled before any 180-299 response.
  int failed_setups[12] = {};
  // Set: received messages are looked up by walking the whole memory (for
  // comparing against the index only).
  bool scan_received_packets = false;

  void set_send_callback(send_fn fn, void* context);
  void set_keepalive_callback(keepalive_fn fn, void* context);
  connection* find_connection_of_response(const sip_message& response);
  str get_local_sip_address(bool with_port);
  int get_session_timer();
  int get_outgoing_identity();
  bool offer_gruu_enabled();
  bool offer_outbound_enabled();
  int get_dirty_host_ttl();
  int get_failover_response_code() const;
  str get_failover_response_rest() const;
  int get_failover_response_reg_code() const;
  str get_failover_response_reg_rest() const;
  // Call-backs of other subsystems, by name (one per key).
  smap<ComposedId, CallbackHandler::CallbackObject> callbacks;
  void register_callback(const ComposedId& key, std::function<void(var_set&)> fn);

  // Transactions and repetitions. True for a repeated message (answered
  // here); a response also gets, in answer (given empty), the request it
  // answers as it was submitted (with its route plan).
  bool message_repetition(const sip_message& msg, const str& transport, sip_message& answer, time_value& ts);
  bool is_looped_request(const sip_message& request);
  static void remove_received_packet(void* self, void* id);
  bool extend_initial_invite_ttl(pending_packet& packet);
  void forget_received_packet(int id);

  // Reception and central processing: the phases of process_packet.
  enum class legs_result { none, taken, answered };
  enum class leg_outcome { next_leg, last_leg, answered };
  bool accept_request(const sip_message& request, const str& transport);
  bool acknowledge_invite_response(const sip_message& response, const sip_message& answer, const time_value& ts);
  bool take_response_outside_legs(const sip_message& response, const str& transport, const str& host, int port,
                                  const sip_message& answer);
  legs_result dispatch_to_legs(sip_message& msg, bool ack_required);
  leg_outcome offer_to_leg(connection& leg, sip_message& msg, bool ack_required, bool& known, bool& found);
  bool fork_dialog(connection& leg, const sip_message& msg);
  bool accept_request_in_dialog(connection& leg, sip_message& request);
  void process_request_outside_dialog(sip_message& request);
  void process_invite_outside_dialog(sip_message& request);
  void mark_via_received(sip_message& request, const str& host, int port);
  void make_response(sip_message& out, const sip_message& request, int code, const str& reason);
  void send_canned(const sip_message& request, int code, const char* reason);
  void create_incoming_leg(sip_message& msg, int identity);
  // A 401/407 to a request of a call leg or without owner: the request
  // again with credentials; true when the response is done with.
  bool answer_challenge(const sip_message& response, const sip_message& answer);
  int identity_from_uri(const str& uri, bool& ip_identity);
  void process_response_outside_dialog(const sip_message& msg, const str& transport, const str& host, int port);
  void process_refer_outside_dialog(const sip_message& msg);
  // ---- In-dialog requests; responses outside a dialog by their owner -------
  void on_publish_response(int identity, const sip_message& response);
  void process_number_guessing_response(const sip_message& response);
  void process_application_server_header(const sip_message& response);
  // A response to an outgoing SUBSCRIBE: the subscription with its Call-ID
  // takes it (nothing when none has it).
  void process_subscription_response(const sip_message& response);
  // A response to a NOTIFY sent to a dialog subscriber: 481 removes the
  // subscriber, anything else is handed to it (nothing when none has it).
  void process_dialog_subscriber_response(const sip_message& response);
  // ---- end of in-dialog requests -------------------------------------------

  // Responses on a leg.
  sip_message leg_response(connection& leg, int code, const str& reason, int cseq, const str& method,
                           bool invite_vias, bool record_route, bool contact);
  void send_100(connection& leg);
  void send_180(connection& leg);
  void send_183(connection& leg);
  void send_ok_invite(connection& leg, bool keep_media = false);
  void send_ok_notify(connection& leg);
  void send_ok_message(connection& leg);
  void send_ok_update(connection& leg);
  void send_ok_cancel(connection& leg);
  void send_response(connection& leg, const str& status_line, int cseq, const str& method, const str& body);
  void send_status_response(connection& leg, const str& status_line, const str& body = str());
  void send_final_response(connection& leg, const str& status_line);
  void send_400(connection& leg) { send_status_response(leg, str("400 Bad Request")); }
  void send_415(connection& leg) { send_status_response(leg, str("415 Media Type Not Supported")); }
  void send_420(connection& leg) { send_status_response(leg, str("420 Bad Extension")); }
  void send_481(connection& leg) { send_status_response(leg, str("481 Call Leg/Transaction Does Not Exist")); }
  void send_486(connection& leg) { send_status_response(leg, str("486 Anonymous Call Rejected")); }
  // The most calls at once: `number_simultaneous_calls` when it is not
  // "off", never more than kMaxSimultaneousCalls (the GUI's channels).
  static constexpr int kMaxSimultaneousCalls = 12;
  int simultaneous_call_limit();
  // The call legs that are not over, the given one left out.
  int calls_in_progress(const connection& besides) const;
  // Incoming calls not answered yet that one source address may hold: one
  // peer's calls never fill every channel, so others still ring.
  static constexpr int kMaxRingingPerSource = 4;
  // The unanswered incoming legs opened from the address `leg` came from,
  // `leg` left out.
  int ringing_calls_from(const connection& leg) const;
  void send_487(connection& leg) { send_final_response(leg, str("487 Request Terminated")); }
  void send_488(connection& leg) { send_status_response(leg, str("488 Not Acceptable Here")); }
  void send_491(connection& leg) { send_status_response(leg, str("491 Request Pending")); }
  void send_503(connection& leg) { send_status_response(leg, str("503 Service Unavailable")); }
  void send_500(const sip_message& request);

  // In-dialog processing and the leg's timers.
  // ack_required: a 2xx to the leg's INVITE transaction, no repetition.
  void process_dialog_message(connection& leg, const sip_message& msg, bool ack_required = false);
  // Its phases: a request to its method's handler; a response to the
  // leg's INVITE (false when processing ends there); any response to its
  // status handler.
  void dispatch_dialog_request(connection& leg, const sip_message& msg);
  bool take_invite_response(connection& leg, const sip_message& msg, unsigned cseq, bool ack_required);
  void dispatch_dialog_response(int leg_id, const sip_message& msg, unsigned cseq);
  void monitor_dialog(connection& leg, const sip_message& msg);
  // What monitor_dialog reads of a message, so that the message can be
  // handed on before.
  struct dialog_step {
    bool request = false;
    bool bye = false;     // a BYE request
    bool invite = false;  // of an INVITE transaction
    int status = 0;
    bool to_tag = false;
  };
  static dialog_step dialog_step_of(const sip_message& msg);
  void monitor_dialog(connection& leg, const dialog_step& step);
  // Error-Info, rejected hold or retrieve, configured failover: true when
  // the response was dealt with before its status handler.
  bool handled_before_status(connection& leg, const sip_message& msg, unsigned cseq);
  static void repeat_request_after_491(void* self, void* id);
  static void clear_connection(void* self, void* id);
  static void ack_timeout(void* self, void* id);
  static void prack_timeout(void* self, void* id);
  void mark_for_deletion(connection& leg, bool keep = false);

  // Requests of a call.
  void send_invite(connection& leg, bool explicit_body, bool repeat, const str& body = str());
  void process_invite(connection& leg);
  // A re-INVITE with an offer on a music-on-hold leg: 200 when it repeats
  // the known session, 403 otherwise.
  void answer_moh_reinvite(connection& leg);
  list<str> unsupported_option_tags(const list<str>& required);
  bool negotiate_session_timer(connection& leg);
  connection* find_replaced_call(const str& replaces, const connection& leg);
  int take_over_replaced_call(const str& replaced_call_id, connection& leg, const str& number,
                              const str& display, bool reinvite);
  void start_outgoing_call(const str& call_id, const str& target, const str& referred_by, const str& kind,
                           const str& route, int emergency, bool start_inactive);
  void make_call(const str& call_id, const str& target, const str& referred_by, const str& kind, const str& route,
                 int emergency, bool start_inactive);
  void call_from_outgoing_identity(const str& call_id, const str& to, const str& request_uri,
                                   const str& extra_headers);
  void answer_call(const str& call_id);
  void invite_conference_focus(const str& call_id);
  void leave_conference(const str& call_id);
  void hangup_call(const str& call_id);
  void end_call(const str& call_id, bool forced);
  // past_dirty_host: sent also to a destination that failed before.
  void send_bye(connection& leg, const str& also = str(), int flag = 0, bool past_dirty_host = false);
  void send_cancel(connection& leg);
  void send_ack(connection& leg, const str& content_type = str(), const str& body = str());
  void send_error_ack(const sip_message& response, const sip_message& invite);
  static bool same_branch(const sip_message& request, const sip_message& response);
  bool transaction_alive(const time_value& sent) const;
  void send_prack(connection& leg);
  void send_info(connection& leg, const str& kind, const str& value);
  void send_update(connection& leg);
  void send_ok_bye(connection& leg);
  void send_302(connection& leg, const str& target);
  void send_202(connection& leg);

  // Reports to the GUI.
  void gui_ring(connection& leg, const str& other_party, const str& caller, const str& alert_uri,
                const str& reply_number, const str& alert_by_url, int redirection, const list<str>& history,
                const str& subject, const str& call_center = str());
  void gui_call_state(connection& leg, const str& status_line);
  void gui_connected(connection& leg);
  void gui_disconnected(const str& call_id, const str& reason, const str& code, const str& text, int cause);
  void gui_ringback(const str& call_id, const str& progress, const str& uri, int security_flags);
  void gui_busy(const str& call_id, const str& reason, const str& detail);
  void gui_unreach(const str& call_id, const str& reason, const str& detail);
  void maybe_update_remote_party(connection& leg, int alert_class);
  void update_remote_party(connection& leg, int alert_class);
  void gui_show_message(const str& title, const str& text, int timeout_ms);
  // History-Info of the leg's message: the text for the GUI; the
  // redirection code (in and out) and the entries ordered by index.
  str process_history_info(connection& leg, int& redirection, list<str>& entries);

  // Media ports of the legs.
  void on_rtp_allocated(int leg_id);
  // The first leg (from the head) with a media port of that tunnel name,
  // TCP connection name or request CSeq, and that port.
  bool find_port_by_stream_name(const str& name, connection*& leg, rtp_port*& port);
  bool find_port_by_tcp_name(const str& name, connection*& leg, rtp_port*& port);
  bool find_port_by_cseq(const str& cseq, connection*& leg, rtp_port*& port);
  void on_rtcp_closed(const str& name, const str& message);
  // One received media packet of a leg; only legs with ICE look at it.
  void deliver_media_pdu(connection& leg, rtp_port& port, const str& pdu, const str& remote, bool rtp);

  // Services of registration and the event packages that the calls use.
  int process_sdp(connection& leg);
  // The CSTA engine's answer to the uaCSTA request that is the leg's
  // current message.
  str csta_request(connection& leg);
  void prepare_local_media(connection& leg);
  void process_response_code(int handler, connection& leg);
  void process_ack(connection& leg);
  void process_bye(connection& leg);
  void process_cancel(connection& leg);
  void process_prack(connection& leg);
  void process_info(connection& leg);
  void process_message(connection& leg);
  void process_update(connection& leg);
  void process_refer(connection& leg);
  void process_dialog_event(connection& leg);
  void send_ok_options_in_dialog(connection& leg);
  void process_notify(const sip_message& msg);
  void process_subscribe(const sip_message& msg);
  void send_ok_options(const sip_message& msg);
  void update_route_set(connection& leg, bool from_request, bool final_response);
  void send_dialog_info_notify(connection& leg);
  // The call's dialog ends for the dialog-info subscribers (a call the GUI
  // closed); nothing for an unknown call or a dialog already ended.
  void end_dialog_of_call(const str& call_id);
  void publish_dialog_info_for_boss(const str& call_id);
  bool is_trusted_source(int identity, const str& transport, const host_port& source, const str& expected_host);
  // The message being processed on the call's leg came from a trusted
  // server of its identity (false for an unknown call).
  bool call_from_trusted_source(const str& call_id);

  // ---- registration state, answers and trusted hosts ----------------------
  // Set until the first response to identity 0's REGISTER (firmware check).
  int first_registration_response = 1;
  static constexpr int kMaxRegistrarRedirects = 5;
  int registration_index(const registration& reg) const { return static_cast<int>(&reg - registrations); }
  void reset_watched_entities(int identity);
  int identity_from_uri(const str& uri, int* local);
  int call_security_flags(const connection& leg);
  void update_registrar_state(int identity);
  static void nr_timeout_callback(void* self, void* identity);
  void reset_registration(registration& reg, const str& transport, const str& host, int port);
  void register_identity(int identity, bool force, bool random);
  void send_register(int identity, const str& expires);
  str get_instance_id(int identity, bool raw);
  void discover_registrar(int identity);
  str address_of_record(int identity);
  // A response to a REGISTER: matched by Call-ID and CSeq to its identity,
  // challenges answered, then process_registrar_packet. True when it was
  // one of the identities' REGISTERs.
  bool process_register_response(const sip_message& response, const str& transport, const str& host, int port);
  void process_registrar_packet(registration& reg, sip_message& response, const str& transport, const str& host,
                                int port);
  static void reregister_callback(void* self, void* identity);
  void RandomReregister(int identity);
  void set_nr_timeout(int seconds, int identity);
  static void redirect_proxy_timeout_callback(void* self, void* identity);
  static void refresh_crlf(void* self, void* identity);
  bool need_stun_before_register(int identity);
  static void refresh_stun(void* self, void* identity);
  // A STUN packet that arrived on the SIP port from host:port.
  void process_stun_pdu(const str& pdu, const str& host, int port);
  void registration_flow_lost(int identity);
  void unregister_identity(int identity, bool log_off, int gui_arg);
  void unregister_all(bool log_off, bool keep_no_auto_logoff);
  int process_challenge(const sip_message& response, const sip_message& request, int& counter);
  bool try_challenge(const sip_message& response, const sip_message& request, int& counter);
  // Plug-and-play: the multicast SUBSCRIBE for "ua-profile" and its NOTIFY.
  str pnp_call_id;  // of the SUBSCRIBE sent last
  timeout pnp_timer;
  str make_pnp_subscribe();
  void send_pnp_subscribe();
  static void pnp_timeout(void* self, void*);
  // A "ua-profile" NOTIFY with the settings URL: true when taken.
  bool accept_pnp_notify(const sip_message& notify);
  // The handlers of the responses of a leg, by the dispatcher's handler
  // code (100, 180, ... 600).
  void process_response_by_handler(int handler, connection& leg);
  // ---- Outgoing subscriptions ----------------------------------------------
  list<subscription> subscriptions;  // newest first
  int next_subscription_id = 2;
  void send_subscribe(subscription& s, int expiry);
  // After a registration: true when the subscription stays and is refreshed;
  // remove asks the caller to erase it.
  bool refresh_subscription_as_needed(list<subscription>::iterator it, bool wanted, bool& remove);
  // After the identity registered: its subscriptions refreshed or ended,
  // the missing ones made.
  void refresh_identity_subscriptions(int identity, const str& aor);
  // A SUBSCRIBE or NOTIFY of ours sent again with credentials under that
  // CSeq: its subscription counts on from there.
  void take_challenged_cseq(const sip_message& response, int cseq);
  // A new record at the head of the list, with the next id; the second
  // form also with its identity, event, target (To and request-URI),
  // expiry and a new Call-ID.
  subscription& new_subscription();
  subscription& new_subscription(int identity, const str& event, const from_to_spec& target, int expiry);
  void start_subscription_timer(subscription& s, int seconds);
  // Route of a request of ours in a subscription dialog: the route set, else
  // (filling the set) the creator's route URIs.
  void route_by_set(sip_message& m, list<from_to_spec>& route_set, const list<str>& key_routes);
  // A response to the record's SUBSCRIBE; `it` moves on when the record goes.
  void process_subscription_packet(list<subscription>::iterator& it, const sip_message& response);
  // A persistent record ending: a fresh copy at the head (sent later).
  void recreate_subscription(subscription& s);
  // Record-Route (reversed for a response) and first Contact of a message.
  static void learn_route_set(const sip_message& m, from_to_spec& target, list<from_to_spec>& routes);
  // Timer callbacks (stack, record id): delayed start; refresh, retry, removal.
  static void on_subscription_start(void* self, void* id);
  static void on_subscription_timer(void* self, void* id);
  list<subscription>::iterator find_subscription_by_call_id(const str& call_id);
  // The identity of the subscription with that Call-ID; -1 when none.
  int subscription_identity(const str& call_id);
  // Dialog state subscriptions (the phone as watcher) and shared-line
  // appearances; dialog_states holds what their NOTIFYs told.
  int next_monitored_entity_id = 1;
  void subscribe_dialog_state(const str& name, const str& target, const str& purpose, const int& identity,
                              bool persistent, bool eventlist = false, const str& contact = str(),
                              const SubscriptionConfig& key = SubscriptionConfig());
  void stop_dialog_subscription(const str& name, const str& purpose);
  // Ends a subscription for its owner: unsubscribes an established one,
  // removes any other at once.
  void resubscribe_or_remove(list<subscription>::iterator it);
  // False when it answered the NOTIFY itself (an outdated CSeq).
  bool handle_dialog_notify(list<subscription>::iterator sub, const str& call_id, const str& cseq,
                            const sip_message& notify, const str& body, const str& part_id = str());
  void report_dialog_summary(subscription& s, monitored_entity& e, const xml_tree& doc);
  void forget_monitored_entities(subscription& s);
  static void on_dialog_state_timeout(void* self, void* id);
  void subscribe_call_info(const from_to_spec& target, const int& identity);
  // A new shared-line call leg; seize asks for (and tells of) a line-seize
  // subscription.
  void reject_no_channel(const str& call_id, bool& seize, int appearance_index);
  bool has_line_seize_subscription(int identity);
  bool release_line_seize(const str& call_id);
  void subscribe_line_seize(const str& name, const from_to_spec& target, int identity, int appearance_index,
                            int expiry);
  bool end_line_seize_subscriptions(int identity);
  void bind_call_to_watched_dialog(const str& call_id, const str& dialog_id, const str& entity_uri);
  // The phone as notifier of its dialog state: the accepted subscribers
  // (newest first) and the documents.
  list<dialog_subscription> dialog_subscriptions;
  int next_dialog_subscription_id = 1;
  bool dialog_subscriber_authorised(sip_message& request, int identity, bool& allowed, str& realm);
  void notify_dialog_subscriber(dialog_subscription& d, const str& document, const str& state);
  void send_full_dialog_info_notify(int id);
  static void on_dialog_subscription_expired(void* self, void* id);
  void process_notify_packet(list<dialog_subscription>::iterator record, const sip_message& response);
  str dialog_id_of(connection& leg);
  str dialog_attributes_xml(connection& leg);
  str rendering_param_xml(const connection& leg);
  str dialog_element_xml_notify(connection& leg);
  // The dialog elements of the dialogInfo publication.
  str dialog_element_xml(connection& leg);
  str dialog_element_xml_brief(connection& leg);
  // Feature events ("as-feature-event"): the identity's subscription, the
  // CSTA requests sent on it and the server's events written to settings.
  str last_feature_event_body;
  list<subscription>::iterator find_feature_event_subscription(int identity);
  subscription& create_feature_event_subscription(int identity, const from_to_spec& address);
  bool subscribe_as_feature_event_active_line();
  subscription* feature_event_subscription_for(int identity);
  void send_feature_event_request(subscription& s, const str& body);
  void on_as_feature_event_response(const sip_message& response);
  void process_as_feature_event_notify(const str& call_id, const from_to_spec& from, const str& body,
                                       const str& content_type, const str& delimiter);
  // A setting the server reported, written with applying_server_state set
  // (index 0: a scalar setting).
  void write_server_state(int id, int index, const str& value);
  void apply_dnd_event(const str& part, int identity_number);
  void apply_forwarding_event(const str& part, int identity_number);
  void apply_ring_count(const str& rings, int identity_number);
  // Requests of an identity outside a call: number guessing and the
  // proxy-config PUBLISH, key events by MESSAGE (identity index as text;
  // nothing is sent outside 0..11).
  sip_message identity_request(int identity, const str& method, const str& call_id, const from_to_spec& to);
  void send_number_guessing_publish(const str& identity, const str& digits);
  void send_proxy_config_publish(const str& identity);
  void send_buttons_message(const str& identity, const str& target_user, const str& body);
  // Requests outside a call with event or content notifications: the
  // values read once from the request and the steps of their dispatch.
  struct notify_context;
  int presence_search_pending = 0;
  // Set while the last search subscription was started with a query: the
  // presence NOTIFYs then fill search_results.
  bool presence_search_active = false;
  list<watched_entity> search_results;
  void answer_notify(notify_context& c);
  void dispatch_notify(notify_context& c);
  void dispatch_notify_content(notify_context& c);
  void process_shared_line_notify(notify_context& c);
  void process_check_sync(notify_context& c);
  void process_event_package_notify(notify_context& c);
  void end_list_subscription(notify_context& c);
  void retry_terminated_subscription(list<subscription>::iterator it, const str& state);
  void report_presence_search_results();
  // A call-park NOTIFY: the Parked entry and the pop-up; true when a parked
  // call of ours had that Call-ID.
  bool process_call_park_notify(const sip_message& notify);
  // Presence documents and states (the presence package).
  void process_presence_notify(const str& call_id, const from_to_spec& from, const str& body, const str& type,
                               const str& part_headers);
  str presence_state_text(const watched_entity& entity);
  // The display text of a watched entity's status: a glyph, or the unknown
  // glyph, a space and the text.
  str presence_status_glyph(const str& status) const;
  // A function key's subscription by its package (dialog, dialog-list,
  // presence); a key without one only logs.
  void subscribe_key(const SubscriptionKey& key);
  void unsubscribe_key(const SubscriptionKey& key);
  // The remembered NOTIFY bodies are forgotten, so the next ones reach the
  // function keys even when unchanged.
  void forget_notify_bodies();
  // INFO bodies in a call, and the uaCSTA events sent later by INFO.
  TimerManager csta_event_timers;
  void process_sipfrag_info(connection& leg);
  void process_call_waiting_info(connection& leg);
  void process_csta_info(connection& leg);
  // A uaCSTA request may control the phone when it comes from a server the
  // identity names (registrar, outbound proxy) or passes a Digest
  // challenge; false when it was answered with the challenge or a refusal.
  bool admit_csta_request(sip_message& msg);
  bool csta_from_identity_server(const sip_message& msg);
  // Queues a CSTA event of the call leg with that numeric id (decimal).
  void SendCstaSipInfo(const str& cid, const str& body);
  static void SendCstaSipInfoTimer(const str& name, TimerManager* manager);
  // One NOTIFY of the phone as notifier.
  void send_notify(int identity, const from_to_spec& remote_target, const list<from_to_spec>& route_set,
                   const from_to_spec& from, const from_to_spec& to, const str& call_id, const from_to_spec& contact,
                   int cseq, const str& event, const str& content_type, const str& body, str subscription_state);
  // Contacts-list subscription of "bria" identities: its Event value, the
  // (un)subscribe step, and the NOTIFY hook that hands a changed document
  // to the XCAP client (true when handed on). The registration is unused.
  static str contacts_list_event();
  static str external_body_content_id(const str& body);
  void subscribe_contacts_list(int identity, registration& reg, bool subscribe);
  bool get_mime_part_by_content_id(const str& call_id, const str& event, const str& body);
  // The peer's BYE (answered with the call statistics, at the latest after
  // kByeStatsWaitMs without them) and ACK in a dialog.
  static constexpr int kByeStatsWaitMs = 2000;
  void process_remote_bye(connection& leg);
  static void bye_stats_timeout(void* self, void* id);
  void process_dialog_ack(connection& leg);
  // SDP of a leg's received message: process_sdp gives 0 not acceptable,
  // 1 accepted, 2 unchanged (same origin version); the answer to an offer
  // goes into the leg's local description.
  static bool has_sdp_body(const connection& leg);
  bool process_mime(connection& leg);
  void update_hold_state(connection& leg);
  str select_crypto_attribute(const sdp_media& m, connection& leg);
  static bool get_sdp_ice_attributes(const sdp_media& m, str& ufrag, str& pwd, list<str>& remote_candidates,
                                     list<str>& candidates);
  static int get_remote_media_setup(const sdp_media& m);       // 1 active .. 4 holdconn, 5 none
  static int get_remote_media_connection(const sdp_media& m);  // 1 new, 2 existing, 3 none
  // The phone's own offer in the leg's local description.
  void build_local_media(connection& leg, const str& prefix, const str& setup_role);
  void set_sdp_rtcp_address(connection& leg);
  void set_additional_addresses(connection& leg, list<str>& ice_attributes, list<str>& ice_attributes2);
  void bump_sdp_version(connection& leg);
  // Route sets of dialogs and next hops of requests without one.
  void take_route_set(connection& leg, bool append, bool freeze);
  void set_route_header(connection& leg, sip_message& request);
  static void apply_dialog_route_set(sip_message& request, const list<from_to_spec>& route_set);
  str next_hop_proxy(const sip_message& request, int index);
  bool is_emergency_number(const str& number);
  // Emergency INVITEs: the PIDF-LO of the phone's location (presence entity
  // = uri), with the MIME part headers when with_headers is set.
  str location_body_part(int identity, const str& uri, const str& content_id, bool with_headers);
  void add_emergency_location(connection& leg, sip_message& m, str& content_type, str& content);
  // Successful responses of a leg's requests and the session timer.
  void process_200(connection& leg);
  void process_202(connection& leg);
  void process_timer(connection& leg);
  // The remote party of the call in the first connected (or else holding)
  // channel; a name-address of the empty text when there is none.
  from_to_spec active_call_remote_party();
  // A 2xx to a park request: orbit text, dialog ended, message shown.
  void process_park_result(connection& answered, connection& request);
  // The text of the first "orbit" child of the root; false without one.
  static bool park_orbit(const str& body, str& orbit);
  // Provisional responses of a leg's requests.
  void process_provisional(connection& leg);
  void process_100(connection& leg);
  void process_180(connection& leg);
  void process_199(connection& leg);
  void process_aoc(connection& leg, const str& value);
  // Redirections of a call: 3xx Contacts and Error-Info targets.
  static constexpr int kMaxCallRedirects = 5;
  void process_302(connection& leg);
  static from_to_spec get_error_info_uri(const sip_message& msg);
  void process_error_info(connection& leg, const from_to_spec& uri);
  // Failure responses (4xx to 6xx) of a leg's requests, by handler code.
  void process_failure_response(int handler, connection& leg);
  void process_failure(connection& leg, const str& token);
  void process_404(connection& leg);
  void process_4xx_session_refresh_failure(connection& leg, const str& token);
  void process_422(connection& leg);
  void process_481(connection& leg);
  void end_csta_dialog(connection& leg);
  void process_491(connection& leg);
  void process_500(connection& leg);          // also the other 5xx but 503
  void process_park_failure(connection& leg);  // 5xx to a park request
  str park_failure_text(const sip_message& response) const;
  void process_warning_code(connection& leg);
  // Digest checks of requests addressed to the phone.
  static str make_digest_challenge(const str& realm);
  str make_identity_digest_challenge(int identity);
  bool process_authorization(const sip_message& request);
  bool check_request_authorization(sip_message& request);
  // Used here, built with the event packages, presence and the collector.
  void publish_presence(const str& state, int identity, const str& method);
  void end_identity_subscriptions(int identity);
  void terminate_dialog_subscribers_deactivated(int identity);
  void stop_subscription(int identity);
  void clear_dirty_hosts();
  void send_registration_report(int identity, const str& report);
  void subscribe_presence_search(int identity, const str& uri);
  // Starts, refreshes (create, with or without a search query) or ends a
  // presence subscription of the key; an incomplete key is made from the
  // identity index, the target and the contact.
  void subscribe_presence_search(int identity, const str& target, bool create, const str& query, const str& contact,
                                 int mark, const SubscriptionKey& key);
  // ---- Presence publication (sip/presence_state.cpp) ---------------------
  static void publish_presence_refresh(void* self, void* identity);
  str presence_activity_text(const str& id) const;
  str presence_activity_id(const str& text) const;
  bool presence_activity_available(const str& text) const;
  str presence_role() const;
  static void on_presence_post_done(const WebUri& uri, const str& tag, int code, const str& body);
  // The PIDF body of the identity's publication (also the HTTP variant's).
  str presence_document(int identity, const str& status, const str& person_id);
  // Another PUBLISH of the identity's presence, its body built as an XML
  // tree (person note "Available"); always with a body, never conditional.
  void build_presence_document(int identity);
  // The identity's PUBLISH: From (new tag), To, Call-ID and CSeq of the
  // publication, Event, type and Expires.
  sip_message presence_publish_request(int identity);
  void subscribe_as_feature_event(int identity, const from_to_spec& address, bool subscribe);
  // ---- failed destinations and their health checks ------------------------
  // Failed destinations, newest first.
  list<dirty_host> dirty_hosts;
  int next_dirty_host_id = 1;
  list<dirty_host>::iterator find_dirty_host(const str& transport, const str& host, int port);
  list<dirty_host>::iterator find_dirty_host(int id);
  void remove_dirty_host(const str& transport, const str& host, int port);
  // True when the response answered a health check.
  bool on_dirty_host_check_response(const str& call_id, int code, bool fake);
  void dirty_hosts_text(str& out);
  // Set from the web pages while the stack is to stay silent.
  bool stack_disabled = false;
  bool is_stack_disabled() const { return stack_disabled; }
  static void dirty_host_expired(void* self, void* id);
  static void start_health_check(void* self, void* id);
  static void quarantine_period_end(void* self, void* id);
  int check_delay(int attempt, int max, int fixed);
  int health_check_delay(int attempt);
  int quarantine_delay(int attempt);
  void send_health_check(const str& transport, const str& host, const str& port, const str& call_id, int cseq);

  // Hold, retrieve and music on hold.
  bool process_hold(const str& call_id, const str& moh_uri, int is_private);
  bool unhold_call(const str& call_id);
  bool is_hold_blocked(const str& call_id);
  bool hold_blocked(connection& leg);
  bool send_hold_reinvite(const str& call_id);
  bool retrieve_call(const str& call_id);
  void start_moh_call(const str& call_id, const str& moh_uri);
  void stop_music_on_hold(connection& held);
  void stop_music_on_hold_of(const str& call_id);
  void release_moh_call(connection& moh_leg);
  void release_moh_call_by_sip_call_id(const str& sip_call_id);
  void moh_call_failed(connection& moh_leg);
  void restart_media(const str& call_id);
  // ---- music on hold in the dialog processing ------------------------------
  // The music server's offer sent on to the held party in a re-INVITE.
  void forward_moh_offer(connection& moh_leg);
  // The held party's answer to that re-INVITE: true when it was taken and
  // the message is done with.
  bool take_moh_answer(connection& held);
  // A response in the music-on-hold service dialog: true when it was taken.
  bool process_moh_service_response(connection& moh_leg, unsigned cseq);
  // ---- end of music on hold -------------------------------------------------

  // Call actions.
  list<monitored_entity> dialog_states;  // entities watched through function keys
  void cancel_call(const str& call_id);
  void reject_call(const str& call_id, const str& status_line);
  void reject_call_unavailable(const str& call_id);
  void redirect_call(const str& call_id, const str& target, const str& reason);
  int pickup_call(const str& call_id, const str& key, const str& target);
  void attended_transfer(const str& call_id, const str& target_call_id);
  void start_transfer(const str& call_id, const str& target, const str& referred_by, const str& extra_headers);
  void transfer_progress(connection& leg, const str& code);
  void add_transfer(const str& call_id);
  void remove_transfer(const str& call_id);
  list<str>::iterator find_transfer(const str& call_id);
  bool transfer_in_progress(const str& call_id);
  void clear_refer_to(const str& call_id);
  void process_cmc_key(const str& key, const str& call_id, const str& value);
  void send_cmc_info(const str& call_id, const str& kind, const str& value);
  void send_info_dtmf(const str& call_id, const str& digit, const str& duration);
  void change_call_id(const str& call_id, const str& new_call_id, bool ring);
  str get_sip_call_id(const str& call_id);
  str call_line_uri(int number);
  str call_on_behalf_of(int number);
  void set_call_on_behalf_of(int number, const str& text);
  bool is_diversion_inhibited(const str& call_id);
  bool dialog_exists(const sip_message& msg);
  void remove_call(const str& call_id);
  void finish_released_call(int leg_id);
  // Outgoing calls with a given From, and conference joins (calls' side).
  void make_call_with_from(const str& call_id, const str& to, const str& from, const str& request_uri,
                           const str& referred_by, const str& extra_headers);
  bool add_to_conference(const str& focus_call_id);
  // Of the event packages: ending the subscriptions before a reboot.
  void end_subscriptions();
  void terminate_dialog_subscribers_probation();

  // Transfer by REFER.
  void transfer_call(const str& call_id, const str& target);
  void send_refer(connection& leg);
  void send_refer_notify(const str& call_id, const str& body, const str& state);
  void send_refer_response(const str& call_id, const str& status_line);

  // Reboot and clean-up.
  int reboot_pending_reset = 0;  // the waiting reboot is a factory reset
  // Called instead of the phone's reboot when set (tests).
  void (*reboot_hook)(int delay_ms, bool reset) = nullptr;
  bool is_reboot_pending() const { return reboot_pending != 0; }
  void delete_idle_connections();
  // first empty: every identity; else that one only.
  void register_identities(const str& first, bool force, bool flag);
  // The time-synchronised event of the phone's event monitor: the identities
  // that wait for the network time register; the key is the flag
  // ("true" or "false") they were waiting with.
  static void on_time_synchronised(void* stack, int value, const str& argument, const str& key);

  // Voice-quality and registration reports.
  int vq_report_counter = 1;
  int next_vq_report_index();
  str collector_destination(const from_to_spec& entry, const str& uri);

  // Call park.
  void park_call(int identity);
  void send_park_invite(connection& leg);
  str park_request_body();
  str connected_call_conversation_id();

  // Status pages.
  str subscription_table_html();
  str dialog_subscription_table_html();

  // An incoming call that the relays' bandwidth admission refused (488 with
  // Warning 370, or 371 when a relay asked for a PSTN failover).
  void refuse_call_by_bandwidth(connection& leg, bool redirect);

  // ICE on call legs (the leg's own check phase; the engine reports by leg id).
  void end_connectivity_check(int leg_id);
  bool conclude_ice(connection& leg);
  void OnIceStart(int leg_id);
  void on_ice_finished(int leg_id);
  void send_ice_diagnostics(connection& leg);
  // ICE: the engine peer's outcomes, the diagnostics events, the step after
  // the leg's ports are allocated (false when the call was refused and the
  // leg is gone) and the candidate lines of our description.
  void OnPeerValid(connection& leg, IcePeer& peer);
  void OnPeerComplete(connection& leg, IcePeer& peer);
  void OnPeerFailed(connection& leg, IcePeer& peer);
  void send_ice_event(connection& leg, IcePeer& peer, const str& event);
  bool ice_candidates_after_allocation(connection& leg);
  static void append_candidate_attributes(list<media_candidate>& candidates, list<str>& out,
                                          const TransportAddressPair* selected, bool with_rtcp);

 private:
  sip_host& host_;
  sip_config config_;
  source_address_cache source_addresses_;
  MediaInterface* media_;
  call_event_list own_events_;
  quiet_call_queries quiet_queries_;
  call_event_list& events_;
  call_queries& queries_;
};
