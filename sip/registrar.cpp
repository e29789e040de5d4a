// Registration records and REGISTER requests of the 12 identities.

#include "sip/registrar.h"

#include "Common/dns/dns_resolver.h"
#include "core/heap.h"
#include "core/ip.h"
#include "core/random.h"
#include "core/uri.h"
#include "crypto/hmac.h"
#include "settings/language.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/connection_list.h"
#include "sip/message/url.h"
#include "sip/sip.h"
#include "sip/sip_contact.h"
#include "sip/sip_core.h"
#include "sip/sip_interface.h"

namespace {

bool valid_identity(int identity) { return identity >= 0 && identity < 12; }

void* identity_arg(int identity) { return reinterpret_cast<void*>(static_cast<intptr_t>(identity)); }

const str kQuote("\"");

// "no_unregister": removals of the identity's binding are never sent.
bool removal_not_sent(const sip& s, int identity) {
  return s.sip_array_setting(aid::user_remove_all_bindings, identity + 1).equals(str("no_unregister"));
}

// The parts of a URI that name an identity: its "line" parameter, user and
// host. A call asks about the same few URIs several times, so the last
// ones are kept, each with its own copy of the URI text.
struct identity_uri_parts {
  str uri;
  str line, user, host;  // host in lower case
};

const identity_uri_parts& parts_of_uri(const str& uri) {
  static constexpr int kKept = 4;
  static identity_uri_parts kept[kKept];
  static int next = 0;
  for (const identity_uri_parts& k : kept)
    if (!k.uri.empty() && k.uri.equals(uri, true)) return k;
  static const str kLine("line");
  heap_scope lives_on;  // kept beyond any burst
  identity_uri_parts& k = kept[next];
  next = (next + 1) % kKept;
  k.uri = str(uri.data(), uri.length());
  url u(k.uri);
  u.update();
  k.line = u.get_param(kLine);
  k.user = u.user;
  k.host = u.host.to_lower();
  return k;
}

}  // namespace

// --- small record pieces ----------------------------------------------------------

str ocs_service_state::default_text(const settings* texts) const {
  if (available) return str();
  return get_text_by_key(texts, str("limited_func"));
}

str ocs_service_state::explanation(const settings* texts) { return get_text_by_key(texts, str("limited_func_exp")); }

void ocs_service_state::update_from_header(const str& value, const settings* texts) {
  if (value.empty()) return;
  int avail = 1;
  for (int i = 0; i < value.field_count(';'); ++i) {
    str piece = value.field(i, ';');
    int eq = piece.find('=', 1);
    if (eq < 1) continue;
    str name = piece.left(eq).trim();
    str v = piece.substr(eq + 1).trim().trim_char('"');
    if (name == "user-services-state" && v == "unavailable") avail = 0;
  }
  available = avail;
  text = default_text(texts);
}

int watched_entity::state() const {
  if (dialogs.empty()) return 0;
  for (int s : states)
    if (s == 2) return 2;
  return 1;
}

str host_entry(const str& transport, const str& address) {
  return transport + ":" + ip_to_text(address, address.length() == 16);
}

str make_stun_transaction_id() { return random_bytes(16); }

// --- registration record ----------------------------------------------------------

void registration::stop_timers(bool all) {
  redirect_proxy_timer.stop();
  stun_timer.stop();
  keepalive_timer.stop();
  reregister_timer.stop();
  if (all) nr_timer.stop();
}

void registration::clear_flow() {
  keepalive_timer.stop();
  flow_transport = str();
  flow_address = str();
  flow_port = 0;
}

void registration::add_discovered_host(const str& transport, const str& address) {
  str entry = host_entry(transport, address);
  if (!discovered.contains(entry)) discovered.push_back(entry);
}

bool registration::is_trusted_source(const str& transport, const str& address, const str& proxy) const {
  // TCP and TLS peers get no pass of their own: a stream is trusted when its
  // peer is one of the registrar's addresses, like a datagram.
  str text = ip_to_text(address, address.length() == 16);
  if (!trusted.empty()) return trusted.contains(transport + ":" + text);
  if (proxy.empty() || dns_resolver::needs_resolution(proxy)) return true;
  return proxy == text;
}

