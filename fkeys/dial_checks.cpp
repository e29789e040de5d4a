// Syntax checks of Replaces values and request URIs. A cursor walks the
// text; every step checks the end first.

#include "fkeys/dial_checks.h"

#include <cstring>

#include "core/sip_uri.h"

namespace {

bool is_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// RFC 3261 token characters.
bool is_token_char(char c) { return is_alnum(c) || (c != 0 && std::strchr("-.!%*_+`'~", c) != nullptr); }

// RFC 3261 word characters (the Call-ID alphabet).
bool is_word_char(char c) {
  return is_token_char(c) || (c != 0 && std::strchr("()<>:\\\"/[]?{}", c) != nullptr);
}

// Host characters beyond the token ones: the colons and brackets of an
// IPv6 reference.
bool is_host_char(char c) { return is_token_char(c) || c == ':' || c == '[' || c == ']'; }

struct cursor {
  const str& text;
  int at = 0;

  bool done() const { return at >= text.length(); }
  char peek() const { return done() ? '\0' : text[at]; }
  void skip_blanks() {
    while (!done() && (text[at] == ' ' || text[at] == '\t')) ++at;
  }
  // One or more characters of the class.
  bool run(bool (*accept)(char)) {
    const int start = at;
    while (!done() && accept(text[at])) ++at;
    return at > start;
  }
  bool quoted_string() {
    if (peek() != '"') return false;
    for (++at; !done(); ++at) {
      const char c = text[at];
      if (c == '"') {
        ++at;
        return true;
      }
      if (c == '\\') ++at;  // the escaped character is taken whole
    }
    return false;
  }
};

// No byte below 0x20 other than tab, and no DEL: nothing that could end a
// header line or the message.
bool has_control(const str& text, bool allow_tab) {
  for (int i = 0; i < text.length(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && !(allow_tab && c == '\t')) || c == 0x7f) return true;
  }
  return false;
}

}  // namespace

bool is_replaces_value(const str& value) {
  if (value.empty() || has_control(value, true)) return false;
  cursor c{value};
  c.skip_blanks();
  if (!c.run(is_word_char)) return false;
  if (c.peek() == '@') {
    ++c.at;
    if (!c.run(is_word_char)) return false;
  }
  for (;;) {
    c.skip_blanks();
    if (c.done()) return true;
    if (c.peek() != ';') return false;
    ++c.at;
    c.skip_blanks();
    if (!c.run(is_token_char)) return false;
    c.skip_blanks();
    if (c.peek() != '=') continue;
    ++c.at;
    c.skip_blanks();
    if (c.peek() == '"' ? !c.quoted_string() : !c.run(is_host_char)) return false;
  }
}

bool is_request_uri(const str& uri) {
  if (uri.empty() || has_control(uri, false)) return false;
  for (int i = 0; i < uri.length(); ++i) {
    const char ch = uri[i];
    if (ch == ' ' || ch == '<' || ch == '>' || ch == '"') return false;
  }
  SipUri parsed;
  if (!parsed.Parse(uri) || parsed.GetScheme().empty()) return false;
  return parsed.IsTel() || !parsed.GetHost().empty();
}
