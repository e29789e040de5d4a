#pragma once
// Internationalised host names: Punycode (RFC 3492) over UTF-8 text, and
// the "xn--" ASCII form of host names and SIP addresses.

#include "core/str.h"

// UTF-8 text to Punycode: the ASCII characters first, then "-" (when there
// are any) and the encoded rest. False for malformed UTF-8 or overflow.
bool punycode_encode(const str& utf8, str& out);
// Punycode back to UTF-8. False for a malformed or overflowing text.
bool punycode_decode(const str& puny, str& out);

// The host with every "."-separated label that holds a non-ASCII byte
// replaced by "xn--" and its Punycode; a label that cannot be encoded is
// left as it is.
str idn_host_to_ascii(const str& host);

// For a SIP URI or name-address text: its user, "@" and the host in ASCII
// form; empty when the address has no user or no host.
str idn_address_to_ascii(const str& address);
