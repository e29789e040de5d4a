// Publication of the identities' presence: PUBLISH with a PIDF body and
// its entity tag (initial, refresh, modify), or an HTTP POST of a person
// document to a hosted PBX's presence server.

#include "core/ip.h"
#include "core/uri.h"
#include "settings/presence_lists.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/sip.h"
#include "webclient/webclient.h"
#include "xml/xml_tree.h"

namespace {

constexpr unsigned kRequestedExpires = 3600;
// The namespace of the hosted PBX's presence extension (activity, role).
const char* const kVendorPresenceNamespace = "urn:telepo:params:xml:ns:presence";

str esc(const str& text) {
  str out;
  xml_escape(out, text);
  return out;
}

bool on_identity(int identity) { return identity >= 0 && identity < 12; }

}  // namespace

str presence_post_target(const str& setting, const str& outbound, const str& host) {
  str scheme;
  str rest = setting;
  const int colon = setting.find(':');
  if (colon > 0) {
    const str s = setting.left(colon);
    if (s == "https" || s == "http") {
      scheme = s.to_lower();
      rest = setting.substr(colon + 1);
      if (rest.starts_with(str("//"))) rest = rest.substr(2);
    }
  }
  const int slash = rest.find('/');
  str path = slash >= 0 ? rest.substr(slash + 1).trim(str(" \t\r\n")) : str();
  path = path.empty() ? str("/softphone/setpresence") : str("/") + path;
  str hostport = (slash >= 0 ? rest.left(slash) : rest).trim(str(" \t\r\n"));
  if (hostport.empty()) hostport = outbound.field(0, ';').trim();
  if (hostport.empty()) hostport = host;
  return scheme.empty() ? hostport + path : scheme + "://" + hostport + path;
}

unsigned presence_refresh_seconds(const str& expires) {
  const str e = expires.trim();
  const unsigned granted = e.is_number() && e.to_int(-1) >= 0 ? static_cast<unsigned>(e.to_int(0)) : kRequestedExpires;
  unsigned secs = granted >= 10 ? granted - 5 : granted / 2;
  if (secs < 1) secs = 1;
  return timeout_limit_secs(secs);
}

// --- activities and roles -------------------------------------------------------

str sip::presence_activity_text(const str& id) const {
  for (const presence_activity& a : activities)
    if (a.id == id) return a.text;
  return str();
}

str sip::presence_activity_id(const str& text) const {
  for (const presence_activity& a : activities)
    if (a.text == text) return a.id;
  return str();
}

bool sip::presence_activity_available(const str& text) const {
  for (const presence_activity& a : activities)
    if (a.text == text) return parse_bool(a.available, true);
  return false;
}

str sip::presence_role() const {
  for (const ::presence_role& r : roles)
    if (r.def == "true") return r.id;
  return str();
}

void sip::on_presence_post_done(const WebUri&, const str&, int code, const str&) {
  SIP_LOG(7, "SIP: presence post answered %d\n", code);
}

// --- publication ----------------------------------------------------------------

str sip::presence_document(int identity, const str& status, const str& person_id) {
  const int idx = identity + 1;
  const str user = sip_array_setting(aid::user_name, idx);
  const str user_host = sip_array_setting(aid::user_host, idx);
  const str host = host_of_host_port(user_host);
  const str port = port_of_host_port(user_host);
  str doc("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<presence xmlns=\"urn:ietf:params:xml:ns:pidf\"\r\n"
          "xmlns:im=\"urn:ietf:params:xml:ns:pidf:im\"\r\n          entity=\"pres:");
  doc.append(esc(user) + "@" + esc(host));
  if (!port.empty()) doc.append(str(":") + esc(port));
  doc.append("\">\r\n");
  if (sip_array_setting(aid::user_server_type, idx) == "telepo") {
    doc.append(str("   <dm:person id=\"") + esc(person_id) +
               "\" xmlns:dm=\"urn:ietf:params:xml:ns:pidf:data-model\">\r\n"
               "     <rpid:activities xmlns:rpid=\"urn:ietf:params:xml:ns:pidf:rpid\">\r\n"
               "         <tp:activity xmlns:tp=\"" + kVendorPresenceNamespace + "\">" +
               esc(presence_activity_id(status)) + "</tp:activity>\r\n      </rpid:activities>");
    const str role = presence_role();
    if (!role.empty())
      doc.append(str("\r\n     <tp:role xmlns:tp=\"") + kVendorPresenceNamespace + "\">" + esc(role) + "</tp:role>");
    doc.append("\r\n   </dm:person>\r\n</presence>");
    return doc;
  }
  const bool closed = status == "closed";
  const str aor = make_sip_url(str("sip"), user, host, port, str(), str());
  doc.append(str("   <tuple id=\"") + esc(person_id) + "\">\r\n      <status>\r\n         <basic>");
  doc.append(closed ? "closed" : "open");
  doc.append("</basic>\r\n");
  if (!closed) doc.append(str("<im:im>") + esc(status) + "</im:im>\r\n");
  doc.append(str("      </status>\r\n<contact priority=\"1.00\">") + esc(aor) + "</contact>\r\n");
  if (!closed) doc.append(str("<note xml:lang=\"en\">") + esc(status) + "</note>\r\n");
  doc.append("  </tuple>\r\n</presence>\r\n");
  return doc;
}

