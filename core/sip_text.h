#pragma once
// Stateless tools on SIP texts: URI and name-address splitting, header
// parameter lookups, the name=value lists of Digest headers, escaping and
// quoting. None of them fails; bad input gives partial or empty results.
// url_escape and make_sip_url live in core/uri.h. They serve the SIP stack
// and the folders below it that read SIP URIs (contacts, emergency).

#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"

// Splits a sip, sips or tel URI (or a bare host:port) into its parts. The
// user (with ":" and the password when there is one) comes back
// %-unescaped; host, port, parameters and headers as written. Parameters
// come without their leading ";", headers without the "?".
void parse_sip_url(const str& text, str& scheme, str& user, str& host, str& port, str& params,
                   str& headers);

// Splits a name-address into display name (unquoted, %-unescaped), URI and
// parameter text. True when it had a display-name part. A bare URI is cut at
// its first ";" unless keep_bare_uri.
bool parse_contact(const str& text, str& display, str& uri, str& params, bool keep_bare_uri);
// The splitter behind parse_contact (contact_rules) and from_to_spec::parse:
// without contact_rules an empty quoted name is no display part, the name
// stays escaped and a bare URI is cut only at a ";" after its user part.
bool split_name_addr(const str& text, str& display, str& uri, str& params, bool keep_bare_uri,
                     bool contact_rules);

// The n-th piece (from 0) of a text split at `sep`; separators inside
// double quotes or after a backslash do not count. Not trimmed.
str get_nth_param(const str& text, int n, char sep);
// The value of the named key=value piece of a separated list (quotes
// removed); empty when absent.
str get_header_param(const str& value, const str& name, char sep);
// The same for up to 8 names in one pass: out[k] is get_header_param's
// value for *names[k].
void get_header_params(const str& value, const str* const* names, str* out, int count, char sep);
// A parameter of a Via value (after the sent-protocol word).
str get_via_param(const str& via, const str& name);
// The pairs of a comma-separated name=value list (Digest headers).
list<name_value> parse_name_value_list(const str& text);
str get_digest_param(const str& text, const str& name);

// "%" and two hex digits become the byte, except "%00", which stays as
// written (no NUL bytes out of SIP texts); everything else is copied.
str sip_unescape(const str& text);
// The text in double quotes; quotes, backslashes, control bytes other than
// tab and DEL are preceded by a backslash, and CR, LF and NUL are dropped.
// Bytes of 0x80 and above (UTF-8) pass through.
str quote_string(const str& text);
// The same, appended to out.
void append_quoted(str& out, const str& text);
// Every byte not in `keep` as "%" and two upper-case hex digits; with
// keep_placeholders a "{x-qelt-...}" placeholder is copied as it is.
str escape_outside(const str& text, const char* keep, bool keep_placeholders);
// Every byte outside the header characters as "%" and two upper-case hex
// digits.
str url_escape_header(const str& text);
// URI parameters of a telephone-number user part re-ordered: "isup" and
// "postd", then the other parameters but "user", joined with ";"; then "@"
// and the host when both are there; then ";" and the "user" parameter.
str order_telephone_params(const str& params, const str& host);
// True when every byte is a letter, digit, "." or "-" (true for empty).
bool is_host_text(const str& text);

// Telephone-number parameters in canonical order: isup, postd, the rest
// sorted, then "@host" and the user parameter.
str canonical_tel_params(const str& params, const str& host);
// The display form ('Name <uri>') and a rebuilt sip URI of a party.
void party_display_and_url(const str& text, str& display, str& url);
// The display form alone.
str party_display(const str& text);

// Host and port of "host:port" (5060 when absent); stops at ",", ";", ">".
void split_host_port_default(const str& text, str& host, str& port);
// The value of a URI parameter of a URI text.
str get_uri_param(const str& uri, const str& name);
