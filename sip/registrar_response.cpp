// Responses to the identities' REGISTERs: failover, success, time-out,
// redirection, refusal, and the common tail.

#include "core/ip.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/message/url.h"
#include "sip/registrar.h"
#include "sip/sip.h"
#include "sip/sip_contact.h"
#include "sip/sip_core.h"
#include "sip/sip_host.h"

namespace {

// Takes the answer to a REGISTER from the match with one of the twelve registrations to its
// effects on state, timers and events. process_register_response finds the identity by Call-ID,
// drops answers whose CSeq is not the current one and lets process_challenge try a 401 or 407;
// what that does not settle goes on to process_registrar_packet. There the status picks one of the
// registrar_ helpers, which change the shared registration record, and a common tail sends the
// report and handles a waiting redial. The CSeq test has to come first, because the helpers take
// the message as the answer to r.last_register.
bool valid_identity(int identity) { return identity >= 0 && identity < 12; }
void* identity_arg(int identity) { return reinterpret_cast<void*>(static_cast<intptr_t>(identity)); }

// "received" or "rport" of the first Via.
str via_param(const sip_message& m, const char* name) {
  if (m.via.empty()) return str();
  str via = m.via.front();
  str key = str(name) + "=";
  // Field 0 is the protocol and sent-by part, so the search starts at 1. In "SIP/2.0/UDP
  // phone:5060;rport=1024" the name "rport" gives "1024"; a bare ";rport" has no "=" and gives the
  // empty string, like a missing one.
  for (int i = 1; i < via.field_count(';'); ++i) {
    str p = via.field(i, ';').trim();
    if (p.starts_with(key)) return p.substr(key.length()).trim();
  }
  return str();
}

str contact_param(const from_to_spec& c, const char* name) { return c.get_param(str(name)); }

// The scheme, host, port of two registrar URLs are the same.
bool same_registrar(const str& a, const str& b) {
  // An empty URL matches nothing, so a first redirect, with redirect_proxy still empty, is not
  // taken for a loop.
  if (a.empty() || b.empty()) return false;
  url x(a), y(b);
  x.update();
  y.update();
  str xs = x.scheme.empty() ? str("sip") : x.scheme;
  str ys = y.scheme.empty() ? str("sip") : y.scheme;
  return xs == ys && x.host == y.host && x.port == y.port;
}

}  // namespace

bool sip::process_register_response(const sip_message& response, const str& transport, const str& host, int port) {
  if (response.is_request || !(response.cseq_method == "REGISTER")) return false;
  int identity = -1;
  for (int i = 0; i < 12; ++i)
    if (!registrations[i].call_id.empty() && registrations[i].call_id.equals(response.call_id, true)) {
      identity = i;
      break;
    }
  if (identity < 0) return false;
  registration& r = registrations[identity];
  sip_message msg = response;
  msg.identity = identity;
  // Only the answer to the latest REGISTER counts; older ones are late
  // retransmissions or answers to requests already replaced.
  if (msg.cseq_number.to_int(-1) != r.cseq) {
    SIP_LOG(5, "SIP: response %d to REGISTER %s of identity %d ignored (current CSeq %d)\n", msg.status,
            msg.cseq_number.c_str(), identity, r.cseq);
    // Still true: the response belongs to one of the identities, so it counts as handled although
    // it changes nothing.
    return true;
  }
  if (msg.status == 401 || msg.status == 407) {
    // registrar_accepted sets answered on a 2xx; a challenge that turns up after it must not start
    // another round.
    if (r.answered) {
      SIP_LOG(1, "Double Response for REGISTER ignored.\n");
      return true;
    }
    r.reregister_timer.stop();
    // This value stands if the kept request is not the one challenged. It is above 5 and not 8, so
    // the challenge is then treated as a refusal below.
    int result = 7;
    if (r.last_register.call_id == msg.call_id && r.last_register.cseq_number == msg.cseq_number) {
      sip_message request = r.last_register;
      int counter = r.cseq;
      result = process_challenge(msg, request, counter);
      // The counter goes back into the registration, because the next answer is held against
      // r.cseq above and would be dropped as old if the two differed.
      r.cseq = counter;
    }
    // The retry is armed before the result is looked at, so it also covers an authenticated
    // REGISTER that gets no answer. A 2xx later restarts the same timer with the refresh time.
    if (sip_array_setting_on(aid::user_active, identity + 1)) RandomReregister(identity);
    // Below 5 the challenge is dealt with here, and the common tail is not run; a redial waiting
    // for the registration therefore survives this intermediate answer.
    if (result < 5) return true;
    if (result == 8 && (r.inactive || r.reregister_after_unregister)) reset_registration(r, str(), str(), 0);
    // A binding that still stands raises no challenge event. Without one, the "not registered"
    // timer is stopped and the event names the realm and the user name that was refused.
    if (!r.registered) {
      r.nr_timer.stop();
      str realm;
      list<name_value> ch = msg.get_headers(str("WWW-Authenticate"), str());
      if (ch.empty()) ch = msg.get_headers(str("Proxy-Authenticate"), str());
      if (!ch.empty()) {
        str v = ch.front().value;
        int p = v.find(str("realm="));
        // The 6 is the length of "realm=". From 'Digest realm="pbx", nonce="x"' the cut at the
        // comma leaves '"pbx"' and the trim gives pbx.
        if (p >= 0) realm = v.substr(p + 6).field(0, ',').trim().trim_char('"');
      }
      events().raise(&call_events::if_challenge, str(identity, 0), realm,
                     r.user_pname.empty() ? r.user_name : r.user_pname);
    }
  }
  process_registrar_packet(r, msg, transport, host, port);
  return true;
}

