// Destinations that failed recently: the dirty-host list, its expiry, the
// OPTIONS health checks and the quarantine after a host answers again.

#include <cstdint>
#include <cstdlib>

#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/sip.h"
#include "xml/xml_tree.h"

namespace {

void* id_arg(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
int arg_id(void* arg) { return static_cast<int>(reinterpret_cast<intptr_t>(arg)); }

int setting_int(const sip& s, int id) { return s.sip_setting(id).to_int(0); }

// Starts t with a delay given in seconds, limited to 14 days.
void start_secs(timeout& t, const char* function, int secs, timeout::callback cb, sip* stack, int id) {
  unsigned limited = timeout_limit_secs(secs < 0 ? 0u : static_cast<unsigned>(secs));
  timeout::start(t, __FILE__, __LINE__, function, static_cast<int>(limited) * 1000, cb, 0, stack, id_arg(id));
}

str remaining_text(const timeout& t) {
  if (!t.armed()) return str("off");
  int64_t ms = t.remainingMs();
  return str(static_cast<int>(ms < 0 ? 0 : ms / 1000), 0);
}

}  // namespace

list<dirty_host>::iterator sip::find_dirty_host(const str& transport, const str& host, int port) {
  for (auto it = dirty_hosts.begin(); it.valid(); ++it)
    if (it->port == port && it->transport == transport && it->host == host) return it;
  return dirty_hosts.end();
}

list<dirty_host>::iterator sip::find_dirty_host(int id) {
  for (auto it = dirty_hosts.begin(); it.valid(); ++it)
    if (it->id == id) return it;
  return dirty_hosts.end();
}

void sip::mark_host_dirty(const str& transport, const str& host, int port, int seconds) {
  if (seconds < 0) seconds = setting_int(*this, sid::dirty_host_ttl);
  if (seconds < 0) seconds = 0;  // a negative setting counts as none
  SIP_LOG(5, "SIP: Add dirty host: %s:%s:%d (%d sec)\n", transport.c_str(), host.c_str(), port, seconds);
  auto it = find_dirty_host(transport, host, port);
  if (it.valid()) {
    it->ttl = seconds;
    start_secs(it->expiry, __func__, seconds, &sip::dirty_host_expired, this, it->id);
    SIP_LOG(9, "SIP: refresh dirty host expiration for (%d/%d) %s:%s:%d in %d secs\n", it->id, it->state,
            transport.c_str(), host.c_str(), port, it->ttl);
    return;
  }
  it = dirty_hosts.push_front(dirty_host());
  it->id = next_dirty_host_id++;
  it->transport = transport;
  it->host = host;
  it->port = port;
  it->ttl = seconds;
  start_secs(it->expiry, __func__, seconds, &sip::dirty_host_expired, this, it->id);
  SIP_LOG(9, "SIP: setup dirty host expiration for (%d/%d) %s:%s:%d in %d secs\n", it->id, it->state,
          transport.c_str(), host.c_str(), port, it->ttl);
  if (sip_setting_on(sid::sip_health_check)) {
    int d = health_check_delay(1);
    start_secs(it->health_check, __func__, d, &sip::start_health_check, this, it->id);
    SIP_LOG(9, "SIP: start health check for (%d/%d) %s:%s:%d in %d secs\n", it->id, it->state, transport.c_str(),
            host.c_str(), port, d);
  }
}

bool sip::host_dirty(const str& transport, const str& host, int port) {
  auto it = find_dirty_host(transport, host, port);
  if (!it.valid()) return false;
  if (sip_setting_on(sid::sip_health_check) && it->ttl > 0) {
    SIP_LOG(9, "SIP: update dirty host expiration for (%d/%d) %s:%s:%d in %d secs\n", it->id, it->state,
            transport.c_str(), host.c_str(), port, it->ttl);
    start_secs(it->expiry, __func__, it->ttl, &sip::dirty_host_expired, this, it->id);
  }
  return true;
}

void sip::remove_dirty_host(const str& transport, const str& host, int port) {
  auto it = find_dirty_host(transport, host, port);
  if (!it.valid() || sip_setting_on(sid::sip_health_check)) return;
  SIP_LOG(5, "SIP: remove dirty host: %s:%s:%d\n", transport.c_str(), host.c_str(), port);
  dirty_hosts.erase(it);
}

void sip::clear_dirty_hosts() { dirty_hosts.clear(); }

void sip::dirty_host_expired(void* self, void* id) {
  sip* s = static_cast<sip*>(self);
  auto it = s->find_dirty_host(arg_id(id));
  if (it.valid()) s->dirty_hosts.erase(it);
}

void sip::start_health_check(void* self, void* id) {
  sip* s = static_cast<sip*>(self);
  auto it = s->find_dirty_host(arg_id(id));
  if (!it.valid()) return;
  SIP_LOG(7, "SIP: start health check %d on dirty host: %s:%s:%d\n", it->num_requests, it->transport.c_str(),
          it->host.c_str(), it->port);
  if (it->check_call_id.empty()) it->check_call_id = make_unique_id();
  ++it->num_requests;
  s->send_health_check(it->transport, it->host, str(it->port, 0), it->check_call_id, it->num_requests);
}

void sip::send_health_check(const str& transport, const str& host, const str& port, const str& call_id, int cseq) {
  const str target = str("sip:health_check@") + host + ":" + port;
  from_to_spec party(str("<") + target + ">");
  from_to_spec from = party;
  give_local_tag(from, name_coding());
  sip_message m(1, from, party, call_id, str(cseq, 0), sip_names::OPTIONS);
  m.request_uri = target;
  m.contact.push_back(from_to_spec(str("<sip:health_check@{x-qelt-contact}>")));
  m.add_header(str("User-Agent"), str(), get_user_agent());
  m.route_plan = transport + " " + host + " " + port;
  m.ignore_dirty_host = 1;
  send_packet(m);
}

bool sip::on_dirty_host_check_response(const str& call_id, int code, bool fake) {
  auto it = dirty_hosts.begin();
  for (; it.valid(); ++it)
    if (!it->check_call_id.empty() && it->check_call_id == call_id) break;
  if (!it.valid()) return false;
  SIP_LOG(7, "SIP: health check response %d for (%d/%d) %s:%s:%d\n", code, it->id, it->state, it->transport.c_str(),
          it->host.c_str(), it->port);
  if (fake) {
    it->state = 0;
    it->quarantine.stop();
  } else if (it->state == 0) {
    int q = quarantine_delay(it->num_requests);
    it->state = 1;
    start_secs(it->quarantine, __func__, q, &sip::quarantine_period_end, this, it->id);
    SIP_LOG(7, "SIP: quarantine time for (%d/%d) %s:%s:%d is %d secs\n", it->id, it->state, it->transport.c_str(),
            it->host.c_str(), it->port, q);
  }
  int h = health_check_delay(it->num_requests);
  start_secs(it->health_check, __func__, h, &sip::start_health_check, this, it->id);
  SIP_LOG(7, "SIP: next health check for (%d/%d) %s:%s:%d in %d secs\n", it->id, it->state, it->transport.c_str(),
          it->host.c_str(), it->port, h);
  return true;
}

void sip::quarantine_period_end(void* self, void* id) {
  sip* s = static_cast<sip*>(self);
  auto it = s->find_dirty_host(arg_id(id));
  if (!it.valid()) return;
  SIP_LOG(6, "SIP: dirty host qarantine end (%d/%d) %s:%s:%d\n", it->id, it->num_requests, it->transport.c_str(),
          it->host.c_str(), it->port);
  int n = s->connections.count(true);
  if (n > 0) {
    SIP_LOG(6, "SIP: still %d connections, reregister attempt in 60 secs\n", n);
    timeout::start(it->quarantine, __FILE__, __LINE__, __func__, 60000, &sip::quarantine_period_end, 0, s, id);
    return;
  }
  SIP_LOG(6, "SIP: %d connections reregister all lines\n", n);
  s->dirty_hosts.erase(it);
  for (int i = 0; i < 12; ++i) s->register_identity(i, true, false);
}

int sip::check_delay(int attempt, int max, int fixed) {
  const int base = setting_int(*this, sid::sip_health_check_base_time);
  // base doubled for every attempt after the first, capped at max.
  int64_t g = base < 0 ? 0 : base;
  for (int i = 1; i < attempt && g < max; ++i) g *= 2;
  if (g > max) g = max;
  if (g < 0) g = 0;
  const int64_t j = 500 + (500LL * random()) / 2147483648LL;
  return fixed + static_cast<int>((g * j) / 1000);
}

int sip::health_check_delay(int attempt) {
  return check_delay(attempt, setting_int(*this, sid::sip_health_check_max_time),
                     setting_int(*this, sid::sip_health_check_static_time));
}

int sip::quarantine_delay(int attempt) {
  return check_delay(attempt, setting_int(*this, sid::sip_quarantine_max_time),
                     setting_int(*this, sid::sip_quarantine_static_time));
}

void sip::dirty_hosts_text(str& out) {
  out = str("<body><pre>\n");
  out.append("# count, idx, transport:ip:port, state, expires, health_check, quarantine, num requests\n");
  int n = 0;
  for (const dirty_host& h : dirty_hosts) {
    out.append(str::format("%d, %d, %s:%s:%d, %S, ", ++n, h.id, xml_escape(h.transport), xml_escape(h.host), h.port,
                           h.state == 1 ? "quarantine" : "down"));
    out.append(remaining_text(h.expiry) + ", " + remaining_text(h.health_check) + ", " +
               remaining_text(h.quarantine) + ", " + str(h.num_requests, 0) + "\n");
  }
  out.append("\n</pre></body>");
}
