// The engine operations through which the SIP stack drives a leg's ICE
// instance: gathering, the peer's candidates, the check list and the ICE
// attributes of our SDP.

#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/ice/ice_engine.h"

namespace {

// Builds the lists ICE works from: the phone's candidates out of its ports' addresses, a peer's
// out of its SDP lines, and the check list that pairs the two. Both candidate lists must be filled
// before FormCheckList runs, because it pairs what they hold at that moment. Once a peer has
// completed, the SDP and address queries answer from its nominated pairs; until then they answer
// from the local candidates. State lives in the instance and its peers, which the caller passes
// in.
constexpr int kMaxPeers = 20;

struct kind_addresses {
  host_port rtp, rtcp, related_rtp, related_rtcp;
};

}  // namespace

// Decides in on[] which candidate kinds apply, then reads the addresses of each: 1 to 3 are UDP
// host, reflexive and relayed, 4 is the active TCP host, 6 to 8 are reflexive and relayed TCP; 5
// is never made. The old list is cleared even when no port is found, so pairs pointing into it
// must not be used until FormCheckList has rebuilt them.
void IceEngine::PopulateLocalCandidates(const sip_config& config, IceInstance& in, const str& relay_port_name) {
  SIP_LOG(6, "IceEngine::PopulateLocalCandidates ()\n");
  in.relay_port_name_ = relay_port_name;
  in.candidates_.clear();
  const bool support_rtcp = config.setting_on(sid::support_rtcp);
  rtp_port* main_port = in.FindPort(in.port_name_);
  rtp_port* relay = in.FindPort(in.relay_port_name_);
  if (main_port == nullptr && relay == nullptr) return;
  bool on[9] = {false};
  on[1] = on[2] = on[3] = main_port != nullptr;
  on[6] = on[7] = on[8] = relay != nullptr;
  rtp_port* kind4_port = main_port;
  if (in.tcp_only_) {
    if (in.diagnostics_) SIP_LOG(5, "IceInstance::PopulateLocalCandidate: we are in TCP only mode\n");
    if (main_port != nullptr) {
      on[1] = on[2] = on[3] = false;
      // With a main port, only a controlled phone offers the TCP host candidate. Outside TCP-only
      // mode kind 4 stays off.
      on[4] = !in.controlling_;
    } else {
      on[4] = true;
      kind4_port = relay;
    }
  }
  const int mask = config.setting(sid::ice_diagnostics).to_int(0);
  if ((mask & 0x1f) != 0) {
    in.diagnostics_ = 1;
    // The mask can only remove kinds: 5 (1 + 4) leaves UDP host and relayed, while 16 governs the
    // three relay port kinds together.
    const int bits[9] = {0, 1, 2, 4, 8, 0, 16, 16, 16};
    for (int k = 1; k <= 8; ++k) on[k] = on[k] && (mask & bits[k]) != 0;
  }
  for (int kind = in.tcp_only_ ? 4 : 1; kind <= 8; ++kind) {
    if (!on[kind] || kind == 5) continue;
    // RTP and RTCP of one kind share this foundation. The counter is not reset with the list and
    // also advances for a kind skipped below, so numbers may have gaps.
    const str foundation(++in.max_foundation_, 0);
    kind_addresses a;
    int transport = 1, tcp_type = 0, type = 0, component = 1, is_default = 0;
    switch (kind) {
      case 1:
        a.rtp = a.related_rtp = main_port->local_rtp_address();
        a.rtcp = a.related_rtcp = main_port->local_rtcp_address();
        is_default = in.relay_is_default_ ? 0 : 1;
        break;
      case 2:
        if ((*main_port)->mapped_rtp == main_port->local_rtp_address()) {
          if (in.diagnostics_)
            SIP_LOG(5, "IceEngine::PopulateLocalCandidates: We are not behind a NAT: skipping UDP STUN address\n");
          continue;
        }
        a.rtp = (*main_port)->mapped_rtp;
        a.rtcp = (*main_port)->mapped_rtcp;
        a.related_rtp = main_port->local_rtp_address();
        a.related_rtcp = main_port->local_rtcp_address();
        type = 2;
        break;
      case 3:
        a.rtp = (*main_port)->relayed_rtp;
        a.rtcp = (*main_port)->relayed_rtcp;
        a.related_rtp = (*main_port)->mapped_rtp;
        a.related_rtcp = (*main_port)->mapped_rtcp;
        type = 3;
        is_default = in.relay_is_default_ ? 1 : 0;
        break;
      case 4:
        a.rtp = a.related_rtp = kind4_port->local_rtp_address();
        transport = 2, tcp_type = 1, component = 0, is_default = 1;
        break;
      case 6:
        // Without kind 4 there is no host candidate for this one to duplicate, so it is then kept
        // even when the addresses are equal.
        if (on[4] && (*relay)->mapped_rtp == kind4_port->local_rtp_address()) {
          if (in.diagnostics_)
            SIP_LOG(5, "IceEngine::PopulateLocalCandidates: We are not behind a NAT: skipping TCP STUN address\n");
          continue;
        }
        a.rtp = (*relay)->mapped_rtp;
        a.related_rtp = (main_port != nullptr ? main_port : relay)->local_rtp_address();
        transport = 2, tcp_type = 1, type = 2, component = 0;
        break;
      default:  // 7, 8: relayed TCP, active then passive
        a.rtp = (*relay)->relayed_rtp;
        a.related_rtp = (*relay)->mapped_rtp;
        transport = 2, tcp_type = kind == 7 ? 1 : 2, type = 3, component = 0;
        break;
    }
    if (a.rtp.port > 0)
      in.AddCandidate(foundation, component, transport, tcp_type,
                      in.CandidatePriority(transport, type, tcp_type, component), a.rtp, type, a.related_rtp,
                      is_default);
    // TCP kinds skip this: their single candidate has component 0 and serves RTCP as well.
    if (transport == 1 && support_rtcp && a.rtcp.port > 0)
      in.AddCandidate(foundation, 2, transport, tcp_type, in.CandidatePriority(transport, type, tcp_type, 2), a.rtcp,
                      type, a.related_rtcp, is_default);
  }
  // With the UDP host and relayed kinds both off, nothing was marked as default and
  // GetActiveCandidate would find no address. Mask 2, for example, leaves only the reflexive
  // candidates, so the first takes the mark.
  if (!on[1] && !on[3] && !in.tcp_only_ && !in.candidates_.empty()) in.candidates_.front().is_default = 1;
  for (IcePeer& peer : in.peers_) OpenTurnPermissions(config, peer);
}

