#pragma once
// The ICE engine: STUN, TURN and ICE work for the call legs and their
// media ports. Only what the media ports hand over is declared so far.

#include "Common/eventloop/timer.h"
#include "core/ip.h"
#include "core/list.h"
#include "core/str.h"

class connection;
class rtp_port;

// A candidate of a leg's own ICE path: its active mark and its id. A
// peer-derived candidate has an id longer than 32 characters whose first
// 32 are the id of its base candidate.
struct media_candidate {
  int active = 0;
  str id;

  const str& get_id() const { return id; }
  bool is_peer_derived() const { return id.length() > 32; }
  str get_base_id() const { return id.left(32); }
  // The "candidate:" (or "remote-candidate:") line of component 1 or 2.
  str attribute_line(int component) const;
};

// A candidate pair: of the leg's own check list, or of an ICE peer.
struct TransportAddressPair {
  int key = 0;
  str port_name;         // the local port that carries the pair
  int local_type = -1;   // the local candidate's type
  int local_kind = 0;    // the local candidate's kind, for the port switch
  host_port remote;      // the remote address
  timeout retransmit1;   // the retransmissions of the two components
  timeout retransmit2;
};

// One ICE peer of a leg (one per dialog tag).
class IcePeer {
 public:
  int state = 0;  // 0 running, 1 completed, 2 failed
  int controlling = 0;
  int log = 0;  // the peer's detail logs are written
  str tag;
  int selected_key = 0;  // the selected valid pair; 0 none
  int valid_signalled = 0;

  const char* StateName() const {
    return state == 1 ? "completed" : state == 2 ? "failed" : "running";
  }
  // The check list, one numbered line per pair.
  str CheckListText() const;
  // The valid (or nominated) pair of the component, or the selected one.
  TransportAddressPair* GetValidPair(int component, bool nominated);
  // The pair of the other component with the same foundation.
  TransportAddressPair* GetCompanion(const TransportAddressPair& pair, bool nominated);
  void NominateBestCandidates();
  void PrepareChecks();
  // Starts the checks; the engine reports through sip::OnIceStart and
  // sip::on_ice_finished with the leg id.
  void StartConnectivityCheck(int leg_id, bool final_response);
};

// The ICE instance of one leg: its media ports and its peers.
class IceInstance {
 public:
  // 0 while a peer's checks run, 1 completed, 2 failed.
  int AggregateState() const;
  // False when the peer's relays refused the call's bandwidth; `redirect`
  // then tells that a relay asked for the PSTN failover.
  bool CheckBandwidth(IcePeer& peer, bool& redirect);
  IcePeer* FindPeer(const str& remote_tag);
  IcePeer* FindPeerByUfrag(const str& ufrag);
  // Stops the peer's checks and drops what its selected pairs do not use.
  void ReleaseUnselected(IcePeer& peer);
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
  static str WrapForRelay(rtp_port& port, bool rtp, const str& data, host_port& destination, str& wrapper_id);
  // True when the sender is one of the port's TURN servers (which then
  // leaves the relay plan).
  static bool IsPortTurnServer(rtp_port& port, bool rtp, const str& sender);
  static void StartMsIce(rtp_port& port, int restart);
  static void ProbeAlternativeAddress(rtp_port& port, const host_port& address);
  static void ReleasePortRelays(rtp_port& port);

  // The ICE instance of a call leg whose peer gave its ICE credentials:
  // what arrives on the leg's port, with the local address it came to and
  // its sender.
  // An ICMP error for the sender: the check pairs it concerns fail.
  static void OnICMP(connection& leg, const host_port& local, const host_port& sender, rtp_port& port);
  // A Binding Request: checked and answered, peer-reflexive candidates learnt.
  static void OnBindingRequest(connection& leg, const str& pdu, const host_port& local, const host_port& sender,
                               rtp_port& port);
  // A Binding success or error response, for the peer its USERNAME names.
  static void OnBindingResponse(connection& leg, const str& pdu, const host_port& local, const host_port& sender,
                                rtp_port& port);
  // Media over a TCP relay connection: the local candidate that carries it.
  static void OnTcpRelayMedia(connection& leg, const host_port& local, const host_port& sender, rtp_port& port);
  // The number of pairs on the leg's own check list.
  static int CandidatePairCount(const connection& leg);

  // The local candidates of the instance's ports.
  static void PopulateLocalCandidates(IceInstance& instance, const str& ms_ice_port_name);
  // Creates or updates the peer of the tag and sets its role.
  static IcePeer* PopulatePeerCandidates(IceInstance& instance, const str& tag, const str& ufrag, const str& pwd,
                                         const list<str>& candidates, const str& default_address);
  // Relay permissions for the peer's candidates.
  static void OpenTurnPermissions(IcePeer& peer);
};
