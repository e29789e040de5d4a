// Call legs: construction, the leg list, the dialog, service and hold
// states and the small operations of a leg.

#include "sip/connection_list.h"

#include <sys/time.h>

#include "core/log.h"
#include "core/random.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/sip.h"
#include "sip/sip_host.h"

namespace {

// Next id to hand out. The connection constructor and connection_list::add both draw from it and
// nothing here lowers it, so a given-up id is not used again.
int next_leg_id = 1;

// Packs a leg's id into the pointer argument of a timer. The timer carries the number itself, not
// a pointer to the leg.
void* id_arg(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

// Identities count from 0 to 11 here, while the settings arrays count from 1; hence the "identity
// + 1" in the lookups below.
bool identity_valid(int identity) { return identity >= 0 && identity < 12; }

}  // namespace

time_value time_value::now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  time_value t;
  t.sec = tv.tv_sec;
  t.usec = tv.tv_usec;
  return t;
}

// Milliseconds from this time to the later one, negative when "later" lies before it. From 10 s
// 900000 us to 12 s 100000 us: 2000 + (-800) = 1200.
long time_value::ms_until(const time_value& later) const {
  return (later.sec - sec) * 1000 + (later.usec - usec) / 1000;
}

// Shows the id the next leg will get without using it up; a leg made in between takes it.
int connection_peek_next_id() { return next_leg_id; }

// The identity is chosen last because the choice reads the settings through the stack pointer set
// in the initializer list.
connection::connection(sip& stack) : rtp(&stack.media_ports), stack_(&stack) {
  id = next_leg_id++;
  select_outgoing_identity();
}

// --- states -------------------------------------------------------------------

const char* connection::state_name(dialog_phase state) {
  // An idle dialog is reported as "trying" too, so the text alone does not tell the two apart. The
  // terminated case leaves the switch for the final return.
  switch (state) {
    case dialog_phase::idle:
    case dialog_phase::trying: return "trying";
    case dialog_phase::proceeding: return "proceeding";
    case dialog_phase::early: return "early";
    case dialog_phase::confirmed: return "confirmed";
    case dialog_phase::terminated: break;
  }
  return "terminated";
}

// The new state is stored before the host and the stack are told, so whatever they read from the
// leg is already current. Setting the same state again does nothing, which keeps a second
// termination from notifying or marking the leg twice.
void connection::set_dialog_state(dialog_phase state) {
  if (state == dialog_state) return;
  const dialog_phase old = dialog_state;
  dialog_state = state;
  SIP_LOG(6, "SIP: Dialog %s/%d/%d going to %s\n", call_id.c_str(), id, static_cast<int>(old), state_name(state));
  stack_->host().dialog_state_changed(id, static_cast<int>(state));
  stack_->send_dialog_info_notify(*this);
  // Published when a dialog becomes confirmed and when a confirmed one ends. A call that ends
  // while still early is not published here.
  if (state == dialog_phase::confirmed || (state == dialog_phase::terminated && old == dialog_phase::confirmed))
    stack_->publish_dialog_info_for_boss(call_id);
  if (state == dialog_phase::terminated) set_on_behalf_of(str());
  if (state == dialog_phase::confirmed) connect_time = time_value::now();
  if (state != dialog_phase::terminated) return;
  // From here on the dialog has ended. On a shared line the function key goes back to idle, except
  // with the two server types tested below.
  if (identity_valid(identity) && stack().sip_array_setting_on(aid::user_shared_line, identity + 1)) {
    str type = stack().sip_array_setting(aid::user_server_type, identity + 1);
    if (!(type == "broadsoft") && !(type == "metaswitch"))
      stack_->events().raise(&call_events::set_fkey_dialog_state, local_party.uri, str("idle"));
  }
  // The leg is only marked here, not destroyed, so callers may still use it after this call. The
  // flag is false for a leg that never left idle.
  stack_->mark_for_deletion(*this, old != dialog_phase::idle);
}

void connection::set_service_state(int state) {
  SIP_LOG(7, "SIP: Dialog %s/%d service state %d -> %d\n", call_id.c_str(), id, service_state, state);
  service_state = state;
}

