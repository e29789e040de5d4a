// The ICE instance of a call leg: credentials, priorities, lookups, the
// aggregate state, and the Binding Requests and other media events that
// reach it.

#include "core/encode.h"
#include "core/random.h"
#include "sip/base/sip_tools.h"
#include "sip/ice/ice_engine.h"
#include "sip/ice/stun_codec.h"

// Keeps what belongs to one leg's ICE as a whole and handles the Binding Requests that reach it. A
// request is matched to a local candidate and a peer, judged by ValidateBindingRequest and
// answered by SendBindingResponse; only a valid one then changes a role or queues a triggered
// check. Responses and ICMP errors are handed on to the peers. Initialize has to run before
// candidates or peers are added, since they take their priorities, port names and role from it.
// The macro reads diagnostics_, so it works only inside members.
#define ICE_DIAG(level, ...)                       \
  do {                                             \
    if (diagnostics_) SIP_LOG(level, __VA_ARGS__); \
  } while (0)

namespace {

// Field 1 of USERNAME split at ':' (runs count as one), cut at a NUL.
str username_field(const str& username, int n) {
  int at = 0;
  const int len = username.length();
  // For "abcd:efgh" and n = 1 the first pass stops at 4, the second skips the colon and takes 5 to
  // 9, "efgh". A field past the end comes out empty, which ValidateBindingRequest turns into a
  // 400.
  for (int i = 0; i <= n; ++i) {
    while (at < len && username[at] == ':') ++at;
    const int start = at;
    while (at < len && username[at] != ':') ++at;
    if (i == n) {
      str f = username.substr(start, at - start);
      const int nul = f.find('\0');
      return nul >= 0 ? f.left(nul) : f;
    }
  }
  return str();
}

const str& reason_of(int code) {
  // The function returns a reference, so the empty text for codes without a reason has to outlive
  // the call.
  static const str none;
  switch (code) {
    case 274: return StunReason::kDisableCandidate;
    case 275: return StunReason::kDisableCandidatePair;
    case 400: return StunReason::kBadRequest;
    case 401: return StunReason::kUnauthorized;
    case 431: return StunReason::kIntegrityCheckFailure;
    case 487: return StunReason::kRoleConflict;
    default: return none;
  }
}

}  // namespace

// The base class constructor makes the credentials. The tie breaker stays the same for the
// instance's life, as role conflicts are settled by comparing it with the peer's.
IceInstance::IceInstance(bool diagnostics, rtp_port_owner* owner) : tie_breaker_(random_alnum(8)), owner_(owner) {
  diagnostics_ = diagnostics ? 1 : 0;
}

IceInstance::~IceInstance() {
  // Peers go first: they hold a pointer to this instance and pairs that refer to its candidates,
  // so none should be left while the ports are being closed.
  peers_.clear();
  for (rtp_port& port : ports_)
    if (port->receive || port->send) port.close();
  if (!stream_name_.empty()) media_hold_stream(owner_, stream_name_, 0);
}

// Stores the leg's settings and resets the priority preferences. Peers receive the role when they
// are created, so a later call does not change the role of those that exist.
void IceInstance::Initialize(int line, int tcp_only, const str& port_name, const str& stream_name, int controlling,
                             int legacy_errors, int pair_tcp_relay_only, int relay_is_default,
                             int bandwidth_check) {
  line_ = line;
  tcp_only_ = tcp_only;
  port_name_ = port_name;
  stream_name_ = stream_name;
  controlling_ = controlling;
  // Responses and requests are checked in either dialect; the flag still
  // picks 431 and the silent 400.
  legacy_errors_ = legacy_errors;
  pair_tcp_relay_only_ = pair_tcp_relay_only;
  relay_is_default_ = relay_is_default;
  bandwidth_check_ = bandwidth_check;
  // These feed the 16-bit local preference. UDP gives 15 * 4096 = 61440 and the highest TCP value
  // is 6 * 4096 + 7 * 512 = 28160, so UDP wins within one candidate type.
  udp_local_pref_ = 15;
  tcp_local_pref_ = 6;
  tcp_so_pref_ = 7;
  tcp_active_pref_ = 5;
  tcp_passive_pref_ = 2;
  // The type preference fills the top byte of the priority, so it outweighs transport and
  // component: host, then peer-reflexive, server-reflexive and relayed.
  host_type_pref_ = 126;
  prflx_type_pref_ = 110;
  srflx_type_pref_ = 100;
  relay_type_pref_ = 0;
  ICE_DIAG(6, "IceInstance::Initialize: line=%d, ice controlling=%s, bw check is %s\n", line_,
           controlling_ ? "true" : "false", bandwidth_check_ ? "enabled" : "disabled");
}

