// The leg's own (MS-ICE version 1) ICE path: its candidates from the main
// media port, the peer's from its candidate lines, the check list, the
// paced checks with their retransmissions, and the activation and release
// of the chosen pair. The port hands the answers and the peer's checks to
// ice_own_checks.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/encode.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/ice/ice_peer_private.h"
#include "sip/ice/stun_codec.h"
#include "sip/sip.h"

using ice_peer_detail::kFirstRtoMs;
using ice_peer_detail::kPacingMs;

namespace {

// Preferences (q-values) of the phone's candidates, host first.
const char* const kHostPreference = "0.830";
const char* const kReflexivePreference = "0.700";
const char* const kRelayedPreference = "0.550";
// More candidate lines than this from one peer are ignored.
constexpr int kMaxRemoteCandidates = 32;

void* id_arg(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
int arg_int(void* arg) { return static_cast<int>(reinterpret_cast<intptr_t>(arg)); }

bool diagnostics_log(const sip& s) { return s.sip_setting_int(sid::ice_diagnostics, 0) > 0; }

double preference_value(const media_candidate& c) { return std::strtod(c.preference.c_str(), nullptr); }

host_port address_of_text(const str& text) {
  return host_port(ip_from_text(host_of_host_port(text)), port_of_host_port(text).to_int(0));
}

void stop_pair_timers(list<TransportAddressPair>& pairs) {
  for (TransportAddressPair& p : pairs) {
    p.retransmit1.stop();
    p.retransmit2.stop();
  }
}

TransportAddressPair* pair_by_key(connection& leg, int key) {
  for (TransportAddressPair& p : leg.candidate_pairs)
    if (p.key == key) return &p;
  return nullptr;
}

// A line's candidate is usable: an id, component 1 or 2, a transport we
// speak and an IPv4 address with a port.
bool usable_line(const str& line) {
  str id, password, transport, preference;
  int component = 0;
  host_port address;
  media_candidate::parse_line(line, id, component, password, transport, preference, address);
  return !id.empty() && !password.empty() && (component == 1 || component == 2) && address.port > 0 &&
         address.address.length() == 4 && (transport.equals(str("UDP")) || transport.equals(str("TCP")));
}

bool is_tcp(const media_candidate& c) { return c.transport.equals(str("TCP")); }

void drop_inactive(list<media_candidate>& candidates) {
  for (auto it = candidates.begin(); it.valid();) {
    if (it->active) ++it;
    else it = candidates.erase(it);
  }
}

void on_check_timer(void* stack, void* leg_id) {
  if (connection* leg = static_cast<sip*>(stack)->connections.find_by_id(arg_int(leg_id))) leg->check_connectivity();
}

// The check is the one of the pair whose timer fires (a copied leg's
// pairs have timers of their own).
void on_retransmit(void* stack, void*) {
  for (connection& leg : static_cast<sip*>(stack)->connections)
    for (TransportAddressPair& pair : leg.candidate_pairs) {
      const int c = pair.retransmit1.firing() ? 1 : pair.retransmit2.firing() ? 2 : 0;
      if (c == 0) continue;
      leg.retransmit_check(pair.key, c);
      return;
    }
}

}  // namespace

void connection::set_local_candidates() {
  SIP_LOG(6, "connection::set_local_candidates\n");
  stop_pair_timers(candidate_pairs);
  candidate_pairs.clear();
  local_candidates.clear();
  const bool with_rtcp = stack().sip_setting_on(sid::support_rtcp) && !rtp->rtcp_name.empty();
  const host_port host = rtp.local_rtp_address();
  if (host.port <= 0) return;
  const host_port host_rtcp = with_rtcp ? rtp.local_rtcp_address() : host_port();
  int sequence = 0;
  // The host candidate is the SDP's default address.
  local_candidates.push_back(media_candidate(1, str("UDP"), host, host_rtcp, str(kHostPreference), ++sequence, 0));
  if (rtp->mapped_rtp.port > 0 && !(rtp->mapped_rtp == host))
    local_candidates.push_back(media_candidate(0, str("UDP"), rtp->mapped_rtp,
                                               with_rtcp ? rtp->mapped_rtcp : host_port(),
                                               str(kReflexivePreference), ++sequence, 0));
  if (rtp->relayed_rtp.port > 0)
    local_candidates.push_back(media_candidate(0, str("UDP"), rtp->relayed_rtp,
                                               with_rtcp ? rtp->relayed_rtcp : host_port(),
                                               str(kRelayedPreference), ++sequence, 1));
}

void connection::set_remote_candidates(const list<str>& lines, const str& default_address) {
  SIP_LOG(6, "connection::set_remote_candidates\n");
  stop_pair_timers(candidate_pairs);
  candidate_pairs.clear();
  remote_candidates.clear();
  const host_port fallback = address_of_text(default_address);
  for (const str& line : lines) {
    if (!usable_line(line)) {
      SIP_LOG(5, "connection::set_remote_candidates: skipping %s\n", line.c_str());
      continue;
    }
    // The second component of a candidate joins its first.
    bool known = false;
    for (media_candidate& r : remote_candidates) {
      if (!r.merge_line(line)) continue;
      known = true;
      break;
    }
    if (known) continue;
    if (remote_candidates.count() >= kMaxRemoteCandidates) {
      SIP_LOG(4, "connection::set_remote_candidates: too many candidates; %s ignored\n", line.c_str());
      continue;
    }
    media_candidate r(line);
    if (r.rtp_address == fallback) r.active = 1;
    remote_candidates.push_back(r);
  }
}

void connection::open_turn_permissions() {
  SIP_LOG(6, "connection::open_turn_permissions\n");
  // Only a relayed candidate needs the relay's way to the peer.
  if (rtp->relayed_rtp.port <= 0) return;
  const bool with_rtcp = stack().sip_setting_on(sid::support_rtcp);
  for (const media_candidate& r : remote_candidates) {
    if (is_tcp(r)) continue;
    if (r.has_component(1)) IceEngine::SendPermissionRequest(rtp, r.rtp_address, false, true);
    if (with_rtcp && r.has_component(2) && rtp->relayed_rtcp.port > 0)
      IceEngine::SendPermissionRequest(rtp, r.rtcp_address, false, false);
  }
}

void connection::pair_up_ice_candidates() {
  SIP_LOG(6, "connection::pair_up_ice_candidates\n");
  stop_pair_timers(candidate_pairs);
  candidate_pairs.clear();
  first_valid_pair = 0;
  std::vector<TransportAddressPair> pairs;
  int key = 0;
  for (media_candidate& l : local_candidates) {
    for (media_candidate& r : remote_candidates) {
      if (!l.transport.equals(r.transport)) continue;
      if (!(l.has_component(1) && r.has_component(1)) && !(l.has_component(2) && r.has_component(2))) continue;
      TransportAddressPair p(&l, &r, ++key, str());
      p.destination1 = r.rtp_address;
      p.destination2 = r.rtcp_address;
      pairs.push_back(p);
    }
  }
  // The pair of the better candidates first: the lower preference of the
  // two, then the higher, then the greater id.
  std::stable_sort(pairs.begin(), pairs.end(), [](const TransportAddressPair& a, const TransportAddressPair& b) {
    const double a1 = preference_value(*a.local), a2 = preference_value(*a.remote);
    const double b1 = preference_value(*b.local), b2 = preference_value(*b.remote);
    if (std::min(a1, a2) != std::min(b1, b2)) return std::min(a1, a2) > std::min(b1, b2);
    if (std::max(a1, a2) != std::max(b1, b2)) return std::max(a1, a2) > std::max(b1, b2);
    return str::less_nocase(b.greater_id(), a.greater_id());
  });
  for (const TransportAddressPair& p : pairs) candidate_pairs.push_back(p);
}

void connection::check_connectivity() {
  // One check per step, in check-list order; the pacing timer runs while
  // a pair still has a component to check.
  for (TransportAddressPair& p : candidate_pairs) {
    const int c = p.component_to_check();
    if (c == 0) continue;
    send_check(p, c);
    break;
  }
  bool more = false;
  for (const TransportAddressPair& p : candidate_pairs)
    if (p.component_to_check() != 0) more = true;
  if (more)
    timeout::start(check_timer, __FILE__, __LINE__, __func__, kPacingMs, on_check_timer, 0, stack_, id_arg(id));
  note_check_progress();
}

rtp_port* connection::pair_port(TransportAddressPair& pair) {
  if (!is_tcp(*pair.local)) return &rtp;
  if (pair.connection_name.empty() && ice_instance != nullptr)
    pair.connection_name = IceEngine::AddTcpConnection(*ice_instance, pair.remote->rtp_address, str(pair.key, 0));
  return pair.connection_name.empty() ? nullptr : find_port_by_name(pair.connection_name);
}

void connection::send_on_pair(TransportAddressPair& pair, int c, const str& data) {
  rtp_port* port = pair_port(pair);
  if (port == nullptr) return;
  host_port to = c == 1 ? pair.destination1 : pair.destination2;
  str wrapper;
  str out = data;
  if (pair.local->relayed) out = port->add_turn_wrapper(c == 1, out, to, wrapper);
  if (c == 1) port->send_rtp_pdu(out, to, wrapper);
  else port->send_rtcp_pdu(out, to, wrapper);
}

void connection::send_check(TransportAddressPair& pair, int c) {
  const bool log = diagnostics_log(stack());
  if (pair_port(pair) == nullptr) {
    // No media port can carry the pair's checks: it fails.
    SIP_LOG(5, "connection::check_connectivity: pair %d has no media port\n", pair.key);
    pair.UpdateState(4, 1, log);
    pair.UpdateState(4, 2, log);
    return;
  }
  // The older dialect: a classic transaction id, the peer's names and key.
  StunMessage m(0x0001, str());
  m.username = pair.remote_name(c);
  m.key = pair.remote->password;
  const str request = m.Encode();
  pair.set_transaction_id(c, m.transaction_id);
  (c == 1 ? pair.request1 : pair.request2) = request;
  (c == 1 ? pair.interval1 : pair.interval2) = kFirstRtoMs;
  pair.UpdateState(0, c, log);
  if (log)
    SIP_LOG(5, "connection::check_connectivity: BINDING_REQUEST %s for %s of pair %d to %s\n",
            hex_encode(m.transaction_id).c_str(), c == 1 ? "RTP" : "RTCP", pair.key,
            ip_port_to_text(c == 1 ? pair.destination1 : pair.destination2).c_str());
  timeout::start(c == 1 ? pair.retransmit1 : pair.retransmit2, __FILE__, __LINE__, __func__, kFirstRtoMs,
                 on_retransmit, 0, stack_, nullptr);
  send_on_pair(pair, c, request);
}

void connection::retransmit_check(int key, int c) {
  TransportAddressPair* pair = pair_by_key(*this, key);
  if (pair == nullptr || (c != 1 && c != 2)) return;
  const int state = c == 1 ? pair->state1 : pair->state2;
  // Only a check still waiting for its answer is sent again.
  if (state != 3 && state != 5) return;
  int wait = 0;
  if (!ice_peer_detail::next_retransmission(c == 1 ? pair->interval1 : pair->interval2, wait)) {
    SIP_LOG(5, "connection::check_connectivity: check of pair %d for %s timed out\n", key, c == 1 ? "RTP" : "RTCP");
    pair->UpdateState(4, c, diagnostics_log(stack()));
    note_check_progress();
    return;
  }
  timeout::start(c == 1 ? pair->retransmit1 : pair->retransmit2, __FILE__, __LINE__, __func__, wait, on_retransmit,
                 0, stack_, nullptr);
  send_on_pair(*pair, c, c == 1 ? pair->request1 : pair->request2);
}

void connection::note_check_progress() {
  // Outgoing legs end their phase early as pairs succeed: 3000 ms after the
  // first valid pair, 100 ms once the best pair is valid or the others are
  // done. Without a valid pair the phase runs its full time.
  if (!outgoing || check_phase_over) return;
  bool any_valid = false, pending = false;
  const TransportAddressPair* best = nullptr;
  for (const TransportAddressPair& p : candidate_pairs) {
    if (p.is_valid()) any_valid = true;
    else if (!p.is_failed()) pending = true;
    if (best == nullptr && !p.is_failed()) best = &p;
  }
  if (any_valid && !first_valid_pair) {
    first_valid_pair = 1;
    reset_connectivity_timeout(3000);
  }
  if (any_valid && (!pending || (best != nullptr && best->is_valid()))) reset_connectivity_timeout(100);
}

void connection::activate_own_pair(TransportAddressPair& pair) {
  for (media_candidate& c : local_candidates) c.active = 0;
  for (media_candidate& c : remote_candidates) c.active = 0;
  pair.local->active = 1;
  pair.remote->active = 1;
  const bool with_rtcp = pair.state2 != 0 && pair.destination2.port > 0;
  active_rtp_key = pair.key;
  active_rtcp_key = with_rtcp ? pair.key : 0;
  active_rtp_address = ip_port_to_text(pair.destination1);
  active_rtcp_address = with_rtcp ? ip_port_to_text(pair.destination2) : str();
  candidate_pair_activated = 1;
  int kind = IceCandidate::kServerReflexive;
  if (pair.local->relayed) kind = IceCandidate::kRelayed;
  else if (pair.local->rtp_address == rtp.local_rtp_address()) kind = IceCandidate::kHost;
  SIP_LOG(5, "connection: activating pair %d, %s\n", pair.key, active_rtp_address.c_str());
  const str name = is_tcp(*pair.local) ? pair.connection_name : rtp->rtp_name;
  activate_port(name, kind, active_rtp_address, active_rtcp_address);
  rtp.set_destination(active_rtp_address);
  if (with_rtcp) rtp.set_rtcp_destination(active_rtcp_address);
}

void connection::activate_best_candiate() {
  SIP_LOG(5, "connection::activate_best_candiate\n");
  // The first valid pair of the list, else the first the peer answered.
  TransportAddressPair* chosen = nullptr;
  for (TransportAddressPair& p : candidate_pairs)
    if (chosen == nullptr && p.is_valid()) chosen = &p;
  for (TransportAddressPair& p : candidate_pairs)
    if (chosen == nullptr && p.is_send_valid() && !p.is_failed()) chosen = &p;
  if (chosen == nullptr) {
    SIP_LOG(5, "connection::activate_best_candiate: no valid pair\n");
    return;
  }
  activate_own_pair(*chosen);
}

void connection::activate_selected_candiates(const list<str>& values) {
  SIP_LOG(5, "connection::activate_selected_candiates\n");
  for (const str& value : values) {
    // "remote-candidate:" and the id of one of our candidates.
    str id, password, transport, preference;
    int component = 0;
    host_port address;
    media_candidate::parse_line(value, id, component, password, transport, preference, address);
    if (id.empty()) continue;
    TransportAddressPair* chosen = nullptr;
    for (int round = 0; round < 3 && chosen == nullptr; ++round) {
      for (TransportAddressPair& p : candidate_pairs) {
        if (chosen != nullptr || !p.local->id.equals(id, true) || p.is_failed()) continue;
        if (round == 0 && !p.is_valid()) continue;
        if (round == 1 && !p.is_send_valid()) continue;
        chosen = &p;
      }
    }
    if (chosen == nullptr) {
      SIP_LOG(4, "connection::activate_selected_candiates: no pair for the peer's selection\n");
      continue;
    }
    activate_own_pair(*chosen);
    return;
  }
}

void connection::release_inactive_candidates() {
  SIP_LOG(6, "connection::release_inactive_candidates\n");
  if (!candidate_pair_activated) return;
  const TransportAddressPair* selected = selected_pair();
  if (selected == nullptr) return;
  const bool relayed = selected->local->relayed != 0;
  for (auto it = candidate_pairs.begin(); it.valid();) {
    if (it->key == active_rtp_key) {
      ++it;
      continue;
    }
    it->retransmit1.stop();
    it->retransmit2.stop();
    it = candidate_pairs.erase(it);
  }
  drop_inactive(local_candidates);
  drop_inactive(remote_candidates);
  // Media that does not go through the relay no longer needs it.
  if (!relayed) rtp.release_turn_resources();
  remove_inactive_ports();
}

void connection::repoint_candidate_pairs() {
  // A copy of the leg has its own candidate lists: its pairs point to them.
  for (TransportAddressPair& p : candidate_pairs) {
    media_candidate* l = nullptr;
    media_candidate* r = nullptr;
    for (media_candidate& c : local_candidates)
      if (p.local != nullptr && l == nullptr && c.id.equals(p.local->id, true)) l = &c;
    for (media_candidate& c : remote_candidates)
      if (p.remote != nullptr && r == nullptr && c.id.equals(p.remote->id, true)) r = &c;
    p.local = l;
    p.remote = r;
  }
  for (auto it = candidate_pairs.begin(); it.valid();) {
    if (it->local != nullptr && it->remote != nullptr) ++it;
    else it = candidate_pairs.erase(it);
  }
}
