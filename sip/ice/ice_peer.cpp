// The ICE peer: its check list and connectivity checks (nomination, role
// and state are in ice_peer_state.cpp).

#include <cstdint>
#include <cstdio>

#include "core/encode.h"
#include "sip/base/sip_tools.h"
#include "sip/ice/ice_engine.h"
#include "sip/ice/ice_peer_private.h"
#include "sip/ice/stun_codec.h"

using namespace ice_peer_detail;

namespace {

// The priority is one 64-bit number in two halves, the high one in priority[0]: {1, 5} is below
// {1, 9}, and both are below {2, 0}. Equal priorities are not below each other, so a new pair goes
// behind its equals.
bool priority_below(const IceCandidatePair& a, uint32_t high, uint32_t low) {
  return a.priority[0] < high || (a.priority[0] == high && a.priority[1] < low);
}
bool priority_below(const IceCandidatePair& a, const IceCandidatePair& b) {
  return priority_below(a, b.priority[0], b.priority[1]);
}

// Pairs that share the local base and the remote address count as the same path, even when their
// local candidates differ.
bool redundant(const IceCandidatePair& a, const IceCandidatePair& b) {
  return a.local->BaseAddress() == b.local->BaseAddress() && a.remote->address == b.remote->address;
}

// The two ends of a TCP connection have opposite types, so 1 here is looked up as 2 on the other
// side; other values stay as they are.
int swapped_tcp_type(int t) { return t == 1 ? 2 : t == 2 ? 1 : t; }

void tell_checks(const IceInstance* instance, int leg_id, bool start) {
  if (instance != nullptr && instance->owner() != nullptr) instance->owner()->ice_checks(leg_id, start);
}

const char* const kInsertLine =
    "IcePeer::InsertIntoCheckList(tag=%s): %s key %d with locaddr=%s, rem addr=%s, cid=%d, type=%d, trans=%d, "
    "port id=%s\n";

}  // namespace

IcePeer::IcePeer() : IceCandidateList(str(), str()) {}

IcePeer::IcePeer(IceInstance* owner, const str& t, const str& ufrag, const str& password, bool diagnostics,
                 bool ctl, const str& tie_breaker)
    : IceCandidateList(ufrag, password),
      owner_(owner),
      log(diagnostics ? 1 : 0),
      controlling(ctl ? 1 : 0),
      tie_breaker_(tie_breaker),
      tag(t) {}

// A copy takes the candidates and flags; pairs, queue and timers stay
// behind (they point into the original).
IcePeer::IcePeer(const IcePeer& o) : IceCandidateList(o) { *this = o; }

IcePeer& IcePeer::operator=(const IcePeer& o) {
  if (this == &o) return *this;
  IceCandidateList::operator=(o);
  // The queue holds keys of pairs in the check list, so both are emptied together.
  triggered_checks_.clear();
  check_list_.clear();
  owner_ = o.owner_;
  log = o.log;
  controlling = o.controlling;
  role_switched_ = o.role_switched_;
  tie_breaker_ = o.tie_breaker_;
  state = o.state;
  active_ = o.active_;
  connection_id_ = o.connection_id_;
  tag = o.tag;
  valid_pair_found_ = o.valid_pair_found_;
  nomination_requested_ = o.nomination_requested_;
  nomination_started_ = o.nomination_started_;
  nominated_pairs_found_ = o.nominated_pairs_found_;
  nomination_pending_ = o.nomination_pending_;
  valid_signalled = o.valid_signalled;
  alternate_fingerprint_ = o.alternate_fingerprint_;
  media_pair_key_ = o.media_pair_key_;
  udp_succeeded_ = o.udp_succeeded_;
  bandwidth_restricted_udp_ = o.bandwidth_restricted_udp_;
  bandwidth_restricted_tcp_ = o.bandwidth_restricted_tcp_;
  selected_key = o.selected_key;
  return *this;
}

str IcePeer::StateName() const {
  switch (state) {
    case 0: return str("running");
    case 1: return str("completed");
    case 2: return str("failed");
    default: return str(state, 0);
  }
}

// --- check list -------------------------------------------------------------

void IcePeer::ClearCheckList() {
  state = 0;
  check_list_.clear();
}

// Keeps the list sorted from high to low priority in one walk. With 90, 70 and 50 in the list, a
// new 80 goes in before 70, and 50 is then pruned if it is redundant with the new pair. If 90 is
// redundant with it instead, the new pair is not inserted and 90 is returned. The result may
// therefore be a pair other than the one passed in, and callers must go on with the returned one.
IceCandidatePair* IcePeer::InsertIntoCheckList(const IceCandidatePair& pair) {
  IceCandidatePair* result = nullptr;
  auto line = [&](const char* what) {
    ICE_DIAG(6, kInsertLine, tag.c_str(), what, pair.key, ip_port_to_text(pair.local->address).c_str(),
             ip_port_to_text(pair.remote->address).c_str(), pair.local->component, pair.local->type,
             pair.local->transport, pair.port_id.c_str());
  };
  for (auto it = check_list_.begin(); it.valid();) {
    bool prune = false;
    if (priority_below(*it, pair)) {
      if (result == nullptr) {
        line("inserting");
        result = &*check_list_.insert(it, pair);
      } else if (redundant(*it, pair)) {
        prune = true;
      }
    } else if (redundant(*it, pair)) {
      line("skipping");
      if (result == nullptr) result = &*it;
    }
    if (prune) {
      line("pruning");
      it = check_list_.erase(it);
    } else {
      ++it;
    }
  }
  if (result == nullptr) {
    line("appending");
    result = &*check_list_.push_back(pair);
  }
  return result;
}

