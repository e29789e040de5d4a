/*
 * Translates shorthand classes to POSIX bracket text, compiles the result with regcomp and returns
 * what matched as a list of strings. A pattern passes through regex_compile, which calls
 * regex_translate, and then regex_exec_captures; regex_match does both with a temporary
 * expression. regex_substitute builds on regex_match to apply one rule, while substitute_captures
 * fills a template from captures the caller already has.
 */
#include "core/regex.h"

#include "core/log.h"

namespace {

// Bracket text of a shorthand class letter; `inside` gives the form for use
// within a bracket expression (negated classes have none there).
const char* class_text(char c, bool inside) {
  // The inside form lacks the outer brackets, so "[\d.]" becomes "[0-9.]". On nullptr for a
  // negated class within brackets the caller copies the backslash as an ordinary byte.
  switch (c) {
    case 'd': return inside ? "0-9" : "[0-9]";
    case 'D': return inside ? nullptr : "[^0-9]";
    case 's': return inside ? "[:space:]" : "[[:space:]]";
    case 'S': return inside ? nullptr : "[^[:space:]]";
    case 'w': return inside ? "[:alnum:]_" : "[[:alnum:]_]";
    case 'W': return inside ? nullptr : "[^[:alnum:]_]";
    default: return nullptr;
  }
}

}  // namespace

str regex_translate(const str& pattern) {
  const char* p = pattern.data();
  int n = pattern.length();
  str out;
  bool in_bracket = false;
  for (int i = 0; i < n; ++i) {
    char c = p[i];
    if (!in_bracket && c == '[') {
      // "[", an optional "^" and a leading "]" open the bracket expression.
      in_bracket = true;
      out.append(c);
      if (i + 1 < n && p[i + 1] == '^') out.append(p[++i]);
      if (i + 1 < n && p[i + 1] == ']') out.append(p[++i]);
      continue;
    }
    if (in_bracket && c == '[' && i + 1 < n && (p[i + 1] == ':' || p[i + 1] == '.' || p[i + 1] == '=')) {
      // A "[:name:]" item is copied whole.
      char kind = p[i + 1];
      int j = i + 2;
      while (j + 1 < n && !(p[j] == kind && p[j + 1] == ']')) ++j;
      // Without the closing pair the rest of the pattern is copied and left for regcomp to judge.
      int end = j + 1 < n ? j + 2 : n;
      out.append(p + i, end - i);
      i = end - 1;
      continue;
    }
    if (in_bracket && c == ']') {
      in_bracket = false;
      out.append(c);
      continue;
    }
    if (c == '\\' && i + 1 < n) {
      const char* cls = class_text(p[i + 1], in_bracket);
      if (cls != nullptr) {
        out.append(cls);
        ++i;
        continue;
      }
      // Copying both bytes keeps the second from being read as a new escape: in "\\d" the d stays
      // a plain letter.
      if (!in_bracket) {
        // Keep any other escape as a pair.
        out.append(p + i, 2);
        ++i;
        continue;
      }
    }
    out.append(c);
  }
  return out;
}

bool regex_compile(compiled_regex& out, const str& pattern, bool ignore_case) {
  // Frees an expression that the object may still hold before regcomp overwrites it.
  out.clear();
  str translated = regex_translate(pattern);
  int flags = REG_EXTENDED | (ignore_case ? REG_ICASE : 0);
  int rc = regcomp(out.get(), translated.c_str(), flags);
  if (rc != 0) {
    char message[256];
    regerror(rc, out.get(), message, sizeof message);
    regfree(out.get());
    log_printf(LOG_ERROR, LOG_MOD_PHN, "Cannot understand this RegEx: %s, error is: %s", pattern.c_str(), message);
    return false;
  }
  // Set only after success, because clear() and the destructor call regfree on the strength of
  // this flag.
  out.set_valid();
  return true;
}

