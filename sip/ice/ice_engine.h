#pragma once
// The ICE engine: STUN, TURN and ICE work for the call legs and their
// media ports: candidate lists, the peers with their checks, the instance
// of a leg, and the engine operations through which the stack drives it.

#include <cstdint>

#include "Common/eventloop/timer.h"
#include "core/ip.h"
#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"
#include "sip/ice/ice_candidate.h"
#include "sip/ice/rtpport.h"

class rtp_port;
class sip_config;

// A candidate of a leg's own (MS-ICE version 1) path: both components'
// addresses in one record, its own user name (id) and password. A
// peer-derived candidate has an id longer than 32 characters whose first 32
// are the id of its base candidate.
struct media_candidate {
  int active = 0;
  int remote = 0;
  int relayed = 0;
  int sequence = 0;
  list<str> extra;
  str id;
  str password;
  str transport;
  str preference;
  host_port rtp_address;
  host_port rtcp_address;

  media_candidate() = default;
  // An own candidate with fresh random id and password.
  media_candidate(int active, const str& transport, const host_port& rtp, const host_port& rtcp,
                  const str& preference, int sequence, int relayed);
  // A peer's candidate from its line.
  explicit media_candidate(const str& line);

  static void parse_line(const str& line, str& id, int& component, str& password, str& transport, str& preference,
                         host_port& address);
  bool merge_line(const str& line);
  str to_text(int component) const;
  str format_line(const str& id, int component, const host_port& address, bool remote_form) const;
  str peer_derived_text(int component, const str& other_id, const host_port& address) const;
  str diag_text() const;
  const str& get_id() const { return id; }
  bool is_peer_derived() const { return id.length() > 32; }
  str get_base_id() const { return is_peer_derived() ? id.left(32) : str(); }
  bool has_component(int c) const { return get_address(c).port > 0; }
  int component_count() const { return (rtp_address.port > 0 ? 1 : 0) + (rtcp_address.port > 0 ? 1 : 0); }
  host_port get_address(int c) const { return c == 1 ? rtp_address : c == 2 ? rtcp_address : host_port(); }
  bool matches_address(const host_port& address, int c) const;
  // The "candidate:" (or "remote-candidate:") line of component 1 or 2.
  str attribute_line(int component) const { return to_text(component); }
};

// A pair of the leg's own check list: one check state, timer and
// transaction per component.
struct TransportAddressPair {
  media_candidate* local = nullptr;
  media_candidate* remote = nullptr;
  int key = 0;
  str request1, request2;
  int interval1 = 0, interval2 = 0;
  host_port destination1, destination2;
  timeout retransmit1;  // the retransmissions of the two components
  timeout retransmit2;
  int state1 = 0, state2 = 0;
  str transaction_id1, transaction_id2;
  str connection_name;

  TransportAddressPair() = default;
  TransportAddressPair(media_candidate* local, media_candidate* remote, int key, const str& connection_name);

  int UpdateState(int event, int component, bool log);
  int component_to_check() const;
  bool is_advanced() const;
  bool is_send_valid() const;
  bool is_valid() const;
  bool is_failed() const { return state1 == -1 || state2 == -1; }
  str get_transaction_id(int c) const { return c == 1 ? transaction_id1 : c == 2 ? transaction_id2 : str(); }
  void set_transaction_id(int c, const str& id);
  int component_of_transaction(const str& id) const;
  void stop_timer(int c);
  str local_name(int c) const;
  str remote_name(int c) const;
  int GetComponentFromLocalName(const str& name, bool log) const;
  str greater_id() const;
  str DiagnosticsText() const;
};

// The candidates of one side with its ICE credentials, key counter and the
// foundations of learnt candidates. Pointers to candidates stay valid until
// the candidate is removed.
class IceCandidateList {
 public:
  list<IceCandidate> candidates_;
  str ufrag_;
  str password_;
  int last_key_ = 0;
  int max_foundation_ = 0;
  smap<str, str> foundation_map_;

