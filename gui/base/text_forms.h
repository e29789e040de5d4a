#pragma once
// Texts many screens share: the date and time of a local time, one step
// of a scrolling ticker, and the forms of SIP addresses the GUI compares
// (user@host[:port], or the user or host alone).

#include <cstdint>

#include "core/str.h"

namespace gui_text {

// " hh:mm" (24 h) or " h:mmAM" and "d.m.yyyy" or (US) "m/d/yyyy".
void format_date_time(str& time_text, str& date_text, int64_t local_secs, bool us_date, bool clock_24);
// The text turned left by one character; one character or none stays.
str ticker_step(const str& text);
str join_uri_parts(const str& user, const str& host, const str& port);
// user@host[:port] of a URI or name-address.
str normalize_uri(const str& uri);
// The user part, else the host.
str uri_user_or_host(const str& uri);
// The URI of a party (name-addr or URI); the party itself without one.
str sip_uri_of(const str& party);

}  // namespace gui_text
