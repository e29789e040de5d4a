// Outgoing calls and answering, the reports to the GUI, and the media
// ports of the legs as lid reports them.

#include "core/log.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/sip.h"

namespace {

// Cuts at the first colon: "focus:3" gives "3", and an id without a prefix gives an empty string.
str related_call_id(const str& call_id) {
  int colon = call_id.find(':', 0);
  return colon < 0 ? str() : call_id.substr(colon + 1);
}

// Decides whether the "disconnected" action URL is due: a call that was not answered sends none.
bool connected(const connection& leg) { return leg.received_definitive_response || leg.sent_ok; }

}  // namespace

// --- outgoing calls and answering ---------------------------------------------

void sip::start_outgoing_call(const str& call_id, const str& target, const str& referred_by, const str& kind,
                              const str& route, int emergency, bool start_inactive) {
  // The action URL belongs to this entry point alone. A transfer goes to make_call directly and
  // sends URLs of its own.
  events().raise(&call_events::send_action_url, str("outgoing_call"), call_id, str(), 0);
  make_call(call_id, target, referred_by, kind, route, emergency, start_inactive);
}

// Sets up a leg and sends its INVITE, or leaves the INVITE to on_rtp_allocated while the media
// ports are missing. A leg that already exists under the id is reused with its identity and ports.
void sip::make_call(const str& call_id, const str& target, const str& referred_by, const str& kind, const str& route,
                    int emergency, bool start_inactive) {
  connection* leg = connections.find_by_call_id(call_id);
  str related = call_id;
  if (leg == nullptr) {
    leg = &connections.add_new();
    leg->call_id = call_id;
    related = related_call_id(call_id);
    // A prefixed id belongs to another call, which is put on hold while the new one is set up. Its
    // hold state is saved first so that gui_unreach can bring it back if the new call fails.
    if (related.empty()) {
      related = call_id;
    } else if (connection* other = connections.find_by_call_id(related)) {
      other->save_hold_state(other->hold_state);
      other->set_hold_state(0);
      other->apply_hold_state();
    }
    leg->outgoing = 1;
    leg->identity = get_outgoing_identity();
    leg->setup_rtp_port();
  }
  leg->emergency = emergency;
  leg->select_outgoing_identity();
  // A leg made when the line was taken has sent nothing yet: its From is
  // the identity the call goes out on, with its display name.
  if (leg->local_party.tag.empty()) leg->local_party = get_identity_uri(leg->identity, true);
  leg->outgoing = 1;
  // A given route replaces the leg's route set instead of adding to it.
  if (!route.empty()) {
    leg->route_set.clear();
    append_name_addrs(leg->route_set, route);
    leg->route_set_valid = 1;
  }
  leg->remote_party = target;
  leg->remote_target = target;
  if (!referred_by.empty()) leg->referred_by = referred_by;
  leg->session_expires = 0;
  leg->terminated = 0;
  leg->initial_invite = 1;
  leg->dialogless = 0;
  // kind is either one of three fixed words that mark the leg or, failing that, the text of extra
  // headers. start_transfer relies on the last case.
  if (kind == "icom") {
    leg->intercom = 1;
  } else if (kind == "CONFERENCE") {
    leg->conference = 1;
  } else if (kind == "CCCP") {
    leg->cccp = 1;
    if (connection* focus = connections.find_by_call_id(str("focus:") + related))
      leg->ms_conversation_id = focus->ms_conversation_id;
  } else if (!kind.empty()) {
    leg->extra_headers = kind;
  }
  // Hold state 3 is the ordinary start of a call. An inactive start uses 0 together with a local
  // hold.
  if (start_inactive) {
    leg->set_hold_state(0);
    leg->set_local_hold(1);
  } else {
    leg->set_hold_state(3);
  }
  leg->srtp = sip_array_setting_on(aid::user_srtp, leg->identity + 1);
  // The ports are not ready, so the INVITE could not describe the media yet. on_rtp_allocated
  // sends it once they are.
  if (leg->rtp_wait) {
    leg->invite_deferred = 1;
    return;
  }
  leg->apply_hold_state();
  send_invite(*leg, false, false);
}