// Follows the ICE formula: type preference in the top byte, local preference in the middle 16
// bits, and 256 minus the component at the bottom. Unknown types and TCP directions count as 0
// instead of failing.
uint32_t IceInstance::CandidatePriority(int transport, int type, int tcp_type, int component) const {
  uint32_t local;
  if (transport == 2) {
    const int direction = tcp_type == 2   ? tcp_passive_pref_
                          : tcp_type == 1 ? tcp_active_pref_
                          : tcp_type == 3 ? tcp_so_pref_
                                          : 0;
    local = static_cast<uint32_t>(tcp_local_pref_) * 4096u + static_cast<uint32_t>(direction) * 512u;
  } else {
    local = static_cast<uint32_t>(udp_local_pref_) * 4096u;
  }
  const int type_pref = type == 0   ? host_type_pref_
                        : type == 1 ? prflx_type_pref_
                        : type == 2 ? srflx_type_pref_
                        : type == 3 ? relay_type_pref_
                                    : 0;
  // UDP host RTP: 126 * 16777216 + 61440 * 256 + 255 = 2129658111, and RTCP is one less. Component
  // 0 adds the full 256, so an active TCP host gets 2113929216 + 27136 * 256 + 256 = 2120876288.
  return static_cast<uint32_t>(type_pref) * (1u << 24) + local * 256u + 256u - static_cast<uint32_t>(component);
}

IcePeer* IceInstance::FindPeer(const str& remote_tag) {
  for (IcePeer& p : peers_)
    if (p.tag.equals(remote_tag)) return &p;
  return nullptr;
}

IcePeer* IceInstance::FindPeerByUfrag(const str& ufrag) {
  for (IcePeer& p : peers_)
    if (p.ufrag_.equals(ufrag)) return &p;
  return nullptr;
}

rtp_port* IceInstance::FindPort(const str& name) {
  // Without this an empty name, such as that of a leg without a relay port, would match a port
  // whose RTCP name is empty.
  if (name.empty()) return nullptr;
  for (rtp_port& p : ports_)
    if (p->rtp_name.equals(name) || p->rtcp_name.equals(name)) return &p;
  return nullptr;
}

// The order of the tests matters: a relayed TCP candidate belongs to the relay port even when it
// is passive. Other TCP candidates that are not passive get an empty name, which FormCheckList
// passes on into their pairs.
str IceInstance::PortNameForCandidate(const IceCandidate& c) const {
  if (c.transport != 2) return port_name_;
  if (c.is_relayed) return relay_port_name_;
  if (c.tcp_type == 2) return port_name_;
  return str();
}

void IceInstance::RemovePeer(const str& tag) {
  for (auto it = peers_.begin(); it.valid(); ++it) {
    if (!it->tag.equals(tag)) continue;
    SIP_LOG(6, "IceInstance::RemovePeer: removing ufrag=%s, tag=%s\n", it->ufrag_.c_str(), tag.c_str());
    // The peer goes before the candidates, since its pairs may point to them. The tag is read
    // again after the erase, so callers must not pass a reference to the tag inside the peer
    // itself.
    peers_.erase(it);
    RemovePeerCandidates(tag);
    return;
  }
  SIP_LOG(6, "IceInstance::RemovePeer: peer not found; tag=%s\n", tag.c_str());
}

// One running peer keeps the whole leg running; otherwise one completed peer is enough. States 2,
// 1 give 1, states 2, 1, 0 give 0, and 2 comes out only when every peer failed. Without peers the
// result is 0.
int IceInstance::AggregateState() const {
  if (peers_.empty()) return 0;
  int result = peers_.front().state;
  for (const IcePeer& p : peers_) {
    if (p.state == 0) return 0;
    if (p.state == 1) result = 1;
  }
  return result;
}

