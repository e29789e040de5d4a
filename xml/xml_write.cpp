// Escaping and decoding of text and attribute values, the serialiser and
// the namespace prefix operations.

#include <cstdint>

#include "core/log.h"
#include "xml/xml_tree.h"

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

bool is_octal(unsigned char c) { return c >= '0' && c <= '7'; }
bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// A code point that a numeric reference may stand for here.
bool is_usable_code_point(uint64_t cp) {
  return cp != 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// Decodes the UTF-8 sequence at d[i]; 0 when it is cut off, has a byte
// that is no continuation byte, or stands for no usable code point.
int utf8_sequence(const unsigned char* d, int n, int i, uint32_t& cp) {
  unsigned char b0 = d[i];
  int len;
  if (b0 >= 0xC0 && b0 <= 0xDF) {
    len = 2;
    cp = b0 - 0xC0;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 - 0xE0;
  } else if (b0 >= 0xF0 && b0 <= 0xF7) {
    len = 4;
    cp = b0 - 0xF0;
  } else {
    return 0;
  }
  if (i + len > n) return 0;
  for (int k = 1; k < len; ++k) {
    if (!is_continuation(d[i + k])) return 0;
    cp = cp * 64 + (d[i + k] - 0x80);
  }
  return is_usable_code_point(cp) ? len : 0;
}

void append_reference(str& out, uint32_t number) {
  char digits[16];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  out.append("&#", 2);
  while (len > 0) out.append(digits[--len]);
  out.append(';');
}

// XML 1.0 Char: no reference to anything else is well-formed, so such a
// character is dropped instead of written.
bool is_xml_char(uint32_t cp) {
  if (cp < 0x20) return cp == '\t' || cp == '\n' || cp == '\r';
  return !(cp >= 0xD800 && cp <= 0xDFFF) && cp != 0xFFFE && cp != 0xFFFF && cp <= 0x10FFFF;
}

void append_utf8(str& out, uint32_t cp) {
  if (cp < 0x80) {
    out.append(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.append(static_cast<char>(0xC0 | (cp >> 6)));
    out.append(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.append(static_cast<char>(0xE0 | (cp >> 12)));
    out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.append(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.append(static_cast<char>(0xF0 | (cp >> 18)));
    out.append(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.append(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The decimal number of a reference: blanks and tabs, an optional "+",
// digits up to the first other byte; 0 without digits. Large numbers stay
// large (no wrap-around).
uint64_t reference_decimal(const char* d, int n) {
  int i = 0;
  while (i < n && (d[i] == ' ' || d[i] == '\t')) ++i;
  if (i < n && d[i] == '+') ++i;
  uint64_t v = 0;
  for (; i < n && d[i] >= '0' && d[i] <= '9'; ++i) {
    v = v * 10 + static_cast<uint64_t>(d[i] - '0');
    if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull + 1;
  }
  return v;
}

// The hexadecimal number of a reference; 0 when any byte is no hex digit.
uint64_t reference_hex(const char* d, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) {
    char c = d[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return 0;
    v = v * 16 + static_cast<uint64_t>(digit);
    if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull + 1;
  }
  return v;
}

bool name_is(const char* d, int n, const char* entity) {
  int len = 0;
  while (entity[len] != 0) ++len;
  if (n != len) return false;
  for (int i = 0; i < n; ++i) {
    char c = d[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != entity[i]) return false;
  }
  return true;
}

// The next line of `s` from `pos` without its line end (CR, LF, CR LF or
// LF CR); `pos` moves past the line end.
str next_line(const str& s, int& pos) {
  const char* d = s.data();
  int n = s.length();
  int start = pos;
  int i = pos;
  while (i < n && d[i] != '\r' && d[i] != '\n') ++i;
  str line = s.substr(start, i - start);
  if (i < n) {
    char end = d[i++];
    if (i < n && (d[i] == '\r' || d[i] == '\n') && d[i] != end) ++i;
  }
  pos = i;
  return line;
}

}  // namespace

str xml_escape(const str& text, bool attribute_mode, bool one_byte, bool keep_quotes) {
  const unsigned char* d = reinterpret_cast<const unsigned char*>(text.data());
  int n = text.length();
  str out;
  int run = 0;  // start of the bytes not yet copied
  for (int i = 0; i < n; ++i) {
    unsigned char c = d[i];
    const char* entity = nullptr;
    if (c == '\'') {
      if (keep_quotes) continue;
      entity = "&apos;";
    } else if (c == '"') {
      if (keep_quotes) continue;
      entity = "&quot;";
    } else if (c == '&') {
      entity = "&amp;";
    } else if (c == '<') {
      entity = "&lt;";
    } else if (c == '>') {
      entity = "&gt;";
    } else if (c >= 0x20 && c <= 0x7E && c != '\\') {
      continue;
    } else if (!attribute_mode && (c == '\t' || c == '\n' || c == '\r' || c == '\\')) {
      continue;
    }
    out.append(text.data() + run, i - run);
    if (entity != nullptr) {
      out.append(entity);
      run = i + 1;
      continue;
    }
    uint32_t number = c;
    int consumed = 1;
    if (c == '\\') {
      if (i + 3 < n && is_octal(d[i + 1]) && is_octal(d[i + 2]) && is_octal(d[i + 3])) {
        number = (d[i + 1] - '0') * 64u + (d[i + 2] - '0') * 8u + (d[i + 3] - '0');
        consumed = 4;
      }
    } else if (!one_byte && c >= 0xC0) {
      uint32_t cp = 0;
      int len = utf8_sequence(d, n, i, cp);
      if (len > 0) {
        number = cp;
        consumed = len;
      }
    }
    if (is_xml_char(number)) append_reference(out, number);
    run = i + consumed;
    i += consumed - 1;
  }
  if (run == 0) return text;  // nothing to change: the input is shared
  out.append(text.data() + run, n - run);
  return out;
}

void xml_escape(str& out, const str& text) { out = xml_escape(text, false, false, false); }

str xml_unescape(const str& text, bool one_byte) {
  const char* d = text.data();
  int n = text.length();
  if (text.find('&') < 0) return text;
  str out;
  int run = 0;
  for (int i = 0; i < n; ++i) {
    if (d[i] != '&') continue;
    int j = i + 1;
    while (j < n && d[j] != ';' && d[j] != '\r' && d[j] != '\n') ++j;
    const char* name = d + i + 1;
    int name_len = j - (i + 1);
    int end = j < n ? j + 1 : n;  // the reference takes one byte after its name
    char single = 0;
    if (name_is(name, name_len, "apos")) single = '\'';
    else if (name_is(name, name_len, "quot") || name_is(name, name_len, "aquot")) single = '"';
    else if (name_is(name, name_len, "amp")) single = '&';
    else if (name_is(name, name_len, "lt")) single = '<';
    else if (name_is(name, name_len, "gt")) single = '>';
    if (single != 0) {
      out.append(d + run, i - run);
      out.append(single);
      run = end;
      i = end - 1;
      continue;
    }
    if (name_len == 0 || name[0] != '#') continue;
    uint64_t number = (name_len >= 3 && name[1] == 'x') ? reference_hex(name + 2, name_len - 2)
                                                        : reference_decimal(name + 1, name_len - 1);
    // NUL, surrogates and numbers beyond Unicode are no characters: the
    // reference stays as it stands.
    if (!is_usable_code_point(number) || (one_byte && (number & 0xFF) == 0)) continue;
    out.append(d + run, i - run);
    if (one_byte) out.append(static_cast<char>(number & 0xFF));
    else append_utf8(out, static_cast<uint32_t>(number));
    run = end;
    i = end - 1;
  }
  if (run == 0) return text;
  out.append(d + run, n - run);
  return out;
}

str xml_quote_attribute(const str& value, bool one_byte) {
  str out("\"");
  out.append(xml_escape(value, true, one_byte, false));
  out.append('"');
  return out;
}

void xml_quote_attribute(str& out, const str& value) { out = xml_quote_attribute(value, false); }

str xml_unquote_attribute(const str& value, bool one_byte) {
  if (value.empty()) return str();
  char quote = value[0];
  if (quote != '"' && quote != '\'') return value;
  return xml_unescape(value.trim_char(quote), one_byte);
}

// --- serialiser ----------------------------------------------------------------
//
// The layout: an element's inner XML (its text, then each child's own
// output followed by CR LF) is cut into lines at CR, LF, CR LF or LF CR,
// and every line is written indented by two spaces and ended by CR LF
// between the start and the end tag; a single line of character data
// follows the start tag directly. Each level re-indents the lines of the
// levels below it. The writer below produces exactly those bytes in one
// pass, writing each line once with its whole indentation.

struct xml_tree::writer {
  str& out;

  void indent(int spaces) {
    static const char kSpaces[] = "                                                                ";
    while (spaces > 0) {
      int n = spaces < 64 ? spaces : 64;
      out.append(kSpaces, n);
      spaces -= n;
    }
  }
  void end_line() { out.append("\r\n", 2); }
  void empty_line(int depth) {
    indent(depth);
    end_line();
  }

  // Every line of a non-empty text, each indented and ended.
  void lines(const str& text, int depth) {
    int pos = 0;
    int n = text.length();
    while (pos < n) {
      indent(depth);
      out.append(next_line(text, pos));
      end_line();
    }
  }

  // Appends text; when `split`, its line ends become CR LF followed by the
  // indentation (a start tag whose attribute values hold line ends).
  void tag_text(const str& text, int depth, bool split) {
    if (!split || (text.find('\r') < 0 && text.find('\n') < 0)) {
      out.append(text);
      return;
    }
    int pos = 0;
    int n = text.length();
    out.append(next_line(text, pos));
    while (pos < n) {
      end_line();
      indent(depth);
      out.append(next_line(text, pos));
    }
  }

  void start_tag(const xml_tree& t, int depth, bool split) {
    out.append('<');
    tag_text(t.name, depth, split);
    for (auto it = t.attributes.begin(); it.valid(); ++it) {
      if (it->name.empty()) continue;  // nothing to write but a lone "="
      out.append(' ');
      tag_text(it->name, depth, split);
      out.append('=');
      // Values read unquoted (or empty) are written quoted, so the
      // document stays well-formed.
      char first = it->value.empty() ? 0 : it->value[0];
      if (first == '"' || first == '\'') tag_text(it->value, depth, split);
      else out.append(xml_quote_attribute(it->value, false));
    }
  }

  // The lines of an element's inner XML.
  void inner(const xml_tree& t, int depth) {
    if (!t.text.empty()) {
      lines(t.text, depth);
      char last = t.text[t.text.length() - 1];
      if (!t.children.empty() && (last == '\r' || last == '\n')) empty_line(depth);
    }
    for (auto c = t.children.begin(); c.valid(); ++c) {
      if (!c->valid) {
        empty_line(depth);  // writes nothing of its own
      } else if (!c->name.empty()) {
        element(*c, depth, true);
      } else {
        inner(*c, depth);
        empty_line(depth);
      }
    }
  }

  // The lines of a named element, each ended; `split` for every element but
  // the one being written (whose own start tag stays as stored).
  void element(const xml_tree& t, int depth, bool split) {
    indent(depth);
    start_tag(t, depth, split);
    if (t.text.empty() && t.children.empty()) {
      out.append(t.name[0] == '?' ? "?>" : t.name[0] == '!' ? ">" : "/>");
      end_line();
      return;
    }
    // One line of character data follows the start tag directly.
    str single;
    bool one_line = false;
    if (t.children.empty()) {
      int pos = 0;
      single = next_line(t.text, pos);
      one_line = pos >= t.text.length() && (single.empty() || single[0] != '<');
    } else if (t.text.empty() && t.children.count() == 1) {
      const xml_tree& only = t.children.front();
      one_line = !only.valid || (only.name.empty() && only.text.empty() && only.children.empty());
    }
    out.append('>');
    if (one_line) {
      out.append(single);
    } else {
      end_line();
      inner(t, depth + 2);
      indent(depth);
    }
    out.append("</", 2);
    tag_text(t.name, depth, split);
    out.append('>');
    end_line();
  }
};

str xml_tree::ToString(bool with_header) const {
  if (!valid) return str();
  str out;
  writer w{out};
  if (name.empty()) {
    w.inner(*this, 0);
    // Line ends only become CR LF, so the inner XML begins with "<?"
    // exactly when the lines written do.
    if (with_header && !out.starts_with(str("<?"), true)) return str(kDeclaration) + out;
    return out;
  }
  if (with_header && name[0] != '?') out.append(kDeclaration);
  w.element(*this, 0, false);
  out.cut(0, out.length() - 2);  // no line end after the end tag
  return out;
}

// --- namespace prefixes ----------------------------------------------------------

void xml_tree::AddNamespacePrefix(const str& prefix, const str& uri, bool recurse, bool on_name,
                                  bool on_attributes, bool on_text) {
  if (!name.empty() && (name[0] == '?' || name[0] == '!')) return;
  if (name.empty()) {
    for (auto it = children.begin(); it.valid(); ++it)
      it->AddNamespacePrefix(prefix, uri, recurse, on_name, on_attributes, on_text);
    return;
  }
  str qualifier = prefix + ":";
  str declaration = kXmlnsPrefix + prefix;
  str stored_uri;
  if (!uri.empty()) {
    xml_tree holder;
    holder.SetAttribute(declaration, uri);
    stored_uri = holder.attributes.front().value;
  }
  if (on_name && name.find(':') < 0) name = qualifier + name;
  bool declared = false;
  if (on_attributes) {
    for (auto it = attributes.begin(); it.valid(); ++it) {
      if (it->name.find(':') < 0) {
        it->name = qualifier + it->name;
      } else if (it->name.starts_with(declaration, true)) {
        if (!uri.empty()) it->value = stored_uri;
        declared = true;
      }
    }
  }
  if (!uri.empty() && !declared) attributes.push_back(name_value(declaration, stored_uri));
  if (on_text && text.find(':') < 0) text = qualifier + text;
  if (recurse) {
    for (auto it = children.begin(); it.valid(); ++it)
      it->AddNamespacePrefix(prefix, str(), true, on_name, on_attributes, on_text);
  }
}

void xml_tree::ChangeNamespacePrefix(const str& new_prefix, const str& old_prefix, bool recurse) {
  if (old_prefix.empty()) {
    if (log_get_level() >= LOG_DEBUG0)
      log_printf(LOG_DEBUG0, LOG_MOD_PHN, "Cannot change the namespace if no old one is given.\n");
    return;
  }
  str new_start = new_prefix.empty() ? str() : new_prefix + ":";
  ReplaceNamePrefix(new_start, old_prefix + ":", recurse);
}

void xml_tree::ReplaceNamePrefix(const str& new_start, const str& old_start, bool recurse) {
  if (new_start == old_start) return;
  int cut = old_start.length();
  if (name.starts_with(old_start, true)) name = new_start + name.substr(cut);
  for (auto it = attributes.begin(); it.valid(); ++it)
    if (it->name.starts_with(old_start, true)) it->name = new_start + it->name.substr(cut);
  if (text.starts_with(old_start, true)) text = new_start + text.substr(cut);
  if (recurse) {
    for (auto it = children.begin(); it.valid(); ++it) it->ReplaceNamePrefix(new_start, old_start, true);
  }
}
