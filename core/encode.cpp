/*
 * Converts bytes to and from hex, base64, percent escapes and other text forms. Several
 * conversions come as a pair: the form with an out parameter does the work and the form that
 * returns a str calls it. The out forms build a local result and assign it last, so `out` may be
 * the same object as the input.
 */
#include "core/encode.h"

namespace {

const char kHexLower[] = "0123456789abcdef";
const char kHexUpper[] = "0123456789ABCDEF";
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// True when in[i] is "%" followed by two hex digits; *byte gets their value.
bool escape_at(const char* p, int n, int i, char* byte) {
  // Both digits must lie inside the text, so a "%4" at the very end is no escape.
  if (p[i] != '%' || i + 2 >= n) return false;
  int hi = hex_value(p[i + 1]);
  int lo = hex_value(p[i + 2]);
  if (hi < 0 || lo < 0) return false;
  // For "%4a" this is 4 * 16 + 10 = 74, the letter "J".
  if (byte) *byte = static_cast<char>(hi * 16 + lo);
  return true;
}

// Appends "%" and the two hex digits of b.
void append_escape(str& out, unsigned char b, const char* digits) {
  char three[3] = {'%', digits[b >> 4], digits[b & 15]};
  out.append(three, 3);
}

}  // namespace

void hex_encode(str& out, const str& bytes, bool upper) {
  const char* digits = upper ? kHexUpper : kHexLower;
  const char* p = bytes.data();
  int n = bytes.length();
  str result;
  for (int i = 0; i < n; ++i) {
    // Where char is signed, a byte of 0x80 or above would be negative and b >> 4 would index
    // outside the digit table.
    unsigned char b = static_cast<unsigned char>(p[i]);
    char two[2] = {digits[b >> 4], digits[b & 15]};
    result.append(two, 2);
  }
  out = result;
}

str hex_encode(const str& bytes, bool upper) {
  str out;
  hex_encode(out, bytes, upper);
  return out;
}