// Returns 0 or the STUN error code to answer with. The role outputs change only when the phone
// gives way in a conflict, and the caller applies them only on 0.
int IceInstance::ValidateBindingRequest(const StunMessage& r, IceCandidate* local, IceCandidate* remote,
                                        bool* alternate_fingerprint, int* controlling, bool* role_switched) {
  // Done ahead of the checks so that it also holds for error answers: a peer of version 2 or later
  // gets a single response.
  if (!r.ms_implementation_version.empty() && static_cast<int>(be_bytes_to_u32(r.ms_implementation_version)) >= 2)
    *alternate_fingerprint = false;
  const str local_ufrag = username_field(r.username, 0);
  const str remote_ufrag = username_field(r.username, 1);
  if (local_ufrag.empty()) {
    ICE_DIAG(5, "IceInstance::ValidateBindingRequest: missing local ufrag\n");
    return 400;
  }
  if (remote_ufrag.empty()) {
    ICE_DIAG(5, "IceInstance::ValidateBindingRequest: missing remote ufrag\n");
    return 400;
  }
  if (r.message_integrity.empty()) {
    ICE_DIAG(5, "IceInstance::ValidateBindingRequest: unauthorized\n");
    return 401;
  }
  if (r.fingerprint.empty()) {
    ICE_DIAG(5, "IceInstance::ValidateBindingRequest: missing fingerprint\n");
    return 400;
  }
  if (!r.CheckFingerprint()) {
    ICE_DIAG(5, "IceInstance::ValidateBindingRequest: bad fingerprint\n");
    return 400;
  }
  // In ICE a request is keyed with the password of the side that receives it, here the phone's
  // own.
  if (!r.CheckIntegrity(password_)) {
    ICE_DIAG(5, "IceInstance::ValidateBindingRequest: integrity check failed\n");
    return legacy_errors_ ? 431 : 401;
  }
  if (remote != nullptr && remote->bandwidth_restricted) {
    ICE_DIAG(5, "IceInstance::ValidateBindingRequest: remote candidate is bandwidth restricted\n");
    return 274;
  }
  if (local != nullptr && local->bandwidth_restricted) {
    ICE_DIAG(5, "IceInstance::ValidateBindingRequest: local candidate is bandwidth restricted\n");
    return 275;
  }
  if (!r.ice_controlling.empty() && *controlling) {
    ICE_DIAG(5, "IceInstance::ValidateBindingRequest: ice controlling is set role\n");
    // Both sides claim to be controlling. If the peer's value is lower, the phone keeps its role
    // and the 487 tells the peer to switch; an equal or higher value makes the phone give way.
    if (str::less_nocase(r.ice_controlling, tie_breaker_)) {
      ICE_DIAG(5, "IceInstance::ValidateBindingRequest: retaining controlling agent role\n");
      return 487;
    }
    ICE_DIAG(5, "IceInstance::ValidateBindingRequest: switching to controlled agent role\n");
    *controlling = 0;
    *role_switched = true;
  }
  if (!r.ice_controlled.empty() && !*controlling) {
    ICE_DIAG(5, "IceInstance::ValidateBindingRequest: ice controlled is set role\n");
    // Both sides are controlled, so the outcome is mirrored: a lower value from the peer makes the
    // phone controlling, and otherwise the 487 leaves that role to the peer.
    if (str::less_nocase(r.ice_controlled, tie_breaker_)) {
      ICE_DIAG(5, "IceInstance::ValidateBindingRequest: switching to controlling agent role\n");
      *controlling = 1;
      *role_switched = true;
    } else {
      ICE_DIAG(5, "IceInstance::ValidateBindingRequest: retaining controlled agent role\n");
      return 487;
    }
  }
  return 0;
}

IceCandidate* IceInstance::LocalCandidateFor(const host_port& local_address, int tcp_type) {
  IceCandidate* local = FindByAddress(local_address, tcp_type);
  if (local == nullptr) return nullptr;
  // A learnt candidate is found through its related address, which is the local address the
  // request came to. It is looked for only once a candidate with that address is known.
  if (IceCandidate* prflx = FindPeerReflexive(local_address, tcp_type)) {
    ICE_DIAG(5, "IceInstance::OnBindingRequest: Found Peer Reflexive local candidate %s for %s\n",
             ip_port_to_text(prflx->address).c_str(), ip_port_to_text(prflx->related_address).c_str());
    local = prflx;
  }
  return local;
}

void IceInstance::OnBindingRequest(const StunMessage& request, const host_port& local_address,
                                   const host_port& source_address, rtp_port& port) {
  const bool over_tcp = port.get_transport_mode() == 2;
  const int tcp_type = over_tcp ? port.get_setup_role() : 0;
  IceCandidate* local = LocalCandidateFor(local_address, tcp_type);
  if (local == nullptr) {
    ICE_DIAG(5, "Received unknown local candidate %s!\n", ip_port_to_text(local_address).c_str());
    return;
  }
  // USERNAME names the receiver first and the sender second, so field 1 is the peer's ufrag.
  IcePeer* peer = FindPeerByUfrag(username_field(request.username, 1));
  bool alternate = true;
  int controlling = controlling_;
  IceCandidate* remote = nullptr;
  if (peer != nullptr) {
    // Once UDP works for this peer, its TCP checks are dropped without an answer.
    if (over_tcp && peer->udp_succeeded_) return;
    alternate = peer->alternate_fingerprint_;
    controlling = peer->controlling;
    remote = peer->LearnPeerReflexiveCandidate(request, local, source_address);
  }
  bool switched = false;
  const int result = ValidateBindingRequest(request, local, remote, &alternate, &controlling, &switched);
  SendBindingResponse(result, str("true"), request, local, source_address, port);
  // The same result goes out a second time with the other fingerprint form, because a peer that
  // has not shown version 2 may accept only that one. An unknown peer gets both too, unless its
  // request shows the version.
  if (alternate) SendBindingResponse(result, str("buggy"), request, local, source_address, port);
  if (result != 0) return;
  if (peer == nullptr) {
    // The request came before the peer was created. The new role is kept on the instance, and
    // PopulatePeerCandidates gives it to the peer later.
    if (switched) controlling_ = controlling;
    return;
  }
  // Must come before the pair is built, since the pair takes the peer's role.
  if (switched) peer->SwitchIceRole(controlling != 0);
  if (remote == nullptr) return;
  const IceCandidatePair pair(local, remote, port->rtp_name, peer->controlling != 0,
                              CandidatePriority(local->transport, 1, local->tcp_type, local->component));
  peer->AddTriggeredCheck(pair, request.use_candidate != 0);
  ICE_DIAG(5, "USE-CANDIDATE is %s\n", request.use_candidate ? "set" : "not set");
}