// Like make_call, but the caller supplies the From and the request URI, and no related call is put
// on hold. Pickup uses it, since the address in To and the one the request is sent to can differ
// there.
void sip::make_call_with_from(const str& call_id, const str& to, const str& from, const str& request_uri,
                              const str& referred_by, const str& extra_headers) {
  connection* leg = connections.find_by_call_id(call_id);
  if (leg == nullptr) {
    leg = &connections.add_new();
    leg->call_id = call_id;
    leg->outgoing = 1;
    leg->identity = get_outgoing_identity();
    leg->setup_rtp_port();
  }
  leg->select_outgoing_identity();
  leg->outgoing = 1;
  leg->extra_headers = extra_headers;
  leg->referred_by = referred_by;
  leg->remote_party = to;
  // The addresses may come from a monitored dialog and carry its tags. This INVITE opens a dialog
  // of its own, so the old tags have to go.
  leg->remote_party.remove_tag(name_coding());
  leg->remote_target = str("<") + request_uri + ">";
  leg->local_party = from;
  leg->local_party.remove_tag(name_coding());
  leg->session_expires = 0;
  leg->terminated = 0;
  leg->initial_invite = 1;
  leg->dialogless = 0;
  leg->set_hold_state(3);
  leg->srtp = sip_array_setting_on(aid::user_srtp, leg->identity + 1);
  if (leg->rtp_wait) {
    leg->invite_deferred = 1;
    return;
  }
  leg->apply_hold_state();
  send_invite(*leg, false, false);
}

void sip::call_from_outgoing_identity(const str& call_id, const str& to, const str& request_uri,
                                      const str& extra_headers) {
  make_call_with_from(call_id, to, get_identity_uri(get_outgoing_identity(), true).to_string(name_coding()),
                      request_uri, str(), extra_headers);
}

// Opens the signalling leg to a conference focus beside the call itself. Call "3" is renamed
// "conf_invite:3" and its focus leg is "focus:3"; a CCCP call keeps its id. leave_conference and
// gui_disconnected find the focus by that prefix.
void sip::invite_conference_focus(const str& call_id) {
  connection* call = connections.find_by_call_id(call_id);
  if (call == nullptr) return;
  str focus_id = call_id;
  if (call_id.contains(str("conf_invite:"))) {
    focus_id = related_call_id(call_id);
    // With report_end at 0, process_remote_bye does not tell the GUI that the call ended when the
    // peer closes this leg.
    call->report_end = 0;
  } else if (!call->cccp) {
    call->call_id = str("conf_invite:") + call_id;
    call->report_end = 0;
  }
  const str focus_call_id = str("focus:") + focus_id;
  connection* focus = connections.find_by_call_id(focus_call_id);
  if (focus == nullptr) {
    focus = &connections.add_new();
    focus->call_id = focus_call_id;
    focus->outgoing = 1;
    // The focus leg carries CCCP documents and gets no RTP port. Marking its media as ready keeps
    // it from looking like a leg that still needs one.
    focus->media_ready = 1;
  }
  call = connections.find_by_call_id(call->call_id);
  focus->identity = call->identity;
  focus->outgoing = 1;
  focus->skip_stats = 1;
  focus->remote_party = call->focus;
  focus->remote_target = call->focus;
  focus->local_party = get_identity_uri(call->identity, false);
  focus->focus = call->focus;
  focus->ms_conversation_id = call->ms_conversation_id;
  if (!call->on_behalf_of.empty()) focus->set_on_behalf_of(call->on_behalf_of);
  focus->session_expires = 0;
  focus->terminated = 0;
  focus->initial_invite = 1;
  focus->dialogless = 0;
  focus->content_type = str("application/cccp+xml");
  send_invite(*focus, false, false);
}