// Finds the peer by ufrag, not by tag: new credentials under a known tag make a new peer, while a
// known ufrag keeps its peer's tag and password and only gains candidates. A new peer is given the
// instance's role and tie breaker, so these must be settled first. Null means that there were no
// lines or that the peer limit is reached.
IcePeer* IceEngine::PopulatePeerCandidates(IceInstance& in, const str& tag, const str& ufrag, const str& pwd,
                                           const list<str>& lines, const str& default_address) {
  SIP_LOG(6, "IceEngine::PopulatePeerCandidates: tag: %s, ufrag: %s, list size:%d, role is ice %s\n", tag.c_str(),
          ufrag.c_str(), lines.count(), in.controlling_ ? "controlling" : "controlled");
  if (lines.empty() || in.peers_.count() >= kMaxPeers) return nullptr;
  IcePeer* peer = in.FindPeerByUfrag(ufrag);
  if (peer == nullptr)
    peer = &*in.peers_.emplace_back(&in, tag, ufrag, pwd, in.diagnostics_ != 0, in.controlling_ != 0,
                                    in.tie_breaker_);
  const host_port def(ip_from_text(host_of_host_port(default_address)),
                      port_of_host_port(default_address).to_int(0));
  for (const str& line : lines) peer->AddCandidate(line, def);
  return peer;
}

void IceEngine::FormCheckList(IceInstance& in, IcePeer& peer) {
  peer.ClearCheckList();
  for (IceCandidate& l : in.candidates_) {
    // A passive TCP candidate waits for the peer to connect, and a tagged one belongs to a single
    // peer (see OnRtpTcpConnect), so neither is paired here.
    if (l.tcp_type == 2 || l.type == IceCandidate::kPeerReflexive || l.bandwidth_restricted || !l.tag.empty())
      continue;
    const str port_name = in.PortNameForCandidate(l);
    for (IceCandidate& r : peer.candidates_) {
      if (r.bandwidth_restricted || r.transport != l.transport || r.component != l.component) continue;
      if (l.transport == 2) {
        if (in.pair_tcp_relay_only_ && r.type == IceCandidate::kRelayed && l.type != IceCandidate::kRelayed) continue;
        // Active pairs only with passive, simultaneous-open (3) only with its own kind, and 0 only
        // with 0.
        if (l.tcp_type == 1 && r.tcp_type != 2) continue;
        if (l.tcp_type == 3 && r.tcp_type != 3) continue;
        if (l.tcp_type == 0 && r.tcp_type != 0) continue;
      }
      // ICE has a check carry the priority that a peer-reflexive candidate learnt from it would
      // get, hence type 1: 1861222655 for UDP RTP with the preferences that Initialize sets.
      const IceCandidatePair pair(&l, &r, port_name, peer.controlling != 0,
                                  in.CandidatePriority(l.transport, 1, l.tcp_type, l.component));
      peer.InsertIntoCheckList(pair);
    }
  }
}

// For a completed peer the list shrinks to the nominated pairs, with their remote candidates
// joined in one attribute; a component without such a pair is left out. In other cases the whole
// local list is offered, except peer-reflexive candidates.
void IceEngine::GetCredentialAttributes(IceInstance& in, list<str>& attributes, const str& tag) {
  attributes.push_back(str("ice-ufrag:") + in.ufrag_);
  attributes.push_back(str("ice-pwd:") + in.password_);
  IcePeer* peer = tag.empty() ? nullptr : in.FindPeer(tag);
  if (peer != nullptr && peer->state == 1) {
    str remote;
    for (int c = 1; c <= 2; ++c) {
      IceCandidatePair* p = peer->GetActivePair(c, true);
      if (p == nullptr) continue;
      attributes.push_back(p->local->ToText(c));
      remote += p->remote->ToText(c);
    }
    if (!remote.empty()) attributes.push_back(remote);
    return;
  }
  for (const IceCandidate& c : in.candidates_) {
    if (c.type == IceCandidate::kPeerReflexive) continue;
    // One TCP candidate stands for both components, so it is written once for each.
    if (c.component == 0) {
      attributes.push_back(c.ToText(1));
      attributes.push_back(c.ToText(2));
    } else {
      attributes.push_back(c.ToText(c.component));
    }
  }
}

host_port IceEngine::GetActiveCandidate(IceInstance& in, int component, const str& tag) {
  SIP_LOG(6, "IceEngine::GetActiveCandidate\n");
  IcePeer* peer = tag.empty() ? nullptr : in.FindPeer(tag);
  if (peer != nullptr && peer->state == 1) {
    IceCandidatePair* p = peer->GetActivePair(component, true);
    // A completed peer without a nominated pair for the component yields an empty address; the
    // default candidate is not used instead.
    return p != nullptr ? p->local->address : host_port();
  }
  for (const IceCandidate& c : in.candidates_)
    if (c.is_default && (c.component == component || c.component == 0)) return c.address;
  return host_port();
}