// Echoes the transaction id and user name and keys the answer with the phone's password, as the
// request was. The local candidate must not be null: its component picks the path, and its relayed
// flag decides on the TURN wrapper.
void IceInstance::SendBindingResponse(int result, const str& fingerprint_marker, const StunMessage& request,
                                      IceCandidate* local, const host_port& destination, rtp_port& port) {
  // A 400 is not answered in the strict dialect.
  if (result == 400 && legacy_errors_) return;
  StunMessage m(result == 0 ? 0x0101 : 0x0111, request.transaction_id);
  m.fingerprint = fingerprint_marker;
  m.username = request.username;
  m.key = password_;
  m.ms_implementation_version = u32_to_be_bytes(2);
  // XOR undoes itself, so the decoding routine also encodes. The address reported is the request's
  // sender, taken before any relay changes the destination.
  m.xor_mapped_address = m.DecodeXorAddress(stun_encode_ipv4_address(destination.address, destination.port));
  ICE_DIAG(5, "Sending received address %s\n", ip_port_to_text(destination).c_str());
  // Answers go to the sender only: a RESPONSE-ADDRESS is not followed.
  if (result != 0) m.error_code = stun_error_code_value(result, reason_of(result));
  // Encoded only now, when the error code and the other fields are in place.
  str data = m.Encode();
  host_port to = destination;
  str wrapper;
  // Component 0, a TCP candidate for both components, also goes out on the RTP path.
  const bool rtp = local->component != 2;
  // Wrapping may replace the destination, so the log line and the send below use this copy.
  if (local->is_relayed) data = port.add_turn_wrapper(rtp, data, to, wrapper);
  ICE_DIAG(5, rtp ? "Sending %s%s %s for RTP to %s\n" : "Sending %s%s %s for RTCP to %s\n",
           reason_of(result).c_str(), result == 0 ? "BINDING_RESPONSE" : " BINDING_ERROR_RESPONSE",
           hex_encode(m.transaction_id).c_str(), ip_port_to_text(to).c_str());
  if (rtp) port.send_rtp_pdu(data, to, wrapper);
  else port.send_rtcp_pdu(data, to, wrapper);
}

void IceInstance::OnBindingResponse(const StunMessage& response, const host_port& local_address,
                                    const host_port& source_address, rtp_port& port) {
  // A response repeats the request's USERNAME, in which the peer comes first, hence field 0 here
  // and field 1 for requests. A response that names no known peer is dropped.
  if (IcePeer* peer = FindPeerByUfrag(username_field(response.username, 0)))
    peer->OnBindingResponse(response, local_address, source_address, port);
}

void IceInstance::OnICMP(const host_port& local_address, const host_port& remote_address) {
  for (IcePeer& p : peers_) p.OnICMP(local_address, remote_address);
}

void IceInstance::OnRtpTcpConnect(const host_port& local_address, const str& remote_tag) {
  ICE_DIAG(6, "IceInstance::OnRtpTcpConnect: loc_addr=%s, remote_tag=%s\n", ip_port_to_text(local_address).c_str(),
           remote_tag.c_str());
  // Component 0 and TCP type 1 make it an active candidate for both RTP and RTCP, with itself as
  // related address and never the default.
  IceCandidate* c = AddCandidate(str(++max_foundation_, 0), 0, 2, 1, CandidatePriority(2, 0, 1, 0), local_address, 0,
                                 local_address, 0);
  // The tag ties it to this one peer: FormCheckList then leaves it out of the pairs it makes.
  c->tag = remote_tag;
}