bool sip::add_to_conference(const str&) { return false; }

// Answers at once if the ports are there; otherwise rtp_wait_200 leaves the 200 to
// on_rtp_allocated. The GUI is told of the connection in both cases, possibly before the 200 is
// sent.
void sip::answer_call(const str& call_id) {
  connection* leg = connections.find_by_call_id(call_id);
  if (leg == nullptr) return;
  if (leg->srtp) leg->reset_srtp();
  if (!leg->media_ready) leg->setup_rtp_port();
  leg->apply_hold_state();
  if (leg->rtp_wait) leg->rtp_wait_200 = 1;
  else send_ok_invite(*leg);
  gui_connected(*leg);
}

// Closes the focus leg of a call without a report of its own, as the call's end is reported
// separately. A missing or already terminated focus leg is left alone, so calling this twice does
// no harm.
void sip::leave_conference(const str& call_id) {
  connection* focus = connections.find_by_call_id(str("focus:") + call_id);
  if (focus == nullptr || focus->dialog_state == dialog_phase::terminated) return;
  focus->report_end = 0;
  send_bye(*focus);
}

// A call hung up during its transfer has a second leg under the transfer prefix. That leg is
// cancelled first, then the call itself ends; without such a leg cancel_call returns at once.
void sip::hangup_call(const str& call_id) {
  if (connection* leg = connections.find_by_call_id(call_id)) {
    if (connected(*leg)) events().raise(&call_events::send_action_url, str("disconnected"), call_id, str(), 0);
    stop_music_on_hold(*leg);
  }
  cancel_call(kTransferPrefix + call_id);
  end_call(call_id, false);
}

// --- reports to the GUI -----------------------------------------------------------

void sip::gui_ring(connection& leg, const str& other_party, const str& caller, const str& alert_uri,
                   const str& reply_number, const str& alert_by_url, int redirection, const list<str>& history,
                   const str& subject, const str& call_center) {
  const str caller_display = party_display(caller);
  const str other_display = other_party.empty() ? str() : party_display(other_party);
  // If the leg has no request URI, the display of the other party stands in for it.
  const str request_uri = leg.request_uri.empty() ? other_display : leg.request_uri;
  events().raise(&call_events::if_ring, leg.call_id, leg.remote_ice, caller_display, other_display, alert_uri,
                 str(leg.identity, 0), reply_number, leg.srtp ? 1 : 0, request_uri, alert_by_url, leg.intercom,
                 redirection, history, subject, call_center);
}

// An ordinary leg passes its status to the GUI. For a transfer leg it goes to the referrer as a
// NOTIFY on the old call: "SIP/2.0 180 Ringing" is sent with "active;expires=60", and codes from
// 200 on close the subscription.
void sip::gui_call_state(connection& leg, const str& status_line) {
  if (!leg.call_id.starts_with(kTransferPrefix, true)) {
    events().raise(&call_events::if_state, leg.call_id, status_line);
    return;
  }
  // The transfer's progress goes to the referrer of call X.
  const str x = related_call_id(leg.call_id);
  const str call_id = leg.call_id;
  const int code = status_line.field(1, ' ').to_int(0);
  send_refer_notify(x, status_line + "\r\n",
                    str(code < 200 ? "active;expires=60" : "terminated;reason=noresource"));
  if (code > 200) events().raise(&call_events::drop_first_channel_contact, call_id);
  // When the transfer call ends with 487, the leg to the referrer is closed with a BYE as well.
  if (code == 487)
    if (connection* old = connections.find_by_call_id(x)) send_bye(*old);
}