list<watched_entity>::iterator registration::find_watched_entity(const str& uri) {
  return find_watched_entity_in(uri, watched);
}

list<watched_entity>::iterator registration::find_watched_entity_in(const str& uri, list<watched_entity>& entities) {
  from_to_spec name_addr(uri);
  str u = name_addr.uri.empty() ? uri : name_addr.uri;
  str key;
  if (u.starts_with(str("pres:"))) key = str("sip:") + u.field(1, ':', true);
  else if (!u.contains(str("sip:"))) key = str("sip:") + u;
  else key = u;
  for (auto it = entities.begin(); it != entities.end(); ++it)
    if (it->uri == key) return it;
  return entities.end();
}

bool registration::settings_changed(const sip_config& config, int identity) const {
  if (!valid_identity(identity)) return false;
  const int i = identity + 1;
  return !(config.array_setting(aid::user_realname, i) == user_realname) ||
         !(config.array_setting(aid::user_name, i) == user_name) ||
         !(config.array_setting(aid::user_host, i) == user_host) ||
         !(config.array_setting(aid::user_pname, i) == user_pname) ||
         !(config.array_setting(aid::user_pass, i) == user_pass) ||
         !(config.array_setting(aid::user_hash, i) == user_hash) ||
         !(config.array_setting(aid::user_outbound, i) == outbound_proxies) ||
         !(config.array_setting(aid::user_q, i) == user_q);
}

void sip::reset_watched_entities(int identity) {
  if (!valid_identity(identity)) return;
  for (watched_entity& e : registrations[identity].watched) {
    e.clear_dialogs();
    int key = queries().if_bossadmin_key(identity, e.uri);
    events().raise(&call_events::IfOcsBossAdminState, key, e.state());
  }
}

// --- lookups ---------------------------------------------------------------------

int sip::identity_from_uri(const str& uri, int* local) {
  if (uri.empty()) return -1;
  const identity_uri_parts& u = parts_of_uri(uri);
  const str& line = u.line;
  if (!line.empty()) {
    for (int i = 0; i < 12; ++i)
      if (!registrations[i].line_token.empty() && registrations[i].line_token == line) return i;
    return -1;
  }
  for (int i = 0; i < 12; ++i) {
    const registration& r = registrations[i];
    if (!r.user_name.empty() && r.user_name.equals(u.user, true) &&
        sip_array_setting_on(aid::user_sipusername_as_line, i + 1))
      return i;
  }
  // Without any line token, a call straight to an identity's user name at
  // the phone's own address: a caller that knows no registrar cannot know
  // the token, which changes at every start.
  if (!u.user.empty() && is_own_address(u.host)) {
    for (int i = 0; i < 12; ++i)
      if (!registrations[i].user_name.empty() && registrations[i].user_name.equals(u.user, true)) return i;
  }
  str port = sip_setting(sid::network_id_port);
  if (!port.empty() && port.to_int(0) == 5060 && u.user.empty() && u.host == sip_setting(sid::ip_adr)) {
    if (local != nullptr) *local = 1;
    return 11;
  }
  return -1;
}

int sip::identity_from_uri(const str& uri, bool& ip_identity) {
  int local = 0;
  int identity = identity_from_uri(uri, &local);
  ip_identity = local != 0;
  return identity;
}

int sip::call_security_flags(const connection& leg) {
  int flags = leg.srtp ? 1 : 0;
  if (valid_identity(leg.identity) && registrations[leg.identity].flow_transport == "tls") flags |= 2;
  return flags;
}

str sip::address_of_record(int identity) {
  if (!valid_identity(identity)) return str();
  str host_setting = sip_array_setting(aid::user_host, identity + 1);
  str user = sip_array_setting(aid::user_name, identity + 1);
  str host = host_of_host_port(host_setting);
  str port = port_of_host_port(host_setting);
  str out;
  if (!user.empty()) out = user + "@" + host;
  if (!port.empty()) out += str(":") + port;
  return out;
}

