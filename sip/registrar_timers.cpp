// Timers of the registrations: refresh and retry back-off, the "not
// registered" report, the redirect registrar, flow keep-alives and the loss
// of a flow.

#include "core/ip.h"
#include "core/random.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/registrar.h"
#include "sip/sip.h"

namespace {

// Keeps the registrations alive over time: timers refresh the binding, space out retries, probe
// the flow and forget a redirect. The callbacks get the sip object and the identity packed into a
// pointer, and check its range before they touch the record. A lost flow, noticed by refresh_crlf
// or reported by the STUN discovery, goes through registration_flow_lost, which clears what hung
// on it and leaves the next attempt to RandomReregister.
bool valid_identity(int identity) { return identity >= 0 && identity < 12; }
void* identity_arg(int identity) { return reinterpret_cast<void*>(static_cast<intptr_t>(identity)); }
int identity_of(void* arg) { return static_cast<int>(reinterpret_cast<intptr_t>(arg)); }

int limited_ms(int seconds) {
  // The limit is applied before the multiplication, as 3000000 seconds in milliseconds would no
  // longer fit an int. A negative count becomes a very large unsigned one and meets the same
  // limit.
  return static_cast<int>(timeout_limit_secs(static_cast<unsigned>(seconds)) * 1000u);
}

}  // namespace

void sip::reregister_callback(void* self, void* arg) {
  sip* s = static_cast<sip*>(self);
  const int identity = identity_of(arg);
  if (!valid_identity(identity)) return;
  registration& r = s->registrations[identity];
  // registrar_bound publishes the presence only while this is empty, so clearing it lets the 2xx
  // to this REGISTER publish again.
  r.publish_sequence.call_id = str();
  const int keepalive = s->sip_array_setting(aid::keepalive_interval, identity + 1).to_int(0);
  if (keepalive > 0)
    timeout::start(r.keepalive_timer, __FILE__, __LINE__, __func__, limited_ms(keepalive), refresh_crlf, 0, s, arg);
  s->send_register(identity, s->sip_array_setting(aid::user_expiry, identity + 1));
  s->discover_registrar(identity);
}

void sip::RandomReregister(int identity) {
  if (!valid_identity(identity)) return;
  registration& r = registrations[identity];
  // Two forms: "60" is a time in seconds, while "1000,5000:60" is a range in milliseconds with an
  // upper limit in seconds.
  str value = sip_setting(sid::retry_after_failed_register);
  str left = value.field(0, ':');
  const int c = value.field(1, ':', true).trim().to_int(0);
  const int a = left.field(0, ',').trim().to_int(0);
  const int b = left.field(1, ',', true).trim().to_int(0);
  // No timer is started, so the identity stays as it is until something else registers it.
  if (a < 0 || (b <= 0 && a <= 0)) {
    SIP_LOG(1, "SIP: Identity %d won't reregister on failure (retry_after_failed_register = 0)\n", identity + 1);
    return;
  }
  int delay = 0;
  if (b > 0) {
    // The first failure draws from the range, later ones double. With "1000,5000:60" and a draw of
    // 2000 the delays are 2000, 4000, 8000, 16000, 32000 and then 60000, as 64000 is over the
    // limit.
    if (r.registered || r.backoff_ms == -1) {
      delay = random_ms(a, b);
    } else {
      // Doubled as a long and limited before it goes back into an int.
      long doubled = 2L * r.backoff_ms;
      if (r.backoff_max_ms != -1 && doubled > r.backoff_max_ms) doubled = r.backoff_max_ms;
      delay = static_cast<int>(doubled);
    }
    r.backoff_ms = delay;
    long max_ms = static_cast<long>(timeout_limit_secs(static_cast<unsigned>(c > 0 ? c : 0))) * 1000L;
    // Without a limit in the setting the back-off stops growing at one hour.
    r.backoff_max_ms = max_ms > 0 ? static_cast<int>(max_ms) : 3600000;
  } else {
    // A tenth either way keeps phones that failed together from returning together: 60 gives 54 to
    // 66 seconds. Below 10 the division gives 0 and the time is exact.
    const int spread = a / 10;
    delay = limited_ms(random_int(a - spread, a + spread));
  }
  SIP_LOG(6, "SIP: Identity %d reregister in %d ms.\n", identity + 1, delay);
  timeout::start(r.reregister_timer, __FILE__, __LINE__, __func__, delay, reregister_callback, 0, this,
                 identity_arg(identity));
}

