// Services of the SIP core, call legs and registration that the transport
// calls, most of them handing on to the code that owns them.

#include "sip/sip.h"

#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/sip_interface.h"


// The RTCP stream of a call closed by lid: its statistics, then the port.
void sip::on_rtp_stats(const str& name, const str& message) { on_rtcp_closed(name, message); }
// Flag 0 ends the call (a media failure seen by lid).
void sip::set_call_direction_tag(const str& call_id, int flag) {
  if (flag == 0) end_call(call_id, false);
}

bool sip::is_ocs_identity(int identity) {
  if (identity < 0 || identity >= 12) return false;
  return sip_array_setting(aid::user_server_type, identity + 1) == "ocs";
}

void sip::on_stun_pdu(const str& pdu, const str& host, int port) { process_stun_pdu(pdu, host, port); }
// Where the request that a response answers came from: the received request
// with the response's Call-ID, CSeq and method whose top Via has the same
// branch.
bool sip::received_request_source(const sip_message& response, host_port& source) {
  if (response.via.empty()) return false;
  const str branch = get_header_param(response.via.front(), str("branch"), ';');
  if (branch.empty()) return false;
  const str key = received_memory::key_of(response);
  for (const received_packet* p : received_packets.filed_under(key)) {
    const transaction_mark& request = p->mark;
    if (!request.is_request || request.via_count == 0) continue;
    if (!get_header_param(request.top_via, str("branch"), ';').equals(branch, true)) continue;
    source = request.source;
    return true;
  }
  return false;
}
// One-shot: after a failover the next REGISTER (state 1) or the next INVITE
// (state 2) goes over the registration's flow.
bool sip::use_registration_flow(int identity, const str& method) {
  if (identity < 0 || identity >= 12) return false;
  registration& r = registrations[identity];
  if (r.redial_state == 1) return method == "REGISTER";
  if (r.redial_state == 2 && method == "INVITE") {
    r.redial_state = 0;
    return true;
  }
  return false;
}
bool sip::stun_needed_before_register(int identity) { return need_stun_before_register(identity); }

str sip::outbound_proxy(const sip_message& message, int n) { return next_hop_proxy(message, n); }

void sip::line_trusted_hosts(int identity) {
  if (identity < 0 || identity >= 12) return;
  registration& r = registrations[identity];
  r.trusted = r.discovered;
  SIP_LOG(7, "Trusted IP Addresses: %s\n", str::join(r.trusted, str(" ")).c_str());
}

void sip::set_identity_connection_id(registration& reg, const str& local_address) {
  int index = static_cast<int>(&reg - registrations);
  SIP_LOG(6, "SIP: Identity %d connection id %s -> %s", index, reg.connection_id.c_str(), local_address.c_str());
  reg.connection_id = local_address;
}

int sip::identity_from_uri(const str& uri) { return identity_from_uri(uri, nullptr); }
void sip::restart_registration(int identity) { registration_flow_lost(identity); }
void sip::send_subscribe_pnp() { send_pnp_subscribe(); }

void sip::process_reason(connection& leg) { process_remote_bye(leg); }
