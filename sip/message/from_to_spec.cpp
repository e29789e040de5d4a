#include "sip/message/from_to_spec.h"

#include <cstring>

#include "core/encode.h"
#include "core/log.h"
#include "sip/base/sip_tools.h"

namespace {

const str kTrimSet(" \t\r\n");

// Appends the bytes of a text (into the buffer out already has, where
// str::append would share an empty out's buffer with the text).
// RFC 3261 token characters: letters, digits and -.!%*_+`'~, as a table.
// Constant-initialised, so that it is ready for name-addresses parsed
// during other files' static initialisation.
struct token_table {
  bool bits[256] = {};
  constexpr token_table() {
    for (int c = 'a'; c <= 'z'; ++c) bits[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) bits[c] = true;
    for (int c = '0'; c <= '9'; ++c) bits[c] = true;
    for (const char* p = "-.!%*_+`'~"; *p; ++p) bits[static_cast<unsigned char>(*p)] = true;
  }
};
constexpr token_table kTokenChars;

inline bool is_token_char(char c) { return kTokenChars.bits[static_cast<unsigned char>(c)]; }

bool is_lws(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void store_param(from_to_spec& f, const str& name, const str& value) {
  if (!name.empty()) f.set_param(name, value);
}

// The parameter text after the URI, read as RFC 3261 generic-params.
void read_params(from_to_spec& f, const str& p) {
  enum { kBefore, kName, kAfterName, kAfterEq, kToken, kQuoted, kSkip } st = kBefore;
  const int n = p.length();
  const char* d = p.data();
  int name_start = 0;
  int value_start = 0;
  str name;
  str quoted;
  int i = 0;
  while (i < n) {
    char c = d[i];
    switch (st) {
      case kBefore:
        if (is_token_char(c)) {
          name_start = i;
          st = kName;
        }
        ++i;
        break;
      case kName:
        if (is_token_char(c)) {
          ++i;
          break;
        }
        name = p.substr(name_start, i - name_start);
        if (c == '=') st = kAfterEq;
        else if (c == ';') {
          store_param(f, name, str());
          st = kBefore;
        } else st = kAfterName;
        ++i;
        break;
      case kAfterName:
        if (c == '=') st = kAfterEq;
        else if (c == ';') {
          store_param(f, name, str());
          st = kBefore;
        }
        ++i;
        break;
      case kAfterEq:
        if (is_lws(c)) {
          ++i;
        } else if (c == '"') {
          value_start = i;
          quoted = str("\"");
          st = kQuoted;
          ++i;
        } else {
          value_start = i;
          st = kToken;
        }
        break;
      case kToken:
        if (is_token_char(c)) {
          ++i;
        } else {
          store_param(f, name, p.substr(value_start, i - value_start));
          st = kSkip;
        }
        break;
      case kQuoted:
        // The value keeps its wire form, quoted pairs included, so that it
        // is written back as it came.
        if (c == '\\' && i + 1 < n) {
          quoted.append(c);
          quoted.append(d[i + 1]);
          i += 2;
        } else if (c == '"') {
          quoted.append('"');
          store_param(f, name, quoted);
          st = kSkip;
          ++i;
        } else {
          if (c != '\\') quoted.append(c);  // a backslash at the very end escapes nothing
          ++i;
        }
        break;
      case kSkip:
        if (c == ';') st = kBefore;
        ++i;
        break;
    }
  }
  switch (st) {
    case kName:
      store_param(f, p.substr(name_start), str());
      break;
    case kAfterName:
    case kAfterEq:
      store_param(f, name, str());
      break;
    case kToken:
      store_param(f, name, p.substr(value_start));
      break;
    case kQuoted:
      // An unterminated quoted value is closed, so that what follows it
      // when written again (the tag) is not read as part of it.
      quoted.append('"');
      store_param(f, name, quoted);
      break;
    default:
      break;
  }
}

void append_params(str& out, const from_to_spec& f) {
  for (const name_value& nv : f.params) {
    out.append(';');
    out.append(nv.name);
    if (!nv.value.empty()) {
      out.append('=');
      out.append(nv.value);
    }
  }
  if (!f.tag.empty()) {
    out.append(";tag=", 5);
    out.append(f.tag);
  }
}

// scheme ":" [user "@"] host; "sip" when there is no scheme. A part of the
// URI text when the URI has those bytes in one run (no escape in the user),
// else a text of its own.
str address_of(const str& uri, const str& scheme, const str& user, const str& host) {
  const int sn = scheme.length(), un = user.length(), hn = host.length();
  const int n = sn + 1 + (un > 0 ? un + 1 : 0) + hn;
  if (sn > 0 && hn > 0) {
    const char* b = scheme.data();
    const char* u = uri.data();
    if (b >= u && b + n <= u + uri.length() && host.data() == b + n - hn && b[sn] == ':' &&
        (un == 0 || (std::memcmp(b + sn + 1, user.data(), static_cast<size_t>(un)) == 0 && b[sn + 1 + un] == '@')))
      return uri.substr(static_cast<int>(b - u), n);
  }
  str out;
  out.reserve((sn == 0 ? 3 : sn) + 1 + (un > 0 ? un + 1 : 0) + hn);
  if (sn == 0) out.append("sip", 3);
  else out.append(scheme.data(), sn);
  out.append(':');
  if (un > 0) {
    out.append(user.data(), un);
    out.append('@');
  }
  out.append(host.data(), hn);
  return out;
}

}  // namespace

bool from_to_spec::parse(const str& text, str& display_out, str& uri_out, str& params_out,
                         bool keep_bare_uri) {
  return split_name_addr(text, display_out, uri_out, params_out, keep_bare_uri, false);
}

from_to_spec& from_to_spec::operator=(const str& value) {
  clear();
  if (value.empty()) return *this;
  text = value;
  str param_text;
  name_addr_form = parse(value, display, uri, param_text, false) ? 1 : 0;
  str scheme, user, host, port, uparams, headers;
  parse_sip_url(uri, scheme, user, host, port, uparams, headers);
  address = address_of(uri, scheme, user, host);
  if (uri.empty()) SIP_LOG(7, "SIP: using from_to_spec assign-oparator (=) with no URL on right side\n");
  read_params(*this, param_text);
  return *this;
}

str from_to_spec::to_string(display_name_coding names) const {
  if (uri.length() == 1 && uri[0] == '*') return uri;
  // Room for the usual text (quotes, brackets and separators included), so
  // that it is not regrown piece by piece.
  int room = display.length() + uri.length() + 8 + (tag.empty() ? 0 : tag.length() + 5);
  for (const name_value& nv : params) room += nv.name.length() + nv.value.length() + 2;
  str out;
  out.reserve(room);
  append_to(out, names);
  return out;
}

void from_to_spec::append_to(str& out, display_name_coding names) const {
  if (uri.length() == 1 && uri[0] == '*') {
    out.append(uri);
    return;
  }
  if (!display.empty()) {
    // Off, the name is written as a quoted string: its quotes and
    // backslashes escaped, so that it reads back as it is.
    if (names == display_name_coding::encoded) {
      out.append('"');
      out.append(encode_display_name(display, true));
      out.append('"');
    } else {
      append_quoted(out, display);
    }
    out.append(' ');
  }
  if (!uri.empty()) {
    out.append('<');
    // A quoted URI goes in without its quotes; an empty pair stays, as
    // "<>" would read back as no URI at all.
    if (uri.length() > 2 && uri[0] == '"' && uri[uri.length() - 1] == '"')
      out.append(uri.data() + 1, uri.length() - 2);
    else
      out.append(uri);
    out.append('>');
  }
  append_params(out, *this);
}

namespace {

// A name-address written bare: as assigned bare, without a display name,
// and with no URI parameter part (";" after the host), which needs brackets.
// A bare text reads back as it is written only where the reader cuts it:
// at the first ";" after a user part ("@" past the first byte; without
// one the parameters would be read as part of the URI); and without a
// leading quote or any "<", which the reader takes for a display name.
bool written_bare(const from_to_spec& f) {
  if (f.name_addr_form != 0 || !f.display.empty()) return false;
  if (!f.uri.empty() && f.uri[0] == '"') return false;
  const int at = f.uri.length() > 1 ? f.uri.find('@', 1) : -1;
  if (at < 0 && (!f.params.empty() || !f.tag.empty())) return false;
  if (f.tag.find('<') >= 0) return false;
  for (const name_value& nv : f.params)
    if (nv.value.find('<') >= 0) return false;
  return f.uri.find(';', at < 0 ? 0 : at) < 0;
}

}  // namespace

str from_to_spec::content(display_name_coding names) const {
  if (written_bare(*this)) {
    if (uri.empty()) SIP_LOG(7, "SIP: using from_to_spec::content() but no URL set\n");
    str out = uri;
    append_params(out, *this);
    return out;
  }
  return to_string(names);
}

void from_to_spec::append_content_to(str& out, display_name_coding names) const {
  if (!written_bare(*this)) {
    append_to(out, names);
    return;
  }
  if (uri.empty()) SIP_LOG(7, "SIP: using from_to_spec::content() but no URL set\n");
  out.append(uri);
  append_params(out, *this);
}

void from_to_spec::normalize(display_name_coding names) {
  if (uri.empty()) text = str();
  else if (display.empty() && params.empty() && tag.empty()) text = uri;
  else text = to_string(names);
}

void from_to_spec::clear() {
  text = str();
  display = str();
  uri = str();
  tag = str();
  params.clear();
}

void from_to_spec::remove_tag(display_name_coding names) {
  tag = str();
  normalize(names);
}

void from_to_spec::set_param(const str& name, const str& value) {
  if (name == "tag") tag = value;
  else params.push_back(name_value(name, value));
}

str from_to_spec::get_param(const str& name) const {
  for (const name_value& nv : params)
    if (nv.name == name) return nv.value;
  return str();
}

void from_to_spec::remove_param(const str& name, display_name_coding names) {
  for (auto it = params.begin(); it.valid(); ++it) {
    if (it->name == name) {
      params.erase(it);
      normalize(names);
      return;
    }
  }
}
