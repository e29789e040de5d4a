// The ICE peer's nomination, role and state.

#include "sip/ice/ice_engine.h"
#include "sip/ice/ice_peer_private.h"
#include "sip/ice/stun_codec.h"

using namespace ice_peer_detail;

// --- nomination and state ---------------------------------------------------

void IcePeer::NominateBestCandidates() {
  if (!controlling || nomination_started_) return;
  nomination_requested_ = true;
  active_ = false;
  for (IceCandidatePair& p : check_list_) {
    ICE_DIAG(6, "IcePeer::NominateBestCandidates(tag=%s): key %d, foundation %s, state %d is%svalid\n", tag.c_str(),
             p.key, p.Foundation().c_str(), p.state, p.valid ? " " : " not ");
    if (p.state <= IceCandidatePair::InProgress) {
      active_ = true;
      if (check_timer_.armed()) return;
      continue;
    }
    if (p.state != IceCandidatePair::Succeeded || !p.valid || !p.companion_valid) continue;
    IceCandidatePair* c = GetCompanion(&p);
    if (c == nullptr) continue;
    ICE_DIAG(6, "IcePeer::NominateBestCandidates(tag=%s): Nominating pairs %d and %d\n", tag.c_str(), p.key, c->key);
    const IceCandidatePair first = p;
    const bool two = c != &p;
    const IceCandidatePair second = *c;
    AddTriggeredCheck(first, true);
    if (two) AddTriggeredCheck(second, true);
    active_ = true;
    nomination_started_ = true;
    nomination_pending_ = true;
    timeout::start(check_timer_, kFile, __LINE__, "void IcePeer::NominateBestCandidates()", kNominationMs,
                   &IcePeer::OnNominatingCheckTimeout, 0, this, nullptr);
    return;
  }
  // Called from UpdateState, the state is already being decided.
  if (!updating_) UpdateState();
}

void IcePeer::MarkPairNominated(IceCandidatePair* p) {
  if (p == nullptr) return;
  ICE_DIAG(5, "IcePeer::MarkPairNominated(tag=%s): key=%04d\n", tag.c_str(), p->key);
  p->nominated = true;
  if (IceCandidatePair* c = GetCompanion(p)) {
    c->companion_nominated = true;
    p->companion_nominated = c->nominated;
  }
}

void IcePeer::MarkPairPeerNominated(IceCandidatePair* p, bool value) {
  if (p == nullptr) return;
  ICE_DIAG(5, "IcePeer::MarkPairPeerNominated(tag=%s): key=%04d\n", tag.c_str(), p->key);
  p->peer_nominated = value;
  if (IceCandidatePair* c = GetCompanion(p)) {
    c->companion_peer_nominated = value;
    p->companion_peer_nominated = c->peer_nominated;
  }
}

void IcePeer::SwitchIceRole(bool to_controlling) {
  ICE_DIAG(5, "IcePeer::SwitchIceRole(tag=%s): we are now ice %s\n", tag.c_str(),
           to_controlling ? "controlling" : "controlled");
  if (role_switched_) {
    ICE_DIAG(5, "IcePeer::SwitchIceRole(tag=%s): ice role has already been switched\n", tag.c_str());
    return;
  }
  controlling = to_controlling ? 1 : 0;
  role_switched_ = true;
  list<IceCandidatePair> old;
  for (IceCandidatePair& p : check_list_) old.push_back(p);
  check_list_.clear();
  for (IceCandidatePair& p : old) {
    p.ComputePriority(controlling != 0);
    IceCandidatePair* again = InsertIntoCheckList(p);
    // A running retransmission keeps going with the new element.
    if (again != nullptr && again->key == p.key && p.state == IceCandidatePair::InProgress && again->rto > 0)
      timeout::start(again->retransmit_timer, kFile, __LINE__,
                     "static void IcePeer::RetryBindingRequest(void *, void *)", again->rto,
                     &IcePeer::RetryBindingRequest, 0, this, key_arg(again->key));
  }
}

void IcePeer::CheckState() {
  const bool udp = udp_succeeded_;
  udp_succeeded_ = false;
  active_ = false;
  for (IceCandidatePair& p : check_list_) {
    if (p.local->bandwidth_restricted && p.state != IceCandidatePair::FailedBandwidth) {
      ICE_DIAG(6, "IcePeer::CheckState(tag=%s): setting candidate pair to failed (bandwidth restricted), key=%d\n",
               tag.c_str(), p.key);
      p.state = IceCandidatePair::FailedBandwidth;
      p.retransmit_timer.stop();
    }
    switch (p.state) {
      case IceCandidatePair::Frozen:
      case IceCandidatePair::Waiting:
        active_ = true;
        if (p.local->transport == 1) udp_succeeded_ = udp;
        return;
      case IceCandidatePair::InProgress:
        active_ = true;
        if (p.local->transport == 1) udp_succeeded_ = udp;
        break;
      case IceCandidatePair::Succeeded:
        if (!controlling && p.nominated && p.companion_nominated) nominated_pairs_found_ = true;
        break;
      default: break;
    }
  }
  UpdateState();
}

void IcePeer::UpdateState() {
  ICE_DIAG(5,
           "IcePeer::UpdateState: state_=%d, active_=%d, nomination_pending_=%d, nominated_pairs_found_=%d, "
           "nomination_started_=%d, valid_signalled_=%d, nomination_requested_=%d\n",
           state, active_, nomination_pending_, nominated_pairs_found_, nomination_started_, valid_signalled,
           nomination_requested_);
  if (state != 0 || (active_ && !valid_pair_found_) || nomination_pending_) return;
  int result = 0;
  if (!valid_pair_found_) result = 2;
  else if (nominated_pairs_found_) result = 1;
  else if (nomination_started_) result = 2;
  if (result != 0) {
    state = result;
    check_timer_.stop();
    pacing_timer_.stop();
    report();
    return;
  }
  if (!valid_signalled) {
    valid_signalled = 1;
    report();
  }
  if (nomination_requested_ && !updating_) {
    updating_ = true;
    NominateBestCandidates();
    updating_ = false;
  }
}

void IcePeer::OnNominatingCheckTimeout(void* self, void*) {
  IcePeer& peer = *static_cast<IcePeer*>(self);
  if (peer.log) SIP_LOG(5, "IcePeer::OnNominatingCheckTimeout(tag=%s)\n", peer.tag.c_str());
  peer.nomination_pending_ = false;
  peer.active_ = false;
  peer.UpdateState();
}