// --- state reports ---------------------------------------------------------------

void sip::update_registrar_state(int identity) {
  if (!valid_identity(identity)) return;
  registration& r = registrations[identity];
  r.registered = 0;
  events().raise(&call_events::If_Registration, str("REGISTRAR"), str(r.inactive ? "INACTIVE" : "REFUSED"),
                 str(identity, 0), r.address_text, r.status_text);
}

void sip::nr_timeout_callback(void* self, void* identity) {
  static_cast<sip*>(self)->update_registrar_state(static_cast<int>(reinterpret_cast<intptr_t>(identity)));
}

void sip::reset_registration(registration& r, const str& transport, const str& host, int port) {
  const int identity = registration_index(r);
  r.registered = 0;
  r.expires = 0;
  r.granted_expires = 0;
  r.clear_flow();
  r.nr_timer.stop();
  reset_watched_entities(identity);
  r.boss_publication.Reset();
  r.ocs_state.clear();
  if (r.reregister_after_unregister) {
    if (!r.connection_id.empty() && transport_layer != nullptr) transport_layer->close_connection(r.connection_id);
    r.reregister_timer.stop();
    register_identity(identity, true, false);
  } else if (!transport.empty() && !(transport == "udp") && keepalive_callback != nullptr) {
    keepalive_callback(keepalive_context, transport, host, port, 60, -1);
  }
  if (r.logging_off) {
    r.reregister_timer.stop();
    r.logging_off = 0;
    events().raise(&call_events::If_logoff, identity, 0);
  }
}

// --- REGISTER --------------------------------------------------------------------

void sip::register_identity(int identity, bool force, bool random) {
  if (!valid_identity(identity)) return;
  registration& r = registrations[identity];
  if (!force && !r.settings_changed(config(), identity)) return;
  if (r.registered) {
    r.reregister_after_unregister = 1;
    unregister_identity(identity, false, 0);
    return;
  }
  r.reregister_after_unregister = 0;
  const int i = identity + 1;
  r.user_realname = sip_array_setting(aid::user_realname, i);
  r.user_name = sip_array_setting(aid::user_name, i);
  r.user_pname = sip_array_setting(aid::user_pname, i);
  r.user_pass = sip_array_setting(aid::user_pass, i);
  r.user_hash = sip_array_setting(aid::user_hash, i);
  r.user_host = sip_array_setting(aid::user_host, i);
  r.outbound_proxies = sip_array_setting(aid::user_outbound, i);
  r.user_q = sip_array_setting(aid::user_q, i);
  r.no_auto_logoff = sip_array_setting_on(aid::user_no_auto_logoff, i) ? 1 : 0;
  if (r.user_name.empty() || r.user_host.empty()) return;
  if (r.call_id.empty()) r.call_id = make_unique_id();
  set_nr_timeout(60, identity);
  r.public_address = host_port();
  if (random) RandomReregister(identity);
  else reregister_callback(this, identity_arg(identity));
}

