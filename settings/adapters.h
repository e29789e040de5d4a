#pragma once
// Network settings read in their parsed forms, and whole-word
// replacement in setting values.

#include "core/str.h"

class settings;

// The phone's own address is an IPv6 one.
bool get_ipv6_mode_on(const settings& set);
int get_dns_fallback_time(settings& set);
// The DNS cache's clearing period in seconds; false when the setting is
// not a number.
bool get_dns_cache_clear_timeout(settings& set, int& seconds);

// The value with the last whole occurrence of word replaced by new_word
// (a word begins after a non-word character and ends at the end of the
// value or before one), or the value unchanged.
str replace_word(const str& value, const str& word, const str& new_word);
// Entries of the compiled-pattern cache (for tests).
int replace_word_cache_size();