// Reports an answered call. For a transfer leg the new leg takes over the old call's id, so the
// GUI goes on with the call it knows.
void sip::gui_connected(connection& leg) {
  SIP_LOG(6, "sip::gui_connected(%s, %d, %d)\n", leg.call_id.c_str(), leg.srtp ? 1 : 0, 1);
  if (leg.call_id.starts_with(kTransferPrefix, true)) {
    // The transfer target answered: from now on the GUI's call is this one.
    const str x = related_call_id(leg.call_id);
    stop_music_on_hold_of(x);
    events().raise(&call_events::if_talkagain, x, leg.srtp ? 1 : 0);
    // The old leg has to give up the id before the new one takes it; otherwise two legs would
    // share it and a lookup by id could return the wrong one.
    change_call_id(x, str("trnsfrd:") + x, false);
    leg.set_call_id(x, false);
    remove_transfer(x);
    return;
  }
  events().raise(&call_events::if_connected, leg.call_id, leg.srtp ? 1 : 0, 1);
}

// Reports the end of a call, unless a transfer changes what the end means: the old call may end
// while its replacement lives on, or the replacement may end in place of the old call.
void sip::gui_disconnected(const str& call_id, const str& code, const str& reason, const str& accepted_by,
                           int failure_code) {
  connection* leg = connections.find_by_call_id(call_id);
  if (leg != nullptr && connected(*leg))
    events().raise(&call_events::send_action_url, str("disconnected"), call_id, str(), 0);
  // The ended call is being transferred. Its transfer leg, if there is one, takes over the id and
  // the GUI hears of no end, as the call continues there.
  for (auto it = transfers.begin(); it.valid(); ++it)
    if (*it == call_id) {
      if (connection* target = connections.find_by_call_id(kTransferPrefix + call_id)) target->call_id = call_id;
      transfers.erase(it);
      return;
    }
  // The end of a transfer leg is reported under the old call's id, without code or reason.
  if (call_id.starts_with(kTransferPrefix, true)) {
    events().raise(&call_events::SipReportsEndOfIncomingCall, related_call_id(call_id), str(), str(), str(), -1);
    return;
  }
  if (leg != nullptr) {
    stop_music_on_hold(*leg);
    // Looked up again because stopping the music may have changed the legs; the old pointer is not
    // used further.
    leg = connections.find_by_call_id(call_id);
  }
  str c = code, r = reason;
  // In a CCCP call the reason may have arrived on the focus leg. If that leg has a cause or a
  // text, both are taken from it in place of the given ones.
  if (leg != nullptr && leg->cccp) {
    if (connection* focus = connections.find_by_call_id(str("focus:") + call_id))
      if (!focus->reason_text.empty() || !focus->reason_cause.empty()) {
        c = focus->reason_cause;
        r = focus->reason_text;
      }
  }
  events().raise(&call_events::SipReportsEndOfIncomingCall, call_id, c, r, accepted_by, failure_code);
}

// Ringing of a transfer leg is shown on the old call. If the progress text starts with "LOCAL:",
// the RINGBACK event is raised too.
void sip::gui_ringback(const str& call_id, const str& progress, const str& uri, int security_flags) {
  if (call_id.starts_with(kTransferPrefix, true)) {
    const str x = related_call_id(call_id);
    events().raise(&call_events::if_ringing, x, progress, uri, security_flags);
    if (progress.field(0, ':') == "LOCAL") events().raise(&call_events::if_call_failed, x, str("RINGBACK"));
    return;
  }
  events().raise(&call_events::if_ringing, call_id, progress, uri, security_flags);
}

// A busy transfer target does not end the old call: the GUI returns to talking on it, learns which
// leg failed, and the transfer entry is dropped.
void sip::gui_busy(const str& call_id, const str& reason, const str& detail) {
  if (!call_id.starts_with(kTransferPrefix, true)) {
    events().raise(&call_events::if_busy, call_id, reason, detail);
    return;
  }
  const str x = related_call_id(call_id);
  events().raise(&call_events::if_talkagain, x, 0);
  events().raise(&call_events::if_call_failed, x, call_id);
  remove_transfer(x);
}