void sip::send_register(int identity, const str& expires) {
  if (!valid_identity(identity)) return;
  registration& r = registrations[identity];
  r.min_expires = 0;
  const int i = identity + 1;
  const str realname = r.user_realname;
  const str user = r.user_name;
  const str host = host_of_host_port(r.user_host);
  const str port = port_of_host_port(r.user_host);
  const str q = r.user_q;
  const bool unregister = expires == "0";
  if (!user.empty() && !host.empty()) {
    const bool ocs = is_ocs_identity(identity);
    const str server_type = sip_array_setting(aid::user_server_type, i);
    const bool dazuze = server_type.equals(str("dazuze"), true);
    // Contact first: a removal with "no_unregister" sends nothing at all.
    from_to_spec contact;
    if (unregister) {
      if (removal_not_sent(*this, identity)) return;
      if (sip_array_setting_on(aid::user_remove_all_bindings, i)) contact = str("*");
    }
    if (contact.text.empty() && contact.uri.empty()) {
      contact = make_contact(identity, false, r.settings_changed(config(), identity));
      if (!q.empty()) contact.set_param(str("q"), q);
      if (r.reg_id == 0) {
        r.reg_id = 1;
        contact.set_param(str("reg-id"), str("1"));
      }
      if (sip_setting_on(sid::offer_gruu))
        contact.set_param(str("+sip.instance"), kQuote + get_instance_id(identity, false) + kQuote);
      if (sip_array_setting_on(aid::user_descr_contact, i)) {
        contact.set_param(str("audio"), str());
        contact.set_param(str("mobility"), str("\"fixed\""));
        contact.set_param(str("duplex"), str("\"full\""));
        contact.set_param(str("description"), str("\"qelt456\""));
        contact.set_param(str("actor"), str("\"principal\""));
        contact.set_param(str("events"), str("\"dialog\""));
        contact.set_param(str("methods"), str("\"INVITE,ACK,CANCEL,BYE,REFER,OPTIONS,NOTIFY,SUBSCRIBE,PRACK,MESSAGE,INFO\""));
      }
    }
    contact.normalize(name_coding());

    from_to_spec from;
    from.display = realname;
    from.uri = make_sip_url(str("sip"), user, host, port, str(), str());
    from.name_addr_form = 1;
    from.normalize(name_coding());
    from_to_spec to = from;
    give_local_tag(from, name_coding());

    r.cseq += 1;
    r.answered = 0;
    sip_message m(1, from, to, r.call_id, str(r.cseq, 0), str("REGISTER"));
    m.identity = identity;
    if (r.redirect_proxy.empty()) {
      m.request_uri = str("sip:") + host;
      if (!port.empty()) m.request_uri += str(":") + port;
    } else {
      url target(r.redirect_proxy);
      target.update();
      str scheme = target.scheme.empty() ? str("sip") : target.scheme;
      if (r.flow_port == 0 || (r.flow_transport == "udp" && !sip_setting_on(sid::offer_outbound)))
        m.route_plan = str("url ? ") + target.to_string();
      m.request_uri = scheme + ":" + target.host.to_lower();
      if (!target.port.empty()) m.request_uri += str(":") + target.port;
    }
    m.set_header(str("User-Agent"), str(), get_user_agent());
    str supported("path");
    if (!dazuze) {
      if (sip_setting_on(sid::offer_gruu)) supported += ocs ? ", gruu-10" : ", gruu";
      m.set_header(str("Allow-Events"), str(), str("dialog"));
      // Without a configured address the sending layer writes its own.
      const str real_ip = sip_setting(sid::ip_adr);
      m.set_header(str("X-Real-IP"), str(), real_ip.empty() ? str("{x-qelt-adr}") : real_ip);
    }
    if (sip_setting_on(sid::offer_outbound)) supported += ", outbound";
    if (ocs) supported += ", msrtc-event-categories, ms-userservices-state-notification, ms-cluster-failover";
    m.add_header(str("Supported"), str(), supported);
    m.contact.clear();
    m.contact.push_back(contact);

    if (sip_setting_on(sid::register_http_contact) && !dazuze) {
      str type = sip_setting(sid::webserver_type);
      str scheme, web_port;
      if (type.ends_with(str("https"))) {
        scheme = str("https");
        web_port = sip_setting(sid::https_port);
      } else if (type.starts_with(str("http"))) {
        scheme = str("http");
        web_port = sip_setting(sid::http_port);
      }
      const str web = scheme + "://{x-qelt-adr}:" + web_port;
      if (uri_is_usable(WebUri(web, false, false))) m.add_header(str("WWW-Contact"), str(), str("<") + web + ">");
    }
    if (ocs) {
      m.add_header(str("ms-keep-alive"), str(), str("UAC;hop-hop=yes"));
      m.add_header(str("ms-device-info"), str(), str("MAC=") + mac_dash_text(config()) + ", vendor=qelt, version=456");
      str subnet;
      if (get_local_network_address(config(), subnet)) m.add_header(str("ms-subnet"), str(), subnet);
    }
    m.expires = expires;
    r.last_register = m;
    send_packet(m);
    r.metrics.start(r.user_host, contact.uri == "*" ? str() : contact.uri);
  }
  if (unregister && !r.reregister_after_unregister) r.reregister_timer.stop();
  else RandomReregister(identity);
}

