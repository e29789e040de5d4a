#pragma once
// The ICE engine: STUN, TURN and ICE work for the call legs and their
// media ports. Only what the media ports hand over is declared so far.

#include "core/ip.h"
#include "core/str.h"

class connection;
class rtp_port;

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
};