void sip::gui_unreach(const str& call_id, const str& reason, const str& detail) {
  SIP_LOG(6, "SIP: gui_unreach(%s, %s, %s)\n", call_id.c_str(), reason.c_str(), detail.c_str());
  if (!call_id.starts_with(kTransferPrefix, true)) {
    events().raise(&call_events::if_unreach, call_id, reason, detail);
    return;
  }
  const str x = related_call_id(call_id);
  if (x.empty()) return;
  connection* held = connections.find_by_call_id(x);
  // A saved state of 4 means that nothing is saved. The failed leg is silenced, the old call gets
  // back the state that make_call saved, and 4 is written so that a second failure report does not
  // restore it again.
  if (held != nullptr && held->saved_hold_state != 4) {
    if (connection* failed = connections.find_by_call_id(call_id)) failed->rtp.set_audible(false, false);
    held->set_hold_state(held->saved_hold_state);
    held->save_hold_state(4);
    held->apply_hold_state();
  }
  // The GUI goes back to talking just when the restored state is 3, the ordinary active one. A
  // call that was on hold before the transfer stays there without these events.
  if (held != nullptr && held->hold_state == 3) {
    events().raise(&call_events::if_talkagain, x, 0);
    events().raise(&call_events::if_call_failed, x, call_id);
  }
  remove_transfer(x);
}

// For the two named server types an update needs an asserted identity in the current message;
// other servers get it in any case. A leg with remote_party_updates off is left as it is.
void sip::maybe_update_remote_party(connection& leg, int alert_class) {
  if (!leg.remote_party_updates) return;
  const bool pbx = leg.server_type_is(str("vaxtorn")) || leg.server_type_is(str("qeltpbx"));
  const bool asserted = !leg.message.asserted_sip.uri.empty() || !leg.message.asserted_tel.uri.empty();
  if (!pbx || asserted) update_remote_party(leg, alert_class);
}

// With the setting on, the GUI gets the plain remote party and no asserted data. Otherwise the
// asserted SIP identity of the current message is preferred to the leg's remote party, and a flag
// in the event tells which was used.
void sip::update_remote_party(connection& leg, int alert_class) {
  if (sip_setting_on(sid::ignore_asserted_in_gui)) {
    events().raise(&call_events::if_remote_party, leg.call_id, leg.remote_party.to_string(name_coding()), str(), str(),
                   0, 0, 0, alert_class);
    return;
  }
  const str number = leg.asserted_identity_tel.uri.empty() ? str() : tel_uri_number(leg.asserted_identity_tel);
  const bool use_asserted = !leg.message.asserted_sip.uri.empty();
  const str remote =
      use_asserted ? leg.message.asserted_sip.to_string(name_coding()) : leg.remote_party.to_string(name_coding());
  events().raise(&call_events::if_remote_party, leg.call_id, remote, number, leg.asserted_identity_tel.display, 0,
                 leg.remote_on_behalf_of.empty() ? 0 : 1, use_asserted ? 1 : 0, alert_class);
}

void sip::gui_show_message(const str& title, const str& text, int timeout_ms) {
  events().raise(&call_events::show_message, title, text, timeout_ms, 0);
}

// --- media ports --------------------------------------------------------------------