// Inserts by priority without the redundancy test. A pair learned from an answer can share base
// and remote address with the pair that was checked, and InsertIntoCheckList would then skip it or
// prune the other.
IceCandidatePair* IcePeer::InsertValidPairIntoCheckList(const IceCandidatePair& pair) {
  for (auto it = check_list_.begin(); it.valid(); ++it) {
    if (priority_below(*it, pair)) {
      ICE_DIAG(6, "IcePeer::InserValidPairtIntoCheckList(tag=%s): inserting key %d\n", tag.c_str(), pair.key);
      return &*check_list_.insert(it, pair);
    }
  }
  ICE_DIAG(6, "IcePeer::InsertValidPairIntoCheckList(tag=%s): appending key %d\n", tag.c_str(), pair.key);
  return &*check_list_.push_back(pair);
}

IceCandidatePair* IcePeer::FindPairByKey(int key) {
  for (IceCandidatePair& p : check_list_)
    if (p.key == key) return &p;
  return nullptr;
}

// Chooses the next pair to check: one queued triggered check, else the first waiting pair, else
// the first frozen one, which is set to waiting. As the list is sorted, first means highest
// priority. A queued key whose pair is gone or has succeeded is used up, and the search goes on in
// the list.
IceCandidatePair* IcePeer::GetWaitingPair() {
  if (!triggered_checks_.empty()) {
    const str key_text = triggered_checks_.front();
    triggered_checks_.pop_front();
    const int key = key_text.to_int(0);
    ICE_DIAG(6, "IcePeer::GetWaitingPair(tag=%s): found triggered check, key_string=\"%s\", key=%d\n", tag.c_str(),
             key_text.c_str(), key);
    // A pair that succeeded since it was queued needs no check: sending it
    // again would set the peer's pair in progress and have it trigger ours
    // back, without end.
    IceCandidatePair* p = FindPairByKey(key);
    if (p != nullptr && p->state != IceCandidatePair::Succeeded) return p;
  }
  IceCandidatePair* frozen = nullptr;
  for (IceCandidatePair& p : check_list_) {
    if (p.state == IceCandidatePair::Waiting) return &p;
    if (p.state == IceCandidatePair::Frozen && frozen == nullptr) frozen = &p;
  }
  if (frozen == nullptr) return nullptr;
  // After a success on UDP, a TCP pair (transport 2) that heads the frozen ones is not started,
  // and this call yields nothing.
  if (udp_succeeded_ && frozen->local->transport == 2) return nullptr;
  frozen->state = IceCandidatePair::Waiting;
  return frozen;
}

IceCandidatePair* IcePeer::FindPairByTransactionId(const str& id) {
  for (IceCandidatePair& p : check_list_)
    if (p.transaction_id.equals(id)) return &p;
  return nullptr;
}

// Finds the pair for the other component, so that 1 leads to 2 and 2 to 1, through the
// foundations: the local candidate is looked up in the owner, the remote one in this peer. A
// result equal to the argument means that the pair stands alone; null means that a companion is
// expected but not there.
IceCandidatePair* IcePeer::GetCompanion(IceCandidatePair* pair) {
  if (pair == nullptr) return nullptr;
  if (pair->local->component == 0) return pair;
  if (owner_ == nullptr) return nullptr;
  const int local_other = pair->local->component == 2 ? 1 : 2;
  const int remote_other = pair->remote->component == 2 ? 1 : 2;
  IceCandidate* l = owner_->FindByFoundation(pair->local->foundation, local_other);
  IceCandidate* r = FindByFoundation(pair->remote->foundation, remote_other);
  // Without RTCP on both sides a pair stands alone, as a TCP pair does.
  if (l == nullptr && r == nullptr) return pair;
  if (l == nullptr || r == nullptr) return nullptr;
  const int key = ice_pair_key(l->key, r->key);
  IceCandidatePair* c = FindPairByKey(key);
  SIP_LOG(6, "IcePeer::GetCompanion(tag=%s): key=%d foundation=%s, companion key=%d foundation=%s\n", tag.c_str(),
          pair->key, pair->Foundation().c_str(), key, c != nullptr ? c->Foundation().c_str() : "");
  return c;
}