void sip::publish_presence(const str& status, int identity, const str& method) {
  if (!on_identity(identity)) return;
  const int idx = identity + 1;
  if (!sip_array_setting_on(aid::publish_presence, idx)) return;
  SIP_LOG(7, "SIP: publish presence (%s, %d, %s)\n", status.c_str(), identity, method.c_str());
  const str person_id = str("qelt456-") + sip_setting(sid::mac);
  const str user_host = sip_array_setting(aid::user_host, idx);
  const str host = host_of_host_port(user_host);
  if (host.empty()) return;
  const str document = presence_document(identity, status, person_id);
  registration& r = registrations[identity];

  if (sip_array_setting(aid::user_server_type, idx) == "telepo") {
    const str target = presence_post_target(sip_array_setting(aid::user_presence_host, idx), r.outbound_proxies, host);
    if (web_client == nullptr) return;
    web_client->request(WebUri(target, true, true), str("POST"), document,
                        str("Accept: */*\r\nContent-Type: text/xml\r\n"), on_presence_post_done, str(), 30000, true);
    return;
  }

  sip_message m = presence_publish_request(identity);
  m.method = method;
  m.cseq_method = method;
  presence_publication& p = r.publication;
  if (!p.etag.empty()) m.set_header(str("SIP-If-Match"), str(), p.etag);
  if (p.etag.empty() || !(status == p.status)) m.body = document;
  p.status = status;
  send_packet(m, false);
}

sip_message sip::presence_publish_request(int identity) {
  const int idx = identity + 1;
  const str user_host = sip_array_setting(aid::user_host, idx);
  from_to_spec aor;
  aor.display = sip_array_setting(aid::user_realname, idx);
  aor.uri = make_sip_url(str("sip"), sip_array_setting(aid::user_name, idx), host_of_host_port(user_host),
                         port_of_host_port(user_host), str(), str());
  aor.normalize(name_coding());
  from_to_spec from = aor;
  give_local_tag(from, name_coding());
  registration& r = registrations[identity];
  if (r.publish_sequence.call_id.empty()) r.publish_sequence.call_id = make_unique_id();
  ++r.publish_sequence.cseq;
  sip_message m(1, from, aor, r.publish_sequence.call_id, str(r.publish_sequence.cseq, 0), sip_names::PUBLISH);
  m.request_uri = aor.uri;
  m.identity = identity;
  m.set_header(str("Event"), str("o"), str("presence"));
  m.content_type = str("application/pidf+xml");
  m.expires = str(static_cast<int>(kRequestedExpires), 0);
  return m;
}

void sip::build_presence_document(int identity) {
  if (!on_identity(identity)) return;
  const int idx = identity + 1;
  if (!sip_array_setting_on(aid::publish_presence, idx)) return;
  const str host = host_of_host_port(sip_array_setting(aid::user_host, idx));
  if (host.empty()) return;
  xml_tree doc(str("<?xml version='1.0' encoding='UTF-8'?><presence xmlns='urn:ietf:params:xml:ns:pidf' "
                   "xmlns:dm='urn:ietf:params:xml:ns:pidf:data-model' xmlns:rpid='urn:ietf:params:xml:ns:pidf:rpid' "
                   "xmlns:c='urn:ietf:params:xml:ns:pidf:cipid' xmlns:lt='urn:ietf:params:xml:ns:location-type'/>"),
               true);
  doc.SetAttribute(str("entity"), str("sip:") + sip_array_setting(aid::user_name, idx) + "@" + host);
  xml_tree tuple(str("tuple"), str());
  tuple.SetAttribute(str("id"), str("qelt456-") + sip_setting(sid::mac));
  xml_tree status(str("status"), str());
  status.AddChild(xml_tree(str("basic"), str()));
  tuple.AddChild(status);
  doc.AddChild(tuple);
  xml_tree person(str("dm:person"), str());
  person.SetAttribute(str("id"), str("pb126006a"));
  person.AddChild(xml_tree(str("dm:note"), str("Available")));
  doc.AddChild(person);
  sip_message m = presence_publish_request(identity);
  m.body = doc.ToString(true);
  send_packet(m, false);
}

void sip::on_publish_response(int identity, const sip_message& response) {
  if (!on_identity(identity)) return;
  presence_publication& p = registrations[identity].publication;
  const int code = response.status;
  if (code >= 200 && code < 300) {
    p.etag = response.get_header(str("SIP-ETag"), str());
    p.expires = response.expires.trim().empty() ? str(static_cast<int>(kRequestedExpires), 0) : response.expires;
    const unsigned secs = presence_refresh_seconds(response.expires);
    timeout::start(p.timer, "sip/presence_state.cpp", 321, "void sip::on_publish_response(int, const sip_message &)",
                   static_cast<int>(secs * 1000), publish_presence_refresh, 0, this,
                   reinterpret_cast<void*>(static_cast<intptr_t>(identity)));
    return;
  }
  if (code == 412 || code == 480 || code == 500 || code == 504 || code == 599) p.forget();
}

void sip::publish_presence_refresh(void* self, void* identity) {
  sip* s = static_cast<sip*>(self);
  const int i = static_cast<int>(reinterpret_cast<intptr_t>(identity));
  if (s == nullptr || !on_identity(i)) return;
  str state = s->sip_array_setting(aid::presence_state, i + 1);
  if (state.empty()) state = str("Available");
  s->publish_presence(state, i, str("PUBLISH"));
}
