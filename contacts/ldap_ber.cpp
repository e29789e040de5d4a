/*
 * Builds LDAP messages from the inside out: contents are encoded first, and ber_element then puts
 * the tag and length in front, so no length needs patching later. The filter encoder walks a
 * template such as (|(cn=%)(sn=%)), recursing into operator groups and filling the typed text into
 * the items. The functions keep no state, so the caller supplies message ids and settings.
 */
#include "contacts/ldap_ber.h"

namespace {

// Reading past the end gives 0, which lets the length functions look at a text shorter than two
// octets; the index must not be negative.
unsigned char octet(const str& s, int i) { return i < s.length() ? static_cast<unsigned char>(s.data()[i]) : 0; }

str big_endian(unsigned value, int octets) {
  str out;
  for (int i = octets - 1; i >= 0; --i) out.append(static_cast<char>(value >> (8 * i) & 0xff));
  return out;
}

bool is_operator(char c) { return c == '&' || c == '|' || c == '!' || c == '='; }

unsigned char operator_tag(char c) {
  switch (c) {
    case '&': return 0xa0;
    case '|': return 0xa1;
    case '!': return 0xa2;
    default: return 0xa3;
  }
}

// Shortest prefix in which parentheses balance; empty when they never do.
str balanced_prefix(const str& s) {
  // For "(a=1)(b=2)" the depth returns to 0 at the first ")", so the answer is "(a=1)".
  int depth = 0;
  for (int i = 0; i < s.length(); ++i) {
    if (s[i] == '(') ++depth;
    else if (s[i] == ')' && --depth == 0) return s.left(i + 1);
  }
  return str();
}

// Encodes one attribute item; sets `literal` when it was an equality match
// with the template's own value.
str encode_item(const str& attr, const str& value, const str& text, int kind, bool& literal) {
  literal = false;
  const str a = ber_element(0x04, attr);
  // "%" stands for the whole text, "^" for its first character and "$" for the rest; what precedes
  // the mark is kept, what follows it is dropped. With "Smith" they give "Smith", "S" and "mith".
  const bool placeholder = value.find('%') >= 0 || value.find('^') >= 0 || value.find('$') >= 0;
  if (placeholder && text != "*") {
    str w;
    str prefix;
    int p = value.find('%');
    if (p >= 0) {
      if (p > 0) prefix = value.left(p);
      w = prefix + text;
    }
    p = value.find('^');
    if (p >= 0) {
      if (p > 0) prefix = value.left(p);
      w = prefix + text.left(1);
    }
    p = value.find('$');
    if (p >= 0) {
      if (p > 0) prefix = value.left(p);
      w = prefix + text.substr(1);
    }
    // Kind 2 wraps the value as the initial part of a substrings filter, so "Smi" also matches
    // "Smith".
    if (kind == 2) return ber_element(0xa4, a + ber_element(0x30, ber_element(0x80, w)));
    return ber_element(0xa3, a + ber_element(0x04, w));
  }
  // A presence test matches any entry that has the attribute; a typed "*" forces it even for an
  // item with a placeholder.
  if (value.left(1) == "*" || text == "*") return ber_element(0x87, attr);
  literal = true;
  return ber_element(0xa3, a + ber_element(0x04, value));
}

}  // namespace

str ber_length(const str& content) {
  const unsigned n = static_cast<unsigned>(content.length());
  // Up to 127 the length is its own octet; above that, a count of octets comes first: 200 becomes
  // 81 c8 and 300 becomes 82 01 2c.
  if (n < 128) return str(static_cast<char>(n), 1);
  int octets = n < 256 ? 1 : n < 65536 ? 2 : n < 16777216 ? 3 : 4;
  return str(static_cast<char>(0x80 | octets), 1) + big_endian(n, octets);
}

int ber_length_octets(const str& element) {
  unsigned char second = octet(element, 1);
  return (second & 0x80) == 0 ? 1 : (second & 0x0f) + 1;
}

unsigned ber_content_length(const str& element) {
  unsigned char second = octet(element, 1);
  if ((second & 0x80) == 0) return second;
  int k = second & 0x0f;
  // More than four octets would overflow the result, and a count of 0 is the indefinite form.
  if (k < 1 || k > 4 || element.length() < 2 + k) return 0;
  unsigned n = 0;
  for (int i = 0; i < k; ++i) n = n << 8 | octet(element, 2 + i);
  return n;
}

// An INTEGER is signed, so 128 takes two octets, 00 80; a lone 80 would read as -128.
int ber_int_length(unsigned id) { return id < 0x80 ? 1 : id < 0x8000 ? 2 : id < 0x800000 ? 3 : 4; }

str ber_element(unsigned char tag, const str& content) {
  return str(static_cast<char>(tag), 1) + ber_length(content) + content;
}

str ber_message_id(unsigned id) { return ber_element(0x02, big_endian(id, ber_int_length(id))); }

str ldap_bind_request(unsigned id, const str& name, const str& password) {
  // Protocol version 3, the name, then the password as simple authentication under context tag 0.
  str op = str("\x02\x01\x03", 3) + ber_element(0x04, name) + ber_element(0x80, password);
  return ber_element(0x30, ber_message_id(id) + ber_element(0x60, op));
}

