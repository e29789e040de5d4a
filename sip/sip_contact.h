#pragma once
// SIP dates, URI comparisons, header tests and stream framing helpers.

#include "core/list.h"
#include "core/str.h"
#include "sip/message/from_to_spec.h"

class sip_config;

// True when a ';'-separated parameter of the text is named `name`.
bool has_uri_param(const str& params, const str& name);
// True when either tag is empty or both are equal (no case).
bool tags_match(const from_to_spec& a, const from_to_spec& b);
// Scheme, user and host equal; ports equal, or one absent and the other
// 5060.
bool sip_urls_match(const str& a, const str& b);
// Seconds from now until the time a date header names (or the number it
// holds); negative for the past.
int get_sip_date(const str& value);
str addr_user_at_host(const str& name_addr);
str addr_user(const str& name_addr);
str addr_host(const str& name_addr);
int addr_port(const str& name_addr);
str addr_display(const str& name_addr);
void addr_host_port(const str& name_addr, str& host, str& port);
str complete_sip_uri(const str& text, const str& default_host_port);
// ip_adr AND netmask as dotted text (IPv4 only).
bool get_local_network_address(const sip_config& config, str& out);
// The setting mac as six pairs joined by "-".
str mac_dash_text(const sip_config& config);
