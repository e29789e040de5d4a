#pragma once
// IP address texts: the binary form (4 bytes IPv4, 16 bytes IPv6) and back,
// host-and-port texts, and the phone's IPv6 network mode.

#include "core/str.h"

// The phone's network mode (false: IPv4, true: IPv6); the settings store
// sets it when it configures the interface. Host-and-port texts depend on it.
void set_ipv6_network_mode(bool on);
bool ipv6_network_mode();

// An IP transport address: the address bytes (4 or 16) and a port.
struct host_port {
  str address;
  int port = 0;
  host_port() = default;
  host_port(const str& a, int p) : address(a), port(p) {}
  bool operator==(const host_port& o) const { return port == o.port && address.equals(o.address, true); }
  bool operator!=(const host_port& o) const { return !(*this == o); }
};

// The address as bytes. Surrounding "[" "]" are stripped. A ':' before any
// '.' means IPv6 ("::" expanded, an embedded dotted IPv4 tail allowed): 16
// bytes, or empty when it does not parse. Otherwise dotted IPv4 read from
// the leading digits and dots ("10.0.0.1/33" gives 10.0.0.1): 4 bytes, all
// zero when there is no valid address of four fields.
str ip_from_text(const str& text);
void ip_from_text(str& out, const str& text);

// 4 bytes as dotted decimal, 16 bytes as IPv6 text (in brackets with
// `brackets`), any other length "0.0.0.0".
str ip_to_text(const str& bytes, bool brackets = false);
// 16 bytes as IPv6 text: lower-case groups, the longest run of zero groups
// written "::" (the first on a tie). Empty for any other length.
str ipv6_to_text(const str& bytes);
// The same without the "::" compression (all eight groups).
str ipv6_to_text_full(const str& bytes);

// True when the text is exactly four dotted decimal fields of 0..255.
bool is_ipv4_literal(const str& text);

// The port number of a text of digits only, 1 to 65535; 0 otherwise.
int port_number_of_text(const str& text);

// True when the text holds more than one ':' (an IPv6 address text).
bool has_two_colons(const str& text);

// A dotted IPv4 text printed again field by field as decimal numbers
// (leading zeros and blanks dropped). In IPv6 network mode a text with two
// or more ':' comes back unchanged.
str normalize_ipv4_text(const str& text);

// "01:00:5e:" then the second octet with its top bit cleared, the third and
// the fourth, as upper-case hex pairs; empty unless the text is a dotted
// IPv4 address of four fields (the first octet is not checked).
str multicast_mac_of_ipv4(const str& text);

// "%s:%d", or "[%s]:%d" for a 16-byte address.
str ip_port_to_text(const host_port& hp);

// Host and port of "host:port". A bracketed host ("[::1]:5060") comes
// without its brackets and the port is the text after "]:"; an IPv6
// address text without brackets is all host; otherwise the split is at the
// first ':'. A text without a port comes back whole as the host, with an
// empty port.
str host_of_host_port(const str& text);
str port_of_host_port(const str& text);
// Both at once, with a one-entry cache of the last text split.
void split_host_port_cached(const str& text, str& host, str& port);

// host ":" port, or the host alone when the port is empty. In IPv6
// network mode an IPv6 host is put in brackets unless it already begins
// with "[".
str host_port_text(const str& host, const str& port);
void host_port_text(str& out, const str& host, const str& port);
