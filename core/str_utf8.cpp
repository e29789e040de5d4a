// str: UTF-8, two-byte (UCS-2, big-endian) text and right-to-left display
// order.

#include <cstdint>
#include <vector>

#include "core/str.h"

namespace {

inline bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one UTF-8 sequence at d[i]; returns the bytes taken (at least 1)
// and the code point, or -1 for a malformed sequence (stray continuation,
// bad lead byte, truncation, overlong form, surrogate, beyond U+10FFFF).
int decode_utf8(const unsigned char* d, int n, int i, long& cp) {
  const unsigned char c = d[i];
  cp = -1;
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  int len;
  long v;
  long min;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2, v = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, v = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, v = c & 0x07, min = 0x10000;
  } else {
    return 1;
  }
  for (int k = 1; k < len; ++k) {
    if (i + k >= n || !is_continuation(d[i + k])) return k;  // resume at the byte that broke it
    v = (v << 6) | (d[i + k] & 0x3F);
  }
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return len;
  cp = v;
  return len;
}

void put_utf8(str& out, unsigned long cp) {
  char b[4];
  if (cp < 0x80) {
    out.append(static_cast<char>(cp));
  } else if (cp < 0x800) {
    b[0] = static_cast<char>(0xC0 | (cp >> 6));
    b[1] = static_cast<char>(0x80 | (cp & 0x3F));
    out.append(b, 2);
  } else if (cp < 0x10000) {
    b[0] = static_cast<char>(0xE0 | (cp >> 12));
    b[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    b[2] = static_cast<char>(0x80 | (cp & 0x3F));
    out.append(b, 3);
  } else if (cp <= 0x10FFFF) {
    b[0] = static_cast<char>(0xF0 | (cp >> 18));
    b[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    b[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    b[3] = static_cast<char>(0x80 | (cp & 0x3F));
    out.append(b, 4);
  }
}

void put_ucs2(str& out, unsigned long cp) {
  if (cp >= 0x10000) {
    if (cp > 0x10FFFF) return;
    const unsigned long v = cp - 0x10000;
    put_ucs2(out, 0xD800 | (v >> 10));
    put_ucs2(out, 0xDC00 | (v & 0x3FF));
    return;
  }
  out.append(static_cast<char>(cp >> 8));
  out.append(static_cast<char>(cp & 0xFF));
}

std::vector<unsigned long> utf8_code_points(const str& s) {
  std::vector<unsigned long> cps;
  const unsigned char* d = reinterpret_cast<const unsigned char*>(s.data());
  const int n = s.length();
  cps.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n;) {
    long cp;
    i += decode_utf8(d, n, i, cp);
    if (cp >= 0) cps.push_back(static_cast<unsigned long>(cp));
  }
  return cps;
}

bool is_rtl(unsigned long c) {
  return (c >= 0x05D0 && c <= 0x05EA) || (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
         (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// Byte offset of the index-th character (a lead byte and its continuation
// bytes are one character); the length for an index past the end.
int utf8_offset(const str& s, int index) {
  const unsigned char* d = reinterpret_cast<const unsigned char*>(s.data());
  const int n = s.length();
  int chars = 0;
  for (int i = 0; i < n; ++i) {
    if (i == 0 || !is_continuation(d[i])) {
      if (chars == index) return i;
      ++chars;
    }
  }
  return n;
}

// --- display order -----------------------------------------------------------
// A reduced form of the Unicode bidirectional algorithm for one line: strong
// left-to-right and right-to-left letters, European numbers (with one
// separator between digits, as in "1.5" or "12:30"), neutrals and marks;
// no explicit embeddings.

enum bidi_class { kL, kR, kEN, kCS, kN, kNSM };

bidi_class classify(unsigned long c) {
  if (c >= '0' && c <= '9') return kEN;
  if (c >= 0x0660 && c <= 0x0669) return kEN;  // Arabic-Indic digits read as numbers
  if (c >= 0x06F0 && c <= 0x06F9) return kEN;
  if (c == ',' || c == '.' || c == ':' || c == '/' || c == 0xA0) return kCS;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return kL;
  if (c < 0x80) return kN;
  if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x0591 && c <= 0x05BD) || c == 0x05BF || c == 0x05C1 ||
      c == 0x05C2 || c == 0x05C4 || c == 0x05C5 || c == 0x05C7 || (c >= 0x0610 && c <= 0x061A) ||
      (c >= 0x064B && c <= 0x065F) || c == 0x0670 || (c >= 0x06D6 && c <= 0x06DC) ||
      (c >= 0x06DF && c <= 0x06E4) || c == 0x06E7 || c == 0x06E8 || (c >= 0x06EA && c <= 0x06ED))
    return kNSM;
  if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
    return kR;
  if ((c >= 0x80 && c <= 0xBF) || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x2BFF) ||
      (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF0F))
    return kN;
  return kL;
}

unsigned long mirror(unsigned long c) {
  switch (c) {
    case '(': return ')';
    case ')': return '(';
    case '[': return ']';
    case ']': return '[';
    case '{': return '}';
    case '}': return '{';
    case '<': return '>';
    case '>': return '<';
    case 0xAB: return 0xBB;
    case 0xBB: return 0xAB;
    default: return c;
  }
}

// Reorders one line (no line ends) into display order.
void reorder_line(std::vector<unsigned long>& cps) {
  const size_t n = cps.size();
  if (n == 0) return;
  std::vector<bidi_class> cls(n);
  for (size_t i = 0; i < n; ++i) cls[i] = classify(cps[i]);

  int base = 0;  // paragraph level from the first strong letter
  for (size_t i = 0; i < n; ++i) {
    if (cls[i] == kL) break;
    if (cls[i] == kR) {
      base = 1;
      break;
    }
  }
  const bidi_class base_dir = base ? kR : kL;

  // Marks take the class of what they follow.
  for (size_t i = 0; i < n; ++i) {
    if (cls[i] == kNSM) cls[i] = i == 0 ? kN : cls[i - 1];
  }
  // One separator between two digits joins the number.
  for (size_t i = 1; i + 1 < n; ++i) {
    if (cls[i] == kCS && cls[i - 1] == kEN && cls[i + 1] == kEN) cls[i] = kEN;
  }
  for (size_t i = 0; i < n; ++i) {
    if (cls[i] == kCS) cls[i] = kN;
  }
  // Numbers after a left-to-right letter (or at the start of a
  // left-to-right line) are plain left-to-right text.
  bidi_class last_strong = base_dir;
  for (size_t i = 0; i < n; ++i) {
    if (cls[i] == kL || cls[i] == kR) last_strong = cls[i];
    else if (cls[i] == kEN && last_strong == kL) cls[i] = kL;
  }
  // Neutrals between two of the same direction take it (numbers count as
  // right-to-left here), others the line's direction.
  for (size_t i = 0; i < n;) {
    if (cls[i] != kN) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n && cls[j] == kN) ++j;
    auto dir = [](bidi_class c) { return c == kEN ? kR : c; };
    const bidi_class before = i == 0 ? base_dir : dir(cls[i - 1]);
    const bidi_class after = j == n ? base_dir : dir(cls[j]);
    const bidi_class fill = before == after ? before : base_dir;
    for (size_t k = i; k < j; ++k) cls[k] = fill;
    i = j;
  }
  // Levels.
  std::vector<int> level(n);
  int max_level = 0;
  for (size_t i = 0; i < n; ++i) {
    int lv = base;
    if (base == 0) {
      if (cls[i] == kR) lv = 1;
      else if (cls[i] == kEN) lv = 2;
    } else {
      if (cls[i] == kL || cls[i] == kEN) lv = 2;
    }
    level[i] = lv;
    if (lv > max_level) max_level = lv;
  }
  // Mirrored glyphs on right-to-left levels, then reverse runs from the
  // highest level down to the lowest odd one.
  for (size_t i = 0; i < n; ++i) {
    if (level[i] & 1) cps[i] = mirror(cps[i]);
  }
  for (int lv = max_level; lv >= 1; --lv) {
    for (size_t i = 0; i < n;) {
      if (level[i] < lv) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < n && level[j] >= lv) ++j;
      for (size_t a = i, b = j - 1; a < b; ++a, --b) {
        std::swap(cps[a], cps[b]);
        std::swap(level[a], level[b]);
      }
      i = j;
    }
  }
}

}  // namespace

