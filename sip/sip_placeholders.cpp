// The placeholders of a message the stack builds before it knows the
// route ("{x-qelt-via}", "{x-qelt-contact}", ...), filled in for the
// transport and address a packet leaves by.


#include <utility>
#include <vector>

#include "core/heap.h"
#include "core/ip.h"
#include "core/log.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/message/url.h"
#include "sip/sip.h"
#include "sip/sip_host.h"

namespace {

// Only the opening is matched here, as a quick test; expand_placeholders looks for the closing
// brace and reads the name.
const str kPlaceholderPrefix("{x-qelt-");

// The headers whose values are expanded besides From, Via and Contact.
const str* const* expanded_headers() {
  static const str kWwwContact("WWW-Contact"), kWarning("Warning"), kRealIp("X-Real-IP");
  // The null pointer ends the list, and the loops over it stop only there, so a new name goes in
  // before it.
  static const str* const kNames[] = {&kWwwContact, &kWarning, &kRealIp, nullptr};
  return kNames;
}

// True for the body types whose placeholders are expanded.
bool expanded_body_type(const str& content_type) {
  static const char* const kTypes[] = {"application/xpidf+xml",       "multipart/mixed",
                                       "multipart/alternative",       "application/dialog-info+xml",
                                       "application/sdp",             "application/gw-sdp",
                                       "application/csta+xml",        "application/vq-rtcpxr"};
  // Parameters are cut off before comparing: "multipart/mixed;boundary=x" counts as
  // "multipart/mixed".
  str type = content_type.field(0, ';').trim();
  for (const char* t : kTypes)
    if (type == t) return true;
  return false;
}

bool has_placeholder(const str& text) { return text.find(kPlaceholderPrefix, true, 0) >= 0; }

// Puts the pieces in place of text[open, close]; their length.
int splice(str& text, int open, int close, const str* const* pieces, int count) {
  // Both open and close belong to the part replaced. For a text of 7 characters with open 1, close
  // 5 and pieces of 3 in all, 5 characters go and the new length is 7 - 5 + 3 = 5. The returned
  // length (3) lets the caller go on right behind the inserted text.
  int length = 0;
  for (int i = 0; i < count; ++i) length += pieces[i]->length();
  str expanded;
  const int room = text.length() - (close + 1 - open) + length;
  if (room > 0) expanded.reserve(room);
  expanded.append(text.data(), open);
  for (int i = 0; i < count; ++i) expanded.append(pieces[i]->data(), pieces[i]->length());
  expanded.append(text.data() + close + 1, text.length() - close - 1);
  text = std::move(expanded);
  return length;
}

}  // namespace

bool sip::needs_expansion(const sip_message& m) {
  if (has_placeholder(m.from.uri)) return true;
  for (const str& v : m.via)
    if (has_placeholder(v)) return true;
  for (const from_to_spec& c : m.contact)
    if (has_placeholder(c.uri)) return true;
  // These are written back whenever present.
  for (const str* const* name = expanded_headers(); *name != nullptr; ++name)
    if (!m.get_header(**name, str()).empty()) return true;
  // A placeholder in a body of another type does not count, as fill_fields would leave it
  // untouched too.
  return has_placeholder(m.body) && expanded_body_type(m.content_type);
}

namespace {

// The fields of a message that filling its placeholders changes, as they
// were, so that they can be put back.
struct filled_fields {
  // The flags from and body say whether a text was saved at all; an empty saved text could not
  // tell that.
  bool from = false;
  str from_uri;
  // Each entry pairs the position in the message's list with the old value. Entries must be in
  // rising order of position, which fill_fields ensures by adding them as it walks the list.
  std::vector<std::pair<int, str>> vias;
  std::vector<std::pair<int, str>> contact_uris;
  bool body = false;
  str body_text;

