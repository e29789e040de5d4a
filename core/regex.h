#pragma once
// POSIX extended regular expressions with the shorthand classes \d \D \s
// \S \w \W, captures and sed-like substitution rules.

#include <regex.h>

#include "core/list.h"
#include "core/str.h"

// A compiled expression; freed with the object.
class compiled_regex {
 public:
  compiled_regex() = default;
  ~compiled_regex() { clear(); }
  compiled_regex(const compiled_regex&) = delete;
  compiled_regex& operator=(const compiled_regex&) = delete;

  bool valid() const { return valid_; }
  int group_count() const { return valid_ ? static_cast<int>(re_.re_nsub) : 0; }
  void clear() {
    if (valid_) regfree(&re_);
    valid_ = false;
  }
  regex_t* get() { return &re_; }
  const regex_t* get() const { return &re_; }
  void set_valid() { valid_ = true; }

 private:
  regex_t re_{};
  bool valid_ = false;
};

// The captures a match gives at most (whole match included).
constexpr int kRegexMaxCaptures = 142;

// The pattern with \d \D \s \S \w \W turned into bracket classes (inside a
// bracket expression \d \s \w add their class); other text unchanged.
str regex_translate(const str& pattern);

// Translates and compiles the pattern as an extended expression; on failure
// logs "Cannot understand this RegEx: %s, error is: %s" and returns false.
bool regex_compile(compiled_regex& out, const str& pattern, bool ignore_case);

// True on a match; `captures` then holds the whole match and the groups in
// order (at most kRegexMaxCaptures entries). Groups that took no part in
// the match are left out unless keep_failed_groups, which keeps them as
// empty entries so indexes stay put.
bool regex_exec_captures(const str& text, const compiled_regex& re, list<str>& captures,
                         bool keep_failed_groups = false);

// regex_compile and regex_exec_captures in one.
bool regex_match(const str& text, const str& pattern, bool ignore_case, list<str>& captures,
                 bool keep_failed_groups = false);

// Applies a substitution rule "s<d>pattern<d>replacement<d>flags" (the
// leading "s" may be left out: then the first byte is the delimiter). On a
// match the result is the replacement with \1, \2 ... (several digits) as
// the groups, \d as `domain` and "\" before any other byte as that byte;
// flag "i" ignores case. Empty when the pattern does not match or the rule
// is malformed.
void regex_substitute(str& out, const str& text, const str& rule, const str& domain);
str regex_substitute(const str& text, const str& rule, const str& domain);

// The template with each "$" and digits replaced by that capture (0 is the
// whole match); an index without an entry gives nothing.
str substitute_captures(const str& templ, const list<str>& captures);
