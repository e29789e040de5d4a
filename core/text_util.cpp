#include "core/text_util.h"

#include <memory>

#include "core/encode.h"
#include "core/log.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One pass of apply_expansion. `open_sections` holds the text gathered so
// far for each section that is open, innermost last.
str expand_once(const str& text, const expansion_resolver& resolve, const str& open,
                const str& close, const var_set& context, bool keep) {
  list<str> open_sections;
  str out;
  auto target = [&]() -> str& { return open_sections.empty() ? out : open_sections.back(); };

  const int n = text.length();
  int i = 0;
  while (i < n) {
    if (text.matches_at(open, i, true)) {
      open_sections.push_back(str());
      i += open.length();
      continue;
    }
    if (!open_sections.empty() && text.matches_at(close, i, true)) {
      str inner = open_sections.back();
      open_sections.pop_back();
      str value = resolve ? resolve(inner, context) : str();
      if (value.empty() && keep) value = open + inner + close;
      target().append(value);
      i += close.length();
      continue;
    }
    // Copy the plain run up to the next marker that can count here.
    int next = n;
    int at = text.find(open, true, i + 1);
    if (at >= 0) next = i + 1 + at;
    if (!open_sections.empty()) {
      at = text.find(close, true, i + 1);
      if (at >= 0 && i + 1 + at < next) next = i + 1 + at;
    }
    target().append(text.substr(i, next - i));
    i = next;
  }
  // Unmatched open markers are dropped; their text stays.
  while (!open_sections.empty()) {
    str rest = open_sections.back();
    open_sections.pop_back();
    target().append(rest);
  }
  return out;
}

bool in_set(char c, const str& set) {
  for (int i = 0; i < set.length(); ++i)
    if (set[i] == c) return true;
  return false;
}

// Removes one pair of enclosing double quotes.
str unquote(const str& text) {
  if (text.length() >= 2 && text[0] == '"' && text[text.length() - 1] == '"')
    return text.substr(1, text.length() - 2);
  return text;
}

}  // namespace

str apply_expansion(const str& text, const expansion_resolver& resolve, const str& open,
                    const str& close, const var_set& context, bool keep) {
  if (open.empty() || close.empty()) return text;
  str result = text;
  for (int pass = 0; pass < 3; ++pass) {
    if (result.find(open, true) < 0) break;
    str next = expand_once(result, resolve, open, close, context, keep);
    // A pass that changed nothing would change nothing again.
    if (next.length() == result.length() && next.equals(result, true)) break;
    result = next;
  }
  return result;
}

list<str> split_trimmed(const str& text, const str& seps, const str& trim) {
  list<str> out;
  const int n = text.length();
  int i = 0;
  while (i < n) {
    while (i < n && in_set(text[i], seps)) ++i;
    if (i >= n) break;
    int start = i;
    while (i < n && !in_set(text[i], seps)) ++i;
    str field = text.substr(start, i - start);
    out.push_back(trim.empty() ? field : field.trim(trim));
  }
  return out;
}

list<pair<str, str>> split_pairs(const str& text, char pair_sep, char value_sep, bool unescape) {
  list<pair<str, str>> out;
  const int n = text.length();
  int i = 0;
  while (i < n) {
    int start = i;
    while (i < n && text[i] != pair_sep) ++i;
    str piece = text.substr(start, i - start);
    ++i;
    if (piece.empty()) continue;
    str name;
    str value;
    int eq = piece.find(value_sep);
    if (eq < 0) {
      name = piece;
    } else {
      name = piece.substr(0, eq);
      value = piece.substr(eq + 1);
    }
    if (unescape) {
      name = url_unescape(name);
      value = url_unescape(value);
    }
    out.push_back(pair<str, str>(name, value));
  }
  return out;
}

bool find_pair_value(const list<pair<str, str>>& pairs, const str& key, str& value) {
  for (auto it = pairs.begin(); it.valid(); ++it) {
    if (it->first == key) {
      value = it->second;
      return true;
    }
  }
  return false;
}

str get_query_field(const str& query, int index) {
  str field = query.field(index, '&');
  if (field.empty()) return str();
  return url_unescape(field);
}

str list_param_value(const str& params, const str& name) {
  const int n = params.length();
  int i = 0;
  while (i < n) {
    // One item: up to the next ',' outside double quotes.
    int start = i;
    bool quoted = false;
    while (i < n && (quoted || params[i] != ',')) {
      if (params[i] == '"') quoted = !quoted;
      else if (quoted && params[i] == '\\' && i + 1 < n) ++i;
      ++i;
    }
    str item = params.substr(start, i - start);
    ++i;
    str item_name;
    str item_value;
    if (!item.split_at(StrConst::kEquals, item_name, item_value)) continue;
    if (item_name.trim(StrConst::kWhiteSpace) == name)
      return unquote(item_value.trim(StrConst::kWhiteSpace));
  }
  return str();
}