// Any nonzero value counts as held, so going from 1 to 2 is no change and publishes nothing. The
// audio follows only when apply_hold_state runs.
void connection::set_local_hold(int on) {
  if ((on != 0) == (local_hold != 0)) return;
  local_hold = on != 0;
  stack_->publish_dialog_info_for_boss(call_id);
}

void connection::apply_hold_state() {
  // A local hold silences both directions whatever hold_state says; hold_state itself is kept and
  // takes effect again once the local hold is gone.
  if (local_hold) {
    rtp.set_audible(false, false);
  } else {
    // hold_state works as two bits: bit 0 is the first argument of set_audible, bit 1 the second.
    // State 2 therefore gives (false, true). A value outside 0 to 3 is logged and leaves the audio
    // as it was.
    switch (hold_state) {
      case 0: rtp.set_audible(false, false); break;
      case 1: rtp.set_audible(true, false); break;
      case 2: rtp.set_audible(false, true); break;
      case 3: rtp.set_audible(true, true); break;
      default: SIP_LOG(1, "Invalid hold state %d\n", hold_state); break;
    }
  }
  // Set again on each call, independent of the hold state; an invalid identity turns it off.
  rtp.set_symmetric_rtp(identity_valid(identity) &&
                        stack().sip_array_setting_on(aid::user_symmetrical_rtp, identity + 1));
}

// State 3 opens both directions, but a local hold still in force keeps the leg silent, since
// apply_hold_state tests it first.
void connection::resume_media() {
  set_hold_state(3);
  apply_hold_state();
}

// Picks the state for putting the call on hold; the caller still has to apply it. State 2 or 3
// becomes 2, and 0 or 1 becomes 0. With user_hold_inactive on, 2 and 3 also become 0, unless hold
// music is on and the leg is not a cccp one.
void connection::choose_hold_direction() {
  int direction = 0;
  if (hold_state == 2 || hold_state == 3) {
    bool inactive = identity_valid(identity) && stack().sip_array_setting_on(aid::user_hold_inactive, identity + 1);
    if (!inactive || (!cccp && stack().sip_setting_on(sid::play_music_during_hold))) direction = 2;
  }
  hold_state = direction;
}

void connection::reset_route_set() {
  route_set_valid = 0;
  route_set_from_response = 0;
  route_set.clear();
  record_routes.clear();
  // Without a route set the target falls back to the URI of the last request. When there was no
  // request, the old target stays.
  if (!last_request.request_uri.empty()) remote_target = str("<") + last_request.request_uri + ">";
}

void connection::set_on_behalf_of(const str& name_addr) {
  // No name: it differs from the identity's URI, which is never empty.
  if (name_addr.empty()) {
    on_behalf_of = str();
    return;
  }
  from_to_spec given(name_addr);
  const str own = stack_->get_identity_uri(identity, false).uri;
  // A name equal to the identity's own URI is not stored, and a value set earlier then stays in
  // place. Only an empty name clears it.
  if (!(given.uri == own)) on_behalf_of = given.uri;
}

void connection::set_prack_state(int state) {
  // State 1 is the one state with a running timer; entering any other state stops it.
  if (state == 1) prack.StartTimer(*stack_, id);
  else prack.timer.stop();
  prack.state = state;
}

void connection::set_call_id(const str& new_call_id, bool ring) {
  call_id = new_call_id;
  // Without ring only the id is stored. With it the caller gets a provisional response: 183 when
  // the remote uses ICE and supports reliable provisional responses, otherwise a plain 180.
  if (!ring) return;
  if (remote_ice && peer_100rel) stack_->send_183(*this);
  else stack_->send_180(*this);
}

// The limit is 64 times T1, SIP's usual transaction timeout: a T1 of 500 gives 32000. The leg goes
// along as its id.
void connection::PrackHandling::StartTimer(sip& stack, int leg_id) {
  timeout::start(timer, __FILE__, __LINE__, __func__, 64 * get_sip_retry_t1(stack.config()), sip::prack_timeout, 0,
                 &stack, id_arg(leg_id));
}

void connection::PrackHandling::OnTimeout(void* stack, void* leg_id) { sip::prack_timeout(stack, leg_id); }