namespace {

// The own binding of a REGISTER's 2xx.
struct own_binding {
  str expires, display_expires, gruu, uri;
  bool stale = false;  // a stale line was removed
};

void registrar_bound(sip& s, registration& r, const sip_message& m);

// The answer's own binding among its Contacts: the one with &s phone's
// instance and line, or its address; a stale line of a BroadSoft server is
// removed on the way.
own_binding find_own_binding(sip& s, registration& r, const sip_message& m) {
  const int identity = s.registration_index(r);
  const int idx = identity + 1;
  const bool broadsoft = s.sip_array_setting(aid::user_server_type, idx) == "broadsoft";
  const str rport = via_param(m, "rport");
  const str received = via_param(m, "received");
  own_binding b;
  const str own_uuid = s.get_instance_id(identity, true);
  const str user_setting = s.sip_array_setting(aid::user_name, idx);
  const str ip = s.sip_setting(sid::ip_adr);
  for (const from_to_spec& c : m.contact) {
    str inst = contact_param(c, "+sip.instance").trim(str("<>\""));
    if (inst.starts_with(str("urn:uuid:"), true)) inst = inst.substr(9);
    // A Contact of another instance is skipped, even if its address looks like ours. One without
    // an instance goes on to the tests below, since a registrar may not echo the parameter.
    if (!inst.empty() && !inst.equals(own_uuid)) continue;
    url u(c.uri);
    u.update();
    const str line = u.get_param(str("line"));
    // Three ways to know the binding, of which one is enough: our line token; the public address
    // and port that the registrar saw, as its Via reports them; or, only when no line token is in
    // use, the configured user at the local address.
    const bool mine = (!line.empty() && line == r.line_token) ||
                      (!received.empty() && received == u.host && rport == u.port) ||
                      (r.line_token.empty() && u.user.equals(user_setting) && u.host == ip);
    if (mine) {
      b.expires = contact_param(c, "expires");
      b.display_expires = contact_param(c, "display-expires");
      b.uri = c.uri;
      if (s.sip_setting_on(sid::offer_gruu)) b.gruu = contact_param(c, "gruu").trim_char('"');
      break;
    }
    if (broadsoft && !line.empty() && u.user.equals(user_setting) && u.host == ip) {
      // The token is lent to the stale line for one REGISTER with expiry 0, which removes that
      // binding, and then put back; otherwise later answers would be matched against the wrong
      // line. The loop ends at the own Contact, so stale lines listed after it are left alone.
      str keep = r.line_token;
      r.line_token = line;
      s.send_register(identity, str("0"));
      r.line_token = keep;
      b.stale = true;
      SIP_LOG(1, "Received 200 Ok on REGISTER with a stale line parameter\n");
    }
  }
  return b;
}

bool registrar_accepted(sip& s, registration& r, sip_message& m, const str& transport, const str& host, int port,
                        str& matched_uri) {
  // The registration is being dropped or replaced, so the 2xx only completes the reset; expiry,
  // timers and subscriptions are not touched here.
  if (r.inactive || r.reregister_after_unregister) {
    s.reset_registration(r, transport, host, port);
    return true;
  }
  if (r.answered) {
    SIP_LOG(1, "Double Response for REGISTER ignored\n");
    // False makes process_registrar_packet return before the common tail, so a repeated 2xx gives
    // no second report or redial.
    return false;
  }
  const int identity = s.registration_index(r);
  // The 2xx to a removal (Expires 0) removes the binding, whatever the
  // registrar puts in it: no refresh and no subscriptions follow.
  if (r.last_register.expires == "0") {
    r.answered = 1;
    s.reset_registration(r, transport, host, port);
    s.events().raise(&call_events::If_Registration, str("REGISTRAR"), str("INACTIVE"), str(identity, 0), r.address_text,
                     m.reason);
    return true;
  }
  const str aor = s.address_of_record(identity);
  const own_binding b = find_own_binding(s, r, m);
  matched_uri = b.uri;
  const str& c_expires = b.expires;
  const str& c_display_expires = b.display_expires;
  const str& c_gruu = b.gruu;
  const bool stale = b.stale;
  if (r.logging_off) {
    r.logging_off = 0;
    s.events().raise(&call_events::If_logoff, identity, 0);
  }
  str expiry_text;
  // A numeric expiry on our own Contact wins over the Expires header, which speaks for the whole
  // answer: Contact "1800" with Expires "3600" gives 1800. A Contact value that is not a number is
  // used only when there is no header, and is then read as a date.
  if (c_expires.is_number()) expiry_text = c_expires;
  else if (!m.expires.empty()) expiry_text = m.expires;
  else expiry_text = c_expires;
  int expiry = 0;
  bool removed = false;
  if (expiry_text.is_number()) {
    expiry = expiry_text.to_int(0);
    // Decided before the lower limit below replaces the value, as a 0 could not be told from a
    // short expiry afterwards.
    removed = expiry == 0;
  } else if (!expiry_text.empty()) {
    expiry = get_sip_date(expiry_text);
    removed = expiry <= 0;
  }
  // Short values become 600, so that the phone does not refresh every few seconds. An expiry of 0
  // also becomes 600, but removed stays true: the identity counts as unregistered and tries again
  // after 300 seconds. After a stale line the short value is kept, so 10 leads to a refresh after
  // 5 seconds.
  if (expiry < 15 && !stale) expiry = 600;
  // The limit keeps the product for the timer within an int: 2000000 * 500 is 1000000000, while
  // 5000000 * 500 would overflow.
  if (expiry > 2000000) expiry = 2000000;
  if (expiry_text.empty()) {
    // A 2xx without any expiry keeps the binding: it is no removal.
    expiry_text = str(expiry, 0);
    SIP_LOG(1, "Received 200 Ok on REGISTER without expiry indication, assuming %ds\n", expiry);
  }
  r.expires = expiry;
  if (removed) {
    r.registered = 0;
    s.set_nr_timeout(10, identity);
  } else {
    r.registered = 1;
    if (s.sip_setting_on(sid::was_never_registered)) {
      // Written once: after the first successful registration the setting is off and this block is
      // skipped.
      if (settings* store = s.config().store()) {
        store->set_value(sid::was_never_registered, str("off"));
        store->RequestStoreToFlash(false);
      }
    }
  }
  // Seconds times 500 is half the lifetime in milliseconds: 3600 seconds give 1800000 ms, a
  // refresh after 30 minutes with as much time left for retries.
  timeout::start(r.reregister_timer, __FILE__, __LINE__, __func__, r.expires * 500, sip::reregister_callback, 0, &s,
                 identity_arg(identity));
  r.granted_expires = r.expires;
  if (!removed) {
    // The registrar may name a separate time for the "not registered" report; without a number
    // there the report falls due when the binding itself ends.
    if (c_display_expires.is_number()) s.set_nr_timeout(c_display_expires.to_int(0), identity);
    else s.set_nr_timeout(r.expires, identity);
  }
  r.address_text = aor;
  r.gruu = c_gruu;
  SIP_LOG(2, "SIP: Registered at registrar as %s (Expires: %s secs)\n", aor.c_str(), expiry_text.c_str());
  s.events().raise(&call_events::If_Registration, str("REGISTRAR"), str("CONFIRMED"), str(identity, 0), aor, m.reason);
  r.answered = 1;
  // The connection has to outlive the binding, hence the 60 seconds on top. UDP has no connection
  // to keep, and an empty transport names none.
  if (!(transport == "udp") && !transport.empty() && s.keepalive_callback != nullptr)
    s.keepalive_callback(s.keepalive_context, transport, host, port, r.expires + 60, identity);
  // Comes after address_text, gruu and answered are set, and is left out for a removal, since
  // publishing and subscribing need a binding.
  if (r.registered) registrar_bound(s, r, m);
  return true;
}

// A binding in place: the presence state, the presence published at start,
// the buddy list of an OCS identity and the subscriptions of the identity.
void registrar_bound(sip& s, registration& r, const sip_message& m) {
  const int identity = s.registration_index(r);
  const int idx = identity + 1;
  const str aor = s.address_of_record(identity);
  const bool ocs = s.is_ocs_identity(identity);
  r.ocs_state.update_from_header(m.get_header(str("presence-state"), str()), s.config().store());
  // -1 tells RandomReregister that no back-off is running, so the next failure draws a new random
  // delay instead of doubling an old one.
  r.backoff_ms = -1;
  // An empty Call-ID in publish_sequence means that nothing has been published since
  // reregister_callback last cleared it. OCS identities are left out.
  if (!ocs && s.sip_array_setting_on(aid::publish_presence, idx) &&
      s.sip_array_setting_on(aid::user_publish_presence_bootup, idx) && r.publish_sequence.call_id.empty()) {
    str state = s.sip_array_setting(aid::presence_state, idx);
    if (state.empty()) state = str("Available");
    s.publish_presence(state, identity, str("PUBLISH"));
  }
  // Stored only when it differs, so that a refresh does not write the same value again.
  if (ocs && !(s.sip_array_setting(aid::user_presence_buddy_list_uri, idx) == aor)) {
    if (settings* store = s.config().store()) store->set_array_value(aid::user_presence_buddy_list_uri, idx, aor);
  }
  s.refresh_identity_subscriptions(identity, aor);
  // The phone book of the identity's XCAP server follows the registration.
  s.host().xcap_registration_confirmed(identity);
}

void registrar_timed_out(sip& s, registration& r, const sip_message& m) {
  const int identity = s.registration_index(r);
  const str aor = s.address_of_record(identity);
  SIP_LOG(3, "SIP: Registrar %s timed out\n", aor.c_str());
  if (s.sip_setting_on(sid::sip_stop_subscriptions_on_register_failure)) s.stop_subscription(identity);
  r.status_text = m.reason;
  // The next REGISTER must not follow the flow or the redirect that just failed to answer; its
  // timer goes too, as there is nothing left for it to clear.
  r.clear_flow();
  r.redirect_proxy = str();
  r.redirect_proxy_timer.stop();
}

void registrar_redirected(sip& s, registration& r, const sip_message& m) {
  const int identity = s.registration_index(r);
  const int idx = identity + 1;
  const str aor = s.address_of_record(identity);
  const int status = m.status;
  // A redirect without a Contact names no target and changes nothing here; the common tail still
  // runs.
  if (!m.contact.empty()) {
    const from_to_spec& c = m.contact.front();
    url u(c.uri);
    u.update();
    const str ttl = contact_param(c, "expires");
    r.clear_flow();
    if (u.host.empty()) {
      SIP_LOG(3, "SIP: Registrar %s redirection target missing: %d %s\n", aor.c_str(), status, m.reason.c_str());
      r.status_text = str("redirection target missing");
      r.address_text = aor;
      s.set_nr_timeout(10, identity);
    } else {
      str target = u.host;
      if (!u.port.empty()) target += str(":") + u.port;
      str params;
      // The URL parameters are carried over, because one such as transport decides how the new
      // registrar is reached: host pbx, port 5070 and transport=tcp give "pbx:5070;transport=tcp".
      for (const name_value& p : u.params) {
        params += ";";
        params += p.name;
        if (!p.value.empty()) params += str("=") + p.value;
      }
      target += params;
      const str scheme = u.scheme.empty() ? str("sip") : u.scheme;
      const str new_url = scheme + ":" + target;
      const str configured = s.sip_array_setting(aid::user_host, idx);
      // A target is a loop if it is the current redirect, was visited in this chain, or is the
      // configured registrar that sent us away. If A redirects to B and B back to A, the last test
      // ends it. The count limits chains whose targets all differ.
      const bool loop =
          same_registrar(new_url, r.redirect_proxy) ||
          r.redirects.contains(scheme + ":" + u.host.to_lower() + ":" + u.port) ||
          (u.host.to_lower() == host_of_host_port(configured).to_lower() && u.port == port_of_host_port(configured));
      if (loop || r.redirects.count() >= sip::kMaxRegistrarRedirects) {
        SIP_LOG(3, "SIP: Registrar %s redirection loop: %d %s\n", aor.c_str(), status, m.reason.c_str());
        r.status_text = str("redirection loop");
        r.address_text = aor;
        s.set_nr_timeout(10, identity);
      } else {
        // Set before send_register, so that the new REGISTER can go to the new target, and noted
        // in redirects, so that a later return to it is recognized.
        r.redirect_proxy = new_url;
        r.redirects.push_back(scheme + ":" + u.host.to_lower() + ":" + u.port);
        SIP_LOG(6, "SIP: Identity %d new outbound proxy %s, ttl '%s'\n", identity, new_url.c_str(), ttl.c_str());
        // A numeric ttl limits the redirect; when it runs out, redirect_proxy_timeout_callback
        // forgets the target. Without one no timer is started here.
        if (ttl.is_number()) {
          unsigned secs = timeout_limit_secs(ttl.to_unsigned());
          timeout::start(r.redirect_proxy_timer, __FILE__, __LINE__, __func__, static_cast<int>(secs * 1000u),
                         sip::redirect_proxy_timeout_callback, 0, &s, identity_arg(identity));
        }
        s.send_register(identity, s.sip_array_setting(aid::user_expiry, idx));
      }
    }
  }
}

void registrar_refused(sip& s, registration& r, const sip_message& m) {
  const int identity = s.registration_index(r);
  const str aor = s.address_of_record(identity);
  const int status = m.status;
  SIP_LOG(2, "Registrar %s refused with code %d\n", aor.c_str(), status);
  bool retried = false;
  if (status == 423) {
    int value = m.get_retry_after();
    // Each retry needs a larger value than the one before, which ends the exchange with a
    // registrar that repeats itself: from 0, an answer of 120 is retried with 120, and a second
    // 120 counts as a refusal.
    if (value >= 0 && value > r.min_expires) {
      s.send_register(identity, str(value, 0));
      r.min_expires = value;
      retried = true;
    }
  }
  if (!retried) {
    // The final refusal resets the minimum, so that a later attempt may again be raised from 0.
    r.min_expires = 0;
    r.status_text = m.reason;
    r.address_text = aor;
    s.reset_watched_entities(identity);
    r.ocs_state.clear();
    r.clear_flow();
    r.registered = 0;
    if (s.sip_setting_on(sid::sip_stop_subscriptions_on_register_failure)) s.stop_subscription(identity);
    s.set_nr_timeout(10, identity);
  }
}

void registrar_failover(sip& s, registration& r, const sip_message& m, const str& transport, const str& host,
                        int port) {
  const int identity = s.registration_index(r);
  SIP_LOG(9, "SIP: Failover Registration (%d)\n", identity);
  s.clear_dirty_hosts();
  int seconds = m.get_retry_after();
  if (seconds < 0) {
    // A negative value is passed on when dirty_host_ttl is configured; only without that setting
    // and without a Retry-After do the 300 seconds apply.
    if (s.sip_setting(sid::dirty_host_ttl).to_int(0) > 0) {
      seconds = -1;
    } else {
      seconds = 300;
      SIP_LOG(5, "SIP: No Retry-After/DirtyHostTTL param, fallback to %d secs\n", seconds);
    }
  }
  s.mark_host_dirty(transport, host, port, seconds);
  // Registers again at once instead of waiting for the timer. The host is marked first, so that
  // the choice of the next one can take it into account.
  sip::reregister_callback(&s, identity_arg(identity));
}

}  // namespace

