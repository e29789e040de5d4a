// The candidates and pairs of a call leg's own (MS-ICE version 1) path: the
// candidate lines, the per-component check states, the names used in the
// checks and the diagnostics text.

#include "core/encode.h"
#include "core/list.h"
#include "core/random.h"
#include "sip/base/sip_tools.h"
#include "sip/ice/ice_engine.h"

namespace {

str b64_trimmed(const str& s) { return base64_encode(s).trim_char('='); }

str address_ip_text(const host_port& a) { return a.port < 1 ? str("0.0.0.0:0") : ip_to_text(a.address); }

str address_text(const host_port& a) { return a.port < 1 ? str("0.0.0.0:0") : ip_port_to_text(a); }

bool is_udp(const str& t) { return t.equals(str("UDP")); }

// Base64 with its '=' padding restored, as it was stripped when written.
str b64_decode_padded(const str& s) {
  // A trimmed text of 43 characters gets one '=' and one of 22 gets two; an empty text already has
  // a length divisible by four and stays empty.
  str padded = s;
  while (padded.length() % 4 != 0) padded += "=";
  return base64_decode(padded);
}

// The component stands after both ids, and the three NULs belong to the name, so comparisons must
// include them. With two ids of 32 characters the text is 69 long and the NULs bring it to 72, a
// multiple of four.
str check_name(const str& first, int c, const str& second) {
  return first + ":" + str(c, 0) + ":" + second + ":" + str(c, 0) + str('\0', 3);
}

}  // namespace

media_candidate::media_candidate(int a, const str& t, const host_port& rtp, const host_port& rtcp, const str& pref,
                                 int seq, int rel)
    : active(a), relayed(rel), sequence(seq), transport(t), preference(pref), rtp_address(rtp), rtcp_address(rtcp) {
  id = random_alnum(32);
  SIP_LOG(6, "Created ID: >%s<\n", id.c_str());
  // 128 bits from the CSPRNG; the line carries them in base64.
  password = random_bytes(16);
}

// A line carries one component, so one of the two addresses stays unset until merge_line adds the
// line of the other. Any component but 1 or 2 leaves both unset.
media_candidate::media_candidate(const str& line) : remote(1) {
  int component = 0;
  host_port address;
  parse_line(line, id, component, password, transport, preference, address);
  if (component == 1) rtp_address = address;
  else if (component == 2) rtcp_address = address;
}

void media_candidate::parse_line(const str& line, str& out_id, int& component, str& out_password,
                                 str& out_transport, str& out_preference, host_port& address) {
  const int colon = line.find(':');
  str value = colon < 0 ? str() : line.substr(colon + 1);
  const int end = value.find_first_of(":\r\n");
  if (end >= 0) value = value.left(end);
  // Fields that a short line lacks stay empty strings, and whatever follows the seventh is
  // dropped, so f is not indexed past its end.
  str f[7];
  int n = 0;
  for (const str& part : value.tokenize(str(" "), str(), true, str("\""))) {
    if (n == 7) break;
    f[n++] = part;
  }
  out_id = b64_decode_padded(f[0]);
  component = f[1].to_int(0);
  out_password = b64_decode_padded(f[2]);
  out_transport = f[3];
  out_preference = f[4];
  address = host_port(f[5].empty() ? str() : ip_from_text(f[5]), f[6].to_int(0));
}

// Joins the line of the other component to a candidate already held. Id, password, transport and
// preference must all agree and the component's port must still be unset, so a repeated line for
// component 1 returns false. On false nothing has changed.
bool media_candidate::merge_line(const str& line) {
  str other_id, other_password, other_transport, other_preference;
  int c = 0;
  host_port address;
  parse_line(line, other_id, c, other_password, other_transport, other_preference, address);
  const bool free_slot = (c == 1 && rtp_address.port <= 0) || (c == 2 && rtcp_address.port <= 0);
  if (!free_slot || !other_id.equals(id, true) || !other_password.equals(password, true) ||
      !other_transport.equals(transport) || !other_preference.equals(preference))
    return false;
  if (c == 1) rtp_address = address;
  else rtcp_address = address;
  return true;
}