  void restore(sip_message& m) {
    if (from) m.from.uri = from_uri;
    // One pass is enough because the positions rise. With saved entries for 0 and 2, n = 0 puts
    // back the first, n = 1 matches nothing and n = 2 puts back the second. The lists must not
    // gain or lose elements between filling and restoring.
    int n = 0;
    size_t next = 0;
    for (auto it = m.via.begin(); it.valid() && next < vias.size(); ++it, ++n)
      if (vias[next].first == n) *it = vias[next++].second;
    n = 0;
    next = 0;
    for (auto it = m.contact.begin(); it.valid() && next < contact_uris.size(); ++it, ++n)
      if (contact_uris[next].first == n) it->uri = contact_uris[next++].second;
    if (body) m.body = body_text;
  }
};

// Fills the placeholders of From, the Vias, the Contacts and the body where
// they stand; `was` (may be null) keeps what each changed field held.
void fill_fields(sip& s, sip_message& m, const str& transport, const str& host, const str& local_address,
                 const host_port& pub, filled_fields* was) {
  if (has_placeholder(m.from.uri)) {
    // The old value has to be saved before the expansion overwrites it. The request URI goes along
    // in each call because the x-qelt-avp placeholder depends on its scheme.
    if (was != nullptr) {
      was->from = true;
      was->from_uri = m.from.uri;
    }
    s.expand_placeholders(m.from.uri, transport, host, local_address, pub, m.request_uri);
  }
  int n = 0;
  for (str& v : m.via) {
    if (has_placeholder(v)) {
      if (was != nullptr) was->vias.emplace_back(n, v);
      s.expand_placeholders(v, transport, host, local_address, pub, m.request_uri);
    }
    ++n;
  }
  n = 0;
  for (from_to_spec& c : m.contact) {
    if (has_placeholder(c.uri)) {
      // Filled where it stands, only the URI changes and is put back; a
      // copy's text follows its URI.
      str before = c.uri;
      if (was != nullptr) was->contact_uris.emplace_back(n, before);
      s.expand_placeholders(c.uri, transport, host, local_address, pub, m.request_uri);
      if (was == nullptr && !before.equals(c.uri, true)) c.normalize(s.name_coding());
    }
    ++n;
  }
  if (has_placeholder(m.body) && expanded_body_type(m.content_type)) {
    if (was != nullptr) {
      was->body = true;
      was->body_text = m.body;
    }
    s.expand_placeholders(m.body, transport, host, local_address, pub, m.request_uri);
  }
}

// These headers are not kept in filled_fields, so wire_text must work on a copy when one of them
// is present.
bool has_expanded_header(const sip_message& m) {
  for (const str* const* name = expanded_headers(); *name != nullptr; ++name)
    if (!m.get_header(**name, str()).empty()) return true;
  return false;
}

}  // namespace

sip_message sip::expand_message(const sip_message& message, const str& transport, const str& host,
                                const str& local_address) {
  // The work is done on a copy, so the caller's message keeps its placeholders.
  sip_message m = message;
  host_port pub;
  // Only identities 0 to 11 have a registration. For others, such as -1, pub stays as constructed
  // and no registration's public address is used.
  if (m.identity >= 0 && m.identity < 12) pub = registrations[m.identity].public_address;
  fill_fields(*this, m, transport, host, local_address, pub, nullptr);
  for (const str* const* name = expanded_headers(); *name != nullptr; ++name) {
    str v = m.get_header(**name, str());
    if (v.empty()) continue;
    expand_placeholders(v, transport, host, local_address, pub, m.request_uri);
    m.set_header(**name, str(), v);
  }
  return m;
}

str sip::wire_text(sip_message& m, const str& transport, const str& host, const str& local_address,
                   int compact) {
  if (has_expanded_header(m)) {
    sip_message expanded = expand_message(m, transport, host, local_address);
    zone_scope kept_for_its_lifetime;
    return expanded.serialize(compact, name_coding());
  }
  // Filled where they stand and put back after: as expand_message fills a
  // copy, without copying the whole message. Without placeholders nothing
  // changes and the text is the message's own.
  filled_fields was;
  host_port pub;
  if (m.identity >= 0 && m.identity < 12) pub = registrations[m.identity].public_address;
  // From here until restore, m holds text meant for this one transport and address.
  fill_fields(*this, m, transport, host, local_address, pub, &was);
  str text;
  {
    zone_scope kept_for_its_lifetime;
    text = m.serialize(compact, name_coding());
  }
  // Must follow serialize, which reads the filled fields. Putting the placeholders back lets the
  // same message be filled anew for another transport or address.
  was.restore(m);
  return text;
}

