#include "sip/packets/route_plan.h"

namespace {

route_entry make(route_entry::kind type, const str& transport, const str& host, const str& port) {
  route_entry e;
  e.type = type;
  e.transport = transport;
  e.host = host;
  e.port = port;
  return e;
}

str joined(std::initializer_list<const str*> words) {
  str out;
  for (const str* w : words) {
    if (w->empty()) continue;
    if (!out.empty()) out.append(' ');
    out.append(*w);
  }
  return out;
}

}  // namespace

route_entry route_entry::address(const str& transport, const str& host, const str& port) {
  const str t = transport.to_lower();
  kind type = t == "udp" ? kind::udp : t == "tcp" ? kind::tcp : t == "tls" ? kind::tls : kind::unknown;
  return make(type, type == kind::unknown ? transport : str(), host, port);
}

route_entry route_entry::lookup_a(const str& transport, const str& host, const str& port) {
  return make(kind::a, transport, host, port);
}

route_entry route_entry::lookup_srv(const str& transport, const str& name) {
  return make(kind::srv, transport, name, str());
}

route_entry route_entry::lookup_url(const str& transport, const str& uri) {
  return make(kind::url, transport, uri, str());
}

route_entry route_entry::lookup_enum(const str& domain) { return make(kind::enum_domain, str(), domain, str()); }

route_entry route_entry::parse(const str& text) {
  const str word = text.field(0, ' ');
  const str w = word.to_lower();
  const str w2 = text.field(1, ' '), w3 = text.field(2, ' '), w4 = text.field(3, ' ');
  if (w == "udp" || w == "tcp" || w == "tls") return address(w, w2, w3);
  if (w == "a") return lookup_a(w2, w3, w4);
  if (w == "srv") return lookup_srv(w2, w3);
  if (w == "url") return lookup_url(w2, w3);
  if (w == "enum") return lookup_enum(w2);
  return make(kind::unknown, word, w2, w3);
}

namespace {
const str kUdpName("udp"), kTcpName("tcp"), kTlsName("tls");
}  // namespace

const str& route_entry::transport_name() const {
  switch (type) {
    case kind::udp: return kUdpName;
    case kind::tcp: return kTcpName;
    case kind::tls: return kTlsName;
    default: return StrConst::kEmpty;
  }
}

str route_entry::text() const {
  static const str kA("a"), kSrv("srv"), kUrl("url"), kEnum("enum");
  switch (type) {
    case kind::udp:
    case kind::tcp:
    case kind::tls: {
      const str name = transport_name();
      return joined({&name, &host, &port});
    }
    case kind::a: return joined({&kA, &transport, &host, &port});
    case kind::srv: return joined({&kSrv, &transport, &host});
    case kind::url: return joined({&kUrl, &transport, &host});
    case kind::enum_domain: return joined({&kEnum, &host});
    case kind::unknown: return joined({&transport, &host, &port});
  }
  return str();
}

str route_plan_text(const route_plan& plan) {
  str out;
  for (const route_entry& e : plan) {
    if (!out.empty()) out.append('|');
    out.append(e.text());
  }
  return out;
}