// The valid pair can be another entry than the one checked, because OnBindingResponse builds it
// from the address the answer reported. Same base and same remote address tie the two together.
IceCandidatePair* IcePeer::FindValidPair(IceCandidatePair* pair) {
  if (pair == nullptr) return nullptr;
  for (IceCandidatePair& p : check_list_)
    if (p.valid && redundant(p, *pair)) return &p;
  return nullptr;
}

// Picks the pair to use in one of three ways: by nomination, by the key OnTcpRelayMedia fixed, or
// as the first valid pair in priority order. The last two are reached only when nominated_only is
// false. Component 0 serves both components, and a fixed key is taken without looking at the
// component.
IceCandidatePair* IcePeer::GetActivePair(int component, bool nominated_only) {
  for (IceCandidatePair& p : check_list_) {
    if (nominated_only) {
      if (p.local->component != component && p.local->component != 0) continue;
      if (p.nominated && p.companion_nominated) return &p;
    } else if (media_pair_key_ > 0) {
      if (p.key == media_pair_key_) return &p;
    } else {
      if (p.local->component != component && p.local->component != 0) continue;
      if (p.valid && p.companion_valid) return &p;
    }
  }
  return nullptr;
}

// After a success, sets frozen pairs of the same foundation to waiting and works out active_ anew,
// which tells whether checks are still open. The walk runs from high to low priority, and the
// early return below depends on that order.
void IcePeer::UnfreezeFoundation(IceCandidatePair* s) {
  ICE_DIAG(6, "IcePeer::UnfreezeFoundation(tag=%s)\n", tag.c_str());
  active_ = false;
  const str foundation = s->Foundation();
  for (IceCandidatePair& p : check_list_) {
    switch (p.state) {
      case IceCandidatePair::Frozen:
        if (p.Foundation().equals(foundation)) {
          ICE_DIAG(6, "IcePeer::UnfreezeFoundation(tag=%s): unfreezing key %d\n", tag.c_str(), p.key);
          p.state = IceCandidatePair::Waiting;
          active_ = true;
        }
        break;
      case IceCandidatePair::Waiting: active_ = true; break;
      case IceCandidatePair::InProgress:
        // For the controlling side, a check below a complete valid pair no longer counts as open.
        // It stays in progress, so an answer can still be matched, and the zero rto is what
        // RetryBindingRequest works from when its timer fires.
        if (controlling && s->companion_valid && priority_below(p, *s)) p.rto = 0;
        else active_ = true;
        break;
      case IceCandidatePair::Succeeded:
        // The controlling side has a complete valid pair here and nothing above it is open, so the
        // pairs further down are left as they are.
        if (!active_ && controlling && p.valid && p.companion_valid) return;
        break;
      default: break;
    }
  }
}

// Clears out what a nomination has made needless: frozen and waiting pairs of the component go
// whatever their priority, while those in progress are only wound down, and only if below the
// given priority. Component 0 covers all pairs. Pairs that have succeeded or failed stay.
void IcePeer::RemoveWaitingComponents(int component, uint32_t high, uint32_t low) {
  ICE_DIAG(6, "IcePeer::RemoveWaitingComponents(tag=%s)\n", tag.c_str());
  active_ = false;
  for (auto it = check_list_.begin(); it.valid();) {
    IceCandidatePair& p = *it;
    ICE_DIAG(6, "IcePeer::RemoveWaitingComponents(tag=%s): key=%d, state=%d\n", tag.c_str(), p.key, p.state);
    const bool same = component == 0 || p.local->component == component;
    bool remove = false;
    switch (p.state) {
      case IceCandidatePair::Frozen: remove = same; break;
      case IceCandidatePair::Waiting:
        if (same) remove = true;
        else active_ = true;
        break;
      case IceCandidatePair::InProgress:
        if (same && priority_below(p, high, low)) p.rto = 0;
        else active_ = true;
        break;
      default: break;
    }
    if (!remove) {
      ++it;
      continue;
    }
    // The key is copied out and its queue entries are removed before the erase, because p refers
    // to the element that is about to go.
    const str key_text(p.key, 0);
    for (auto q = triggered_checks_.begin(); q.valid();) {
      if (*q == key_text) q = triggered_checks_.erase(q);
      else ++q;
    }
    it = check_list_.erase(it);
  }
}

str IcePeer::CheckListText() const {
  str out;
  int n = 0;
  for (const IceCandidatePair& p : check_list_) {
    // The longest int takes 11 characters, so with colon, space and the final NUL 14 bytes are
    // needed at most.
    char number[16];
    std::snprintf(number, sizeof number, "%3d: ", ++n);
    out += str(number) + p.ToText() + "\r\n";
  }
  return out;
}

// --- checks -----------------------------------------------------------------

void IcePeer::report() {
  tell_checks(owner_, connection_id_, false);
}