void connection::rearm_timers() {
  // A running timer keeps its expiry; only the leg id it carries changes.
  for (timeout* t : {&timer, &ack_timer, &prack.timer, &connectivity_timer, &check_timer})
    if (t->armed()) t->setArguments(stack_, id_arg(id));
}

// --- small operations -------------------------------------------------------------

bool connection::select_outgoing_identity() {
  // The setting counts from 1: 5 selects identity 4. Anything outside 1 to 12, including an empty
  // or non-numeric text, selects identity 0 and returns false.
  int v = stack().sip_setting(sid::outgoing_identity).to_int(0);
  bool valid = v >= 1 && v <= 12;
  identity = valid ? v - 1 : 0;
  return valid;
}

// An invalid identity matches no type, not even an empty one.
bool connection::server_type_is(const str& type) const {
  if (!identity_valid(identity)) return false;
  return stack().sip_array_setting(aid::user_server_type, identity + 1) == type;
}

void connection::add_preferred_identity(sip_message& msg) const {
  // Nothing is added without a preferred URI, the Privacy header included. A telephone URI follows
  // as a second value of the same header, separated by a comma.
  if (preferred_identity.uri.empty()) return;
  str value = preferred_identity.to_string(stack().name_coding());
  if (!preferred_identity_tel.empty()) value += str(", <") + preferred_identity_tel + ">";
  msg.set_header(str("P-Preferred-Identity"), str(), value);
  if (privacy) msg.set_header(str("Privacy"), str(), str("id"));
}

void connection::add_ice_diagnostics(sip_message& msg) const {
  // The pairs are reported only after the check phase is over, one header for each pair.
  if (stack().sip_setting(sid::ice_diagnostics).to_int(0) == 0 || !check_phase_over) return;
  for (const TransportAddressPair& pair : candidate_pairs)
    msg.add_header(str("P-qelt-diag-ice"), str(), pair.DiagnosticsText());
}

// --- media ports --------------------------------------------------------------------

str connection::get_port_name_prefix() {
  // Built from the leg id on first use and then kept, so a later change of the id does not rename
  // the port.
  if (port_name_prefix.empty()) port_name_prefix = str("RP") + str(id, 0);
  return port_name_prefix;
}

str connection::get_rtcp_port_name() {
  if (rtcp_port_name_prefix.empty()) rtcp_port_name_prefix = str("RC") + str(id, 0);
  return rtcp_port_name_prefix;
}

str connection::get_ms_ice_port_name() {
  // The random part is kept until restart_allocation clears the name, which makes the next call
  // draw a new one.
  if (ms_ice_port_name.empty()) ms_ice_port_name = str("RPMSICE") + random_alnum(4);
  return ms_ice_port_name;
}

// The remote's role decides first: 2 is answered with 1, and 1 with 2, or with 1 when ICE is on.
// Without a remote role the setting decides: "passive" gives 2, "any" or "actpass" 3, and
// everything else, empty included, 1.
int connection::choose_setup_role() {
  int r = rtp.get_remote_setup_role();
  int role;
  if (r == 1) role = ice ? 1 : 2;
  else if (r == 2) role = 1;
  else {
    str offer = identity_valid(identity) ? stack().sip_array_setting(aid::user_media_setup_offer, identity + 1) : str();
    role = offer == "passive" ? 2 : offer == "any" || offer == "actpass" ? 3 : 1;
  }
  rtp.set_setup_role(role);
  return role;
}

int connection::choose_tcp_connection_mode() {
  int mode = rtp.get_remote_connection_mode() == 2 ? 2 : 1;
  rtp.set_tcp_connection_mode(mode);
  return mode;
}

// A remote mode of 1 or 2 is taken over unchanged. Otherwise the setting decides: "tcp" gives 2,
// empty or "udp" 1, any other text 3.
int connection::choose_transport_mode() {
  int r = rtp.get_remote_transport_mode();
  int mode = r;
  if (r != 1 && r != 2) {
    str offer =
        identity_valid(identity) ? stack().sip_array_setting(aid::user_media_transport_offer, identity + 1) : str();
    mode = offer == "tcp" ? 2 : offer.empty() || offer == "udp" ? 1 : 3;
  }
  rtp.set_transport_mode(mode);
  return mode;
}