str media_candidate::format_line(const str& with_id, int component, const host_port& address,
                                 bool remote_form) const {
  if (remote_form) return str("remote-candidate:") + b64_trimmed(with_id);
  str out = str("candidate:") + b64_trimmed(with_id) + " " + str(component, 0) + " " + b64_trimmed(password) + " " +
            transport + " " + preference + " ";
  return out + address_ip_text(address) + " " + str(address.port, 0);
}

str media_candidate::to_text(int component) const {
  return format_line(id, component, component == 1 ? rtp_address : rtcp_address, remote != 0);
}

str media_candidate::peer_derived_text(int component, const str& other_id, const host_port& address) const {
  return format_line(id + other_id, component, address, false);
}

str media_candidate::diag_text() const {
  const char* l = remote ? "r" : "l";
  str out = str(";") + l + "ip=" + address_ip_text(rtp_address) + ";" + l + "p1=" + str(rtp_address.port, 0) + ";" +
            l + "p2=" + str(rtcp_address.port, 0);
  if (is_peer_derived()) out += ";peer-derived";
  return out;
}

bool media_candidate::matches_address(const host_port& address, int c) const {
  // UDP ignores c and accepts either address; other transports must match the address of the
  // component asked for.
  if (is_udp(transport)) return address == rtp_address || address == rtcp_address;
  if (c == 1) return address == rtp_address;
  if (c == 2) return address == rtcp_address;
  return false;
}

TransportAddressPair::TransportAddressPair(media_candidate* l, media_candidate* r, int k, const str& name)
    : local(l), remote(r), key(k), connection_name(name) {
  // State 0 means that a side lacks the component, 1 that its checks can begin. Both candidates
  // must be non-null here.
  state1 = l->has_component(1) && r->has_component(1) ? 1 : 0;
  state2 = l->has_component(2) && r->has_component(2) ? 1 : 0;
}

// Runs one event through the table for one component and returns its new state, or 0 for a
// component other than 1 and 2. An event outside 0 to 4 skips the table, but state 0 can still
// become 1.
int TransportAddressPair::UpdateState(int event, int component, bool log) {
  if (log && log_get_level(0) >= 6 && local != nullptr && remote != nullptr) {
    SIP_LOG(6, "TransportAddressPair::UpdateState: local transport %s, address1 %s, address2 %s\n",
            local->transport.c_str(), address_text(local->rtp_address).c_str(),
            address_text(local->rtcp_address).c_str());
    SIP_LOG(6, "TransportAddressPair::UpdateState: remote  transport %s,address1 %s, address2 %s\n",
            remote->transport.c_str(), address_text(remote->rtp_address).c_str(),
            address_text(remote->rtcp_address).c_str());
    SIP_LOG(6, "TransportAddressPair::UpdateState: state1 %d, state2 %d, evt %d, cid %d, key %d\n", state1, state2,
            event, component, key);
  }
  if (component != 1 && component != 2) return 0;
  int& s = component == 1 ? state1 : state2;
  const bool tcp = local != nullptr && local->transport.equals(str("TCP"));
  // A component that was merged into a candidate after the pair was built is picked up here, on
  // the next call.
  if (s == 0 && local != nullptr && remote != nullptr && local->has_component(component) &&
      remote->has_component(component))
    s = 1;
  if (event >= 0 && event <= 4 && s >= 1 && s <= 6) {
    // Rows: states 1..6; columns: events 0..4 (T: the pair's TCP variant).
    static const int kUdp[6][5] = {{3, 2, 1, 1, -1}, {5, 2, 2, 2, -1}, {3, 5, 3, 4, -1},
                                   {4, 6, 4, 4, -1}, {5, 5, 5, 6, -1}, {6, 6, 6, 6, -1}};
    // On UDP, state 6 needs events 0, 1 and 3, with 3 counting only after 0: the order 0, 1, 3
    // goes from 1 to 3, 5 and 6, and the order 0, 3, 1 goes to 3, 4 and 6. Event 2 moves nothing.
    // Event 4 gives -1, which no later call of this method leaves.
    int next = kUdp[s - 1][event];
    // TCP needs fewer events: event 1 alone takes state 1 to 6, and after event 0 either 1 or 3
    // does.
    if (tcp && s == 1 && event == 1) next = 6;
    if (tcp && s == 3 && (event == 1 || event == 3)) next = 6;
    s = next;
  }
  if (log && log_get_level(0) >= 6)
    SIP_LOG(6, "Ice6CandidatePair::UpdateState: new state1 %d, new state2 %d\n", state1, state2);
  return s;
}