// Begins the check phase. The first check goes out at once and the pacing timer brings the next
// ones, one per tick, while check_timer_ limits the whole phase and leads to the nomination if one
// was asked for. The id and the flag are stored before the first send, since that can already fail
// and reach CheckState.
void IcePeer::StartConnectivityCheck(int connection_id, bool nominate) {
  ICE_DIAG(5, "IcePeer::StartConnectivityCheck(tag=%s)\n", tag.c_str());
  tell_checks(owner_, connection_id, true);
  timeout::start(check_timer_, kFile, __LINE__, "void IcePeer::StartConnectivityCheck(int, bool)", kCheckPhaseMs,
                 &IcePeer::OnConnectivityCheckTimeout, 0, this, nullptr);
  connection_id_ = connection_id;
  nomination_requested_ = nominate;
  SendNextCheck();
  timeout::start(pacing_timer_, kFile, __LINE__, "void IcePeer::StartConnectivityCheck(int, bool)", kPacingMs,
                 &IcePeer::OnPacingTimer, -1, this, nullptr);
}

void IcePeer::PrepareChecks() {
  if (owner_ != nullptr) IceEngine::FormCheckList(*owner_, *this);
}

// Stops only the sending of new checks. Retransmissions and the phase timer run on, so answers to
// checks already sent are still handled.
void IcePeer::StopConnectivityCheck() {
  ICE_DIAG(5, "IcePeer::StopConnectivityCheck(tag=%s)\n", tag.c_str());
  pacing_timer_.stop();
}

void IcePeer::OnPacingTimer(void* peer, void*) { static_cast<IcePeer*>(peer)->SendNextCheck(); }

void IcePeer::SendNextCheck() { SendBindingRequest(GetWaitingPair()); }

// Component 2 uses the RTCP side of the port, 0 and 1 the RTP side. The alternate flag only
// suppresses the log line; RetryBindingRequest sets it for the ordinary request too.
void IcePeer::send_on_path(IceCandidatePair& p, const str& request, bool alternate) {
  rtp_port* port = owner_ != nullptr ? owner_->FindPort(p.port_id) : nullptr;
  if (port == nullptr) return;
  const bool rtp = p.local->component != 2;
  // Works on a copy, so p.destination keeps naming the peer for logs and retransmissions whatever
  // the port makes of the address on a relayed path.
  host_port destination = p.destination;
  // The explicit length is needed because the second byte is a NUL, at which a plain literal would
  // end.
  str wrapper("\x02\x00", 2);
  str data = request;
  if (p.local->is_relayed) data = port->add_turn_wrapper(rtp, request, destination, wrapper);
  if (rtp) {
    if (!alternate)
      ICE_DIAG(5, "IcePeer::SendBindingRequest(tag=%s): Sending RTP BINDING_REQUEST %s to %s for candidate key %d on %s\n",
               tag.c_str(), hex_encode(p.transaction_id).c_str(), ip_port_to_text(p.destination).c_str(), p.key,
               p.port_id.c_str());
    port->send_rtp_pdu(data, destination, wrapper);
  } else {
    if (!alternate)
      ICE_DIAG(5, "IcePeer::SendBindingRequest(tag=%s): Sending RTCP BINDING_REQUEST %s to %s for candidate key %d\n",
               tag.c_str(), hex_encode(p.transaction_id).c_str(), ip_port_to_text(p.destination).c_str(), p.key);
    port->send_rtcp_pdu(data, destination, wrapper);
  }
}

void IcePeer::SendBindingRequest(IceCandidatePair* p) {
  if (p == nullptr || owner_ == nullptr) return;
  ICE_DIAG(6, "IcePeer::SendBindingRequest(tag=%s): Processing candidate pair with key %d, setting ice %s%s\n",
           tag.c_str(), p->key, controlling ? "controlling" : "controlled",
           alternate_fingerprint_ ? ", sending alternate fingerprint" : "");
  // A nominating request gets a new id, so an answer to an earlier request of this pair is not
  // taken as the answer to the nomination.
  if (p->nominated) p->NewTransactionId();
  StunMessage m(0x0001, p->transaction_id);
  // The receiver's fragment comes first, as ICE requires: with "abcd" for the peer and "wxyz" for
  // the owner the name starts as "abcd:wxyz". The key below is likewise the peer's password, with
  // which its answer is checked too.
  m.username = stun_pad4(ufrag_ + ":" + owner_->ufrag_);
  str foundation = p->local->foundation;
  // A peer-reflexive foundation was assigned on this side, so the foundation of its base is sent
  // in its place.
  if (p->local->type == IceCandidate::kPeerReflexive) foundation = owner_->BaseFoundation(foundation);
  m.candidate_identifier = stun_pad4(foundation);
  m.priority = u32_to_be_bytes(p->send_priority);
  m.use_candidate = p->nominated ? 1 : 0;
  if (controlling) m.ice_controlling = tie_breaker_;
  else m.ice_controlled = tie_breaker_;
  m.ms_implementation_version = u32_to_be_bytes(2);
  m.key = password_;
  m.fingerprint = str("true");
  p->request = m.Encode();
  // Cleared first, so that a pair checked again does not repeat an alternate form from its earlier
  // check. Both forms share the transaction id, and an answer to either finds the pair.
  p->request_alternate = str();
  if (alternate_fingerprint_) {
    m.fingerprint = str("buggy");
    p->request_alternate = m.Encode();
  }
  p->state = IceCandidatePair::InProgress;
  p->destination = p->remote->address;
  if (p->port_id.empty()) p->port_id = IceEngine::AddTcpConnection(*owner_, p->destination, ufrag_ + str(p->key, 0));
  if (owner_->FindPort(p->port_id) == nullptr) {
    // No media port can carry the check: the pair fails.
    ICE_DIAG(5, "IcePeer::SendBindingRequest(tag=%s): no port for candidate key %d\n", tag.c_str(), p->key);
    p->state = IceCandidatePair::FailedError;
    CheckState();
    return;
  }
  p->rto = kFirstRtoMs;
  p->transmissions = 1;
  // The timer is given the key and not the pair's address, because the pair can be erased from the
  // list before it fires.
  timeout::start(p->retransmit_timer, kFile, __LINE__,
                 "void IcePeer::SendBindingRequest(list<IceCandidatePair>::iterator)", p->rto,
                 &IcePeer::RetryBindingRequest, 0, this, key_arg(p->key));
  send_on_path(*p, p->request, false);
  if (!p->request_alternate.empty()) send_on_path(*p, p->request_alternate, true);
}