void connection::choose_ice() {
  // ICE is left alone when it is already on, when media is bypassed or skip_stats is set, and when
  // the identity is invalid or has it switched off.
  if (ice || media_bypass || skip_stats || !identity_valid(identity) ||
      !stack().sip_array_setting_on(aid::user_ice, identity + 1))
    return;
  ice = 1;
  // The offer carries the standard attributes (with the older variant as
  // its alternative) and the standard part of an alternative is taken.
  remote_ice = 1;
  // ice_owner holds the instance and ice_instance is the plain pointer the rest of the code uses,
  // so the two must be set together. An existing instance is kept.
  if (ice_instance == nullptr) {
    ice_owner = IceInstanceHandle::make(stack().sip_setting(sid::ice_diagnostics).to_int(0) > 0, &stack().media_ports);
    ice_instance = ice_owner.get();
  }
}

// Runs once for a leg, guarded by media_ready. ICE is chosen first because the setup role, the
// port names and the relay credentials below all depend on it.
void connection::setup_rtp_port() {
  if (media_ready) return;
  // Unlike select_outgoing_identity this has no fallback: a setting of 0 leaves the identity at
  // -1, and the lookups guarded by identity_valid are then skipped.
  if (identity < 0) identity = stack().sip_setting(sid::outgoing_identity).to_int(0) - 1;
  if (outgoing) choose_ice();
  media_ready = 1;
  str rtp_name = get_port_name_prefix();
  str rtcp_name = get_rtcp_port_name();
  int first = stack().sip_setting(sid::rtp_port_start).to_int(0);
  int last = stack().sip_setting(sid::rtp_port_end).to_int(0);
  // Each end has its own default, so a configured start of 60000 with no end gives 60000 to 65534.
  // 49152 is where the dynamic port range begins.
  if (first <= 0) first = 49152;
  if (last <= 0) last = 65534;
  checks_done = 0;
  list<str> servers;
  if (identity_valid(identity)) {
    str stun = stack().sip_array_setting(aid::stun_server, identity + 1);
    // A server given without a port gets 3478, the standard STUN port.
    if (!stun.empty() && stun.field(1, ':').empty()) stun += ":3478";
    if (!stun.empty()) servers.push_back(stun);
  }
  const bool relay_only =
      identity_valid(identity) && stack().sip_array_setting_on(aid::pair_tcp_relay_only, identity + 1);
  choose_setup_role();
  choose_transport_mode();
  choose_tcp_connection_mode();
  if (ice) {
    // Called for its effect: the name must exist before on_rtp_tcp_connect compares ports with it.
    get_ms_ice_port_name();
    const str offer =
        identity_valid(identity) ? stack().sip_array_setting(aid::user_media_transport_offer, identity + 1) : str();
    const bool tcp_only = offer == "tcp" || rtp.get_transport_mode() == 2;
    // A TCP-only leg opens no RTCP tunnel.
    if (tcp_only) rtcp_name = str();
    set_cac_data();
    // choose_ice runs only for outgoing legs, so an incoming leg with ICE on may get here without
    // an instance.
    if (ice_instance == nullptr) {
      ice_owner = IceInstanceHandle::make(stack().sip_setting(sid::ice_diagnostics).to_int(0) > 0, &stack().media_ports);
      ice_instance = ice_owner.get();
    }
    ice_instance->Initialize(identity, tcp_only ? 1 : 0, rtp_name, rtp->stream_name, outgoing ? 1 : 0, 1,
                             relay_only ? 1 : 0, 0, cac);
    ice_instance->UpdatePeerBandwidth(remote_party.tag, rtp->turn, rtp.get_transport_mode());
  }
  // With ICE the STUN server is the relay too, with the identity's
  // credentials (long-term: only a keyed hash of them goes out).
  str relay_user, relay_password;
  if (ice && identity_valid(identity)) {
    relay_user = stack().sip_array_setting(aid::user_name, identity + 1);
    relay_password = stack().sip_array_setting(aid::user_pass, identity + 1);
  }
  rtp.set_port(rtp_name, rtcp_name, first, last, id, servers, ice != 0, relay_user, relay_password);
  // The leg's own port joins the front of the instance's list. Once that list has entries,
  // first_port searches nothing else and would miss the port if it were absent.
  if (ice_instance != nullptr && ice_instance->FindPort(rtp_name) == nullptr) ice_instance->ports_.push_front(rtp);
}