bool regex_exec_captures(const str& text, const compiled_regex& re, list<str>& captures, bool keep_failed_groups) {
  captures.clear();
  if (!re.valid()) return false;
  regmatch_t match[kRegexMaxCaptures];
  // The whole text is searched, NUL bytes included.
  match[0].rm_so = 0;
  // With REG_STARTEND, match[0] is input as well as output: it gives the range to search and is
  // then overwritten with the match.
  match[0].rm_eo = text.length();
  const char* subject = text.c_str();
  if (regexec(re.get(), subject, kRegexMaxCaptures, match, REG_STARTEND) != 0) return false;
  int groups = static_cast<int>(re.get()->re_nsub) + 1;
  if (groups > kRegexMaxCaptures) groups = kRegexMaxCaptures;
  for (int i = 0; i < groups; ++i) {
    // For "(a)|(b)" on "b" the first group is unset. Kept, the list is "b", "", "b"; left out, it
    // is "b", "b" and group 2 moves to index 1.
    if (match[i].rm_so < 0) {
      if (keep_failed_groups) captures.push_back(str());
      continue;
    }
    captures.push_back(text.substr(match[i].rm_so, match[i].rm_eo - match[i].rm_so));
  }
  return true;
}

bool regex_match(const str& text, const str& pattern, bool ignore_case, list<str>& captures, bool keep_failed_groups) {
  compiled_regex re;
  if (!regex_compile(re, pattern, ignore_case)) {
    captures.clear();
    return false;
  }
  return regex_exec_captures(text, re, captures, keep_failed_groups);
}

// The rule "s/^0(.*)/+49\1/" turns "0301" into "+49301". out is emptied before the inputs are
// read, so it must not be the same object as any of them.
void regex_substitute(str& out, const str& text, const str& rule, const str& domain) {
  out = str();
  const char* p = rule.data();
  int n = rule.length();
  int pos = 0;
  // "s" and a punctuation delimiter, or the delimiter alone.
  if (n >= 2 && p[0] == 's') {
    char d = p[1];
    bool alnum = (d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z') || (d >= '0' && d <= '9');
    // Before a letter, digit or backslash the "s" is itself the delimiter.
    if (!alnum && d != '\\') pos = 1;
  }
  if (pos >= n) return;
  char delim = p[pos++];
  // The rule is cut at plain occurrences of the delimiter, so neither pattern nor replacement can
  // contain it, even after a backslash. The last delimiter may be missing; then there are no
  // flags.
  int pattern_end = rule.find(delim, pos);
  if (pattern_end < 0) return;
  str pattern = rule.substr(pos, pattern_end - pos);
  int replacement_end = rule.find(delim, pattern_end + 1);
  str replacement = replacement_end < 0 ? rule.substr(pattern_end + 1)
                                        : rule.substr(pattern_end + 1, replacement_end - pattern_end - 1);
  str flags = replacement_end < 0 ? str() : rule.substr(replacement_end + 1);
  bool ignore_case = flags.find('i') >= 0;

  list<str> groups;
  // Failed groups are kept so that \2 always means the second group.
  if (!regex_match(text, pattern, ignore_case, groups, true)) return;

  const char* r = replacement.data();
  int rn = replacement.length();
  str result;
  for (int i = 0; i < rn; ++i) {
    char c = r[i];
    if (c != '\\' || i + 1 >= rn) {
      result.append(c);
      continue;
    }
    char next = r[i + 1];
    if (next >= '0' && next <= '9') {
      // All digits belong to the index: \12 is group 12, not group 1 and a "2". The limit on index
      // prevents overflow, and the remaining digits are skipped.
      int index = 0;
      int j = i + 1;
      while (j < rn && r[j] >= '0' && r[j] <= '9' && index < 1000) index = index * 10 + (r[j++] - '0');
      while (j < rn && r[j] >= '0' && r[j] <= '9') ++j;
      if (const str* g = groups.at(index)) result.append(*g);
      i = j - 1;
    } else if (next == 'd') {
      result.append(domain);
      ++i;
    } else {
      result.append(next);
      ++i;
    }
  }
  out = result;
}

str regex_substitute(const str& text, const str& rule, const str& domain) {
  str out;
  regex_substitute(out, text, rule, domain);
  return out;
}

str substitute_captures(const str& templ, const list<str>& captures) {
  const char* p = templ.data();
  int n = templ.length();
  str out;
  for (int i = 0; i < n; ++i) {
    if (p[i] == '$' && i + 1 < n && p[i + 1] >= '0' && p[i + 1] <= '9') {
      int index = 0;
      int j = i + 1;
      while (j < n && p[j] >= '0' && p[j] <= '9') {
        // Digits past the limit are consumed but no longer counted, which keeps index from
        // overflowing.
        if (index < 1000) index = index * 10 + (p[j] - '0');
        ++j;
      }
      if (const str* c = captures.at(index)) out.append(*c);
      i = j - 1;
      continue;
    }
    out.append(p[i]);
  }
  return out;
}