void IcePeer::RetryBindingRequest(void* self, void* key_ptr) {
  IcePeer& peer = *static_cast<IcePeer*>(self);
  IceCandidatePair* p = peer.FindPairByKey(arg_key(key_ptr));
  if (p == nullptr || peer.owner_ == nullptr || peer.owner_->FindPort(p->port_id) == nullptr) return;
  int next = 0;
  // When there is no further interval the pair has timed out. AddTriggeredCheck can still revive
  // it if the peer's own check arrives later.
  if (!next_retransmission(p->rto, next)) {
    p->state = IceCandidatePair::FailedTimeout;
    peer.CheckState();
    return;
  }
  timeout::start(p->retransmit_timer, kFile, __LINE__, "static void IcePeer::RetryBindingRequest(void *, void *)",
                 next, &IcePeer::RetryBindingRequest, 0, self, key_ptr);
  const bool rtp = p->local->component != 2;
  SIP_LOG(6, "IcePeer::RetryBindingRequest(tag=%s): key=%d, RT%sP, destAddr=%s\n", peer.tag.c_str(), p->key,
          rtp ? "" : "C", ip_port_to_text(p->destination).c_str());
  ++p->transmissions;
  peer.send_on_path(*p, p->request, true);
  // The flag is tested again because a response can have cleared it since the first send, which
  // ends the alternate form.
  if (peer.alternate_fingerprint_ && !p->request_alternate.empty()) peer.send_on_path(*p, p->request_alternate, true);
}

// Returns the pair only for a success response that passes every test; mapped then holds the
// address the peer saw. Error responses are dealt with in here, by failing the pair or queuing it
// again, and yield null, so the caller needs no error path. Fingerprint and integrity come before
// the pair is looked up, so a response that fails them does not stop its retransmissions.
IceCandidatePair* IcePeer::ValidateBindingResponse(const StunMessage& r, host_port& mapped) {
  // Responses are always checked: integrity with the peer's password and
  // the fingerprint, whatever the instance's error dialect.
  if (!r.ms_implementation_version.empty() && static_cast<int>(be_bytes_to_u32(r.ms_implementation_version)) >= 2)
    alternate_fingerprint_ = false;
  if (r.fingerprint.empty()) {
    ICE_DIAG(5, "IceInstance::ValidateBindingResponse(tag=%s): missing fingerprint\n", tag.c_str());
    return nullptr;
  }
  if (!r.CheckFingerprint()) {
    ICE_DIAG(5, "IcePeer::ValidateBindingResponse(tag=%s): bad fingerprint\n", tag.c_str());
    return nullptr;
  }
  if (!r.CheckIntegrity(password_)) {
    ICE_DIAG(5, "IcePeer::ValidateBindingResponse(tag=%s): integrity check failed\n", tag.c_str());
    return nullptr;
  }
  const bool success = r.type == 0x0101;
  if (success) {
    if (r.xor_mapped_address.empty()) {
      ICE_DIAG(5, "IcePeer::ValidateBindingResponse(tag=%s): missing xor mapped address\n", tag.c_str());
      return nullptr;
    }
    stun_decode_ipv4_address(r.DecodeXorAddress(r.xor_mapped_address), mapped.address, mapped.port);
    // The cast to unsigned matters: where char is signed, 224 would read as -32 and the multicast
    // test would miss it.
    const uint8_t first = mapped.address.length() == 4 ? static_cast<uint8_t>(mapped.address[0]) : 0;
    if (mapped.address.length() != 4 || mapped.address == str('\0', 4)) {
      ICE_DIAG(5, "IcePeer::ValidateBindingResponse(tag=%s): bad xor mapped address (0.0.0.0)\n", tag.c_str());
      return nullptr;
    }
    if (first >= 224 && first <= 239) {
      ICE_DIAG(5, "IcePeer::ValidateBindingResponse(tag=%s): bad xor mapped address (multicast address) %s\n",
               tag.c_str(), ip_to_text(mapped.address).c_str());
      return nullptr;
    }
  }
  IceCandidatePair* p = FindPairByTransactionId(r.transaction_id);
  if (p == nullptr) return nullptr;
  p->retransmit_timer.stop();
  if (p->state == IceCandidatePair::FailedError) {
    ICE_DIAG(5, "IcePeer::ValidateBindingResponse(tag=%s): candidate pair is in failed (error) state\n", tag.c_str());
    return nullptr;
  }
  if (success) return p;
  if (r.type != 0x0111) return nullptr;
  const int code = stun_error_code_of(r.error_code);
  switch (code) {
    case 274:
      p->local->bandwidth_restricted = 1;
      [[fallthrough]];
    case 275:
      p->state = IceCandidatePair::FailedBandwidth;
      CheckState();
      break;
    case 487:
      // 487 is the ICE role conflict. The role changes only if it has not been switched before, so
      // repeated conflicts do not flip it back and forth; the check is repeated in either case.
      if (!role_switched_) SwitchIceRole(!controlling);
      [[fallthrough]];
    case 500: {
      // AddTriggeredCheck changes the list entry with this key, so it is given a copy and not a
      // reference to that entry.
      const IceCandidatePair copy = *p;
      AddTriggeredCheck(copy, false);
      break;
    }
    default:
      p->state = IceCandidatePair::FailedError;
      CheckState();
      break;
  }
  return nullptr;
}

