#pragma once
// The route plan of a packet: the steps still to try, front first. A step
// is an address to send to (udp, tcp, tls) or a lookup that the routing
// replaces with the steps it finds (a, srv, url, enum). Other parts of the
// stack name an explicit destination as text (sip_message::route_plan);
// route_entry::parse reads it, text() writes the same form back.

#include "core/list.h"
#include "core/str.h"

struct route_entry {
  enum class kind {
    udp,          // send to host:port over UDP
    tcp,          // ... over a TCP connection
    tls,          // ... over a TLS connection
    a,            // resolve host (A records), then send over `transport`
    srv,          // look up the SRV records of the name in `host`
    url,          // route by the URI in `host` (NAPTR, SRV, A as RFC 3263 says)
    enum_domain,  // look up the NAPTR records of the ENUM domain in `host`
    unknown,      // a step that can never be sent; `transport` holds its word
  };

  kind type = kind::unknown;
  // a, srv, url: the transport asked for as written ("udp", "tcp", "tls";
  // "?" or empty on url steps: none).
  str transport;
  str host;
  str port;  // may be empty

  // udp, tcp or tls by the transport's name (any case); unknown otherwise.
  static route_entry address(const str& transport, const str& host, const str& port);
  static route_entry lookup_a(const str& transport, const str& host, const str& port);
  static route_entry lookup_srv(const str& transport, const str& name);
  static route_entry lookup_url(const str& transport, const str& uri);
  static route_entry lookup_enum(const str& domain);
  // "udp host port", "a tcp host port", "srv udp name", "url tls uri",
  // "enum domain"; the first word in any case. Anything else is unknown.
  static route_entry parse(const str& text);

  str text() const;
  bool is_address() const { return type == kind::udp || type == kind::tcp || type == kind::tls; }
  bool is_lookup() const { return type == kind::a || type == kind::srv || type == kind::url || type == kind::enum_domain; }
  // "udp", "tcp" or "tls" for an address step.
  const str& transport_name() const;
};

using route_plan = list<route_entry>;

// The steps' texts joined by "|".
str route_plan_text(const route_plan& plan);