void sort_str_lists_nocase(list<str>& keys, list<str>* second, list<str>* third) {
  if (keys.empty()) return;
  const int count = keys.count();
  // Insert each key before the first greater one (equal keys keep their
  // order), remembering where it came from; then rebuild every list.
  list<pair<str, int>> order;
  int index = 0;
  for (auto k = keys.begin(); k.valid(); ++k, ++index) {
    auto pos = order.begin();
    while (pos.valid() && !str::less_nocase(*k, pos->first)) ++pos;
    order.insert(pos, pair<str, int>(*k, index));
  }
  auto reorder = [&](list<str>* l) {
    if (l == nullptr || l->count() != count) return;
    std::unique_ptr<const str*[]> by_index(new const str*[count]);
    int i = 0;
    for (auto e = l->begin(); e.valid(); ++e) by_index[i++] = &*e;
    list<str> sorted;
    for (auto p = order.begin(); p.valid(); ++p) sorted.push_back(*by_index[p->second]);
    *l = sorted;
  };
  reorder(second);
  reorder(third);
  reorder(&keys);
}

str filterDtmfOnly(const str& text) {
  str out;
  for (int i = 0; i < text.length(); ++i) {
    char c = text[i];
    if (is_digit(c) || (c >= 'A' && c <= 'D') || c == '#' || c == '*' || c == '^' || c == '!') {
      out.append(c);
    } else if (c == ',') {
      out.append(str('^', 10));
    } else if (log_get_level(LOG_MOD_GUI) >= LOG_NOTICE) {
      log_printf(LOG_NOTICE, LOG_MOD_GUI, "filterDtmfOnly: Skipped unknown DTMF digit >%c<.\n", c);
    }
  }
  return out;
}

bool is_dial_number(const str& text) {
  str t = text.trim(str("+"));
  int digits = 0;
  for (int i = 0; i < t.length(); ++i) {
    char c = t[i];
    if (is_digit(c)) {
      ++digits;
    } else if (c != ' ' && c != '(' && c != ')' && c != '-' && c != '*' && c != '#') {
      return false;
    }
  }
  return digits > 0;
}

str enum_domain_of_number(const str& number, const str& suffix) {
  if (number.empty()) return str();
  int start = number[0] == '+' ? 1 : 0;
  if (start >= number.length()) return str();
  str out;
  for (int i = number.length() - 1; i >= start; --i) {
    char c = number[i];
    if (!is_digit(c)) return str();
    out.append(c);
    out.append('.');
  }
  return out + suffix;
}

const str& audio_device_name(int device) {
  static const str kNames[] = {str("NONE"),    str("HANDSET SPEAKER"),  str("HEADSET SPEAKER"),
                               str("HANDSET"), str("HEADSET"),          str("HANDSFREE_NO_AEC"),
                               str("SPEAKER"), str("RINGER"),           str("RINGER SPEAKER"),
                               str("MAX")};
  if (device < 0 || device >= static_cast<int>(sizeof kNames / sizeof kNames[0])) return StrConst::kEmpty;
  return kNames[device];
}

const str& audio_source_name(int source) {
  static const str kNames[] = {str("IDLE"),     str("RTP"),  str("SYNTH"),     str("SYNTH-RTP"),
                               str("KNOCKING"), str("FIFO"), str("MULTICAST"), str("MAX")};
  if (source < 0 || source >= static_cast<int>(sizeof kNames / sizeof kNames[0])) return StrConst::kEmpty;
  return kNames[source];
}

str preset_dial_plan(const str& country_code, const str& area_code, const str& host) {
  str cc = country_code.trim(StrConst::kWhiteSpace).trim_char('+');
  str ac = area_code.trim(StrConst::kWhiteSpace);
  if (ac.matches_at(str("0"), 0, true)) ac = ac.substr(1);  // national prefix
  str rules;
  rules += str::format("|^00([1-9][0-9]*)$|+\\1@%s|d ", host);
  rules += str::format("|^0([1-9][0-9]*)$|+%s\\1@%s|d ", cc, host);
  rules += str::format("|^([1-9][0-9]*)$|+%s%s\\1@%s|d ", cc, ac, host);
  return rules;
}