// Turns a good answer into a valid pair. The pair checked, p, succeeds, but the valid pair e is
// made from the local candidate at the mapped address: behind a NAT that is another candidate than
// the one sent from, so p and e can be two entries. Companion flags, nomination and the freeing of
// other pairs follow, and UpdateState comes last because it needs all of these settled.
void IcePeer::OnBindingResponse(const StunMessage& response, const host_port& local_address,
                                const host_port& remote_address, rtp_port& port) {
  host_port mapped;
  IceCandidatePair* p = ValidateBindingResponse(response, mapped);
  ICE_DIAG(5, "IcePeer::OnBindingResponse(tag=%s): loc_addr=%s, rem_addr=%s, orig %d\n", tag.c_str(),
           ip_port_to_text(local_address).c_str(), ip_port_to_text(remote_address).c_str(), p != nullptr ? 1 : 0);
  if (p == nullptr || owner_ == nullptr) return;
  if (p->local->transport == 1) udp_succeeded_ = true;
  ResetConnectivityCheckTimeout();
  p->state = IceCandidatePair::Succeeded;
  ICE_DIAG(5, "ICE: IcePeer::OnBindingResponse(tag=%s): setting state of pair %d to succeeded\n", tag.c_str(),
           p->key);
  const int tcp_type = port.get_transport_mode() == 2 ? port.get_setup_role() : 0;
  IceCandidate* l = owner_->FindByAddress(mapped, tcp_type);
  if (l == nullptr) {
    const str f = owner_->MapFoundation(p->local->foundation, p->remote->foundation, ufrag_, str());
    // The mapped address is new, so it becomes a candidate with the priority that the request
    // announced for it.
    l = owner_->AddPeerReflexiveCandidate(*p->local, f, p->local->tcp_type, p->send_priority, mapped,
                                          local_address);
  } else if (l->type == IceCandidate::kPeerReflexive) {
    const str m = owner_->MapFoundation(p->local->foundation, p->remote->foundation, ufrag_, l->foundation);
    if (!l->foundation.equals(m)) owner_->MergeFoundations(l->foundation, m);
  }
  const IceCandidatePair v(l, p->remote, p->port_id, controlling != 0, p->send_priority);
  IceCandidatePair* e = FindPairByKey(v.key);
  if (e == nullptr) e = InsertValidPairIntoCheckList(v);
  ICE_DIAG(5, "ICE: IcePeer::OnBindingResponse(tag=%s): setting state of pair %d to valid\n", tag.c_str(), e->key);
  e->valid = true;
  e->state = IceCandidatePair::Succeeded;
  // A pair just learned has no connection of its own and uses the port the check went through.
  if (e != p && e->port_id.empty()) e->port_id = p->port_id;
  IceCandidatePair* c = GetCompanion(e);
  // Without a companion pair this default stands, and nominated_pairs_found_ below becomes true
  // for a nominated pair by itself.
  int companion_state = IceCandidatePair::Succeeded;
  if (c != nullptr) {
    c->companion_valid = true;
    e->companion_valid = c->valid;
    if (c->valid) valid_pair_found_ = true;
    companion_state = c->state;
  }
  // The peer nominated this pair before our own check had succeeded; AddTriggeredCheck noted it,
  // and the nomination now passes to the valid pair.
  if (p->peer_nominated) {
    MarkPairNominated(e);
    MarkPairPeerNominated(p, false);
  }
  if (e->nominated) {
    RemoveWaitingComponents(e->local->component, e->priority[0], e->priority[1]);
    nominated_pairs_found_ = companion_state == IceCandidatePair::Succeeded;
    nomination_pending_ = e->companion_nominated && (companion_state == IceCandidatePair::Waiting ||
                                                     companion_state == IceCandidatePair::InProgress);
  } else {
    UnfreezeFoundation(p);
  }
  UpdateState();
}

