// The candidate list of one ICE side and the foundations of learnt
// candidates.

#include "core/random.h"
#include "sip/base/sip_tools.h"
#include "sip/ice/ice_engine.h"

// 25 characters of a 36-letter alphabet: over 128 bits.
IceCandidateList::IceCandidateList() : ufrag_(random_alnum(4)), password_(random_alnum(25)) {}

IceCandidateList::IceCandidateList(const str& ufrag, const str& password) : ufrag_(ufrag), password_(password) {}

IceCandidate* IceCandidateList::AddCandidate(const str& foundation, int component, int transport, int tcp_type,
                                             uint32_t priority, const host_port& address, int type,
                                             const host_port& related_address, int is_default) {
  const int key = ++last_key_;
  IceCandidate c(key, foundation, component, transport, tcp_type, priority, address, type, related_address,
                 is_default);
  SIP_LOG(6, "IceCandidateList::AddCandidate: adding %s, key=%d\n", c.ToText(c.component).c_str(), key);
  return &*candidates_.push_back(c);
}

IceCandidate* IceCandidateList::AddCandidate(const str& line, const host_port& default_address) {
  const int key = ++last_key_;
  IceCandidate c(key);
  if (!c.Parse(line)) return nullptr;
  if (c.address == default_address) c.is_default = 1;
  if (c.transport == 2) {
    c.component = 0;
    if (IceCandidate* same = FindByAddress(c.address, c.tcp_type)) return same;
  }
  const int f = c.foundation.to_int(0);
  if (f > max_foundation_) max_foundation_ = f;
  SIP_LOG(6, "IceCandidateList::AddCandidate: adding input string=%s, key=%d\n", line.c_str(), key);
  return &*candidates_.push_back(c);
}

IceCandidate* IceCandidateList::AddPeerReflexiveCandidate(const IceCandidate& base, const str& foundation,
                                                          int tcp_type, uint32_t priority, const host_port& address,
                                                          const host_port& related_address) {
  const int key = ++last_key_;
  IceCandidate c(key, foundation, base.component, base.transport, tcp_type, priority, address,
                 IceCandidate::kPeerReflexive, related_address, 0);
  if (base.is_relayed) {
    SIP_LOG(4,
            "IceCandidateList::AddPeerReflexiveCandidate: Creating a peer-reflexive candidate from a relay base "
            "candidate.  This may indicate a misconfigured firewall.\n");
    c.is_relayed = 1;
  }
  SIP_LOG(5, "IceCandidateList::AddPeerReflexiveCandidate: adding %s, key=%d\n", c.ToText(c.component).c_str(), key);
  return &*candidates_.push_back(c);
}

IceCandidate* IceCandidateList::FindByAddress(const host_port& address, int tcp_type) {
  for (IceCandidate& c : candidates_)
    if (c.address == address && c.tcp_type == tcp_type) return &c;
  return nullptr;
}

IceCandidate* IceCandidateList::FindByFoundation(const str& foundation, int component) {
  for (IceCandidate& c : candidates_)
    if (c.foundation.equals(foundation) && c.component == component) return &c;
  return nullptr;
}

IceCandidate* IceCandidateList::FindPeerReflexive(const host_port& related_address, int tcp_type) {
  for (IceCandidate& c : candidates_)
    if (c.type == IceCandidate::kPeerReflexive && c.tcp_type == tcp_type && c.related_address == related_address)
      return &c;
  return nullptr;
}

void IceCandidateList::RemovePeerCandidates(const str& tag) {
  for (auto it = candidates_.begin(); it.valid();) {
    if (!it->tag.empty() && it->tag.equals(tag)) {
      SIP_LOG(5, "IceCandidateList:::RemovePeerCandidates removing %s, key=%d, tag=%s\n",
              it->ToText(it->component).c_str(), it->key, tag.c_str());
      it = candidates_.erase(it);
    } else {
      ++it;
    }
  }
}

str IceCandidateList::MapFoundation(const str& first, const str& second, const str& ufrag, str foundation) {
  const str key = first + "/" + second + "/" + ufrag;
  if (const str* found = foundation_map_.find(key)) {
    SIP_LOG(7, "IceCandidateList::MapFoundation: found key=%s, foundation=%s\n", key.c_str(), found->c_str());
    return *found;
  }
  if (foundation.empty()) foundation = str(++max_foundation_, 0);
  foundation_map_.insert(key, foundation);
  SIP_LOG(7, "IceCandidateList::MapFoundation: added key=%s, foundation=%s\n", key.c_str(), foundation.c_str());
  return foundation;
}

void IceCandidateList::MergeFoundations(const str& first, const str& second) {
  SIP_LOG(7, "IceCandidateList::MergeFoundations: f1=%s, f2=%s\n", first.c_str(), second.c_str());
  if (first.equals(second)) return;
  const bool second_less = str::less_nocase(second, first);
  const str kept = second_less ? second : first;
  const str dropped = second_less ? first : second;
  for (auto it = foundation_map_.begin(); it.valid(); ++it)
    if (it->value.equals(dropped)) it->value = kept;
  for (IceCandidate& c : candidates_)
    if (c.foundation.equals(dropped)) c.foundation = kept;
  if (dropped.to_int(0) == max_foundation_) max_foundation_ = max_foundation_ - 1;
}

str IceCandidateList::BaseFoundation(const str& foundation) const {
  for (auto it = foundation_map_.begin(); it.valid(); ++it)
    if (it->value.equals(foundation)) return it->key.field(0, '/');
  return foundation;
}