str sip::get_instance_id(int identity, bool raw) {
  if (!valid_identity(identity)) return str();
  str uuid = sip_array_setting(aid::user_uid, identity + 1);
  if (uuid.empty()) {
    str mac = sip_setting(sid::mac);
    str x = hmac_md5(mac, str("uuid")).to_hex().to_lower();
    str tail = mac.length() > 12 ? mac.right(12) : mac;
    uuid = x.substr(0, 8) + "-" + x.substr(9, 4) + "-4" + x.substr(13, 3) + "-8" + x.substr(16, 3) + "-" + tail;
    if (settings* store = config().store()) store->set_array_value(aid::user_uid, identity + 1, uuid);
  }
  if (raw) return uuid;
  return str("<urn:uuid:") + uuid + ">";
}

void sip::discover_registrar(int identity) {
  if (!valid_identity(identity)) return;
  registration& r = registrations[identity];
  r.discovered.clear();
  str host, port;
  if (!r.redirect_proxy.empty()) {
    url u(r.redirect_proxy);
    u.update();
    host = u.host.to_lower();
    port = u.port;
  } else {
    str setting = is_ocs_identity(identity) ? r.user_host : sip_array_setting(aid::user_host, identity + 1);
    host = host_of_host_port(setting);
    port = port_of_host_port(setting);
  }
  if (host.empty()) return;
  str uri = str("sip:") + host;
  if (!port.empty()) uri += str(":") + port;
  from_to_spec party(str("<") + uri + ">");
  sip_message m(1, party, party, str("-"), str("1"), str("DISCOVER"));
  m.request_uri = uri;
  m.identity = identity;
  send_packet(m);
}

// --- unregistration --------------------------------------------------------------

void sip::unregister_identity(int identity, bool log_off, int gui_arg) {
  if (valid_identity(identity)) {
    registration& r = registrations[identity];
    if (r.registered) {
      if (log_off) {
        r.inactive = 1;
        r.active = 0;
        r.logging_off = 1;
        r.reregister_timer.stop();
      }
      if (sip_setting_on(sid::terminate_subscribers_on_reboot)) {
        end_identity_subscriptions(identity);
        terminate_dialog_subscribers_deactivated(identity);
      }
      publish_presence(str("closed"), identity, str("PUBLISH"));
      send_register(identity, str("0"));
      r.line_token = str();
      // A removal that is not sent gets no answer: the old binding runs out
      // at the registrar, and the new account or the log-off goes on now.
      if (removal_not_sent(*this, identity) && (r.reregister_after_unregister || r.logging_off))
        reset_registration(r, str(), str(), 0);
    } else if (log_off) {
      r.logging_off = 0;
      r.inactive = 1;
      r.active = 0;
      r.reregister_timer.stop();
      events().raise(&call_events::If_logoff, identity, gui_arg);
    }
  }
  events().raise(&call_events::send_action_url, str("log_off"), str(identity, 0), str(), 0);
}

void sip::unregister_all(bool log_off, bool keep_no_auto_logoff) {
  for (int i = 0; i < 12; ++i) {
    if (keep_no_auto_logoff && registrations[i].no_auto_logoff) continue;
    unregister_identity(i, log_off, 0);
  }
  if (log_off) {
    events().raise(&call_events::reset_identity_states, keep_no_auto_logoff);
    if (settings* store = config().store()) store->RequestStoreToFlash(true);
  }
}