// Finds or creates the remote candidate for the source of a request. If the request names a
// foundation known for this component, the new candidate is derived from that one; otherwise it is
// added with the sent identifier as its foundation, or a mapped one if none was sent. A known
// peer-reflexive candidate only has its foundation brought into line.
IceCandidate* IcePeer::LearnPeerReflexiveCandidate(const StunMessage& request, IceCandidate* local,
                                                   const host_port& source) {
  const int tcp_type = swapped_tcp_type(local->tcp_type);
  IceCandidate* r = FindByAddress(source, tcp_type);
  if (r != nullptr) {
    if (r->type == IceCandidate::kPeerReflexive) {
      const str f = BaseFoundation(r->foundation);
      const str m = MapFoundation(f, local->foundation, ufrag_, r->foundation);
      if (!r->foundation.equals(m)) MergeFoundations(r->foundation, m);
    }
    return r;
  }
  const uint32_t priority = be_bytes_to_u32(request.priority);
  str identifier = request.candidate_identifier;
  // Cuts the identifier at its first NUL, as SendBindingRequest passes it through stun_pad4 and
  // padding would spoil the foundation lookup.
  const int nul = identifier.find('\0');
  if (nul >= 0) identifier = identifier.left(nul);
  IceCandidate* b = FindByFoundation(identifier, local->component);
  if (b != nullptr) {
    const str f = MapFoundation(identifier, local->foundation, ufrag_, str());
    r = AddPeerReflexiveCandidate(*b, f, tcp_type, priority, source, b->BaseAddress());
  } else {
    r = AddCandidate(identifier.empty() ? MapFoundation(str(), local->foundation, ufrag_, str()) : identifier,
                     local->component, local->transport, tcp_type, priority, source, IceCandidate::kPeerReflexive,
                     host_port(), 0);
  }
  r->is_remote = 1;
  r->bandwidth_restricted = r->transport == 1 ? bandwidth_restricted_udp_ : bandwidth_restricted_tcp_;
  return r;
}

// Queues a check of this pair ahead of the ordinary ones, adding the pair if it is new. What
// happens depends on its state: an open check is stopped and sent afresh, a timeout or ICMP
// failure is forgiven, while an error or bandwidth failure is final. The result is null only when
// a succeeded pair is nominated by the peer and no valid pair exists for it.
IceCandidatePair* IcePeer::AddTriggeredCheck(const IceCandidatePair& pair, bool use_candidate) {
  IceCandidatePair* p = FindPairByKey(pair.key);
  bool queue = true;
  if (p != nullptr) {
    switch (p->state) {
      case IceCandidatePair::Frozen:
      case IceCandidatePair::Waiting: break;
      case IceCandidatePair::InProgress:
        p->retransmit_timer.stop();
        p->state = IceCandidatePair::Waiting;
        break;
      case IceCandidatePair::FailedIcmp:
      case IceCandidatePair::FailedTimeout: p->state = IceCandidatePair::Waiting; break;
      case IceCandidatePair::FailedError:
      case IceCandidatePair::FailedBandwidth: return p;
      case IceCandidatePair::Succeeded:
        if (!use_candidate) return p;
        if (controlling) {
          // Must leave Succeeded, because GetWaitingPair drops queued pairs in that state and the
          // nomination would not be sent.
          p->state = IceCandidatePair::Waiting;
          MarkPairNominated(p);
          // Late answers to the earlier check must not count as the
          // answer to the nomination.
          p->NewTransactionId();
          break;
        }
        {
          // On the controlled side the check has already succeeded, so the nomination takes effect
          // at once and nothing is queued.
          IceCandidatePair* v = p->valid ? p : FindValidPair(p);
          if (v == nullptr) return nullptr;
          MarkPairNominated(v);
          RemoveWaitingComponents(v->local->component, v->priority[0], v->priority[1]);
          const str key_text(v->key, 0);
          for (auto q = triggered_checks_.begin(); q.valid();) {
            if (*q == key_text) {
              SIP_LOG(6, "IcePeer::AddTriggeredCheck(tag=%s): Removing key %d\n", tag.c_str(), v->key);
              q = triggered_checks_.erase(q);
            } else {
              ++q;
            }
          }
          CheckState();
          return v;
        }
    }
  } else {
    p = InsertValidPairIntoCheckList(pair);
    p->state = IceCandidatePair::Waiting;
  }
  if (queue) {
    const str key_text(p->key, 0);
    bool queued = false;
    for (const str& k : triggered_checks_)
      if (k == key_text) queued = true;
    if (!queued) {
      ICE_DIAG(6, "IcePeer::AddTriggeredCheck(tag=%s): Adding key %d as string \"%s\"\n", tag.c_str(), p->key,
               key_text.c_str());
      triggered_checks_.push_back(key_text);
    }
  }
  // The pair has not succeeded yet, so the peer's wish is only noted; OnBindingResponse carries it
  // out when the answer comes.
  if (!controlling && use_candidate) MarkPairPeerNominated(p, true);
  return p;
}

