/*
 * Splits SIP header texts, URIs and parameter lists into their parts and builds such texts with
 * the quoting or escaping they need. A contact goes through split_name_addr to a display name, URI
 * and parameters; parse_sip_url breaks up the URI, and get_header_params picks named values from a
 * parameter text. party_display_and_url runs the first two steps and builds a display text and URL
 * from the parts. The URI and parameter readers give an empty string for a part they do not find,
 * and no function keeps state between calls.
 */
#include "core/sip_text.h"

#include <cstring>

#include "core/log.h"
#include "core/uri.h"

namespace {

// A set of byte values with a one-lookup test. Without the unsigned casts a byte from 0x80 up
// would give a negative index where char is signed.
struct char_class {
  bool bits[256] = {};
  constexpr explicit char_class(const char* members) {
    for (const char* p = members; *p; ++p) bits[static_cast<unsigned char>(*p)] = true;
  }
  bool has(char c) const { return bits[static_cast<unsigned char>(c)]; }
};

constexpr char_class kUserChars("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_.!~*'()&=+$,;?/");
constexpr char_class kPortChars("0123456789");
constexpr char_class kHostChars("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-");

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The same four bytes as in the blank lambdas below, which trim by offsets; the two have to stay
// equal.
const str kTrimSet(" \t\r\n");

// The SIP stack's log module (0), as its own lines are.
#define SIP_TEXT_LOG(level, ...)                                            \
  do {                                                                      \
    if (log_get_level(0) >= (level)) log_printf((level), 0, __VA_ARGS__); \
  } while (0)

// Reads the run of class characters from t[i], decoding %xx escapes (except
// %00); returns the index where it stopped.
int read_escaped(const str& t, int i, const char_class& cls, str& out) {
  const int n = t.length();
  const char* d = t.data();
  while (i < n) {
    // The run of plain class characters goes over in one piece; into an
    // empty result as a part of the text itself.
    int run = i;
    while (run < n && d[run] != '%' && cls.has(d[run])) ++run;
    if (run > i) {
      if (out.empty()) out = t.substr(i, run - i);
      else out.append(d + i, run - i);
      i = run;
      continue;
    }
    if (d[i] != '%' || i + 2 >= n) {
      if (d[i] == '%' && cls.has('%')) {
        out.append('%');
        ++i;
        continue;
      }
      break;
    }
    int hi = hex_value(d[i + 1]);
    int lo = hex_value(d[i + 2]);
    if (hi < 0 || lo < 0) break;
    // Decoded bytes are not checked against the class: "a%40b@h" has the user "a@b", as %40 does
    // not end the run. %00 stays as three characters, so no escape yields a NUL.
    if (hi == 0 && lo == 0) out.append(d + i, 3);
    else out.append(static_cast<char>(hi * 16 + lo));
    i += 3;
  }
  return i;
}

}  // namespace

