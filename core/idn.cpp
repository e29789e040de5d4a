/*
 * Turns UTF-8 host names into Punycode and back, working on whole code points between the two. The
 * encoder copies the ASCII characters, then writes each other code point, in ascending order, as a
 * base-36 number telling how far the insertion state moves; the decoder replays those moves. Both
 * sides must keep threshold() and adapt() in step, or the digits lose their meaning. Results are
 * built in a local string and assigned last, so a failed call leaves the caller's output
 * untouched.
 */
#include "core/idn.h"

#include <vector>

#include "core/sip_uri.h"

namespace {

constexpr unsigned kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
constexpr unsigned kInitialBias = 72, kInitialN = 128;
constexpr unsigned kMaxInt = 0xffffffffu;
constexpr unsigned kMaxCodePoint = 0x10ffff;

bool utf8_decode(const str& in, std::vector<unsigned>& out) {
  for (int i = 0; i < in.length();) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    int extra;
    unsigned cp;
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c & 0xe0) == 0xc0) { cp = c & 0x1f; extra = 1; }
    else if ((c & 0xf0) == 0xe0) { cp = c & 0x0f; extra = 2; }
    else if ((c & 0xf8) == 0xf0) { cp = c & 0x07; extra = 3; }
    else return false;
    // i + extra is the index of the sequence's last byte, so a lead byte cut off at the end of the
    // text is refused before anything past it is read.
    if (i + extra >= in.length()) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(in[i + k]);
      if ((cc & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF are refused.
    static const unsigned kMin[] = {0, 0x80, 0x800, 0x10000};
    // kMin is indexed by the number of continuation bytes: C0 80 decodes to 0, below kMin[1] =
    // 0x80, and is refused.
    if (cp < kMin[extra] || cp > kMaxCodePoint || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    out.push_back(cp);
    i += extra + 1;
  }
  return true;
}

// Does not check cp itself: punycode_decode has already refused surrogates and values past
// kMaxCodePoint.
void utf8_append(str& out, unsigned cp) {
  if (cp < 0x80) {
    out.append(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.append(static_cast<char>(0xc0 | (cp >> 6)));
    out.append(static_cast<char>(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    out.append(static_cast<char>(0xe0 | (cp >> 12)));
    out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.append(static_cast<char>(0x80 | (cp & 0x3f)));
  } else {
    out.append(static_cast<char>(0xf0 | (cp >> 18)));
    out.append(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
    out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.append(static_cast<char>(0x80 | (cp & 0x3f)));
  }
}

char encode_digit(unsigned d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

// kBase for a character that is no digit.
unsigned decode_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0') + 26;
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a');
  return kBase;
}

// The loop leaves delta at 455 or less, so the final product stays small. For a first delta of 745
// over 6 points: 745 / 700 = 1, then 36 * 1 / 39 = 0 is the new bias. numpoints must not be 0;
// both callers pass a count plus one.
unsigned adapt(unsigned delta, unsigned numpoints, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / numpoints;
  unsigned k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// A digit below this value ends its number. With bias 72, k = 36 and 72 give 1, and k = 108 gives
// 26.
unsigned threshold(unsigned k, unsigned bias) {
  if (k <= bias) return kTMin;
  if (k >= bias + kTMax) return kTMax;
  return k - bias;
}

}  // namespace

bool punycode_encode(const str& utf8, str& out) {
  std::vector<unsigned> input;
  if (!utf8_decode(utf8, input)) return false;
  str result;
  for (unsigned cp : input) {
    if (cp < 0x80) result.append(static_cast<char>(cp));
  }
  const unsigned basic = static_cast<unsigned>(result.length());
  unsigned handled = basic;
  if (basic > 0) result.append('-');
  unsigned n = kInitialN, delta = 0, bias = kInitialBias;
  const unsigned total = static_cast<unsigned>(input.size());
  while (handled < total) {
    unsigned m = kMaxInt;
    for (unsigned cp : input) {
      if (cp >= n && cp < m) m = cp;
    }
    // Tests by division before the product below can wrap.
    if (m - n > (kMaxInt - delta) / (handled + 1)) return false;
    delta += (m - n) * (handled + 1);
    n = m;
    for (unsigned cp : input) {
      // Smaller code points are already placed, so each one passed adds a position; a wrap to 0
      // means overflow.
      if (cp < n && ++delta == 0) return false;
      if (cp != n) continue;
      // For "bücher", delta is (252 - 128) * 6 + 1 = 745, written as the digits 10, 21, 0: "kva",
      // after "bcher-".
      unsigned q = delta;
      for (unsigned k = kBase;; k += kBase) {
        unsigned t = threshold(k, bias);
        if (q < t) break;
        result.append(encode_digit(t + (q - t) % (kBase - t)));
        q = (q - t) / (kBase - t);
      }
      result.append(encode_digit(q));
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  out = result;
  return true;
}

bool punycode_decode(const str& puny, str& out) {
  std::vector<unsigned> output;
  int last_dash = puny.rfind("-");
  // Only the last dash separates; earlier ones are literal. A dash at index 0 is no separator and
  // then fails as a digit.
  int b = last_dash > 0 ? last_dash : 0;
  for (int j = 0; j < b; ++j) {
    unsigned char c = static_cast<unsigned char>(puny[j]);
    if (c >= 0x80) return false;
    output.push_back(c);
  }
  unsigned n = kInitialN, i = 0, bias = kInitialBias;
  for (int in = b > 0 ? b + 1 : 0; in < puny.length();) {
    unsigned oldi = i, w = 1;
    for (unsigned k = kBase;; k += kBase) {
      if (in >= puny.length()) return false;
      unsigned digit = decode_digit(puny[in++]);
      if (digit >= kBase) return false;
      if (digit > (kMaxInt - i) / w) return false;
      i += digit * w;
      unsigned t = threshold(k, bias);
      if (digit < t) break;
      if (w > kMaxInt / (kBase - t)) return false;
      w *= kBase - t;
    }
    unsigned count = static_cast<unsigned>(output.size()) + 1;
    // oldi is 0 only for the first number, as i is stepped past each insertion; this matches the
    // encoder's handled == basic.
    bias = adapt(i - oldi, count, oldi == 0);
    if (i / count > kMaxInt - n) return false;
    // i counts positions and code points together: 745 with count 6 moves n by 124 to 252 and
    // leaves index 1, which puts the "ü" after the "b".
    n += i / count;
    i %= count;
    if (n < 0x80 || n > kMaxCodePoint || (n >= 0xd800 && n <= 0xdfff)) return false;
    output.insert(output.begin() + i, n);
    ++i;
  }
  str result;
  for (unsigned cp : output) utf8_append(result, cp);
  out = result;
  return true;
}

str idn_host_to_ascii(const str& host) {
  str out;
  int start = 0;
  // Runs one step past the end so that the last label is handled like the others; empty labels and
  // a trailing dot survive.
  for (int i = 0; i <= host.length(); ++i) {
    if (i < host.length() && host[i] != '.') continue;
    str label = host.substr(start, i - start);
    bool ascii = true;
    for (int k = 0; k < label.length(); ++k) ascii = ascii && static_cast<unsigned char>(label[k]) < 0x80;
    str encoded;
    if (!ascii && punycode_encode(label, encoded)) label = "xn--" + encoded;
    if (start > 0) out.append('.');
    out.append(label);
    start = i + 1;
  }
  return out;
}

str idn_address_to_ascii(const str& address) {
  SipNameAddr na(address);
  const SipUri& uri = na.GetUri();
  if (uri.GetUser().empty() || uri.GetHost().empty()) return str();
  return uri.GetUser() + "@" + idn_host_to_ascii(uri.GetHost());
}