str str::utf8_to_ucs2() const {
  str out;
  const unsigned char* d = reinterpret_cast<const unsigned char*>(data());
  const int n = length();
  for (int i = 0; i < n;) {
    long cp;
    i += decode_utf8(d, n, i, cp);
    if (cp >= 0) put_ucs2(out, static_cast<unsigned long>(cp));
  }
  return out;
}

str str::ucs2_to_utf8() const {
  str out;
  const unsigned char* d = reinterpret_cast<const unsigned char*>(data());
  const int n = length() & ~1;  // a lone last byte is dropped
  for (int i = 0; i < n; i += 2) {
    unsigned long c = (static_cast<unsigned long>(d[i]) << 8) | d[i + 1];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 3 < n) {
        const unsigned long lo = (static_cast<unsigned long>(d[i + 2]) << 8) | d[i + 3];
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
          put_utf8(out, 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00));
          i += 2;
          continue;
        }
      }
      continue;  // a lone surrogate has no UTF-8 form
    }
    if (c >= 0xDC00 && c <= 0xDFFF) continue;
    put_utf8(out, c);
  }
  return out;
}

bool str::ucs2_has_rtl() const {
  const unsigned char* d = reinterpret_cast<const unsigned char*>(data());
  const int n = length() & ~1;
  for (int i = 0; i < n; i += 2) {
    if (is_rtl((static_cast<unsigned long>(d[i]) << 8) | d[i + 1])) return true;
  }
  return false;
}