// Moves b forward as each part is taken. "sip:bob:pw@h:5070;lr?x=1" gives "sip", "bob:pw", "h",
// "5070", "lr" and "x=1". The outputs are emptied before the text is read, so none of them may be
// the object passed as text.
void parse_sip_url(const str& text, str& scheme, str& user, str& host, str& port, str& params,
                   str& headers) {
  // Works on offsets into `text`; every part but the user is a substring of it.
  scheme = str();
  user = str();
  host = str();
  port = str();
  params = str();
  headers = str();
  const char* d = text.data();
  int b = 0, e = text.length();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  auto trim_range = [&](int& from, int& to) {
    while (from < to && blank(d[from])) ++from;
    while (to > from && blank(d[to - 1])) --to;
  };
  trim_range(b, e);
  if (b >= e) return;
  int i = b;
  while (i < e && is_letter(d[i])) ++i;
  if (i > b && i < e && d[i] == ':') {
    // A number after the colon makes "host:port" of anything but sip, sips and tel.
    const int ln = i - b;
    // Letters only: their 0x20 bit folds the case.
    auto letters_are = [&](const char* word) {
      for (int k = 0; k < ln; ++k)
        if ((d[b + k] | 0x20) != word[k]) return false;
      return true;
    };
    bool accept = (ln == 3 && (letters_are("sip") || letters_are("tel"))) || (ln == 4 && letters_are("sips"));
    if (!accept) {
      // Only the text up to the first ';' is tested, so "phone:5060;lr" is also read as host
      // "phone" and port "5060".
      const char* semi = static_cast<const char*>(std::memchr(d + i + 1, ';', static_cast<size_t>(e - i - 1)));
      const int f_end = semi != nullptr ? static_cast<int>(semi - d) : e;
      accept = !text.substr(i + 1, f_end - i - 1).is_number();
    }
    if (accept) {
      scheme = text.substr(b, ln);
      b = i + 1;
    }
  }
  i = b;
  if (std::memchr(d + b, '@', static_cast<size_t>(e - b)) != nullptr) {
    const str t = text.substr(b, e - b);
    int k = read_escaped(t, 0, kUserChars, user);
    // ':' is not in kUserChars, so the first read stops there. A second one reads the password,
    // which is joined to the user with its colon.
    if (k < t.length() && t[k] == ':') {
      user.append(':');
      k = read_escaped(t, k + 1, kUserChars, user);
    }
    if (k >= t.length() || t[k] != '@')
      SIP_TEXT_LOG(9, "TOOLS: didn't find @ while parsing this URL %s\n", text.c_str());
    i = b + k + 1;
  }
  // Host: up to ';', '?' or a ':' outside brackets.
  int start = i;
  // A flag, not a nesting count. In "[::1]:5060" the colons of the address are passed over; the
  // host is "[::1]" with its brackets and the port "5060".
  int depth = 0;
  while (i < e) {
    char c = d[i];
    if (c == '[') depth = 1;
    else if (c == ']') depth = 0;
    else if (c == ';' || c == '?' || (c == ':' && depth == 0)) break;
    ++i;
  }
  if (start < e) {
    int hb = start, he = i;
    trim_range(hb, he);
    host = text.substr(hb, he - hb);
  }
  // i can stand at e + 1 when the user part ran to the end of the text; the clamp keeps e - b from
  // going negative below.
  b = i < e ? i : e;
  trim_range(b, e);
  if (b < e && d[b] == ':') {
    ++b;
    trim_range(b, e);
    int j = b;
    while (j < e && kPortChars.has(d[j])) ++j;
    port = text.substr(b, j - b);
    b = j;
    trim_range(b, e);
  }
  // A '?' directly after host or port means there are no parameters, and the whole rest is header
  // text.
  if (b < e && d[b] == '?') {
    int hb = b + 1, he = e;
    trim_range(hb, he);
    headers = text.substr(hb, he - hb);
    return;
  }
  const char* q = b < e ? static_cast<const char*>(std::memchr(d + b, '?', static_cast<size_t>(e - b))) : nullptr;
  const int q_at = q != nullptr ? static_cast<int>(q - d) : -1;
  int pb = b, pe = q_at < 0 ? e : q_at;
  for (int k = pb; k < pe; ++k) {
    if (d[k] == '\r' || d[k] == '\n') {
      pe = k;
      break;
    }
  }
  // Takes off the leading ';' and stray ones at either end: ";lr;" becomes "lr". get_header_params
  // relies on this, as it stops at an empty piece.
  auto param_trim = [](char c) { return c == ';' || c == ' ' || c == '\t'; };
  while (pb < pe && param_trim(d[pb])) ++pb;
  while (pe > pb && param_trim(d[pe - 1])) --pe;
  params = text.substr(pb, pe - pb);
  if (q_at >= 0) headers = text.substr(q_at + 1, e - q_at - 1);
}

