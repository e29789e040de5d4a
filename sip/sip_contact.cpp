// Identity addresses, Contacts, dates and URI tests.

#include "sip/sip_contact.h"

#include <cstdint>
#include <ctime>

#include "core/heap.h"
#include "core/ip.h"
#include "core/log.h"
#include "core/random.h"
#include "core/uri.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/sip.h"

namespace {

const str kSipColon("sip:");
const str kContactPlaceholder("{x-qelt-contact}");

str phone_sip_address(const sip& s) {
  int port = s.sip_setting(sid::network_id_port).to_int(0);
  return s.sip_setting(sid::ip_adr) + ":" + str(port == 0 ? 5060 : port, 0);
}

}  // namespace

from_to_spec sip::get_identity_uri(int identity, bool with_display) {
  from_to_spec out;
  out.name_addr_form = 1;
  if (identity < 0 || identity >= 12) {
    out.uri = kSipColon + phone_sip_address(*this);
    return out;
  }
  const registration& reg = registrations[identity];
  str user, user_host, display;
  if (reg.registered) {
    user = reg.user_name;
    user_host = reg.user_host;
    display = reg.user_realname;
  } else {
    user = sip_array_setting(aid::user_name, identity + 1);
    user_host = sip_array_setting(aid::user_host, identity + 1);
    display = sip_array_setting(aid::user_realname, identity + 1);
  }
  str host = host_of_host_port(user_host);
  str port = port_of_host_port(user_host);
  if (user.empty() || host.empty()) {
    out.uri = kSipColon + phone_sip_address(*this);
    return out;
  }
  if (with_display) out.display = display;
  out.uri = make_sip_url(str("sip"), user, host, port, str(), str());
  out.normalize(name_coding());
  return out;
}

from_to_spec sip::build_contact(int identity, bool use_gruu, bool use_registered) {
  from_to_spec out;
  out.name_addr_form = 1;
  if (identity < 0 || identity >= 12) {
    out.uri = kSipColon + kContactPlaceholder;
    out.normalize(name_coding());
    return out;
  }
  registration& reg = registrations[identity];
  if (reg.reg_id > 0) out.set_param(str("reg-id"), str(reg.reg_id, 0));
  if (use_gruu && !reg.gruu.empty()) {
    out.uri = reg.gruu;
    return out;
  }
  str user = use_registered ? reg.user_name : sip_array_setting(aid::user_name, identity + 1);
  str user_host = use_registered ? reg.user_host : sip_array_setting(aid::user_host, identity + 1);
  str host = host_of_host_port(user_host);
  if (user.empty() || host.empty()) {
    out.uri = kSipColon + kContactPlaceholder;
    out.normalize(name_coding());
    return out;
  }
  str uri = kSipColon + url_escape(user) + "@" + kContactPlaceholder;
  if (!sip_array_setting_on(aid::user_sipusername_as_line, identity + 1)) {
    if (reg.line_token.empty()) reg.line_token = random_alnum(8);
    uri.append(";line=");
    uri.append(reg.line_token);
  } else {
    reg.line_token = str();
  }
  if (sip_setting_on(sid::offer_outbound)) uri.append(";ob");
  out.uri = uri;
  out.normalize(name_coding());
  if (sip_array_setting(aid::user_server_type, identity + 1) == "ocs") {
    out.set_param(str("proxy"), str("replace"));
    out.normalize(name_coding());
  }
  return out;
}

namespace {

// The stored texts a Contact is built from; a memo keeps them.
struct contact_inputs {
  const str& user;
  const str& host;
  const str& as_line;
  const str& outbound;
  const str& server_type;

  bool has_macro() const {
    return setting_has_macro(user) || setting_has_macro(host) || setting_has_macro(as_line) ||
           setting_has_macro(outbound) || setting_has_macro(server_type);
  }
};

bool same_text(const str& a, const str& b) { return a.equals(b, true); }

bool memo_holds(const contact_memo& m, const registration& reg, bool use_registered, const contact_inputs& in) {
  return m.valid && m.use_registered == use_registered && m.reg_id == reg.reg_id &&
         same_text(m.line_token, reg.line_token) && same_text(m.user, in.user) && same_text(m.host, in.host) &&
         same_text(m.as_line, in.as_line) && same_text(m.outbound, in.outbound) &&
         same_text(m.server_type, in.server_type);
}

}  // namespace