namespace {

// Returns the first match in list order, or null. The leg's own port is tried directly only while
// there is no instance or its list is empty.
template <class Match>
rtp_port* first_port(connection& leg, Match match) {
  if (leg.ice_instance == nullptr || leg.ice_instance->ports_.empty()) return match(leg.rtp) ? &leg.rtp : nullptr;
  for (rtp_port& port : leg.ice_instance->ports_)
    if (match(port)) return &port;
  return nullptr;
}

// An empty name matches nothing, so ports without a name are not found by an empty search text.
bool same_name(const str& a, const str& b) { return !a.empty() && a.equals(b); }

}  // namespace

rtp_port* connection::find_port_by_name(const str& name) {
  return first_port(*this,
                    [&](const rtp_port& p) { return same_name(p->rtp_name, name) || same_name(p->rtcp_name, name); });
}

rtp_port* connection::find_port_by_tcp_name(const str& name) {
  return first_port(*this, [&](const rtp_port& p) {
    return same_name(p->rtp_tcp_name, name) || same_name(p->rtcp_tcp_name, name);
  });
}

rtp_port* connection::find_port_by_cseq(const str& cseq) {
  const int n = cseq.trim().to_int(-1);
  // A tcp_cseq of 0 counts as unset and is not compared; udp_cseq is compared whatever its value.
  return first_port(*this,
                    [&](const rtp_port& p) { return p->udp_cseq == n || (p->tcp_cseq != 0 && p->tcp_cseq == n); });
}

void connection::remove_inactive_ports() {
  SIP_LOG(6, "connection::remove_inactive_ports\n");
  if (ice_instance == nullptr) return;
  // The leg's own port, or one with its name, stays and all others go. The iterator moves on by
  // itself only for a kept port, since erase already returns the next one.
  for (auto it = ice_instance->ports_.begin(); it.valid();) {
    if (it->same_port(rtp) || (*it)->name.equals(rtp->name)) {
      ++it;
      continue;
    }
    SIP_LOG(6, "connection::remove_inactive_ports: removing %s\n", (*it)->name.c_str());
    it = ice_instance->ports_.erase(it);
  }
}

bool connection::all_ports_allocated() {
  // With ICE every port of the instance counts; else the leg's one port.
  if (ice_instance == nullptr || ice_instance->ports_.empty()) {
    // Tells a failed allocation from one still pending, as allocation_complete returns false for
    // both. A failed port is restarted and the answer is false, so the caller has to ask again
    // later.
    bool failed = false;
    if (rtp.allocation_complete(failed)) return true;
    if (failed) restart_allocation(rtp);
    return false;
  }
  list<rtp_port>& ports = ice_instance->ports_;
  for (auto it = ports.begin(); it.valid();) {
    bool failed = false;
    if (it->allocation_complete(failed)) {
      ++it;
      continue;
    }
    // One pending port is enough for false; the ports after it are not looked at in this call.
    if (!failed) return false;
    if (IceEngine::AllocationGivenUp(*it) && !it->same_port(rtp)) {
      // A further port that keeps failing goes; the leg does without it.
      SIP_LOG(4, "connection::all_ports_allocated: dropping %s\n", (*it)->name.c_str());
      it = ports.erase(it);
      continue;
    }
    // The leg's own port gets here however often it fails: it is restarted, not dropped.
    restart_allocation(*it);
    return false;
  }
  return true;
}

void connection::restart_allocation(rtp_port& port) {
  // The name has to be cleared first, or get_ms_ice_port_name would return the old one. The port
  // takes the new name before its allocation starts.
  ms_ice_port_name.clear();
  port.rename(get_ms_ice_port_name());
  port.start_ms_ice(1);
}