namespace {

// The display-name part shared by both name-address splitters. Returns the
// display result; `t` becomes the text after the display name.
bool split_display(str& t, str& display, bool empty_quoted_counts) {
  display = str();
  const int n = t.length();
  if (n > 0 && t[0] == '"') {
    str name;
    int i = 1;
    bool closed = false;
    int read = 0;
    // Without a backslash the name is the text between the quotes as it is.
    const char* d = t.data();
    const char* close = static_cast<const char*>(std::memchr(d + 1, '"', static_cast<size_t>(n - 1)));
    const int end = close != nullptr ? static_cast<int>(close - d) : n;
    // A backslash before the first quote found may mean that this quote is escaped, as in "a\"b".
    // Only then does the loop below decode the name byte by byte.
    if (std::memchr(d + 1, '\\', static_cast<size_t>(end - 1)) == nullptr) {
      name = t.substr(1, end - 1);
      read = end - 1;
      i = end;
      closed = close != nullptr;
    }
    while (i < n && !closed) {
      char c = t[i];
      if (c == '"') {
        closed = true;
        break;
      }
      if (c == '\\' && i + 1 < n) {
        name.append(t[i + 1]);
        i += 2;
      } else {
        name.append(c);
        ++i;
      }
      ++read;
    }
    display = name.utf8_substr(0, 50);
    if (closed) {
      t = t.substr(i + 1);
      // An empty pair of quotes counts as a display name only if the caller asks for it; the text
      // after the quotes is passed on either way.
      return empty_quoted_counts || read > 0;
    }
    return read > 0;
  }
  // "<sip:a@h>" gives true with an empty display, so the result does not promise a name.
  int lt = t.find('<', 0);
  if (lt >= 0) {
    display = t.substr(0, lt).trim(kTrimSet);
    t = t.substr(lt);
    return true;
  }
  return false;
}

str drop_one_semicolon(const str& text) {
  str p = text.trim(kTrimSet);
  if (!p.empty() && p[0] == ';') p = p.substr(1).trim(kTrimSet);
  return p;
}

}  // namespace

// Takes the display name off first, then reads a URI in angle brackets or a bare one. "Bob
// <sip:b@h;lr>;tag=5" gives "Bob", "sip:b@h;lr" and "tag=5": parameters inside the brackets belong
// to the URI. The result comes from split_display and does not tell whether a URI was found.
bool split_name_addr(const str& text, str& display, str& uri, str& params, bool keep_bare_uri,
                     bool contact_rules) {
  str t = text.trim(kTrimSet);
  uri = str();
  params = str();
  bool result = split_display(t, display, contact_rules);
  if (contact_rules) display = sip_unescape(display);
  t = t.trim(kTrimSet);
  if (!t.empty() && t[0] == '<') {
    int gt = t.find('>', 1);
    if (gt < 0) {
      SIP_TEXT_LOG(4, "Strange contact: %s\n", text.c_str());
      uri = t.substr(1);
    } else {
      uri = t.substr(1, gt - 1).trim(kTrimSet);
      params = drop_one_semicolon(t.substr(gt + 1));
    }
    return result;
  }
  // The caller gets the bare text uncut, its parameters included, and params stays empty.
  if (keep_bare_uri) {
    uri = t;
    return result;
  }
  // A bare URI: a Contact is cut at its first ";", a From or To only at a
  // ";" after the user part.
  int semi = -1;
  if (t.length() > 1) {
    if (contact_rules) {
      semi = t.find(';', 1);
    } else {
      // A ';' may be part of the user: "sip:a;x=1@h;tag=5" is cut before "tag=5". Under contact
      // rules the same text is cut after "sip:a".
      int at = t.find('@', 1);
      semi = at >= 0 ? t.find(';', at + 1) : -1;
    }
  }
  if (semi < 0) {
    uri = t;
  } else {
    uri = t.substr(0, semi).trim(kTrimSet);
    params = drop_one_semicolon(t.substr(semi + 1));
  }
  return result;
}

bool parse_contact(const str& text, str& display, str& uri, str& params, bool keep_bare_uri) {
  return split_name_addr(text, display, uri, params, keep_bare_uri, true);
}

// Counts pieces from 0 and returns the nth untrimmed, with its quotes: piece 1 of a;"b;c";d is
// "b;c", quotes included. An empty result means an empty piece or too few pieces.
str get_nth_param(const str& text, int n, char sep) {
  const char* p = text.data();
  const int len = text.length();
  // Only backslash, quote and separator matter; other bytes are skipped.
  bool special[256] = {};
  special[static_cast<unsigned char>('\\')] = true;
  special[static_cast<unsigned char>('"')] = true;
  special[static_cast<unsigned char>(sep)] = true;
  int index = 0;
  int start = 0;
  bool quoted = false;
  for (int i = 0; i < len; ++i) {
    while (i < len && !special[static_cast<unsigned char>(p[i])]) ++i;
    if (i >= len) break;
    char c = p[i];
    if (c == '\\') {
      // Steps over the escaped byte, so \" does not switch the quoted state and an escaped
      // separator does not split.
      ++i;
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && c == sep) {
      if (index == n) return text.substr(start, i - start);
      ++index;
      start = i + 1;
    }
  }
  if (index == n) return text.substr(start);
  return str();
}