  // Fresh random credentials (the phone's own).
  IceCandidateList();
  IceCandidateList(const str& ufrag, const str& password);
  bool operator==(const IceCandidateList& o) const { return ufrag_.equals(o.ufrag_); }

  IceCandidate* AddCandidate(const str& foundation, int component, int transport, int tcp_type, uint32_t priority,
                             const host_port& address, int type, const host_port& related_address, int is_default);
  // A peer's SDP candidate value; null when it does not parse. A TCP
  // candidate stands for both components (component 0) and is merged.
  IceCandidate* AddCandidate(const str& line, const host_port& default_address);
  IceCandidate* AddPeerReflexiveCandidate(const IceCandidate& base, const str& foundation, int tcp_type,
                                          uint32_t priority, const host_port& address,
                                          const host_port& related_address);
  IceCandidate* FindByAddress(const host_port& address, int tcp_type);
  IceCandidate* FindByFoundation(const str& foundation, int component);
  IceCandidate* FindPeerReflexive(const host_port& related_address, int tcp_type);
  void RemovePeerCandidates(const str& tag);
  str MapFoundation(const str& first, const str& second, const str& ufrag, str foundation);
  void MergeFoundations(const str& first, const str& second);
  str BaseFoundation(const str& foundation) const;
};

class IceInstance;
class StunMessage;

// One ICE peer of a leg (one per dialog tag): its candidates, check list,
// checks, nomination and state.
class IcePeer : public IceCandidateList {
 public:
  list<str> triggered_checks_;
  list<IceCandidatePair> check_list_;
  IceInstance* owner_ = nullptr;
  int log = 0;          // diagnostics lines are written
  int controlling = 0;  // the phone is the controlling agent
  bool role_switched_ = false;
  str tie_breaker_;
  int state = 0;  // 0 running, 1 completed, 2 failed
  bool active_ = false;
  int connection_id_ = 0;
  str tag;
  timeout pacing_timer_;
  timeout check_timer_;
  bool valid_pair_found_ = false;
  bool nomination_requested_ = false;
  bool nomination_started_ = false;
  bool nominated_pairs_found_ = false;
  bool nomination_pending_ = false;
  int valid_signalled = 0;
  bool alternate_fingerprint_ = true;
  int media_pair_key_ = 0;
  bool udp_succeeded_ = false;
  bool bandwidth_restricted_udp_ = false;
  bool bandwidth_restricted_tcp_ = false;
  int selected_key = 0;    // the pair the leg uses for media; 0 none
  bool updating_ = false;  // guards nomination against re-entry

  IcePeer();
  IcePeer(IceInstance* owner, const str& tag, const str& ufrag, const str& password, bool diagnostics,
          bool controlling, const str& tie_breaker);
  IcePeer(const IcePeer& o);
  IcePeer& operator=(const IcePeer& o);
  bool operator==(const IcePeer& o) const { return ufrag_.equals(o.ufrag_); }

  str StateName() const;
  // --- check list ---
  void ClearCheckList();
  IceCandidatePair* InsertIntoCheckList(const IceCandidatePair& pair);
  IceCandidatePair* InsertValidPairIntoCheckList(const IceCandidatePair& pair);
  IceCandidatePair* GetWaitingPair();
  IceCandidatePair* FindPairByTransactionId(const str& id);
  IceCandidatePair* FindPairByKey(int key);
  IceCandidatePair* GetCompanion(IceCandidatePair* pair);
  IceCandidatePair* FindValidPair(IceCandidatePair* pair);
  IceCandidatePair* GetActivePair(int component, bool nominated_only);
  void UnfreezeFoundation(IceCandidatePair* pair);
  void RemoveWaitingComponents(int component, uint32_t priority_high, uint32_t priority_low);
  str CheckListText() const;