from_to_spec sip::make_contact(int identity, bool use_gruu, bool use_registered) {
  if (identity < 0 || identity >= 12) return build_contact(identity, use_gruu, use_registered);
  registration& reg = registrations[identity];
  if (use_gruu && !reg.gruu.empty()) return build_contact(identity, use_gruu, use_registered);
  const int index = identity + 1;
  const contact_inputs in{use_registered ? reg.user_name : sip_array_setting_text(aid::user_name, index),
                          use_registered ? reg.user_host : sip_array_setting_text(aid::user_host, index),
                          sip_array_setting_text(aid::user_sipusername_as_line, index),
                          sip_setting_text(sid::offer_outbound),
                          sip_array_setting_text(aid::user_server_type, index)};
  contact_memo& memo = reg.contact;
  if (memo_holds(memo, reg, use_registered, in)) return memo.contact;
  // A macro may read anything: what is built from one is not kept.
  memo.valid = !in.has_macro();
  if (!memo.valid) return build_contact(identity, use_gruu, use_registered);
  heap_scope lives_on;  // the memo outlasts any burst
  from_to_spec out = build_contact(identity, use_gruu, use_registered);
  memo.use_registered = use_registered;
  memo.reg_id = reg.reg_id;
  memo.user = in.user;
  memo.host = in.host;
  memo.as_line = in.as_line;
  memo.outbound = in.outbound;
  memo.server_type = in.server_type;
  memo.line_token = reg.line_token;
  memo.contact = out;
  return out;
}

bool sip::is_own_uri(const str& uri) {
  if (uri.empty()) return false;
  if (identity_from_uri(uri) >= 0) return true;
  for (int i = 0; i < 12; ++i)
    if (sip_urls_match(uri, get_identity_uri(i, false).uri)) return true;
  return false;
}

bool sip::call_id_in_use(const str& sip_call_id) {
  return connections.find_by_sip_call_id(sip_call_id) != nullptr;
}

bool sip::has_option_tag(const list<str>& values, const str& tag) {
  for (const str& v : values)
    if (v.field(0, ';').trim() == tag) return true;
  return false;
}

bool has_uri_param(const str& params, const str& name) {
  for (int i = 0;; ++i) {
    str f = get_nth_param(params, i, ';');
    if (f.empty()) return false;
    int eq = f.find('=', 0);
    if ((eq < 0 ? f : f.substr(0, eq)) == name) return true;
  }
}

bool tags_match(const from_to_spec& a, const from_to_spec& b) {
  return a.tag.empty() || b.tag.empty() || a.tag == b.tag;
}

bool sip_urls_match(const str& a, const str& b) {
  if (a == b) return true;
  str s1, u1, h1, p1, pa1, he1, s2, u2, h2, p2, pa2, he2;
  parse_sip_url(a, s1, u1, h1, p1, pa1, he1);
  parse_sip_url(b, s2, u2, h2, p2, pa2, he2);
  if (!(s1 == s2) || !(u1 == u2) || !(h1 == h2)) return false;
  if (p1 == p2) return true;
  if ((p1.empty() && p2 == "5060") || (p2.empty() && p1 == "5060")) {
    SIP_LOG(1, "Received different URL (%s, %s), different ports are ignored\n", a.c_str(), b.c_str());
    return true;
  }
  return false;
}