// The first parameter with a value wins for each name. names and out need count entries, of which
// at most 8 are looked up. value must not be one of the out strings, since these are emptied while
// p still points into value.
void get_header_params(const str& value, const str* const* names, str* out, int count, char sep) {
  // One pass over the pieces (the same splitting as get_nth_param), on
  // offsets: only the values found become substrings.
  const char* p = value.data();
  const int len = value.length();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  // The bytes that matter while scanning: backslash, quote and separator.
  bool special[256] = {};
  special[static_cast<unsigned char>('\\')] = true;
  special[static_cast<unsigned char>('"')] = true;
  special[static_cast<unsigned char>(sep)] = true;
  constexpr int kMost = 8;
  bool found[kMost] = {};
  if (count > kMost) count = kMost;
  for (int k = 0; k < count; ++k) out[k] = str();
  int left = count;
  int start = 0;
  bool quoted = false;
  // i may reach len so that the end of the text closes the last piece as a separator would.
  for (int i = 0; i <= len && left > 0; ++i) {
    while (i < len && !special[static_cast<unsigned char>(p[i])]) ++i;
    if (i < len) {
      char c = p[i];
      if (c == '\\') {
        ++i;
        continue;
      }
      if (c == '"') {
        quoted = !quoted;
        continue;
      }
      if (quoted || c != sep) continue;
    }
    int b = start, e = i;
    start = i + 1;
    while (b < e && blank(p[b])) ++b;
    while (e > b && blank(p[e - 1])) --e;
    // An empty piece ends the search: in "a=1;;b=2" only a is found. The text must therefore not
    // begin with a separator.
    if (b == e) return;
    const char* eq = static_cast<const char*>(std::memchr(p + b, '=', static_cast<size_t>(e - b)));
    if (eq == nullptr) continue;
    const int at = static_cast<int>(eq - p);
    int kb = b, ke = at;
    while (kb < ke && blank(p[kb])) ++kb;
    while (ke > kb && blank(p[ke - 1])) --ke;
    int vb = at + 1, ve = e;
    while (vb < ve && blank(p[vb])) ++vb;
    // "name=" with nothing after it does not count as found, so a later piece of that name can
    // still supply the value.
    if (vb == ve) continue;
    for (int k = 0; k < count; ++k) {
      if (found[k] || !names[k]->equals(p + kb, ke - kb)) continue;
      found[k] = true;
      --left;
      if (p[vb] == '"') {
        if (ve - vb < 2 || p[ve - 1] != '"') {
          str v = value.substr(vb, ve - vb);
          SIP_TEXT_LOG(4, "SIP: missing 2nd quote at the end while parsing parameter: %s\n", v.c_str());
        }
        out[k] = ve - vb >= 2 ? value.substr(vb + 1, ve - vb - 2) : str();
      } else {
        out[k] = value.substr(vb, ve - vb);
      }
    }
  }
}

str get_header_param(const str& value, const str& name, char sep) {
  const str* names[1] = {&name};
  str out;
  get_header_params(value, names, &out, 1, sep);
  return out;
}

// Puts isup and postd first in the order they came, then the others, the host and finally user.
// "user=phone;a=1;postd=2" with host "h" gives "postd=2;a=1@h;user=phone". The host is added only
// when there is a parameter other than user.
str order_telephone_params(const str& params, const str& host) {
  list<str> first, others;
  str user;
  for (const str& item : params.tokenize(";", str(), true)) {
    str name = item.field(0, '=').trim(kTrimSet);
    if (name == "user") user = item;
    else if (name == "isup" || name == "postd") first.push_back(item);
    else others.push_back(item);
  }
  for (const str& item : others) first.push_back(item);
  str out = str::join(first, ";");
  if (!out.empty() && !host.empty()) out += str("@") + host;
  if (!user.empty()) out = out.empty() ? user : out + ";" + user;
  return out;
}

// Skips to the first blank, then to the first ';': "SIP/2.0/UDP h:5060;branch=z" leaves "branch=z"
// for get_header_param.
str get_via_param(const str& via, const str& name) {
  str rest = via.trim(kTrimSet);
  int blank = rest.find_first_of(" \t");
  rest = blank < 0 ? str() : rest.substr(blank + 1);
  int semi = rest.find(';', 0);
  if (semi < 0) return str();
  return get_header_param(rest.substr(semi + 1), name, ';');
}