str ldap_unbind_request(unsigned id) { return ber_element(0x30, ber_message_id(id) + str("\x42\x00", 2)); }

str ldap_search_request(unsigned id, const str& base, const str& max_hits, const str& filter,
                        const list<str>& attributes) {
  // The limit in two octets; from 32768 up a leading zero octet keeps it
  // from being read as a negative INTEGER.
  const unsigned limit = max_hits.empty() ? 50u : static_cast<unsigned>(max_hits.to_int(0)) % 65536u;
  const int octets = limit < 0x8000 ? 2 : 3;
  str attrs;
  for (const str& a : attributes) attrs += ber_element(0x04, a);
  // The scope is the whole subtree and aliases are not followed. After the size limit come no time
  // limit and typesOnly false, so the server returns values along with the names.
  str op = ber_element(0x04, base) + str("\x0a\x01\x02\x0a\x01\x00", 6) + ber_element(0x02, big_endian(limit, octets)) +
           str("\x02\x01\x00\x01\x01\x00", 6) + filter + ber_element(0x30, attrs);
  return ber_element(0x30, ber_message_id(id) + ber_element(0x63, op));
}

str ldap_starttls_request(unsigned id) {
  return ber_element(0x30, ber_message_id(id) + ber_element(0x77, ber_element(0x80, str("1.3.6.1.4.1.1466.20037"))));
}

str ldap_encode_filter(const str& templ, const str& text, int kind) {
  if (templ.left(1) != "(") return str();
  unsigned char op = 0;
  // Without an operator the group is scanned from its own "(".
  str scan = templ;
  if (templ.length() > 1 && is_operator(templ[1])) {
    op = operator_tag(templ[1]);
    scan = templ.substr(2);
  }
  str result;
  bool closed = false;
  while (!scan.empty()) {
    const char c = scan[0];
    if (c == '(' && scan.length() > 1 && is_operator(scan[1])) {
      // The nested group is cut out whole, so its own ")" is not taken for the end of this one.
      str group = balanced_prefix(scan);
      if (group.empty()) break;
      result += ldap_encode_filter(group, text, kind);
      scan = scan.substr(group.length());
    } else if (c == '(') {
      str body = scan.substr(1);
      str attr, rest;
      body.split_at(str("="), attr, rest);
      attr = attr.field(0, '=', false, true);
      str value = rest.field(0, ')', false, true);
      if (rest.left(1) == ")") value = str();
      bool literal = false;
      result += encode_item(attr, value, text, kind, literal);
      if (literal) {
        // A literal item is skipped through its ")", since its value may be longer than one
        // character.
        int close = scan.find(')');
        scan = close >= 0 ? scan.substr(close + 1) : str();
      } else {
        int v = 1 + attr.length() + 1;  // past "(", the attribute and "="
        int at = scan.find('=');
        if (at >= 0) v = at + 1;
        // Skips one character of the value as well; the loop drops the remainder up to the next
        // "(" one by one, and the ")" on the way sets closed.
        scan = scan.substr(v + 1);
      }
    } else {
      if (c == ')') closed = true;
      scan = scan.substr(1);
    }
  }
  if (op != 0 && closed) return ber_element(op, result);
  return result;
}

str t9_key_letters(char c) {
  static const char* const groups[] = {"abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz",
                                       "ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ", ".+-"};
  if (c == 0) return str();
  for (const char* g : groups)
    for (const char* p = g; *p; ++p)
      if (*p == c) return str(g);
  return str();
}

list<str> t9_expand(const str& text) {
  list<str> words;
  // Six keys of at most four letters limit the result to 4096 words.
  const int n = text.length() < 6 ? text.length() : 6;
  for (int i = 0; i < n; ++i) {
    const str g = t9_key_letters(text[i]);
    if (g.empty()) continue;  // a key without letters adds nothing to the words
    if (words.empty()) {
      for (int k = 0; k < g.length(); ++k) words.push_back(str(g[k], 1));
      continue;
    }
    // The words so far stay one run behind the ones put in front of them.
    const int before = words.count();
    // The walk starts at the old front, so words pushed before it are not visited again. For "ad",
    // the words a, b, c become nine, from cf to cd.
    auto it = words.begin();
    for (int w = 0; w < before; ++w, ++it) {
      const str word = *it;
      for (int k = 1; k < g.length(); ++k) words.push_front(word + str(g[k], 1));
      *it = word + str(g[0], 1);
    }
  }
  return words;
}

bool ldap_is_number(const str& text) {
  // An empty text passes as a number, so callers must test for it separately.
  for (int i = 0; i < text.length(); ++i)
    if (!((text[i] >= '0' && text[i] <= '9') || text[i] == '+')) return false;
  return true;
}

str ldap_clean_number(const str& value) {
  // A SIP address would lose its letters below; a number such as "+49 (30) 12" becomes "+493012".
  if (value.left(4) == "sip:") return value;
  str out;
  for (int i = 0; i < value.length(); ++i)
    if ((value[i] >= '0' && value[i] <= '9') || value[i] == '+') out.append(value[i]);
  return out;
}

list<str> ldap_attribute_names(const str& setting) {
  return setting.tokenize(str(" \t\r\n"), str(), true);
}
