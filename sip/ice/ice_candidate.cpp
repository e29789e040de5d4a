// ICE candidates and their SDP text; the candidate pair.

#include "sip/ice/ice_candidate.h"

#include <cstdio>

#include "core/list.h"
#include "core/random.h"
#include "sip/base/sip_tools.h"
#include "sip/sdp/sdp.h"

namespace {

const char* const kTypeWords[] = {"host", "prflx", "srflx", "relay"};

str address_text(const host_port& hp) {
  if (hp.port < 1) return str("0.0.0.0:0");
  return ip_to_text(hp.address, false);
}

bool fail(const str& text, const char* why) {
  SIP_LOG(5, "IceCandidate::Parse s=%s: %s\n", text.c_str(), why);
  return false;
}

}  // namespace

IceCandidate::IceCandidate(int k) : key(k), is_remote(1) {}

IceCandidate::IceCandidate(int k, const str& f, int c, int t, int tt, uint32_t p, const host_port& a, int ty,
                           const host_port& ra, int d)
    : key(k),
      foundation(f),
      component(c),
      transport(t),
      tcp_type(tt),
      priority(p),
      address(a),
      type(ty),
      related_address(ra),
      is_default(d),
      is_relayed(ty == kRelayed ? 1 : 0) {}

bool IceCandidate::Parse(const str& text) {
  const int colon = text.find(':');
  const str value = colon < 0 ? str() : text.substr(colon + 1);
  const list<str> parts = value.tokenize(str(" \r\n"), str(), true, str("\""));
  str f[12];
  int n = 0;
  for (const str& p : parts) {
    if (n == 12) break;
    f[n++] = p;
  }
  foundation = f[0];
  if (foundation.empty()) return fail(text, "Foundation missing");
  component = f[1].to_int(0);
  if (component == 0) return fail(text, "Invalid component id");
  const str t = f[2].to_upper();
  if (t == "UDP") {
    transport = 1;
    tcp_type = 0;
  } else if (t == "TCP-ACT" || t == "TCP-PASS" || t == "TCP-SO") {
    transport = 2;
    tcp_type = t == "TCP-ACT" ? 1 : t == "TCP-PASS" ? 2 : 3;
  } else {
    return fail(text, "Invalid transport type");
  }
  if (!f[3].is_number()) return fail(text, "Invalid priority");
  priority = f[3].to_unsigned();
  if (f[4].empty()) return fail(text, "Missing candidate address");
  address.address = ip_from_text(f[4]);
  if (!f[5].is_number()) return fail(text, "Invalid port number");
  address.port = f[5].to_int(0);
  if (!f[6].equals(str("typ"))) return fail(text, "Expecting \"typ\"");
  type = -1;
  for (int i = 0; i < 4; ++i)
    if (f[7].equals(str(kTypeWords[i]))) type = i;
  if (type < 0) {
    type = 0;
    return fail(text, "Invalid candidate type");
  }
  if (type == kRelayed) is_relayed = 1;
  if (f[8].empty()) {
    if (type == kHost) return true;
    return fail(text, "raddr required when type not host");
  }
  if (!f[8].equals(str("raddr"))) return fail(text, "Expecting \"raddr\"");
  if (type == kHost) return fail(text, "raddr forbidden when type is host");
  if (f[9].empty()) return fail(text, "Missing raddr value");
  related_address.address = ip_from_text(f[9]);
  if (!f[10].equals(str("rport"))) return fail(text, "Expecting \"rport\"");
  if (!f[11].is_number()) return fail(text, "Invalid rport value");
  related_address.port = f[11].to_int(0);
  return true;
}

str IceCandidate::ToText(int c) const {
  const bool log_form = c == -1;
  str out;
  if (log_form) out = is_remote ? "remote: " : "local: ";
  else if (!is_remote) out = "candidate:";
  else out = c == 1 ? "remote-candidates:" : " ";
  const bool full = !is_remote || log_form;
  if (full) out += foundation + " ";
  out += str(log_form ? component : c, 0) + " ";
  if (full) {
    out += media_transport_name(transport);
    if (tcp_type == 1) out += "-ACT";
    else if (tcp_type == 2) out += "-PASS";
    out += " " + str(static_cast<unsigned>(priority), 0) + " ";
  }
  out += address_text(address) + " " + str(address.port, 0);
  if (is_remote && !log_form) return out;
  out += " typ ";
  if (type >= 1 && type <= 3) {
    out += str(kTypeWords[type]) + " raddr " + address_text(related_address) + " rport " +
           str(related_address.port, 0);
  } else {
    out += "host";
  }
  return out;
}

host_port IceCandidate::BaseAddress() const {
  switch (type) {
    case kHost:
    case kRelayed: return address;
    case kPeerReflexive:
    case kServerReflexive: return related_address;
    default: return host_port();
  }
}

int ice_pair_key(int local_key, int remote_key) { return local_key * 100 + remote_key; }

IceCandidatePair::IceCandidatePair(IceCandidate* l, IceCandidate* r, const str& port_name, bool controlling,
                                   uint32_t sp)
    : local(l), remote(r), port_id(port_name), send_priority(sp) {
  key = ice_pair_key(l->key, r->key);
  state = l->component < 2 ? Waiting : Frozen;
  NewTransactionId();
  ComputePriority(controlling);
}

void IceCandidatePair::ComputePriority(bool controlling) {
  const uint32_t g = controlling ? local->priority : remote->priority;
  const uint32_t d = controlling ? remote->priority : local->priority;
  const uint32_t lo = g < d ? g : d;
  const uint32_t hi = g > d ? g : d;
  priority[0] = lo;
  priority[1] = 2u * hi + (g > d ? 1u : 0u);
}

void IceCandidatePair::NewTransactionId() { transaction_id = random_alnum(16); }

str IceCandidatePair::Foundation() const { return local->foundation + remote->foundation; }

str ice_pair_state_text(int s) {
  static const char* const kText[] = {"frozen,             ", "waiting,            ", "in progress,        ",
                                      "succeeded,          ", "failed (error),     ", "failed (ICMP),      ",
                                      "failed (timeout),   ", "failed (bandwidth), "};
  if (s >= 0 && s <= 7) return str(kText[s]);
  return str(s, 0) + "," + str(' ', 16);
}

str IceCandidatePair::ToText() const {
  char k[9];
  std::snprintf(k, sizeof k, "key:%04d", key);
  char p[28];  // ", prio:" and the number right-aligned in 20 characters
  std::snprintf(p, sizeof p, ", prio:%20llu", static_cast<unsigned long long>(priority64()));
  str out = str(k) + str(p) + ", state: " + ice_pair_state_text(state);
  if (valid && nominated) out += "nominated, ";
  else if (valid) out += "valid,     ";
  else out += str(' ', 11);
  return out + local->ToText(-1) + ", " + remote->ToText(-1);
}