void connection::reset_srtp() {
  // Keys count only when both sides have one of the same kind. The crypto_key pair goes first and
  // is the only one that honours client_ssrtp. If just one side has a crypto_key, the key pair is
  // tried; with neither pair complete the port's keys are emptied.
  if (!remote_sdp.crypto_key.empty() && !local_sdp.crypto_key.empty()) {
    rtp.set_srtp_keys(client_ssrtp != 0, remote_sdp.crypto_key, local_sdp.crypto_key, srtp_tag_length, mki_length,
                      mki_value, srtp_flag1, srtp_flag2);
  } else if (!remote_sdp.key.empty() && !local_sdp.key.empty()) {
    rtp.set_srtp_keys(false, remote_sdp.key, local_sdp.key, srtp_tag_length, mki_length, mki_value, srtp_flag1,
                      srtp_flag2);
  } else {
    SIP_LOG(5, "Resetting SRTP\n");
    rtp.set_srtp_keys(false, str(), str(), -1, -1, -1, -1, -1);
  }
}

void connection::reset_media_negotiation() {
  codecs.clear();
  rtp.set_dtmf_payload_type(101);
}

void connection::claim_ports() {
  // The leg's own port is set apart from the loop because it need not be in the instance's list.
  // Ports hold a copy of the id, so it must be written again after a change.
  rtp->leg_id = id;
  if (ice_instance != nullptr)
    for (rtp_port& port : ice_instance->ports_) port->leg_id = id;
}

void connection::on_rtp_tcp_connect(int local_port, rtp_port& port) {
  SIP_LOG(5, "connection::on_rtp_tcp_connect: name=%s\n", port->name.c_str());
  // The instance hears only of ports other than the one named ms_ice_port_name, and only when the
  // remote uses ICE. The port itself is told in every case.
  if (remote_ice && ice_instance != nullptr && !port->name.equals(ms_ice_port_name))
    ice_instance->OnRtpTcpConnect(host_port(ip_from_text(stack().sip_setting(sid::ip_adr)), local_port),
                                  remote_party.tag);
  port.on_rtp_tcp_connected(local_port);
}

void connection::on_rtp_tcp_close(const str& name, rtp_port& port) {
  SIP_LOG(5, "connection::on_rtp_tcp_close: name=%s\n", name.c_str());
  rtp_port found = port;  // the handlers below may drop the list's handle
  if (ice && remote_ice) {
    if (IcePeer* peer = ice_peer()) {
      peer->OnRtpTcpClose(name);
      // The peer's handling may have let the port go.
      if (!(name == rtp->name) && find_port_by_name(name) == nullptr && find_port_by_tcp_name(name) == nullptr) return;
    }
  } else if (ice) {
    // While the remote is not known to use ICE, the candidate pairs are updated directly. Several
    // pairs may share one connection, so the loop does not stop at the first match.
    for (TransportAddressPair& pair : candidate_pairs) {
      if (!pair.connection_name.equals(name)) continue;
      pair.UpdateState(4, 1, false);
      pair.UpdateState(4, 2, false);
    }
  }
  // Closing the leg's own connection closes its whole port; for any other, just the port concerned
  // is told, through the handle kept above.
  if (name == rtp->name) {
    SIP_LOG(6, "connection::on_rtp_tcp_close: closing active tcp port\n");
    rtp.close();
  } else {
    found.on_rtp_tcp_close(name);
  }
}

void connection::set_rtp_statistics(const str& rx, const str& tx) {
  rtp_rx_stat = rx;
  rtp_tx_stat = tx;
}

void connection::clear_rtp_statistics() {
  rtp_rx_stat.clear();
  rtp_tx_stat.clear();
}

void connection::set_cac_data() {
  if (!cac) return;
  rtp->cac.bw_check_enabled = 1;
  rtp->cac.packet_ms =
      identity_valid(identity) ? stack().sip_array_setting(aid::codec_size, identity + 1).to_int(0) : 0;
  rtp->cac.call_id = sip_call_id;
  rtp->cac.self_loc = str("2");
  // "1" when the current message carries this header with a value, "0" otherwise.
  rtp->cac.peer_loc = message.get_header(str("ms-edge-proxy-message-trust"), str()).empty() ? str("0") : str("1");
  rtp->cac.fed = 0;
}