int TransportAddressPair::component_to_check() const {
  // States 1 and 2 are the ones event 0 has not moved on yet. Component 1 goes first, so 2 is
  // returned only once state1 has left them.
  if (state1 == 1 || state1 == 2) return 1;
  if (state2 == 1 || state2 == 2) return 2;
  return 0;
}

bool TransportAddressPair::is_advanced() const { return state1 > 3 && (state2 == 0 || state2 > 3); }

bool TransportAddressPair::is_send_valid() const {
  // State 5 passes is_advanced but not this test, as event 3 has not counted for it yet. A state2
  // of 0 means there is no second component to wait for.
  return (state1 == 4 || state1 == 6) && (state2 == 0 || state2 == 4 || state2 == 6);
}

bool TransportAddressPair::is_valid() const {
  // A relayed local candidate with the same address as the remote one rules the pair out whatever
  // its states; ports are not compared.
  if (local != nullptr && remote != nullptr && local->relayed &&
      local->rtp_address.address.equals(remote->rtp_address.address, true))
    return false;
  return state1 == 6 && (state2 == 0 || state2 == 6);
}

void TransportAddressPair::set_transaction_id(int c, const str& id) {
  if (c == 1) transaction_id1 = id;
  else if (c == 2) transaction_id2 = id;
}

int TransportAddressPair::component_of_transaction(const str& id) const {
  if (id.equals(transaction_id1)) return 1;
  if (id.equals(transaction_id2)) return 2;
  return 0;
}

void TransportAddressPair::stop_timer(int c) {
  if (c == 1) retransmit1.stop();
  else if (c == 2) retransmit2.stop();
}

str TransportAddressPair::local_name(int c) const {
  if (local == nullptr || remote == nullptr || !local->has_component(c) || !remote->has_component(c)) return str();
  return check_name(local->id, c, remote->id);
}

// Has the parts of local_name with the ids exchanged, so it equals the local_name of a pair whose
// two candidates are swapped.
str TransportAddressPair::remote_name(int c) const {
  if (local == nullptr || remote == nullptr || !local->has_component(c) || !remote->has_component(c)) return str();
  return check_name(remote->id, c, local->id);
}

int TransportAddressPair::GetComponentFromLocalName(const str& name, bool log) const {
  for (int c = 1; c <= 2; ++c) {
    if (local == nullptr || !local->has_component(c)) continue;
    const str mine = local_name(c);
    if (log && log_get_level(0) >= 7)
      SIP_LOG(7, "Ice6CandidatePair::GetComponentFromLocalName: TID >%s<\n", hex_encode(mine).c_str());
    // The empty test matters because local_name is empty when the remote side lacks the component,
    // and an empty name must not match it.
    if (!mine.empty() && mine.equals(name, true)) {
      if (log) SIP_LOG(7, "Ice6CandidatePair::GetComponentFromLocalName: id matches!\n");
      return c;
    }
    if (log) SIP_LOG(7, "Ice6CandidatePair::GetComponentFromLocalName: id doesn't match!\n");
  }
  return 0;
}

str TransportAddressPair::greater_id() const {
  if (local == nullptr || remote == nullptr) return str();
  return str::less_nocase(local->id, remote->id) ? remote->id : local->id;
}

str TransportAddressPair::DiagnosticsText() const {
  str out = str("key=") + str(static_cast<unsigned>(key), 0) + ";state1=" + str(state1, 0) +
            ";state2=" + str(state2, 0);
  if (local != nullptr) out += local->diag_text();
  if (remote != nullptr) out += remote->diag_text();
  if (local != nullptr && remote != nullptr && local->active && remote->active) out += ";active";
  return out;
}