// Each round takes one pair off the front of t, so the loop ends; what remains without an '=' is
// dropped. Quoted values lose quotes and backslashes, while unquoted ones run to the next comma
// and are cut out as they stand.
list<name_value> parse_name_value_list(const str& text) {
  list<name_value> out;
  str t = text;
  for (;;) {
    int eq = t.length() > 1 ? t.find('=', 1) : -1;
    if (t.empty() || eq < 0) break;
    str name = t.substr(0, eq).trim(kTrimSet);
    int i = eq + 1;
    const int n = t.length();
    while (i < n && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n')) ++i;
    str value;
    if (i < n && t[i] == '"') {
      ++i;
      while (i < n && t[i] != '"') {
        if (t[i] == '\\' && i + 1 < n) ++i;
        value.append(t[i]);
        ++i;
      }
      i += 2;  // the closing quote and the separator after it
    } else {
      int s = i;
      while (i < n && t[i] != ',') {
        if (t[i] == '\\' && i + 1 < n) ++i;
        ++i;
      }
      value = t.substr(s, i - s);
    }
    out.push_back(name_value(name, value));
    t = t.substr(i).trim(kTrimSet);
    // Drops the comma after an unquoted value, or one that a blank parts from the closing quote,
    // where the step of 2 took the quote and the blank.
    if (!t.empty() && t[0] == ',') t = t.substr(1).trim(kTrimSet);
  }
  return out;
}

str get_digest_param(const str& text, const str& name) {
  list<name_value> pairs = parse_name_value_list(text);
  for (const name_value& nv : pairs)
    if (nv.name == name) return nv.value;
  return str();
}

// Copies whatever is not a full escape: "50%" and "%4z" stay as they are, and "a%20b" gives "a b".
// %00 also stays, so decoding adds no NUL.
str sip_unescape(const str& text) {
  const int n = text.length();
  if (text.find('%', 0) < 0) return text;
  str out;
  for (int i = 0; i < n; ++i) {
    char c = text[i];
    if (c == '%' && i + 2 < n) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0 && (hi | lo) != 0) {
        out.append(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.append(c);
  }
  return out;
}

// Appends a"b as "a\"b". Bytes from 0x80 up pass unchanged, which keeps UTF-8 whole. out must not
// be the same object as text, as d points into text while out grows.
void append_quoted(str& out, const str& text) {
  const char* d = text.data();
  const int n = text.length();
  out.reserve(n + 2);
  out.append('"');
  // Runs of plain bytes go over in one piece.
  int run = 0;
  for (int i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(d[i]);
    bool plain = c == '\t' || c == ' ' || (c >= '!' && c <= '~' && c != '"' && c != '\\') || c >= 0x80;
    if (plain) continue;
    if (i > run) out.append(d + run, i - run);
    run = i + 1;
    // CR, LF and NUL cannot stand in a header, not even as quoted pairs.
    if (c == '\r' || c == '\n' || c == '\0') continue;
    out.append('\\');
    out.append(static_cast<char>(c));
  }
  if (n > run) out.append(d + run, n - run);
  out.append('"');
}

str quote_string(const str& text) {
  str out;
  append_quoted(out, text);
  return out;
}

// A blank, 0x20, gives kHex[2] and kHex[0], so "%20". '%' has no special treatment: unless keep
// holds it, text that is already escaped is escaped again.
str escape_outside(const str& text, const char* keep, bool keep_placeholders) {
  static const char kHex[] = "0123456789ABCDEF";
  static const str kPlaceholder("{x-qelt-");
  bool allowed[256] = {};
  for (const char* k = keep; *k; ++k) allowed[static_cast<unsigned char>(*k)] = true;
  str out;
  const int n = text.length();
  for (int i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A placeholder is copied through its '}' whatever bytes it holds. Without a '}' just the '{'
    // is copied and the rest is treated as ordinary text.
    if (keep_placeholders && c == '{' && text.matches_at(kPlaceholder, i, false)) {
      int close = text.find('}', i);
      if (close >= 0) {
        out.append(text.substr(i, close - i + 1));
        i = close;
      } else {
        out.append('{');
      }
      continue;
    }
    if (allowed[c]) {
      out.append(static_cast<char>(c));
    } else {
      out.append('%');
      out.append(kHex[c >> 4]);
      out.append(kHex[c & 15]);
    }
  }
  return out;
}

// '&' and '=' are not kept, as they would read as header separators within the URI.
str url_escape_header(const str& text) {
  return escape_outside(text, "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_.!~*'()[]/?:+$",
                        false);
}

// Empty text passes; "h:5060" and a bracketed IPv6 address do not.
bool is_host_text(const str& text) {
  for (int i = 0; i < text.length(); ++i)
    if (!kHostChars.has(text[i])) return false;
  return true;
}

// Unlike order_telephone_params this one sorts: "b=2;user=phone;a=1;isup=3" with host "h" gives
// "isup=3;a=1;b=2@h;user=phone". Of several isup, postd or user pieces the last one is kept.
str canonical_tel_params(const str& params, const str& host) {
  str t = params.trim(str("; "));
  list<str> sorted;
  str user, isup, postd;
  // Pieces at ';' outside double quotes.
  list<str> pieces;
  {
    int start = 0;
    bool quoted = false;
    for (int i = 0; i <= t.length(); ++i) {
      if (i < t.length()) {
        if (t[i] == '"') quoted = !quoted;
        if (quoted || t[i] != ';') continue;
      }
      if (i > start) pieces.push_back(t.substr(start, i - start));
      start = i + 1;
    }
  }
  for (const str& piece : pieces) {
    int eq = piece.find('=', 0);
    str name = eq < 0 ? piece : piece.substr(0, eq);
    if (name == "user") {
      user = piece;
    } else if (name == "isup") {
      isup = piece;
    } else if (name == "postd") {
      postd = piece;
    } else {
      // An insertion sort: the piece goes before the first greater entry, so equal ones keep their
      // order.
      auto it = sorted.begin();
      while (it.valid() && !str::less_nocase(piece, *it)) ++it;
      sorted.insert(it, piece);
    }
  }
  // Both go to the front, so isup is pushed last to end up before postd.
  if (!postd.empty()) sorted.push_front(postd);
  if (!isup.empty()) sorted.push_front(isup);
  str out = str::join(sorted, str(";"));
  if (!host.empty() && !out.empty()) {
    out.append('@');
    out.append(host);
  }
  if (!user.empty()) {
    if (!out.empty()) out.append(';');
    out.append(user);
  }
  return out;
}

static str display_of(const str& name, const str& uri) {
  const str unescaped = name.empty() ? str() : sip_unescape(name);
  str display;
  display.reserve(unescaped.length() + 1 + uri.length() + 2);
  if (!name.empty()) {
    display.append(unescaped);
    display.append(' ');
  }
  display.append('<');
  display.append(uri);
  display.append('>');
  return display;
}

str party_display(const str& text) {
  str name, uri, params;
  parse_contact(text, name, uri, params, false);
  return display_of(name, uri);
}

// The display holds the URI as it was written, while the URL is built from parsed parts: its
// scheme is sip whatever the text had, and the user is passed on with its escapes decoded.
void party_display_and_url(const str& text, str& display, str& url) {
  str name, uri, params;
  parse_contact(text, name, uri, params, false);
  str scheme, user, host, port, uparams, headers;
  parse_sip_url(uri, scheme, user, host, port, uparams, headers);
  display = display_of(name, uri);
  url = make_sip_url(str("sip"), user, host, port, uparams, headers);
}

// The port stays "5060" unless a ':' comes before any ',', ';' or '>': "h;x" gives host "h" and
// the default.
void split_host_port_default(const str& text, str& host, str& port) {
  port = str("5060");
  for (int i = 0; i < text.length(); ++i) {
    char c = text[i];
    if (c == ',' || c == ';' || c == '>') {
      host = text.substr(0, i);
      return;
    }
    if (c == ':') {
      host = text.substr(0, i);
      port = text.substr(i + 1);
      return;
    }
  }
  host = text;
}

// Searches the URI's parameters only, not the headers after '?'. A parameter without a value gives
// the same empty result as a missing one.
str get_uri_param(const str& uri, const str& name) {
  str scheme, user, host, port, params, headers;
  parse_sip_url(uri, scheme, user, host, port, params, headers);
  return get_header_param(params, name, ';');
}