// --- the list ---------------------------------------------------------------------

connection* connection_list::find_by_call_id(const str& call_id) {
  // Like the other finders it scans from the front and returns the first match, or null. The
  // pointer is good only while the leg stays in the list.
  for (connection& c : legs)
    if (c.call_id == call_id) return &c;
  return nullptr;
}

connection* connection_list::find_by_id(int id) {
  for (connection& c : legs)
    if (c.id == id) return &c;
  return nullptr;
}

// Several legs may share a SIP call id, and this returns the first in list order.
// find_by_sip_call_id_and_state narrows the choice by dialog state.
connection* connection_list::find_by_sip_call_id(const str& sip_call_id) {
  for (connection& c : legs)
    if (c.sip_call_id == sip_call_id) return &c;
  return nullptr;
}

connection* connection_list::find_by_stats_request(const str& cseq) {
  for (connection& c : legs)
    if (c.stats_request == cseq) return &c;
  return nullptr;
}

connection* connection_list::find_by_sip_call_id_and_state(const str& sip_call_id, dialog_phase state) {
  for (connection& c : legs)
    if (c.sip_call_id == sip_call_id && c.dialog_state == state) return &c;
  return nullptr;
}

// The dialog state is not looked at, so a terminated leg that is still listed can be returned.
connection* connection_list::find_by_identity(int identity) {
  for (connection& c : legs)
    if (c.identity == identity) return &c;
  return nullptr;
}

connection& connection_list::add_new() {
  connection& leg = *legs.emplace_back(*stack_);
  // A leg made while the keypad tones are held must start out held like the others;
  // hold_keypad_dtmf reaches only legs already in the list.
  leg.rtp.set_keypad_dtmf_held(keypad_dtmf_held_);
  return leg;
}

void connection_list::hold_keypad_dtmf(bool held) {
  if (keypad_dtmf_held_ == held) return;
  keypad_dtmf_held_ = held;
  for (connection& leg : legs) leg.rtp.set_keypad_dtmf_held(held);
}

void connection_list::add(connection& leg) {
  // Goes in at the front, so the finders meet it before the older legs; add_new appends at the
  // back instead.
  legs.push_front(leg);
  legs.front().repoint_candidate_pairs();
  // The id must change before rearm_timers, which writes the current id into the armed timers.
  leg.id = next_leg_id++;
  leg.rearm_timers();
  leg.remote_on_behalf_of.clear();
  leg.asserted_identity.clear();
  leg.asserted_identity_tel.clear();
}

void connection_list::remove(connection* leg) {
  if (leg == nullptr) return;
  // Terminating first lets the notifications run while the leg is still in the list. For a leg
  // already terminated this does nothing, and the leg is just taken out.
  leg->set_dialog_state(dialog_phase::terminated);
  for (auto it = legs.begin(); it.valid(); ++it) {
    if (&*it != leg) continue;
    legs.erase(it);
    break;
  }
  // A reboot that was waiting for the calls to end is requested once the last leg is gone.
  if (legs.empty() && stack_->reboot_pending) stack_->reboot_request(true, false);
}

// The call id is taken by value: a caller may pass a leg's own sip_call_id, and a reference to it
// would dangle once that leg is erased.
void connection_list::remove_by_sip_call_id(str sip_call_id) {
  for (auto it = legs.begin(); it.valid();) {
    // The next position is taken before the removal, because remove erases the current element.
    auto next = it;
    ++next;
    if (it->sip_call_id == sip_call_id) remove(&*it);
    it = next;
  }
}

// Terminated legs still waiting for deletion are not counted.
int connection_list::count_by_sip_call_id(str sip_call_id) const {
  int n = 0;
  for (const connection& c : legs)
    if (c.sip_call_id == sip_call_id && c.dialog_state != dialog_phase::terminated) ++n;
  return n;
}

// With calls_only, legs whose content type is exactly the CSTA one are left out, as they carry
// control messages and not a call. Terminated legs still in the list count either way.
int connection_list::count(bool calls_only) const {
  if (!calls_only) return legs.count();
  int n = 0;
  for (const connection& c : legs)
    if (!(c.content_type == "application/csta+xml")) ++n;
  return n;
}