void IcePeer::OnICMP(const host_port& local_address, const host_port& remote_address) {
  for (IceCandidatePair& p : check_list_) {
    // Only open checks can fail this way, so a late ICMP message does not undo a pair that has
    // succeeded.
    if (p.state != IceCandidatePair::InProgress) continue;
    if (!(p.local->address == local_address) || !(p.remote->address == remote_address)) continue;
    ICE_DIAG(5, "IcePeer::OnICMP(tag=%s): setting key %d to failed\n", tag.c_str(), p.key);
    p.retransmit_timer.stop();
    p.state = IceCandidatePair::FailedIcmp;
  }
  CheckState();
}

void IcePeer::OnRtpTcpClose(const str& port_name) {
  ICE_DIAG(6, "IcePeer::OnRtpTcpClose(tag=%s): name=%s, connection id=%d\n", tag.c_str(), port_name.c_str(),
           connection_id_);
  if (connection_id_ < 1) return;
  // Worked out anew in the loop, as the closed connection may have carried the only complete valid
  // pair.
  valid_pair_found_ = false;
  for (IceCandidatePair& p : check_list_) {
    if (p.port_id.equals(port_name) && p.local->tcp_type == 1 &&
        (!p.remote->is_relayed || p.state != IceCandidatePair::InProgress)) {
      ICE_DIAG(5, "IcePeer::OnRtpTcpClose(tag=%s): setting key %d to failed\n", tag.c_str(), p.key);
      p.retransmit_timer.stop();
      // Reusing the ICMP state lets AddTriggeredCheck set the pair to waiting again, which an
      // error state would not.
      p.state = IceCandidatePair::FailedIcmp;
      p.valid = false;
      p.companion_valid = false;
    }
    if (!valid_pair_found_ && p.valid && p.companion_valid) valid_pair_found_ = true;
  }
  CheckState();
}

// True means that the source belongs to this peer, even if the candidates were not paired, and
// ends the search in IceEngine::OnTcpRelayMedia.
bool IcePeer::OnTcpRelayMedia(IceCandidate* local, const host_port& source) {
  IceCandidate* r = FindByAddress(source, swapped_tcp_type(local->tcp_type));
  if (r == nullptr) return false;
  IceCandidatePair* p = FindPairByKey(ice_pair_key(local->key, r->key));
  if (p == nullptr) {
    ICE_DIAG(5, "ICE: IcePeer::OnTcpRelayMedia(tag=%s): Remote TCP candidate %s has not been paired up!\n",
             tag.c_str(), ip_port_to_text(source).c_str());
    return true;
  }
  IceCandidatePair* v = FindValidPair(p);
  if (v == nullptr) {
    // Arriving media stands in for a check here, so the pair becomes valid without an answer and
    // is marked as its own companion.
    v = p;
    v->valid = true;
    v->companion_valid = true;
    v->state = IceCandidatePair::Succeeded;
    v->retransmit_timer.stop();
    valid_pair_found_ = true;
  }
  SIP_LOG(5, "ICE: IcePeer::OnTcpRelayMedia(tag=%s): setting state of pair %d to valid because media is arriving\n",
          tag.c_str(), v->key);
  media_pair_key_ = v->key;
  // Once a valid pair has been signalled the states are left alone and only the owner is told.
  if (valid_signalled) {
    report();
  } else {
    UnfreezeFoundation(v);
    UpdateState();
  }
  return true;
}

void IcePeer::OnConnectivityCheckTimeout(void* self, void*) {
  IcePeer& peer = *static_cast<IcePeer*>(self);
  if (peer.log) SIP_LOG(5, "IcePeer::OnConnectivityCheckTimeout(tag=%s)\n", peer.tag.c_str());
  if (peer.nomination_requested_) peer.NominateBestCandidates();
}

// Shortens the phase after an answer but does not lengthen it: with 20000 ms left it is cut to
// 5000, with 3000 left it stays.
void IcePeer::ResetConnectivityCheckTimeout() {
  if (nomination_started_ || !check_timer_.armed() || check_timer_.remainingMs() <= kCutCheckPhaseMs) return;
  ICE_DIAG(5, "IcePeer::ResetConnectivityCheckTimeout(tag=%s): Resetting Connectivity Check phase timeout to 5000 ms\n",
           tag.c_str());
  timeout::start(check_timer_, kFile, __LINE__, "void IcePeer::ResetConnectivityCheckTimeout()", kCutCheckPhaseMs,
                 &IcePeer::OnConnectivityCheckTimeout, 0, this, nullptr);
}
