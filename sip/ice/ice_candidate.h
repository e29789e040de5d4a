#pragma once
// ICE candidates (host, peer-reflexive, server-reflexive, relayed; UDP and
// TCP) with their SDP attribute text, and the candidate pair under check.

#include <cstdint>

#include "Common/eventloop/timer.h"
#include "core/ip.h"
#include "core/str.h"

class IceCandidate {
 public:
  enum Type { kHost = 0, kPeerReflexive = 1, kServerReflexive = 2, kRelayed = 3 };

  int key = 0;
  str foundation;
  int component = 0;  // 1 RTP, 2 RTCP; 0 a peer's TCP candidate for both
  int transport = 0;  // 1 UDP, 2 TCP
  int tcp_type = 0;   // 0 none, 1 active, 2 passive, 3 simultaneous open
  uint32_t priority = 0;
  host_port address;
  int type = 0;
  host_port related_address;
  int is_default = 0;
  int is_remote = 0;
  str tag;  // dialog tag of the peer a remote candidate belongs to
  int bandwidth_restricted = 0;
  int is_relayed = 0;

  // A candidate to be filled by Parse (a peer's).
  explicit IceCandidate(int key);
  // The phone's own or a learnt candidate.
  IceCandidate(int key, const str& foundation, int component, int transport, int tcp_type, uint32_t priority,
               const host_port& address, int type, const host_port& related_address, int is_default);

  // Reads an SDP candidate value ("candidate:" prefix or whole line).
  bool Parse(const str& text);
  // The SDP text for a component (own: candidate value; peer's: the part
  // of a remote-candidates value); component -1 gives the log form.
  str ToText(int component) const;
  host_port BaseAddress() const;
};

int ice_pair_key(int local_key, int remote_key);

class IceCandidatePair {
 public:
  enum State {
    Frozen = 0,
    Waiting = 1,
    InProgress = 2,
    Succeeded = 3,
    FailedError = 4,
    FailedIcmp = 5,
    FailedTimeout = 6,
    FailedBandwidth = 7,
  };

  IceCandidate* local = nullptr;
  IceCandidate* remote = nullptr;
  timeout retransmit_timer;
  int key = 0;
  int reserved = 0;
  str transaction_id;
  str port_id;
  uint32_t priority[2] = {0, 0};  // high word first
  State state = Frozen;
  bool valid = false;
  bool companion_valid = false;
  bool nominated = false;
  bool companion_nominated = false;
  bool peer_nominated = false;
  bool companion_peer_nominated = false;
  uint32_t send_priority = 0;
  str request;
  str request_alternate;
  int rto = 0;
  host_port destination;
  int transmissions = 0;  // requests sent for the current transaction
  int64_t first_sent_ms = 0;

  IceCandidatePair(IceCandidate* local, IceCandidate* remote, const str& port_name, bool controlling,
                   uint32_t send_priority);

  void ComputePriority(bool controlling);
  void NewTransactionId();
  str Foundation() const;
  str ToText() const;
  uint64_t priority64() const { return (static_cast<uint64_t>(priority[0]) << 32) | priority[1]; }
};

// The 20-character state text of the check-list dump.
str ice_pair_state_text(int state);
