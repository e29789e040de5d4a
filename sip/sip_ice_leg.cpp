// ICE on call legs: the leg's own check phase (its timer, its end and the
// conclusion by re-INVITE or by ending the call) and the diagnostics
// answer. The engine path reports through the leg id; the ICE engine keeps
// its peers.

#include <cstdint>

#include "settings/setting_ids.h"
#include "sip/sip.h"
#include "sip/sip_config.h"
#include "sip/sip_tools.h"

namespace {

constexpr int kCheckPhaseMs = 10000;
const char* const kIceFailure = "Media Connectivity Failure";

void* id_arg(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
int arg_id(void* arg) { return static_cast<int>(reinterpret_cast<intptr_t>(arg)); }

int ice_diagnostics() { return sip_setting(sid::ice_diagnostics).to_int(0); }

}  // namespace

bool connection::has_active_pair() {
  // The engine path needs the ICE engine's peer, which it does not offer
  // yet; the own path never counts as active here.
  return !ice;
}

void connection::start_connectivity_check() {
  SIP_LOG(5, "connection::start_connectivity_check ()\n");
  if (!ice) return;
  timeout::start(connectivity_timer, __FILE__, __LINE__, __func__, kCheckPhaseMs,
                 &connection::connectivity_check_callback, 0, core_stack(), id_arg(id));
}

void connection::reset_connectivity_timeout(int ms) {
  if (!connectivity_timer.armed() || ms >= connectivity_timer.remainingMs()) return;
  SIP_LOG(5, "Resetting Connectivity Check phase timeout to %d ms\n", ms);
  timeout::start(connectivity_timer, __FILE__, __LINE__, __func__, ms, &connection::connectivity_check_callback, 0,
                 core_stack(), id_arg(id));
}

void connection::connectivity_check_callback(void* stack, void* leg_id) {
  SIP_LOG(5, "connectivity_check_callback\n");
  if (stack != nullptr) static_cast<sip*>(stack)->end_connectivity_check(arg_id(leg_id));
}

void connection::finish_connectivity_check() {
  check_phase_over = 1;
  checks_done = 1;
  connectivity_timer.stop();
  // In diagnostics mode the pacing keeps running.
  if (ice_diagnostics() < 32) check_timer.stop();
}

void sip::end_connectivity_check(int leg_id) {
  connection* leg = connections.find_by_id(leg_id);
  if (leg == nullptr || leg->check_phase_over) return;
  leg->finish_connectivity_check();
  if (leg->outgoing && !conclude_ice(*leg)) return;
  if (leg->candidate_pair_activated) gui_connected(*leg);
}

bool sip::conclude_ice(connection& leg) {
  if (leg.candidate_pair_activated) {
    if (!leg.received_definitive_response) return true;
    leg.initial_invite = 0;
    ++leg.local_sdp.version;
    send_invite(leg, false, false);
    leg.ice_reinvite_needed = 0;
    leg.ice_reinvite_sent = 1;
    return true;
  }
  SIP_LOG(5, "ICE negotiation failed; tearing down call\n");
  leg.reason_cause = str("488");
  leg.reason_text = str(kIceFailure);
  leg.rtp.set_audible(false, false);
  const str call_id = leg.call_id;
  const int id = leg.id;
  gui_unreach(call_id, leg.reason_text, str());
  // The peer hears of it too: BYE (or CANCEL while unanswered) with the
  // reason, and the leg goes.
  if (connection* again = connections.find_by_id(id)) {
    if (again->received_definitive_response) send_bye(*again);
    else if (!again->cancelled) send_cancel(*again);
    if (connection* last = connections.find_by_id(id)) mark_for_deletion(*last, false);
  }
  return false;
}

void sip::OnIceStart(int leg_id) {
  if (connections.find_by_id(leg_id) == nullptr) SIP_LOG(7, "SIP: ICE start %d: invalid id\n", leg_id);
}

void sip::on_ice_finished(int leg_id) {
  if (connections.find_by_id(leg_id) == nullptr) SIP_LOG(7, "SIP: ICE finished %d: invalid id\n", leg_id);
}

void sip::send_ice_diagnostics(connection& leg) {
  sip_message r(0, leg.remote_party, leg.local_party, leg.sip_call_id, str(leg.remote_cseq, 0), sip_names::NOTIFY);
  r.status = 200;
  r.reason = str("Ok");
  r.via = leg.request_vias;
  r.record_route = leg.record_routes;
  r.contact.push_back(make_contact(leg.identity, true, false));
  r.content_type = str("application/qelt-ice-diagnostics");
  r.body = str("Peer not found!\r\n");
  r.identity = leg.identity;
  r.gui_call_id = leg.call_id;
  send_packet(r);
}
