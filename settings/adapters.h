#pragma once
// Settings read through fixed functions by the DNS resolver and the LDAP
// client, and whole-word replacement in setting values.

#include "core/str.h"

bool get_ipv6_mode_on();
str get_dns_domain();
str get_dns_server1();
str get_dns_server2();
int get_dns_fallback_time();
bool get_dns_a_queries_only();
bool get_dns_cache_clear_timeout(int& seconds);
str get_ldap_username();
str get_ldap_password();
str get_ldap_number_filter();
str get_ldap_search_filter();
str get_ldap_base();
str get_ldap_max_hits();
bool get_ldap_predict_text();
str get_ldap_display_name();
str get_ldap_name_attributes();
str get_ldap_number_attributes();
str get_country_code();
str get_area_code();

// The value with the last whole occurrence of word replaced by new_word
// (a word begins after a non-word character and ends at the end of the
// value or before one), or the value unchanged.
str replace_word(const str& value, const str& word, const str& new_word);
// Entries of the compiled-pattern cache (for tests).
int replace_word_cache_size();