  // --- checks ---
  void StartConnectivityCheck(int connection_id, bool nominate);
  void StopConnectivityCheck();
  static void OnPacingTimer(void* peer, void*);
  void SendNextCheck();
  void SendBindingRequest(IceCandidatePair* pair);
  static void RetryBindingRequest(void* peer, void* key);
  void OnBindingResponse(const StunMessage& response, const host_port& local_address,
                         const host_port& remote_address, rtp_port& port);
  IceCandidatePair* ValidateBindingResponse(const StunMessage& response, host_port& mapped);
  IceCandidate* LearnPeerReflexiveCandidate(const StunMessage& request, IceCandidate* local,
                                            const host_port& source);
  IceCandidatePair* AddTriggeredCheck(const IceCandidatePair& pair, bool use_candidate);
  void OnICMP(const host_port& local_address, const host_port& remote_address);
  void OnRtpTcpClose(const str& port_name);
  bool OnTcpRelayMedia(IceCandidate* local, const host_port& source);
  static void OnConnectivityCheckTimeout(void* peer, void*);
  void ResetConnectivityCheckTimeout();

  // --- nomination and state ---
  void NominateBestCandidates();
  void MarkPairNominated(IceCandidatePair* pair);
  void MarkPairPeerNominated(IceCandidatePair* pair, bool value);
  void SwitchIceRole(bool controlling);
  void CheckState();
  void UpdateState();
  static void OnNominatingCheckTimeout(void* peer, void*);

  // Forms the check list from the owner's and the peer's candidates.
  void PrepareChecks();

 private:
  void send_on_path(IceCandidatePair& pair, const str& request, bool alternate);
  void report();
};

// The ICE instance of one leg: the phone's candidates, its media ports and
// its peers.
class IceInstance : public IceCandidateList {
 public:
  list<rtp_port> ports_;
  int ref_count_ = 1;
  int diagnostics_ = 0;
  int udp_local_pref_ = 15;
  int tcp_local_pref_ = 6;
  int tcp_so_pref_ = 7;
  int tcp_active_pref_ = 5;
  int tcp_passive_pref_ = 2;
  int host_type_pref_ = 126;
  int prflx_type_pref_ = 110;
  int srflx_type_pref_ = 100;
  int relay_type_pref_ = 0;
  int line_ = -1;
  str port_name_;
  str relay_port_name_;
  str stream_name_;
  int tcp_only_ = 0;
  int controlling_ = 0;
  int legacy_errors_ = 1;
  int pair_tcp_relay_only_ = 0;
  int relay_is_default_ = 0;
  int bandwidth_check_ = 0;
  int tcp_relay_seen_ = 0;
  str tie_breaker_;
  list<IcePeer> peers_;
  rtp_port_owner* owner_ = nullptr;

  // With diagnostics the instance logs its steps. Its peers report the
  // start of their checks and each result to the owner (without one
  // nothing is told).
  explicit IceInstance(bool diagnostics = false, rtp_port_owner* owner = nullptr);
  rtp_port_owner* owner() const { return owner_; }
  ~IceInstance();
  IceInstance(const IceInstance&) = delete;
  IceInstance& operator=(const IceInstance&) = delete;

  void Initialize(int line, int tcp_only, const str& port_name, const str& stream_name, int controlling,
                  int legacy_errors, int pair_tcp_relay_only, int relay_is_default, int bandwidth_check);
  uint32_t CandidatePriority(int transport, int type, int tcp_type, int component) const;
  IcePeer* FindPeer(const str& remote_tag);
  IcePeer* FindPeerByUfrag(const str& ufrag);
  rtp_port* FindPort(const str& name);
  str PortNameForCandidate(const IceCandidate& candidate) const;
  void RemovePeer(const str& tag);
  // 0 while a peer's checks run, 1 completed, 2 failed.
  int AggregateState() const;
  int ValidateBindingRequest(const StunMessage& request, IceCandidate* local, IceCandidate* remote,
                             bool* alternate_fingerprint, int* controlling, bool* role_switched);
  void OnBindingRequest(const StunMessage& request, const host_port& local_address,
                        const host_port& source_address, rtp_port& port);
  void SendBindingResponse(int result, const str& fingerprint_marker, const StunMessage& request,
                           IceCandidate* local, const host_port& destination, rtp_port& port);
  void OnBindingResponse(const StunMessage& response, const host_port& local_address,
                         const host_port& source_address, rtp_port& port);
  void OnICMP(const host_port& local_address, const host_port& remote_address);
  // A TCP media connection the phone opened is up: its local address
  // becomes an active TCP candidate for that peer.
  void OnRtpTcpConnect(const host_port& local_address, const str& remote_tag);
  // False when the peer's relays refused the call's bandwidth; `redirect`
  // then tells that a relay asked for the PSTN failover.
  bool CheckBandwidth(IcePeer& peer, bool& redirect);
  // Stops the peer's checks and drops what its selected pairs do not use.
  void ReleaseUnselected(IcePeer& peer);
  // Puts the peer's host and relayed addresses into a port's admission
  // record (only while bandwidth is checked).
  void UpdatePeerBandwidth(const str& tag, turn_allocation& record, int transport);
  // The local candidate for an address that arrived on a port (a learnt
  // peer-reflexive one in its place when there is one); null when none.
  IceCandidate* LocalCandidateFor(const host_port& local_address, int tcp_type);
};