void sip::expand_placeholders(str& text, const str& transport, const str& host, const str& local_address,
                              const host_port& public_address, const str& request_uri) {
  int from = 0;
  for (;;) {
    // This search yields an offset counted from `from`, so `from` is added to get the position;
    // the search for "}" below already yields a position in the whole text.
    int rel = text.find(kPlaceholderPrefix, true, from);
    if (rel < 0) return;
    int open = from + rel;
    int close = text.find('}', open);
    // Without a closing brace the rest of the text stays as it is.
    if (close < 0) return;
    // The name ends at the first blank, so "{x-qelt-ip abc}" is read as "x-qelt-ip".
    str name = text.substr(open + 1, close - open - 1).field(0, ' ');
    const bool udp = transport == "udp";
    static const str kIp("x-qelt-ip"), kAdr("x-qelt-adr"), kVia("x-qelt-via"), kTrans("x-qelt-trans"),
        kContact("x-qelt-contact"), kAvp("x-qelt-avp");
    str value;
    if (name == kIp) {
      value = local_address_for(host, host_port()) + ":" + sip_setting(sid::sip_port);
    } else if (name == kAdr) {
      value = local_address_for(host, host_port());
    } else if (name == kVia) {
      str la = local_address_for(host, public_address);
      value = str("SIP/2.0/") + transport.to_upper() + " ";
      if (!(la == "0.0.0.0") && udp) value.append(host_port_text(la, sip_setting(sid::sip_port)));
      else value.append(sent_by_text(public_address, local_address));
    } else if (name == kTrans) {
      // UDP is the default transport, so the placeholder then becomes empty text; for "tcp" it
      // becomes ";transport=tcp".
      if (!udp) value = str(";transport=") + transport;
    } else if (name == kContact) {
      str la = local_address_for(host, public_address);
      if (!(la == "0.0.0.0") && udp) {
        static const str kColon(":");
        const str port = sip_setting(sid::sip_port);
        const str* pieces[] = {&la, &kColon, &port};
        from = open + splice(text, open, close, pieces, 3);
        // The three pieces are already in place and `from` is set, so the common splice below must
        // be skipped.
        continue;
      }
      value = sent_by_text(public_address, local_address);
      if (!udp) value.append(str(";transport=") + transport);
    } else if (name == kAvp) {
      url u(request_uri);
      u.update();
      // A request to a sips URI asks for the SRTP profile, any other for plain RTP.
      value = str(u.scheme == "sips" ? "RTP/SAVP" : "RTP/AVP");
    } else {
      // An unknown name ends the expansion: it and whatever follows it stay unchanged.
      return;
    }
    const str* pieces[] = {&value};
    // The search resumes behind the inserted value, so a placeholder inside a value is not
    // expanded again and the loop comes to an end.
    from = open + splice(text, open, close, pieces, 1);
  }
}


str sip::local_address_for(const str& host, const host_port& public_address) {
  if (!public_address.address.empty()) return str("0.0.0.0");
  // In IPv6 mode the configured address is used and no route is looked up.
  if (ipv6_network_mode()) return sip_setting(sid::ip_adr);
  str result = source_addresses_.lookup(host, host_.routes());
  if (result == "0.0.0.0" && public_address.port == 0)
    SIP_LOG(9, "SIP: using default route: %s\n", result.c_str());
  return result;
}

str sip::stored_address() {
  // A loopback address is of no use to a peer and counts as none stored, which makes
  // own_address_towards fall back to the route lookup.
  const str stored = sip_setting(sid::ip_adr);
  return stored.starts_with(str("127.")) ? str() : stored;
}

str sip::own_address_towards(const str& host) {
  const str stored = stored_address();
  return stored.empty() ? local_address_for(host, host_port()) : stored;
}

bool sip::is_own_address(const str& host) {
  if (host.empty()) return false;
  if (host.equals(sip_setting(sid::ip_adr))) return true;
  // The kernel answers a local address with itself.
  return local_address_for(host, host_port()).equals(host);
}

str sip::sent_by_text(const host_port& public_address, const str& local_address) {
  // The port alone decides whether the public address is used. An address of 16 bytes is IPv6, and
  // ip_to_text is told so.
  if (public_address.port > 0)
    return ip_to_text(public_address.address, public_address.address.length() == 16) + ":" +
           str(public_address.port, 0);
  str host = host_of_host_port(local_address);
  str port = port_of_host_port(local_address);
  // An IPv6 address needs brackets, or its own colons could not be told from the one before the
  // port; a host already bracketed is left alone.
  if (ipv6_network_mode() && !host.starts_with(str("["))) return str("[") + host + "]:" + port;
  return host + ":" + port;
}

str sip::interface_list_text() { return str(); }