void sip::on_rtp_allocated(int leg_id) {
  // Sends what was held back for want of media ports: 180, 183, the 200 to an INVITE or our own
  // INVITE. It can run several times for one leg, because the ports are reported one by one.
  connection* leg = connections.find_by_id(leg_id);
  if (leg == nullptr) {
    SIP_LOG(7, "SIP: rtp allocated: invalid id %d\n", leg_id);
    return;
  }
  SIP_LOG(9, "SIP: rtp allocated for connection %s, id %d\n", leg->call_id.c_str(), leg_id);
  if (leg->rtp_wait) {
    // The leg keeps waiting until its last port is there, so the candidates and the SDP can be
    // complete.
    if (!leg->all_ports_allocated()) {
      SIP_LOG(9, "SIP: ice allocation on %s not yet completed\n", leg->call_id.c_str());
      return;
    }
    leg->rtp_wait = 0;
    // The leg's candidates; a refused bandwidth ends the call here.
    if (leg->ice && !ice_candidates_after_allocation(*leg)) return;
  } else if (!leg->bandwidth_committed) {
    return;
  }
  if (leg->ringing_deferred) {
    // Each flag is cleared before its message is sent, so another report does not send it twice.
    leg->ringing_deferred = 0;
    send_180(*leg);
  }
  if (leg->progress_deferred) {
    leg->progress_deferred = 0;
    send_183(*leg);
  }
  if (leg->rtp_wait_200) {
    leg->rtp_wait_200 = 0;
    if (leg->dialog_state == dialog_phase::terminated) {
      // Hung up while the answer waited for its media: a 200 now would
      // leave the caller in a call no BYE ever ends.
      send_final_response(*leg, str("487 Request Terminated"));
      return;
    }
    // Noted before the 200 goes out; CommitBandwidth later reads it to decide whether a
    // reservation is needed.
    leg->cac = leg->rtp->turn.bw_check_enabled;
    leg->apply_hold_state();
    send_ok_invite(*leg);
  }
  if (leg->invite_deferred) {
    leg->invite_deferred = 0;
    send_invite(*leg, false, false);
  }
}

namespace {

// Runs find on each leg until one returns a port. leg and port are set together on success and
// untouched on failure. Both point at live objects of the leg list, so callers take a copy of the
// port if their work may change the list.
template <class Find>
bool find_leg_port(connection_list& legs, connection*& leg, rtp_port*& port, Find find) {
  for (connection& c : legs.legs)
    if (rtp_port* p = find(c)) {
      leg = &c;
      port = p;
      return true;
    }
  return false;
}

}  // namespace

bool sip::find_port_by_stream_name(const str& name, connection*& leg, rtp_port*& port) {
  return find_leg_port(connections, leg, port, [&](connection& c) { return c.find_port_by_name(name); });
}

bool sip::find_port_by_tcp_name(const str& name, connection*& leg, rtp_port*& port) {
  return find_leg_port(connections, leg, port, [&](connection& c) { return c.find_port_by_tcp_name(name); });
}

bool sip::find_port_by_cseq(const str& cseq, connection*& leg, rtp_port*& port) {
  return find_leg_port(connections, leg, port, [&](connection& c) { return c.find_port_by_cseq(cseq); });
}

// Gives a port reply to the request it answers, matched by its sequence number. The same reply may
// concern the UDP or the TCP request of a port, so both are compared.
void sip::on_media_port_reply(const str& cseq, const str& local_port) {
  connection* leg = nullptr;
  rtp_port* found = nullptr;
  if (!find_port_by_cseq(cseq, leg, found)) {
    // No leg owns this number, so the reply is handed to rtp_port, which deals with ports outside
    // the legs.
    rtp_port::take_unbound_reply(cseq, local_port);
    return;
  }
  const int n = cseq.trim().to_int(-1);
  // The reply holds the RTP port and then the RTCP port: "5004 5005" gives 5004 and 5005. A
  // missing second number becomes 0.
  const int first = local_port.field(0, ' ').to_int(0);
  const int id = leg->id;
  rtp_port port = *found;  // the allocation report may change the port list
  if (port->udp_cseq == n) {
    // The RTCP port is stored first, so that an allocation report caused by setting the RTP port
    // finds both.
    port.set_local_rtcp_port(local_port.field(1, ' ').to_int(0));
    port.set_local_rtp_port(first);
  }
  // The leg is found again by id, since the reports above may have ended it. A tcp_cseq of 0 means
  // that no TCP request is open.
  if (connection* again = connections.find_by_id(id))
    if (port->tcp_cseq != 0 && port->tcp_cseq == n) again->on_rtp_tcp_connect(first, port);
}

