// Adapters for the DNS resolver and the LDAP client, and word replacement.

#include "settings/adapters.h"

#include <memory>

#include "core/regex.h"
#include "core/smap.h"
#include "settings/settings.h"
#include "settings/settings_host.h"

namespace {

str read(int id) {
  settings* set = running_settings();
  return set != nullptr ? set->get_value(id) : str();
}

// Compiled patterns by word; emptied when it holds 8 entries.
smap<str, std::shared_ptr<compiled_regex>>& pattern_cache() {
  static smap<str, std::shared_ptr<compiled_regex>> cache;
  return cache;
}

constexpr int kPatternCacheLimit = 8;

}  // namespace

bool get_ipv6_mode_on() {
  settings* set = running_settings();
  return set != nullptr && set->address_mode == 2;
}
str get_dns_domain() { return read(sid::dns_domain); }
str get_dns_server1() { return read(sid::dns_server1); }
str get_dns_server2() { return read(sid::dns_server2); }
int get_dns_fallback_time() { return read(sid::dns_fallback_time).to_int(0); }
bool get_dns_a_queries_only() { return parse_bool(read(sid::dns_a_queries_only), true); }
bool get_dns_cache_clear_timeout(int& seconds) {
  str v = read(sid::dns_cache_clear_timeout);
  if (v.empty() || !v.is_number()) return false;
  seconds = v.trim().to_int(0);
  return true;
}
str get_ldap_username() { return read(sid::ldap_username); }
str get_ldap_password() { return read(sid::ldap_password); }
str get_ldap_number_filter() { return read(sid::ldap_number_filter); }
str get_ldap_search_filter() { return read(sid::ldap_search_filter); }
str get_ldap_base() { return read(sid::ldap_base); }
str get_ldap_max_hits() { return read(sid::ldap_max_hits); }
bool get_ldap_predict_text() { return parse_bool(read(sid::ldap_predict_text), true); }
str get_ldap_display_name() { return read(sid::ldap_display_name); }
str get_ldap_name_attributes() { return read(sid::ldap_name_attributes); }
str get_ldap_number_attributes() { return read(sid::ldap_number_attributes); }
str get_country_code() { return read(sid::country_code); }
str get_area_code() { return read(sid::area_code); }

str replace_word(const str& value, const str& word, const str& new_word) {
  if (value.empty() || !value.contains(word, true)) return value;
  auto& cache = pattern_cache();
  std::shared_ptr<compiled_regex>* entry = cache.find(word);
  if (entry == nullptr) {
    if (cache.count() >= kPatternCacheLimit) cache.clear();
    auto re = std::make_shared<compiled_regex>();
    regex_compile(*re, str::format("(.*\\W)(%s)($|\\W.*)", word), true);
    entry = &cache.insert(word, re);
  }
  if (!(*entry)->valid()) return value;
  list<str> captures;
  if (!regex_exec_captures(value, **entry, captures, true)) return value;
  // The C library's matcher does not make the first group the longest, so
  // the last whole occurrence is found here.
  auto is_word = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  int n = word.length();
  for (int p = value.length() - n; p >= 1; --p) {
    if (is_word(value[p - 1]) || !value.matches_at(word, p, false)) continue;
    if (p + n < value.length() && is_word(value[p + n])) continue;
    return value.substr(0, p) + new_word + value.substr(p + n);
  }
  return value;
}

int replace_word_cache_size() { return pattern_cache().count(); }
