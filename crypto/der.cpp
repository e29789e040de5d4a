// ASN.1 DER elements and big-endian numbers.

#include "crypto/der.h"

#include "core/log.h"

namespace {

int byte_at(const str& s, int i) { return i >= 0 && i < s.length() ? static_cast<unsigned char>(s.data()[i]) : 0; }

void log5(const char* text) {
  if (log_get_level(0) >= 5) log_printf(5, 0, "%s", text);
}

}  // namespace

int get_class(const str& element) {
  if (element.empty()) {
    log5("Error: empty tag passed to get_class\n");
    return 0;
  }
  return byte_at(element, 0) & 0xC0;
}

int get_type(const str& element) {
  if (element.empty()) {
    log5("Error: empty tag passed to get_type\n");
    return 5;
  }
  return byte_at(element, 0) & 0x1F;
}

int is_constructed(const str& element) {
  if (element.empty()) {
    log5("Error: empty tag passed to is_constructed\n");
    return 0;
  }
  return (byte_at(element, 0) >> 5) & 1;
}

int der_length_size(const str& element, int index) {
  int b = byte_at(element, index);
  return (b & 0x80) ? (b & 0x0F) : 0;
}

unsigned read_be(const str& data, int n, int index) {
  if (n < 1 || n > 4) n = 1;
  if (n == 1 && data.length() < 2) return 0;
  if (n > 1 && data.length() <= n) return 0;
  unsigned v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | unsigned(byte_at(data, index + i));
  return v;
}

int der_length(const str& element, int index) {
  int b = byte_at(element, index);
  if ((b & 0x80) == 0) return b;
  int n = b & 0x0F;
  if (n > 4) return -1;
  unsigned v = read_be(element, n, index + 1);
  return v > 0x7FFFFFFFu ? -1 : int(v);
}

der_element::der_element(const str& element) {
  constructed = is_constructed(element);
  tag_class = get_class(element);
  number = get_type(element);
  int n = der_length_size(element, 1);
  length = der_length(element, 1);
  if (length > 0) {
    content = element.substr(2 + n, length);
  } else if (byte_at(element, 1) == 0x80) {
    // The indefinite form (BER); an element of length 0 (NULL) is fine.
    log5("Error: variable asn.1 content length is not yet supported.\n");
  }
}

str der_content(const str& element) { return der_element(element).content; }

list<str> get_subelements(der_element& element) {
  list<str> out;
  if (!element.constructed) {
    log5("Error: Attempt to get subelements from a primitive ans.11 structure\n");
    return out;
  }
  str& content = element.content;
  while (!content.empty()) {
    int len = der_length(content, 1);
    long size = 2L + der_length_size(content, 1) + (len < 0 ? content.length() : len);
    if (size > content.length()) size = content.length();  // a cut or bad length takes the rest
    out.push_back(content.substr(0, int(size)));
    content = content.substr(int(size));
  }
  return out;
}

str uint_to_bytes(unsigned value, int n) {
  if (n <= 0) return str();
  if (n > 4) n = 4;
  char b[4];
  for (int i = n - 1; i >= 0; --i, value >>= 8) b[i] = char(value & 0xFF);
  return str(b, n);
}

str length_prefixed(const str& data, int n) { return uint_to_bytes(unsigned(data.length()), n) + data; }

int der_length_bytes(unsigned length) {
  if (length & 0x7F000000u) return 4;
  if (length & 0x00FF0000u) return 3;
  if (length & 0x0000FF00u) return 2;
  if (length & 0x00000080u) return 1;
  return 0;
}

str der_encode(int tag, const str& content) {
  str out(char(tag), 1);
  unsigned len = unsigned(content.length());
  int n = der_length_bytes(len);
  if (n == 0) {
    out.append(char(len));
  } else {
    out.append(char(0x80 + n));
    out += uint_to_bytes(len, n);
  }
  return out + content;
}

str der_oid(const list<unsigned>& arcs) {
  unsigned values[64];
  int count = 0;
  for (auto it = arcs.begin(); it != arcs.end() && count < 64; ++it) values[count++] = *it;
  if (count < 2) return str();
  str content;
  for (int i = 1; i < count; ++i) {
    unsigned v = i == 1 ? 40 * values[0] + values[1] : values[i];
    char groups[5];
    int g = 0;
    do {
      groups[g++] = char(v & 0x7F);
      v >>= 7;
    } while (v != 0);
    while (g > 0) {
      --g;
      content.append(char(groups[g] | (g > 0 ? 0x80 : 0)));
    }
  }
  return der_encode(6, content);
}
