// Successful responses (200, 202) to the requests of a call leg, and the
// session timer (RFC 4028) they set up.

#include "sip/call_events.h"
#include "device/media_interface.h"
#include "settings/language.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/connection_list.h"
#include "sip/sip.h"
#include "xml/xml_tree.h"

namespace {

void* id_arg(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

}  // namespace

from_to_spec sip::active_call_remote_party() {
  const str id = queries().connected_channel_call_id(true);
  const connection* leg = id.empty() ? nullptr : connections.find_by_call_id(id);
  return leg == nullptr ? from_to_spec(str()) : leg->remote_party;
}

void sip::process_200(connection& leg) {
  sip_message& m = leg.message;
  if (m.content_type.field(0, ';').trim() == "application/ms-call-park+xml") {
    process_park_result(leg, leg);
    return;
  }
  const str method = m.cseq_method;
  if (method == "BYE") {
    const str aoc = m.get_header(str("AOC"), str());
    if (!aoc.empty()) process_aoc(leg, aoc);
    mark_for_deletion(leg, false);
    return;
  }
  if (method == "UPDATE") {
    if (process_sdp(leg) != 0) {
      if (leg.srtp) leg.reset_srtp();
      leg.apply_hold_state();
    } else {
      send_cancel(leg);
    }
    return;
  }
  if (!(method == "INVITE") || leg.cancelled) return;

  // The ringback fallback of early media is over.
  if (media() != nullptr) media()->RingOrEarlyMedia(leg.rtp->ssrc, str(), str());
  leg.redirect_history.clear();
  process_timer(leg);
  if (!m.asserted_sip.uri.empty()) leg.asserted_identity = m.asserted_sip;
  if (!m.asserted_tel.uri.empty()) leg.asserted_identity_tel = m.asserted_tel;
  const str behalf = m.get_header(str("p-session-on-behalf-of"), str());
  if (!behalf.empty()) leg.on_behalf_of = behalf;
  maybe_update_remote_party(leg, leg.cccp ? 4096 : 65535);
  if (leg.dialogless) {
    events().raise(&call_events::if_call_changed, leg.call_id);
    return;
  }
  leg.offer_pending = 0;
  const int taken = process_sdp(leg);
  if (taken == 0) {
    const str call_id = leg.call_id;
    send_bye(leg);
    gui_disconnected(call_id, str(), str(), str(), -1);
    return;
  }
  if (taken == 2 || m.body.empty()) leg.take_final_ice_answer();
  if (leg.srtp) leg.reset_srtp();
  leg.apply_hold_state();
  leg.set_reported_hold_state(leg.hold_state);
  if (leg.hold_state == 1) {
    events().raise(&call_events::if_hold, leg.call_id);
  } else if (leg.hold_state == 0) {
    if (queries().find_channel_by_id(leg.call_id) != nullptr) events().raise(&call_events::if_hold, leg.call_id);
  } else {
    gui_connected(leg);
  }
  if (leg.conference) {
    for (const connection& other : connections.legs)
      if (&other != &leg && other.local_hold && !(other.call_id == leg.call_id))
        attended_transfer(other.call_id, leg.call_id);
  }
}

bool sip::park_orbit(const str& body, str& orbit) {
  orbit = str();
  const xml_tree doc(body, true);
  for (auto it = doc.ChildrenBegin(); it.valid(); ++it) {
    if ((*it).GetTagName().equals(str("orbit"))) {
      orbit = (*it).GetText();
      return true;
    }
  }
  return false;
}

void sip::process_park_result(connection& answered, connection& request) {
  str orbit, text;
  if (park_orbit(request.message.body, orbit))
    text = get_text_by_key(config().store(), str("unpark_with")) + " " + orbit;
  events().raise(&call_events::add_parked_call, answered.identity, answered.sip_call_id, orbit);
  answered.set_dialog_state(dialog_phase::terminated);
  gui_show_message(get_text_by_key(config().store(), str("call_parked")), text, 60000);
}

void sip::process_202(connection& leg) {
  if (leg.message.cseq_method == "REFER") leg.refer_to = str();
}

void sip::process_timer(connection& leg) {
  const sip_message& m = leg.message;
  if (!sip_setting_on(sid::timer_support)) {
    leg.timer.stop();
    leg.session_expires_text = str();
    return;
  }
  const str value = m.get_header(str("Session-Expires"), str("x")).trim();
  if (value.empty()) {
    leg.timer.stop();
    leg.session_expires_text = str();
    return;
  }
  if (!has_option_tag(m.get_header_values(str("Require"), str(), ','), str("timer")))
    SIP_LOG(2, "SIP: Process timer without requiring timer\n");
  const str interval_text = value.field(0, ';').trim();
  const str params = value.field(1, ';', true).trim();
  str refresher = get_header_param(params, str("refresher"), ';').trim();
  if (refresher.empty()) {
    if (is_ocs_identity(leg.identity)) leg.refresher_local = 1;
    refresher = str(leg.refresher_local ? "uas" : "uac");
  }
  int interval = interval_text.to_int(0);
  if (interval < 10) {
    SIP_LOG(2, "SIP: Session timer %ds, correcting this to 10s\n", interval);
    interval = 10;
  }
  if (leg.min_se > 0 && interval < leg.min_se) interval = leg.min_se;
  if (interval > 2147483) {
    SIP_LOG(2, "SIP: Session timer %ds, correctin this to 2147483s\n", interval);
    interval = 2147483;
  }
  leg.session_interval = interval;
  leg.session_expires = interval;
  leg.terminated = 0;
  leg.session_expires_text = str(interval, 0) + ";refresher=" + refresher;
  bool local;
  if (m.is_request) {
    local = refresher.equals(str("uas"), true);
  } else {
    local = refresher.equals(str("uac"), true);
  }
  leg.refresher_local = local ? 1 : 0;
  const int delay = local ? interval / 2 : interval;
  SIP_LOG(6, "SIP: Session timer refresh %d sec by %s\n", delay, local ? "local" : "remote");
  const unsigned secs = timeout_limit_secs(static_cast<unsigned>(delay));
  timeout::start(leg.timer, "sip/sip200", 97, "void sip::process_timer(connection &)", static_cast<int>(secs * 1000u),
                 clear_connection, 0, this, id_arg(leg.id));
}