// A counted reference to the ICE instance of a call leg; copies of the leg
// share it and the last one frees it.
class IceInstanceHandle {
 public:
  IceInstanceHandle() = default;
  IceInstanceHandle(const IceInstanceHandle& o) : p_(o.p_) {
    if (p_ != nullptr) ++p_->ref_count_;
  }
  IceInstanceHandle& operator=(const IceInstanceHandle& o) {
    if (o.p_ != nullptr) ++o.p_->ref_count_;
    release();
    p_ = o.p_;
    return *this;
  }
  ~IceInstanceHandle() { release(); }
  // A new instance with fresh credentials.
  static IceInstanceHandle make(bool diagnostics, rtp_port_owner* owner = nullptr) {
    IceInstanceHandle h;
    h.p_ = new IceInstance(diagnostics, owner);
    return h;
  }
  IceInstance* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  void release() {
    if (p_ != nullptr && --p_->ref_count_ == 0) delete p_;
    p_ = nullptr;
  }
  IceInstance* p_ = nullptr;
};

// STUN and TURN messages that arrive on a media port.
enum class port_stun_message {
  binding_request,
  binding_response,
  pseudo_tls_handshake,
  turn_allocate_response,
  turn_allocate_error,
  turn_set_active_destination_response,
};

class IceEngine {
 public:
  // Starts the STUN binding or relay allocation of the port's RTP and RTCP
  // paths once lid reported its ports. False when nothing was started (the
  // port then does not wait for results).
  static bool AllocatePortAddresses(rtp_port& port);
  // A STUN or TURN message received on the port's RTP or RTCP path.
  static void OnPortStunMessage(rtp_port& port, port_stun_message kind, int leg_id, const str& pdu,
                                const host_port& sender, bool rtp, bool log);
  // The data wrapped in a TURN Send request towards the destination; may
  // change the destination and the wrapper id.
  // An answer of the port's STUN server to its Binding Request: the
  // mapped address is kept. False when the PDU answers no such request.
  static bool HandlePortBindingResponse(rtp_port& port, const str& pdu, const host_port& sender, bool log);
  // A Binding Request (or the answer to one) on a port of a leg that runs
  // its own ICE path goes to the leg, through the port's owner; without
  // one it is dropped.
  // What OnPortStunMessage leaves to the relay code.
  static void OnPortRelayMessage(rtp_port& port, port_stun_message kind, int leg_id, const str& pdu,
                                 const host_port& sender, bool rtp, bool log);
  static str WrapForRelay(rtp_port& port, bool rtp, const str& data, host_port& destination, str& wrapper_id);
  // True when the sender is one of the port's TURN servers (which then
  // leaves the relay plan).
  static bool IsPortTurnServer(rtp_port& port, bool rtp, const str& sender);
  // Starts the port's allocation again: lid's tunnels when they failed,
  // else its STUN and relay results; a restart counts, and a port is given
  // up after a few.
  static void StartMsIce(rtp_port& port, int restart);
  static bool AllocationGivenUp(const rtp_port& port);
  // A classic Binding Request from the port's RTP path to a peer's
  // alternative address (at allocation when the port is not open yet).
  static void ProbeAlternativeAddress(rtp_port& port, const host_port& address);
  static void ReleasePortRelays(rtp_port& port);
  // An answer of the port's relay server to a TURN request (allocation,
  // permission, channel); false when it answers none of the port's.
  static bool HandlePortRelayAnswer(rtp_port& port, const str& pdu, bool log);
  // Binds a channel of the port's relay to the peer: media then goes to
  // the relay server framed with that channel. False without a relay.
  static bool BindRelayChannel(rtp_port& port, bool rtp, const host_port& peer);
  // Renews the port's relay allocations with their permissions and
  // channels (its timer does so every 240 s).
  static void RefreshPortRelays(rtp_port& port);
  // Media of the port goes straight to its peers again.
  static void UnbindRelayChannels(rtp_port& port);
  // The destination text media uses: the relay server's for a peer
  // reached through a channel of the port's relay, else the same text.
  static str RelayedDestination(const rtp_port& port, bool rtp, const str& destination);
  // The peer a channel of the port's relay is bound to; false for none.
  static bool RelayChannelPeer(const rtp_port& port, bool rtp, int channel, host_port& peer);
  // The channel media to that destination is framed with; 0 for none.
  static int RelayChannel(const rtp_port& port, bool rtp, const str& destination);

