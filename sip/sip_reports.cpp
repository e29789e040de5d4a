// Voice-quality and registration reports: PUBLISH requests with the event
// package "vq-rtcpxr" to the collector that vq_report_collector names.

#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/message/url.h"
#include "sip/sip.h"

namespace {

// The collector's URI and the Route entries after it (up to the first
// empty element).
bool read_collector(const sip& s, str& collector, list<str>& routes) {
  const list<str> elements = s.sip_setting(sid::vq_report_collector).tokenize(str(","), str(" \t\r\n"), false);
  auto it = elements.begin();
  collector = it.valid() ? *it : str();
  if (collector.empty()) return false;
  for (++it; it.valid() && !it->empty(); ++it) routes.push_back(*it);
  return true;
}

str metrics_trim(const str& text) { return text.trim(str(" \t\r\n")); }

}  // namespace

int sip::next_vq_report_index() {
  const int index = vq_report_counter % 1000 + 1;
  ++vq_report_counter;
  return index;
}

str connection::session_setup_metrics() const {
  if (!outgoing) return str();
  str out;
  if (!sva.empty()) out.append(str::format(" SVA=%s", sva));
  if (post_dial_delay >= 0) out.append(str::format(" SRD=%d", post_dial_delay));
  if (sfc >= 0) out.append(str::format(" SFC=%d", sfc));
  return metrics_trim(out);
}

str connection::session_disconnect_metrics(int duration_secs) const {
  str out;
  if (duration_secs > 0) out.append(str::format("SDC=OK SDT=%d", duration_secs));
  if (!sdr.empty()) out.append(str::format(" SDR=%s", sdr));
  return metrics_trim(out);
}

str sip::collector_destination(const from_to_spec& entry, const str& uri) {
  url u(uri);
  u.update();
  str transport = url(entry.uri).get_param(str("transport"));
  if (transport.empty()) transport = u.scheme == "sips" ? str("tls") : str("?");
  if (u.scheme.empty()) {
    u.scheme = str("sip");
    u.modified = 1;
  }
  return str("url ") + transport + " " + u.to_string();
}

namespace {

// The PUBLISH of both kinds; from and cseq differ.
sip_message report_request(sip& s, const from_to_spec& from, int cseq, const str& collector, const list<str>& routes,
                           const char* route_log) {
  from_to_spec to(collector);
  if (to.uri.empty()) to = str("<") + collector + ">";
  sip_message m(1, from, to, make_unique_id(), str(cseq, 0), sip_names::PUBLISH);
  m.request_uri = to.uri;
  for (const str& r : routes) m.route.push_back(from_to_spec(r));
  if (!m.route.empty()) {
    const from_to_spec& first = m.route.front();
    m.route_plan = s.collector_destination(first, first.uri);
    SIP_LOG(9, route_log, m.route_plan.c_str());
  } else {
    m.route_plan = s.collector_destination(to, to.uri);
  }
  return m;
}

void finish_report(sip& s, sip_message& m, int identity, const str& body) {
  m.contact.push_back(s.make_contact(identity, false, false));
  m.add_header(str("User-Agent"), str(), get_user_agent());
  m.add_header(str("Event"), str("o"), str("vq-rtcpxr"));
  m.add_header(str("Accept"), str(), str("application/sdp, message/sipfrag"));
  m.content_type = str("application/vq-rtcpxr");
  m.body = body;
  m.identity = identity;
  s.send_packet(m);
}

}  // namespace

void sip::send_vq_report(connection& leg, const str& report) {
  str collector;
  list<str> routes;
  if (!read_collector(*this, collector, routes)) {
    SIP_LOG(9, "SIP: Cannot send voice quality report as no collector is specified\n");
    return;
  }
  sip_message m = report_request(*this, leg.local_party, leg.local_cseq, collector, routes,
                                 "SIP: voice quality report to first route: %s\n");
  str body(leg.dialog_state == dialog_phase::terminated ? "VQSessionReport: CallTerm\r\n" : "VQSessionReport\r\n");
  finish_report(*this, m, leg.identity, body + report);
}

void sip::send_registration_report(int identity, const str& report) {
  str collector;
  list<str> routes;
  if (!read_collector(*this, collector, routes)) {
    SIP_LOG(9, "SIP: Cannot send registration report as no collector is specified\n");
    return;
  }
  from_to_spec from = get_identity_uri(identity, false);
  give_local_tag(from, name_coding());
  sip_message m = report_request(*this, from, 1, collector, routes, "SIP: registration report to first route: %s\n");
  finish_report(*this, m, identity, report);
}