void sip::set_nr_timeout(int seconds, int identity) {
  if (!valid_identity(identity)) return;
  timeout::start(registrations[identity].nr_timer, __FILE__, __LINE__, __func__, limited_ms(seconds),
                 nr_timeout_callback, 0, this, identity_arg(identity));
}

void sip::redirect_proxy_timeout_callback(void* self, void* arg) {
  sip* s = static_cast<sip*>(self);
  const int identity = identity_of(arg);
  if (!valid_identity(identity)) {
    SIP_LOG(3, "SIP: registrar ip clear, invalid %d\n", identity);
    return;
  }
  SIP_LOG(7, "SIP: registrar ip cleared\n");
  s->registrations[identity].redirect_proxy = str();
  // The visited targets go with the redirect; otherwise the registrar could not send us to the
  // same target again without it being taken for a loop.
  s->registrations[identity].redirects.clear();
}

void sip::refresh_crlf(void* self, void* arg) {
  sip* s = static_cast<sip*>(self);
  const int identity = identity_of(arg);
  if (!valid_identity(identity)) return;
  registration& r = s->registrations[identity];
  if (r.flow_port > 0) {
    const str address = ip_to_text(r.flow_address, false);
    if (r.flow_transport == "udp" && s->sip_setting_on(sid::offer_outbound)) {
      // Still unanswered since the last tick, so a whole interval passed without a response. The
      // flag is set again, so that the next flow does not start with a missed answer, and the
      // timer is not restarted here; reregister_callback does that.
      if (!r.keepalive_answered) {
        SIP_LOG(8, "Missing Keepalive (STUN) from (%s:%s:%d)\n", r.flow_transport.c_str(), address.c_str(),
                r.flow_port);
        r.keepalive_answered = 1;
        s->registration_flow_lost(identity);
        return;
      }
      SIP_LOG(8, "Sending Keepalive (STUN) to %s:%s:%d\n", r.flow_transport.c_str(), address.c_str(), r.flow_port);
      // The transaction is kept, since process_stun_pdu finds the registration by it. Its answer
      // also carries the public address, so a changed NAT mapping shows up here.
      if (r.keepalive_transaction.empty()) r.keepalive_transaction = make_stun_transaction_id();
      if (s->send_callback != nullptr)
        s->send_callback(s->send_context, nullptr, stun_binding_request(r.keepalive_transaction), str("udp"), address,
                         r.flow_port);
      r.keepalive_answered = 0;
    } else {
      SIP_LOG(8, "Sending Keepalive (CRLF) to %s:%s:%d\n", r.flow_transport.c_str(), address.c_str(), r.flow_port);
      if (s->send_callback != nullptr)
        s->send_callback(s->send_context, nullptr, str("\r\n\r\n"), r.flow_transport, address, r.flow_port);
    }
  }
  // Read anew at each tick: a setting changed to 0 ends the keep-alives.
  const int keepalive = s->sip_array_setting(aid::keepalive_interval, identity + 1).to_int(0);
  if (keepalive > 0)
    timeout::start(r.keepalive_timer, __FILE__, __LINE__, __func__, limited_ms(keepalive), refresh_crlf, 0, s, arg);
}

void sip::registration_flow_lost(int identity) {
  if (!valid_identity(identity)) return;
  registration& r = registrations[identity];
  // With tcp_listen on, a running timer means that the loss is left to it and nothing is cleared.
  // With it off, the timer is stopped first and the cleanup goes ahead.
  if (!sip_setting_on(sid::tcp_listen)) r.nr_timer.stop();
  if (r.nr_timer.armed()) return;
  update_registrar_state(identity);
  r.stop_timers(true);
  r.redirect_proxy = str();
  r.redirects.clear();
  r.clear_flow();
  reset_watched_entities(identity);
  // An empty public address lets need_stun_before_register look for it again, as a new flow may
  // get another mapping.
  r.public_address = host_port();
  r.stun_tries = 0;
  r.ocs_state.clear();
  // Last, because the timers are stopped above and the retry has to be armed after that.
  RandomReregister(identity);
}