  // The ICE instance of a call leg whose peer gave its ICE credentials
  // (null when the leg has none): what arrives on the leg's port, with the
  // local address it came to and its sender.
  // An ICMP error for the sender: the check pairs it concerns fail.
  static void OnICMP(IceInstance* instance, const host_port& local, const host_port& sender);
  // A Binding Request: checked and answered, peer-reflexive candidates learnt.
  static void OnBindingRequest(IceInstance* instance, const str& pdu, const host_port& local,
                               const host_port& sender, rtp_port& port);
  // A Binding success or error response, for the peer its USERNAME names.
  static void OnBindingResponse(IceInstance* instance, const str& pdu, const host_port& local,
                                const host_port& sender, rtp_port& port);
  // Media over a TCP relay connection: the local candidate that carries it.
  static void OnTcpRelayMedia(IceInstance* instance, const host_port& local, const host_port& sender,
                              rtp_port& port);

  // The local candidates of the instance's ports (the settings choose RTCP
  // and the diagnostic kinds).
  static void PopulateLocalCandidates(const sip_config& config, IceInstance& instance, const str& relay_port_name);
  // Creates or updates the peer of the tag and adds its candidates.
  static IcePeer* PopulatePeerCandidates(IceInstance& instance, const str& tag, const str& ufrag, const str& pwd,
                                         const list<str>& candidates, const str& default_address);
  static void FormCheckList(IceInstance& instance, IcePeer& peer);
  // The TCP media port that connects to the destination, made (named
  // after the main port and the suffix) when none does yet; empty when the
  // instance has no relay port to take it from.
  static str AddTcpConnection(IceInstance& instance, const host_port& destination, const str& suffix);
  // The ICE attribute values of our SDP.
  static void GetCredentialAttributes(IceInstance& instance, list<str>& attributes, const str& tag);
  // The local address to announce for a component.
  static host_port GetActiveCandidate(IceInstance& instance, int component, const str& tag);
  // Relay permissions for the peer's candidates.
  static void OpenTurnPermissions(const sip_config& config, IcePeer& peer);
  // A Binding Request without key towards the address: sent directly too
  // when asked, and through the port's relay, which opens its way there.
  static void SendPermissionRequest(rtp_port& port, const host_port& address, bool direct, bool rtp);
  // The peer's host and relayed addresses for a port's admission request.
  static void SetRemoteSiteAddresses(IceInstance& instance, const str& tag, turn_allocation& record, int transport);
  // Stops the peer's checks and keeps only its nominated pairs, their
  // candidates and the ports they need.
  static void DumpCheckList(IceInstance& instance, IcePeer* peer);
};
