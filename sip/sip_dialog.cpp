// In-dialog processing: a received message taken into its call leg, the
// dialog monitoring, and the timers of a leg (ACK and PRACK waits, session
// refresh, repetition after 491, deferred deletion).

#include <cstdint>

#include "core/ip.h"
#include "core/log.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/sip.h"

namespace {

void* id_arg(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
int id_of(void* arg) { return static_cast<int>(reinterpret_cast<intptr_t>(arg)); }

bool first_field_is(const str& value, const char* tag) { return get_nth_param(value, 0, ';').trim() == tag; }

// The handler of a response code: its own code, or the range's.
int response_handler(int code) {
  static const int own[] = {100, 180, 181, 182, 183, 199, 200, 202, 300, 301, 302, 305, 380, 400, 401, 402, 403,
                            404, 405, 406, 407, 408, 409, 410, 411, 413, 414, 415, 420, 422, 480, 481, 482, 483,
                            484, 485, 486, 487, 488, 491, 500, 501, 502, 503, 504, 505, 600, 603, 604, 606};
  for (int c : own)
    if (c == code) return c;
  // Any other code is handled by its class.
  if (code >= 101 && code <= 199) return 180;
  if (code >= 201 && code <= 299) return 200;
  if (code >= 300 && code <= 399) return 300;
  if (code >= 400 && code <= 499) return 400;
  if (code >= 500 && code <= 599) return 500;
  if (code >= 600 && code <= 699) return 600;
  return 0;
}

// What a message says of the peer: the remote party and, read once, its
// Supported and Require options and whether it is a Mediant gateway.
void take_peer_properties(connection& leg, const sip_message& msg, unsigned n) {
  if (msg.is_request) {
    if (msg.method == sip_names::INVITE) leg.invite_cseq = static_cast<int>(n);
    leg.remote_cseq = static_cast<int>(n);
    leg.remote_party = msg.from;
  } else if (msg.status < 300 && msg.status != 181) {
    leg.remote_party = msg.to;
  }
  if (!leg.peer_supported_read) {
    static const str kSupported("Supported"), kSupportedShort("k");
    list<str> values = msg.get_header_values(kSupported, kSupportedShort, ',');
    if (!values.empty()) {
      leg.peer_supported_read = 1;
      for (const str& v : values) {
        if (first_field_is(v, "100rel")) leg.peer_100rel = 1;
        if (first_field_is(v, "x-moh-stream")) leg.peer_moh_stream = 1;
      }
    }
  }
  if (!leg.peer_require_read) {
    static const str kRequire("Require");
    list<str> values = msg.get_header_values(kRequire, str(), ',');
    if (!values.empty()) {
      leg.peer_require_read = 1;
      for (const str& v : values)
        if (first_field_is(v, "100rel")) leg.peer_100rel = 1;
    }
  }
  static const str product("Audiocodes-Sip-Gateway-Mediant"), kUserAgent("User-Agent"), kServer("Server");
  if (msg.get_header(kUserAgent, str()).trim().field(0, ' ') == product ||
      msg.get_header(kServer, str()).trim().field(0, ' ') == product)
    leg.peer_is_mediant = 1;
}

}  // namespace

void sip::process_dialog_message(connection& leg, const sip_message& msg, bool ack_required) {
  const unsigned n = msg.cseq_number.to_unsigned();
  leg.message = msg;
  take_peer_properties(leg, msg, n);
  const int id = leg.id;
  if (msg.is_request) {
    dispatch_dialog_request(leg, msg);
  } else {
    if (msg.cseq_method == sip_names::INVITE && !take_invite_response(leg, msg, n, ack_required)) return;
    dispatch_dialog_response(id, msg, n);
  }
  if (connection* again = connections.find_by_id(id))
    if (!again->ringing_deferred) again->message.clear();
}

void sip::dispatch_dialog_request(connection& leg, const sip_message& msg) {
  const str& m = msg.method;
  if (m == sip_names::INVITE || m == sip_names::SUBSCRIBE) {
    leg.record_routes = msg.record_route;
    if (!leg.outgoing) update_route_set(leg, true, true);
  }
  leg.request_vias = msg.via;
  if (m == sip_names::INVITE) process_invite(leg);
  else if (m == sip_names::ACK) process_ack(leg);
  else if (m == sip_names::CANCEL) process_cancel(leg);
  else if (m == sip_names::OPTIONS) send_ok_options_in_dialog(leg);
  else if (m == sip_names::BYE) process_bye(leg);
  else if (m == sip_names::REFER) process_refer(leg);
  else if (m == sip_names::NOTIFY) process_dialog_event(leg);
  else if (m == sip_names::PRACK) process_prack(leg);
  else if (m == sip_names::INFO) process_info(leg);
  else if (m == sip_names::MESSAGE) process_message(leg);
  else if (m == sip_names::UPDATE) process_update(leg);
  else send_status_response(leg, str("501 Not Implemented"));
}

bool sip::take_invite_response(connection& leg, const sip_message& msg, unsigned n, bool ack_required) {
  const int code = msg.status;
  gui_call_state(leg, msg.text.line(0));
  if (code >= 101 && code <= 299) update_route_set(leg, false, code >= 200);
  if (code >= 200 && code < 300) leg.received_definitive_response = 1;
  leg.invite_completed = 1;
  if (code >= 200 && code < 300) {
    if (!msg.fake && ack_required) {
      switch (leg.service_state) {
        case 1:
          leg.service_state = 0;
          leg.service_cseq = 0;
          send_ack(leg);
          break;
        case 4: break;
        case 5: return false;
        case 6: send_ack(leg, str("application/sdp"), leg.moh_sdp); break;
        default: send_ack(leg); break;
      }
    }
    if (leg.cancelled) {
      SIP_LOG(7, "SIP: its too late to cancel\n");
      send_bye(leg);
    }
  }
  if (leg.cancel_pending) {
    leg.cancel_pending = 0;
    if (code < 200) send_cancel(leg);
    else if (code < 300) send_bye(leg);
  }
  if (code >= 180 && code <= 299 && leg.sva == "NR") {
    leg.post_dial_delay = static_cast<int>(leg.invite_time.ms_until(time_value::now()));
    leg.sva = str("RG");
    if (leg.identity >= 0 && leg.identity < 12) {
      leg.sfc = failed_setups[leg.identity];
      failed_setups[leg.identity] = 0;
    }
  }
  return !(!leg.held_call_id.empty() && leg.service_state == 2 && static_cast<int>(n) == leg.service_cseq &&
           take_moh_answer(leg));
}

void sip::dispatch_dialog_response(int id, const sip_message& msg, unsigned n) {
  const int code = msg.status;
  if (connection* again = connections.find_by_id(id)) {
    if (!handled_before_status(*again, msg, n) &&
        !(again->service_state == 4 && msg.cseq_method == sip_names::INVITE &&
          process_moh_service_response(*again, n))) {
      // A response is never answered; one outside the classes is dropped.
      int handler = response_handler(code);
      if (handler == 0) SIP_LOG(4, "SIP: ignoring response with status %d\n", code);
      else process_response_code(handler, *again);
    }
  }
  if (connection* again = connections.find_by_id(id)) {
    if (code >= 200) {
      if (static_cast<int>(n) == again->service_cseq && again->service_state >= 1 && again->service_state <= 3) {
        again->service_state = 0;
        again->service_cseq = 0;
      }
      if (code != 491) again->retry_offset = 0;
    }
  }
}

bool sip::handled_before_status(connection& leg, const sip_message& msg, unsigned n) {
  const int code = msg.status;
  // Error-Info redirection.
  from_to_spec target = get_error_info_uri(msg);
  if (!target.uri.empty() && !leg.cancelled) {
    process_error_info(leg, target);
    return true;
  }
  // A rejected hold or retrieve; a 491 to a hold goes on to be repeated.
  if (code >= 300 && code != 481 && !(code == 491 && leg.service_state != 3) &&
      static_cast<int>(n) == leg.service_cseq && (leg.service_state == 2 || leg.service_state == 3)) {
    leg.answer_pending = 0;
    if (leg.service_state == 2) {
      SIP_LOG(7, "SIP: hold request rejected\n");
      events().raise(&call_events::if_hold_reject, leg.call_id, code);
    } else {
      SIP_LOG(7, "SIP: retrieve request rejected\n");
      leg.set_local_hold(1);
      leg.choose_hold_direction();
      leg.apply_hold_state();
      events().raise(&call_events::InterfaceRetrieveRejected, leg.call_id, code);
    }
    return true;
  }
  // The configured failover responses of registration and call.
  const bool initial = msg.cseq_method == sip_names::INVITE && leg.initial_invite;
  const bool call_failover = initial && get_failover_response_code() != 0 && code == get_failover_response_code() &&
                             msg.reason.trim() == get_failover_response_rest();
  const bool reg_failover = !call_failover && initial && get_failover_response_reg_code() != 0 &&
                            code == get_failover_response_reg_code() &&
                            msg.reason.trim() == get_failover_response_reg_rest();
  if ((call_failover || reg_failover) && leg.identity >= 0 && leg.identity < 12) {
    const str host = ip_to_text(msg.source.address, false);
    if (call_failover) {
      SIP_LOG(9, "SIP: Failover Registration/Call (%d %d)\n", leg.identity, msg.identity);
    } else {
      SIP_LOG(9, "SIP: Failover Registration/Call (%d %d) to %s:%s\n", leg.identity, msg.identity,
              msg.transport.c_str(), (host + ":" + str(msg.source.port, 0)).c_str());
    }
    SIP_LOG(9, "SIP: Mark dialog for Redial: %s\n", leg.call_id.c_str());
    registration& reg = registrations[leg.identity];
    reg.redial_call_id = leg.call_id;
    reg.redial_target = leg.remote_party.uri;
    reg.redial_state = call_failover ? 0 : 1;
    if (!call_failover) {
      // The next REGISTER goes to the server that answered.
      reg.flow_transport = msg.transport;
      reg.flow_address = msg.source.address;
      reg.flow_port = msg.source.port;
    }
    if (call_failover) {
      clear_dirty_hosts();
      int t = msg.get_retry_after();
      if (t < 0 && get_dirty_host_ttl() <= 0) {
        SIP_LOG(5, "SIP: No Retry-After/DirtyHostTTL param, fallback to %d secs\n", 300);
        t = 300;
      }
      mark_host_dirty(msg.transport, host, msg.source.port, t);
    }
    reregister_callback(this, reinterpret_cast<void*>(static_cast<intptr_t>(leg.identity)));
    if (connection* again = connections.find_by_id(leg.id)) mark_for_deletion(*again);
    return true;
  }
  return false;
}

sip::dialog_step sip::dialog_step_of(const sip_message& msg) {
  dialog_step step;
  step.request = msg.is_request != 0;
  step.bye = step.request && msg.method == sip_names::BYE;
  step.invite = msg.cseq_method == sip_names::INVITE;
  step.status = msg.status;
  step.to_tag = !msg.to.tag.empty();
  return step;
}

void sip::monitor_dialog(connection& leg, const sip_message& msg) { monitor_dialog(leg, dialog_step_of(msg)); }

void sip::monitor_dialog(connection& leg, const dialog_step& step) {
  const bool bye_request = step.bye;
  if (!step.invite && !bye_request) return;
  // The ACK wait: 64 x T1.
  auto start_monitoring = [&]() {
    timeout::start(leg.ack_timer, __FILE__, __LINE__, __func__, 64 * get_sip_retry_t1(config()), ack_timeout, 0, this,
                   id_arg(leg.id));
  };
  const int code = step.status;
  const bool response = !step.request;
  const bool to_tag = step.to_tag;
  switch (leg.dialog_state) {
    case dialog_phase::idle:
      if (step.request) leg.set_dialog_state(dialog_phase::trying);
      break;
    case dialog_phase::trying:
    case dialog_phase::proceeding:
    case dialog_phase::early:
      if (response) {
        if (code < 200) {
          if (leg.dialog_state == dialog_phase::trying)
            leg.set_dialog_state(to_tag ? dialog_phase::early : dialog_phase::proceeding);
          else if (leg.dialog_state == dialog_phase::proceeding && to_tag) leg.set_dialog_state(dialog_phase::early);
        } else if (code < 300) {
          leg.ack_timer.stop();
          leg.set_dialog_state(dialog_phase::confirmed);
        } else if (code == 302 || code == 422) {
          SIP_LOG(6, "Retry Call with new Session Refresh timer\n");
          start_monitoring();
        } else if (code == 491 && leg.dialog_state == dialog_phase::early) {
          SIP_LOG(6, "response to in-dialog reinvite\n");
          start_monitoring();
        } else {
          start_monitoring();
          leg.set_dialog_state(dialog_phase::terminated);
        }
      } else if (bye_request) {
        if (leg.dialog_state == dialog_phase::early) stop_dialog_retransmissions(leg.call_id);
        leg.set_dialog_state(dialog_phase::terminated);
      }
      break;
    case dialog_phase::confirmed:
      if (bye_request) leg.set_dialog_state(dialog_phase::terminated);
      break;
    case dialog_phase::terminated:
      if (!bye_request) start_monitoring();
      break;
  }
}

void sip::ack_timeout(void* self, void* idp) {
  sip* s = static_cast<sip*>(self);
  connection* leg = s->connections.find_by_id(id_of(idp));
  if (leg == nullptr) return;
  SIP_LOG(3, "SIP: did not receive ack for connection %s within alloted time\n", leg->sip_call_id.c_str());
  if (leg->dialog_state != dialog_phase::terminated) return;
  SIP_LOG(3, "SIP: deleting connection %d/%s despite pending ACK\n", leg->id, leg->sip_call_id.c_str());
  s->connections.remove(leg);
}

void sip::prack_timeout(void* self, void* idp) {
  sip* s = static_cast<sip*>(self);
  connection* leg = s->connections.find_by_id(id_of(idp));
  if (leg == nullptr) return;
  leg->prack.state = 0;
  leg->prack.ok_pending = 0;
  s->send_response(*leg, str("504 Server Timeout"), leg->invite_cseq, sip_names::INVITE, str());
}

void sip::repeat_request_after_491(void* self, void* idp) {
  sip* s = static_cast<sip*>(self);
  connection* leg = s->connections.find_by_id(id_of(idp));
  if (leg == nullptr) return;
  if (leg->deleting || leg->dialog_state != dialog_phase::confirmed || leg->service_state != 0) {
    SIP_LOG(7, "SIP: connection %s/%s skipped request repetition (491/%d/%d)\n", leg->call_id.c_str(),
            leg->sip_call_id.c_str(), static_cast<int>(leg->dialog_state), leg->service_state);
    return;
  }
  SIP_LOG(6, "SIP: connection %s/%s repeat request (491)\n", leg->call_id.c_str(), leg->sip_call_id.c_str());
  leg->service_state = 1;
  leg->service_cseq = leg->local_cseq + 1;
  s->send_invite(*leg, false, true);
}

void sip::clear_connection(void* self, void* idp) {
  sip* s = static_cast<sip*>(self);
  connection* leg = s->connections.find_by_id(id_of(idp));
  if (leg == nullptr) return;
  if (leg->cbi) {
    SIP_LOG(7, "SIP: connection %s cleared by idle screen\n", leg->call_id.c_str());
    s->connections.remove(leg);
  } else if (leg->terminated) {
    SIP_LOG(7, "SIP: connection %s terminated\n", leg->call_id.c_str());
    s->connections.remove(leg);
  } else if (leg->refresher_local) {
    SIP_LOG(6, "SIP: connection %s send re-invite for %s\n", leg->call_id.c_str(), leg->sip_call_id.c_str());
    leg->service_state = 1;
    leg->service_cseq = leg->local_cseq + 1;
    s->send_invite(*leg, false, true);
  } else {
    SIP_LOG(3, "SIP: connection %s/%s terminated due to refresh timeout\n", leg->call_id.c_str(),
            leg->sip_call_id.c_str());
    leg->reason_cause = str("408");
    leg->reason_text = str("Session Timer Expired");
    const str call_id = leg->call_id;
    s->send_bye(*leg);
    if (connection* again = s->connections.find_by_call_id(call_id)) s->mark_for_deletion(*again);
    s->gui_disconnected(call_id, str(), str(), str(), -1);
  }
}

void sip::mark_for_deletion(connection& leg, bool keep) {
  SIP_LOG(8, "SIP: mark for deletion %d/%s, cbi %d, %d\n", leg.id, leg.sip_call_id.c_str(), leg.cbi,
          leg.timer.running() ? 1 : 0);
  leg.hold_state = 0;
  stop_call_retransmissions(leg.call_id);
  if (leg.identity > 11) SIP_LOG(7, "SIP: mark_for_deletion deletes connection without identity.\n");
  int delay_s = 0;
  if (keep) {
    if (leg.timer.running() && leg.terminated) return;
    leg.cbi = 1;
    delay_s = 120;
  } else {
    leg.cbi = 0;
    leg.terminated = 1;
  }
  SIP_LOG(9, "SIP: delete connection %s/%d in %d secs\n", leg.call_id.c_str(), leg.id, delay_s);
  leg.deleting = 1;
  timeout::start(leg.timer, __FILE__, __LINE__, __func__, delay_s * 1000, clear_connection, 0, this,
                 id_arg(leg.id));
}