void sip::process_registrar_packet(registration& r, sip_message& m, const str& transport, const str& host, int port) {
  if (m.is_request || !(m.cseq_method == "REGISTER")) return;
  const int identity = registration_index(r);
  if (!valid_identity(identity)) return;
  const int status = m.status;
  str matched_uri;

  const str failover = sip_setting(sid::sip_failover_response).trim();
  // The setting holds a code and a reason, such as "503 Service Unavailable": 503 is compared with
  // the status and the rest with the reason, and both must match. An empty setting gives code 0,
  // which turns the failover off.
  const int failover_code = failover.field(0, ' ').to_int(0);
  const str failover_rest = failover.field(1, ' ', true).trim();

  // Tested before the status classes, since the configured code may lie in any of them. For the
  // same reason 408 and 590 to 599 come before the general test for 400 and above.
  if (failover_code != 0 && status == failover_code && m.reason == failover_rest) {
    registrar_failover(*this, r, m, transport, host, port);
  } else if (status >= 200 && status < 300) {
    if (!registrar_accepted(*this, r, m, transport, host, port, matched_uri)) return;
  } else if (status == 408 || (status >= 590 && status <= 599)) {
    registrar_timed_out(*this, r, m);
  } else if (status >= 300 && status < 400) {
    registrar_redirected(*this, r, m);
  } else if (status >= 400) {
    registrar_refused(*this, r, m);
  }

  // Every answer: the redirects, the report, the firmware check and a
  // redial that waited for the registration.
  if (status >= 200 && status < 300) r.redirects.clear();
  str report = r.metrics.finish(config(), status, r.expires, matched_uri, r.call_id);
  SIP_LOG(9, "SIP: registration report %d/%d: '%s'\n", identity, status, report.c_str());
  if (!report.empty()) send_registration_report(identity, report);
  // Only the first answer for identity 0 gets here, whatever its status; the flag is cleared
  // before the call.
  if (identity == 0 && first_registration_response) {
    first_registration_response = 0;
    sip::host().check_firmware_update(m.get_header(str("User-Agent"), str()), m.get_header(str("Server"), str()));
  }
  if (!r.redial_call_id.empty()) {
    // The redial needs both the binding and its channel. It gets one chance: the Call-ID and
    // target are cleared below in either case, so a later refresh does not place the call again.
    if (r.registered && queries().has_channel(r.redial_call_id)) {
      SIP_LOG(9, "Redial after Registration(%d): %s -> %s (%d)\n", r.registered, r.redial_call_id.c_str(),
              r.redial_target.c_str(), r.redial_state);
      if (r.redial_state == 1) r.redial_state = 2;
      make_call(r.redial_call_id, r.redial_target, str(), str(), str(), 0, false);
    } else {
      r.redial_state = 0;
    }
    r.redial_call_id = str();
    r.redial_target = str();
  }
}