str hex_decode(const str& text) {
  const char* p = text.data();
  int n = text.length();
  if (n % 2 != 0) return str();
  str out;
  for (int i = 0; i < n; i += 2) {
    int hi = hex_value(p[i]);
    int lo = hex_value(p[i + 1]);
    if (hi < 0 || lo < 0) return str();
    out.append(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

void hex_of_uint(str& out, unsigned value, int width) {
  // Eight digits hold any 32-bit value; they are stored lowest digit first.
  char digits[8];
  int n = 0;
  // The body runs once even for 0, which therefore gives "0" and not an empty text.
  do {
    digits[n++] = kHexUpper[value & 15];
    value >>= 4;
  } while (value != 0);
  str result;
  if (width > 0) {
    for (int i = n; i < width; ++i) result.append('0');
    // The low digits come first in the array, so lowering n drops the leading ones: 0x1234 gives
    // "34" at width 2 and "001234" at width 6.
    if (n > width) n = width;
  }
  for (int i = n - 1; i >= 0; --i) result.append(digits[i]);
  out = result;
}

str hex_of_uint(unsigned value, int width) {
  str out;
  hex_of_uint(out, value, width);
  return out;
}

unsigned hex_to_int(const str& text) { return text.parse_hex_int(); }

void base64_encode(str& out, const str& in, bool wrap) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(in.data());
  int n = in.length();
  str result;
  int column = 0;
  auto put = [&](char c) {
    result.append(c);
    // The line end follows the 72nd character even when no more come, so 54 input bytes give one
    // full line with its CR LF.
    if (wrap && ++column == 72) {
      result.append("\r\n", 2);
      column = 0;
    }
  };
  int i = 0;
  for (; i + 2 < n; i += 3) {
    // Three bytes make 24 bits, cut into four groups of six from the top: "Man" becomes "TWFu".
    unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    put(kBase64[(v >> 18) & 63]);
    put(kBase64[(v >> 12) & 63]);
    put(kBase64[(v >> 6) & 63]);
    put(kBase64[v & 63]);
  }
  if (i < n) {
    // One byte left over gives two characters and "==", two give three and "=": "M" becomes "TQ=="
    // and "Ma" becomes "TWE=".
    unsigned v = p[i] << 16;
    if (i + 1 < n) v |= p[i + 1] << 8;
    put(kBase64[(v >> 18) & 63]);
    put(kBase64[(v >> 12) & 63]);
    put(i + 1 < n ? kBase64[(v >> 6) & 63] : '=');
    put('=');
  }
  out = result;
}

str base64_encode(const str& in, bool wrap) {
  str out;
  base64_encode(out, in, wrap);
  return out;
}

void base64_decode(str& out, const str& in) {
  const char* p = in.data();
  int n = in.length();
  str result;
  unsigned bits = 0;
  int count = 0;
  for (int i = 0; i < n && p[i] != '='; ++i) {
    int v = base64_value(p[i]);
    if (v < 0) continue;
    // `bits` is not cleared between bytes: older bits shift out at the top, and the mask below
    // picks the eight that are wanted.
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    // `count` is the number of bits not yet written out. What is left at the end is dropped: "TQ"
    // brings 12 bits, which give one byte and four unused bits.
    if (count >= 8) {
      count -= 8;
      result.append(static_cast<char>((bits >> count) & 0xff));
    }
  }
  out = result;
}

str base64_decode(const str& in) {
  str out;
  base64_decode(out, in);
  return out;
}

void url_encode(str& out, const str& in, bool escape_slash) {
  const char* p = in.data();
  int n = in.length();
  str result;
  for (int i = 0; i < n; ++i) {
    char c = p[i];
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_' || (c == '/' && !escape_slash);
    if (keep)
      result.append(c);
    else
      append_escape(result, static_cast<unsigned char>(c), kHexLower);
  }
  out = result;
}

str url_encode(const str& in, bool escape_slash) {
  str out;
  url_encode(out, in, escape_slash);
  return out;
}

void url_decode(str& out, const str& in, bool form) {
  const char* p = in.data();
  int n = in.length();
  str result;
  for (int i = 0; i < n; ++i) {
    char c = p[i];
    char byte = 0;
    // Escapes are tested before the form separators, so an escaped separator stays data: in form
    // mode "a=1&b=x%26y" becomes the lines "a:1" and "b:x&y".
    if (escape_at(p, n, i, &byte)) {
      result.append(byte);
      // Skips the two digits; the loop's own step passes the "%".
      i += 2;
    } else if (form && c == '+') {
      result.append(' ');
    } else if (form && c == '&') {
      result.append('\n');
    } else if (form && c == '=') {
      result.append(':');
    } else {
      result.append(c);
    }
  }
  out = result;
}

str url_unescape(const str& text) {
  str out;
  url_decode(out, text, false);
  return out;
}

str percent_decode(const str& text) { return url_unescape(text); }

// Two turns of 13 make a full 26, so the same function also decodes. For "z" the sum is (25 + 13)
// % 26 = 12, which is "m".
str rot13(const str& text) {
  str out = text;
  char* p = out.data_mut();
  int n = out.length();
  for (int i = 0; i < n; ++i) {
    char c = p[i];
    if (c >= 'a' && c <= 'z') p[i] = static_cast<char>('a' + (c - 'a' + 13) % 26);
    else if (c >= 'A' && c <= 'Z') p[i] = static_cast<char>('A' + (c - 'A' + 13) % 26);
  }
  return out;
}

str encode_display_name(const str& text, bool enabled) {
  if (!enabled) return text;
  const char* p = text.data();
  int n = text.length();
  str out;
  for (int i = 0; i < n; ++i) {
    unsigned char b = static_cast<unsigned char>(p[i]);
    // The escapes written here consist only of bytes that are kept, so a second pass over the
    // result changes nothing.
    bool escape = b < 0x20 || b >= 0x7f || b == '"' || b == '\\';
    if (escape)
      append_escape(out, b, kHexUpper);
    else
      out.append(p[i]);
  }
  return out;
}

str html_escape(const str& text, bool encode_plus) {
  str out;
  const int n = text.length();
  for (int i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') {
      out += "<br>\n";
      if (i + 1 < n && (text[i + 1] == '\r' || text[i + 1] == '\n')) ++i;
    } else if (encode_plus && c == '+') {
      out += "%2b";
    } else if (c >= 33 && c <= 126 && c != '%' && c != '&' && c != '<' && c != '>') {
      out += static_cast<char>(c);
    } else {
      // The kept range starts at 33, so a blank ends up here as "&#32;" and an ampersand as
      // "&#38;".
      out += str::format("&#%d;", static_cast<int>(c));
    }
  }
  return out;
}