// --- media stream messages from lid ---------------------------------------------

void sip::on_rtp_tcp_accept(const str& name, const str& remote) {
  // The first word of name is the stream name used for the search; the port gets the full text.
  connection* leg = nullptr;
  rtp_port* port = nullptr;
  if (find_port_by_stream_name(name.field(0, ' '), leg, port)) port->on_rtp_tcp_accept(name, remote);
}

void sip::on_rtcp_tcp_accept(const str& name, const str& remote) {
  connection* leg = nullptr;
  rtp_port* port = nullptr;
  if (find_port_by_stream_name(name.field(0, ' '), leg, port)) port->on_rtcp_tcp_accept(name, remote);
}

namespace {

// Without receive statistics nothing is stored, so a bare close message does not overwrite earlier
// values with empty ones. Stored values also let end_call and process_remote_bye go on without
// asking again.
void store_close_statistics(connection& leg, const str& message) {
  str rx = str::header_value(message, str("Rx_Statistics"));
  str tx = str::header_value(message, str("Tx_Statistics"));
  if (!rx.empty()) leg.set_rtp_statistics(rx, tx);
}

}  // namespace

void sip::on_rtp_closed(const str& name, const str& message) {
  SIP_LOG(9, "SIP: TCP/RTP closed %s\n", name.c_str());
  connection* leg = nullptr;
  rtp_port* port = nullptr;
  if (!find_port_by_tcp_name(name, leg, port)) return;
  // Stored before the close is handled, so that whatever the close sets off already finds them.
  store_close_statistics(*leg, message);
  leg->on_rtp_tcp_close(name, *port);
}

void sip::on_rtcp_closed(const str& name, const str& message) {
  connection* leg = nullptr;
  rtp_port* port = nullptr;
  if (!find_port_by_tcp_name(name, leg, port)) return;
  store_close_statistics(*leg, message);
  port->on_rtcp_tcp_close(name);
}

namespace {

// The packets of received media data: TCP data is framed and may end in
// part of a packet, which waits for the rest.
list<str> media_packets(rtp_port& port, const str& data, bool rtp) {
  // Outside TCP the data is one packet and is passed on as it is. Over TCP it is appended to what
  // the port still holds and whole packets are taken out: one and a half packets give one now, and
  // the half is completed by a later call.
  list<str> out;
  if (port.get_transport_mode() != kTransportTcp) {
    out.push_back(data);
    return out;
  }
  port.append_tcp_data(data, rtp);
  for (str p = port.take_tcp_packet(rtp); !p.empty(); p = port.take_tcp_packet(rtp)) out.push_back(p);
  return out;
}

}  // namespace

void sip::on_media_rtp_data(const str& name, const str& remote, const str& data) {
  connection* leg = nullptr;
  rtp_port* found = nullptr;
  if (!find_port_by_stream_name(name.field(0, ' '), leg, found)) {
    SIP_LOG(4, "SIP: unknown rtp name %s\n", name.c_str());
    return;
  }
  rtp_port port = *found;  // handling a packet may drop the list's handle
  for (const str& p : media_packets(port, data, true)) deliver_media_pdu(*leg, port, p, remote, true);
}

// The RTCP counterpart of on_media_rtp_data. The false arguments select the port's RTCP stream and
// tell deliver_media_pdu which kind of packet it gets. Data for an unknown stream is dropped.
void sip::on_media_rtcp_data(const str& name, const str& remote, const str& data) {
  connection* leg = nullptr;
  rtp_port* found = nullptr;
  if (!find_port_by_stream_name(name.field(0, ' '), leg, found)) return;
  rtp_port port = *found;
  for (const str& p : media_packets(port, data, false)) deliver_media_pdu(*leg, port, p, remote, false);
}