str str::ucs2_to_upper() const {
  const int n = length() & ~1;
  if (n == 0) return *this;
  str out(data(), length());
  unsigned char* w = reinterpret_cast<unsigned char*>(out.data_mut());
  for (int i = 0; i < n; i += 2) {
    unsigned c = (static_cast<unsigned>(w[i]) << 8) | w[i + 1];
    if ((c >= 'a' && c <= 'z') || (c >= 0x0430 && c <= 0x044F) || (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7))
      c -= 0x20;
    w[i] = static_cast<unsigned char>(c >> 8);
    w[i + 1] = static_cast<unsigned char>(c & 0xFF);
  }
  return out;
}

int str::utf8_length() const {
  const unsigned char* d = reinterpret_cast<const unsigned char*>(data());
  int chars = 0;
  for (int i = 0; i < length(); ++i) {
    if (i == 0 || !is_continuation(d[i])) ++chars;
  }
  return chars;
}

str str::utf8_substr(int start, int count) const {
  if (start < 0) start = 0;
  const int b = utf8_offset(*this, start);
  if (b >= length()) return str();
  if (count < 0) return substr(b);
  const int e = utf8_offset(*this, start + count);
  return substr(b, e - b);
}

str str::utf16_from_codepoint(unsigned codepoint) {
  str out;
  if (codepoint >= 0xD800 && codepoint <= 0xDFFF) return out;
  put_utf8(out, codepoint);
  return out;
}

str str::bidi_reorder(int flags) const {
  const bool ucs2_out = (flags & kBidiUcs2Out) != 0;
  std::vector<unsigned long> cps = utf8_code_points(*this);
  bool any_rtl = false;
  for (unsigned long c : cps) {
    if (classify(c) == kR) {
      any_rtl = true;
      break;
    }
  }
  if (any_rtl) {
    // Each line on its own; the line ends stay where they are.
    size_t from = 0;
    for (size_t i = 0; i <= cps.size(); ++i) {
      if (i == cps.size() || cps[i] == '\n' || cps[i] == '\r') {
        std::vector<unsigned long> part(cps.begin() + static_cast<long>(from), cps.begin() + static_cast<long>(i));
        reorder_line(part);
        for (size_t k = 0; k < part.size(); ++k) cps[from + k] = part[k];
        from = i + 1;
      }
    }
  } else if (!ucs2_out) {
    return *this;
  }
  str out;
  for (unsigned long c : cps) {
    if (ucs2_out) put_ucs2(out, c);
    else put_utf8(out, c);
  }
  return out;
}