int get_sip_date(const str& value) {
  if (value.is_number()) return value.trim().to_int(0);
  str date = value.field(1, ',');
  if (date.empty()) date = value;
  str day_text = date.field(0, ' ');
  str month_text = date.field(1, ' ');
  str year_text = date.field(2, ' ');
  str time_text = date.field(3, ' ');
  str zone = date.field(4, ' ');
  struct tm t{};
  t.tm_mday = day_text.to_int(0);
  if (t.tm_mday == 0) {
    SIP_LOG(3, "SIP: get_sip_date: Could not read day\n");
    return 0;
  }
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int month = -1;
  for (int i = 0; i < 12; ++i)
    if (month_text == kMonths[i]) month = i;
  if (month < 0) return 0;
  t.tm_mon = month;
  int year = year_text.to_int(0);
  if (year == 0) SIP_LOG(4, "SIP: get_sip_date: Could not read year\n");
  if (year >= 2038) year = 2037;
  // Four-digit years count from 1900 like two-digit ones.
  if (year >= 1900) year -= 1900;
  t.tm_year = year;
  t.tm_hour = time_text.field(0, ':').to_int(0);
  t.tm_min = time_text.field(1, ':').to_int(0);
  t.tm_sec = time_text.field(2, ':').to_int(0);
  t.tm_isdst = 0;
  if (!(zone == "GMT")) SIP_LOG(4, "SIP: get_sip_date: expecting GMT, but found: %s\n", zone.c_str());
  // The date is in GMT: convert it as UTC, whatever the local time zone.
  int64_t diff = static_cast<int64_t>(timegm(&t)) - static_cast<int64_t>(time(nullptr));
  if (diff > INT32_MAX) diff = INT32_MAX;
  if (diff < INT32_MIN) diff = INT32_MIN;
  return static_cast<int>(diff);
}

namespace {
void split_addr(const str& name_addr, str& user, str& host, str& port, str& display) {
  str uri, params, scheme, uparams, headers;
  parse_contact(name_addr, display, uri, params, false);
  parse_sip_url(uri, scheme, user, host, port, uparams, headers);
}
}  // namespace

str addr_user_at_host(const str& name_addr) {
  str user, host, port, display;
  split_addr(name_addr, user, host, port, display);
  return host.empty() ? user : user + "@" + host;
}

str addr_user(const str& name_addr) {
  str user, host, port, display;
  split_addr(name_addr, user, host, port, display);
  return user;
}

str addr_host(const str& name_addr) {
  str user, host, port, display;
  split_addr(name_addr, user, host, port, display);
  return host;
}

int addr_port(const str& name_addr) {
  str user, host, port, display;
  split_addr(name_addr, user, host, port, display);
  return port.empty() ? 5060 : port.to_int(5060);
}

str addr_display(const str& name_addr) {
  str user, host, port, display;
  split_addr(name_addr, user, host, port, display);
  return display;
}

void addr_host_port(const str& name_addr, str& host, str& port) {
  str user, display;
  split_addr(name_addr, user, host, port, display);
  if (host.empty()) host = user;
}

str complete_sip_uri(const str& text, const str& default_host_port) {
  str scheme, user, host, port, params, headers;
  if (default_host_port.empty()) {
    parse_sip_url(text, scheme, user, host, port, params, headers);
    return (!host.empty() && !host.is_number()) ? text : str();
  }
  str display, uri, np;
  parse_contact(text, display, uri, np, false);
  parse_sip_url(uri, scheme, user, host, port, params, headers);
  if (user.empty()) {
    user = host;
    host = host_of_host_port(default_host_port);
    port = port_of_host_port(default_host_port);
  }
  return make_sip_url(scheme, user, host, port, params, headers);
}

bool get_local_network_address(const sip_config& config, str& out) {
  if (ipv6_network_mode()) return false;
  str mask = config.setting(sid::netmask);
  if (mask.empty()) return false;
  str a = ip_from_text(config.setting(sid::ip_adr));
  str m = ip_from_text(mask);
  if (a.length() != 4 || m.length() != 4) return false;
  str net(a);
  for (int i = 0; i < 4; ++i) net.set_at(i, static_cast<char>(a[i] & m[i]));
  out = ip_to_text(net, false);
  return true;
}

str mac_dash_text(const sip_config& config) {
  str mac = config.setting(sid::mac);
  str out;
  for (int i = 0; i + 1 < mac.length() && i < 12; i += 2) {
    if (!out.empty()) out.append('-');
    out.append(mac.substr(i, 2));
  }
  return out;
}
