// Network settings in their parsed forms, and word replacement.

#include "settings/adapters.h"

#include <memory>

#include "core/regex.h"
#include "core/smap.h"
#include "settings/settings.h"

namespace {

// Compiled patterns by word; emptied when it holds 8 entries.
smap<str, std::shared_ptr<compiled_regex>>& pattern_cache() {
  static smap<str, std::shared_ptr<compiled_regex>> cache;
  return cache;
}

constexpr int kPatternCacheLimit = 8;

}  // namespace

bool get_ipv6_mode_on(const settings& set) { return set.address_mode == 2; }

int get_dns_fallback_time(settings& set) { return set.get_value(sid::dns_fallback_time).to_int(0); }

bool get_dns_cache_clear_timeout(settings& set, int& seconds) {
  str v = set.get_value(sid::dns_cache_clear_timeout);
  if (v.empty() || !v.is_number()) return false;
  seconds = v.trim().to_int(0);
  return true;
}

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
