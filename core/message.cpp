#include "core/message.h"

#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/encode.h"

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Index just past the first empty line at or after `from`; -1 when none.
// The line ends are found with memchr, CR and LF apart.
int header_block_end(const str& text, int from) {
  const char* t = text.data();
  const int n = text.length();
  const int start = from < 0 ? 0 : from;
  if (start + 1 >= n) return -1;
  auto next = [t, n](char c, int at) {
    const void* p = std::memchr(t + at, c, static_cast<size_t>(n - at));
    return p != nullptr ? static_cast<int>(static_cast<const char*>(p) - t) : n;
  };
  int cr = next('\r', start);
  int lf = next('\n', start);
  for (;;) {
    const int i = cr < lf ? cr : lf;
    if (i + 1 >= n) return -1;
    const char c = t[i];
    const char d = t[i + 1];
    if (c == d) return i + 2;  // CR CR or LF LF
    if (c == '\r' && d == '\n' && i + 3 < n && t[i + 2] == '\r' && t[i + 3] == '\n') return i + 4;
    if (cr == i) cr = next('\r', i + 1);
    if (lf == i) lf = next('\n', i + 1);
  }
}

bool is_trim_byte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// header_block_end's test at one CR or LF at `i`: the block's end, 0 when
// the block goes on, -1 when it has no end.
int block_end_at(const char* t, int n, int i) {
  if (i + 1 >= n) return -1;
  const char c = t[i];
  const char d = t[i + 1];
  if (c == d) return i + 2;
  if (c == '\r' && d == '\n' && i + 3 < n && t[i + 2] == '\r' && t[i + 3] == '\n') return i + 4;
  return 0;
}

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool is_length_key(const char* key, int n, bool compact) {
  if (n == 1) return compact && lower_ascii(key[0]) == 'l';
  if (n != 14) return false;
  static const char kName[] = "content-length";
  for (int i = 0; i < 14; ++i)
    if (lower_ascii(key[i]) != kName[i]) return false;
  return true;
}

// Keeps the line [from, end) when it holds a colon (the first one at `c`,
// -1 when none); with `lines` false only a length header is looked for.
void add_header_line(const char* d, int from, int end, int c, bool compact, bool lines, header_index& index) {
  if (!lines) {
    int k = from;
    while (k < end && is_trim_byte(d[k])) ++k;
    if (k == end || index.length_begin >= 0) return;
    const char first = lower_ascii(d[k]);
    if (first != 'c' && first != 'l') return;
  }
  if (c < 0) return;
  int kb = from, ke = c, vb = c + 1, ve = end;
  while (kb < ke && is_trim_byte(d[kb])) ++kb;
  while (ke > kb && is_trim_byte(d[ke - 1])) --ke;
  while (vb < ve && is_trim_byte(d[vb])) ++vb;
  while (ve > vb && is_trim_byte(d[ve - 1])) --ve;
  if (index.length_begin < 0 && is_length_key(d + kb, ke - kb, compact)) {
    index.length_begin = vb;
    index.length_length = ve - vb;
  }
  if (!lines) return;
  if (index.count == header_index::kLines) {
    index.overflow = true;
    return;
  }
  index.lines[index.count++] = header_line{from, end, kb, ke - kb, vb, ve - vb};
}

// Cuts the first message of `rest` (which begins after the white space)
// by its index.
bool cut_indexed(str& out, const str& rest, const header_index& index, bool need_length) {
  const int end = index.block_end;
  if (end < 0) return false;
  if (index.length_begin < 0 || index.length_length == 0) {
    out = need_length ? rest.substr(0, end) : rest;
    return true;
  }
  long body = rest.substr(index.length_begin, index.length_length).to_long();
  if (body < 0) body = 0;
  if (rest.length() - end < body) return false;
  out = rest.substr(0, end + static_cast<int>(body));
  return true;
}

// The boundary from a boundary text or a "boundary=" parameter text,
// trimmed and unquoted.
str boundary_value(const str& text) {
  str b = text;
  int at = b.find(str("boundary="));
  if (at >= 0) {
    b = b.substr(at + 9);
    int semi = b.find(';');
    if (semi >= 0) b = b.substr(0, semi);
  }
  b = b.trim(StrConst::kWhiteSpace);
  if (b.length() >= 2 && b[0] == '"' && b[b.length() - 1] == '"') b = b.substr(1, b.length() - 2);
  return b;
}

struct delimiter {
  int at = -1;         // start of the "--boundary" line
  int after = -1;      // first byte after its line end
  bool close = false;  // "--boundary--"
};

// The next delimiter line at or after `from`. "--boundary" counts only at
// the start of a line and when followed by "--", blanks or the line end, so
// a longer text that begins with the boundary is not taken for it.
delimiter find_delimiter(const str& text, const str& dash_boundary, int from) {
  delimiter d;
  const int n = text.length();
  int p = from;
  while (p < n) {
    int rel = text.find(dash_boundary, true, p);
    if (rel < 0) break;
    int at = p + rel;
    if (at == 0 || text[at - 1] == '\n') {
      int k = at + dash_boundary.length();
      bool close = text.matches_at(str("--"), k, true);
      if (close) k += 2;
      while (k < n && (text[k] == ' ' || text[k] == '\t')) ++k;
      if (k == n || text[k] == '\r' || text[k] == '\n') {
        if (k < n && text[k] == '\r') ++k;
        if (k < n && text[k] == '\n') ++k;
        d.at = at;
        d.after = k;
        d.close = close;
        return d;
      }
    }
    p = at + 1;
  }
  return d;
}

// The content of one part: from `start` up to the line end that precedes
// the delimiter at `end` (which belongs to the delimiter).
str part_text(const str& text, int start, int end) {
  if (end > start && text[end - 1] == '\n') --end;
  if (end > start && text[end - 1] == '\r') --end;
  return text.substr(start, end - start);
}

// Splits a part into its header block and its body. A part that begins
// with an empty line has no headers; one without an empty line is all
// headers.
void split_part(const str& content, str& headers, str& body) {
  if (content.matches_at(StrConst::kCrLf, 0, true)) {
    headers = str();
    body = content.substr(2);
    return;
  }
  if (!content.empty() && content[0] == '\n') {
    headers = str();
    body = content.substr(1);
    return;
  }
  int end = header_block_end(content, 0);
  if (end < 0) {
    headers = content;
    body = str();
    return;
  }
  headers = content.substr(0, end);
  body = content.substr(end);
}

bool type_wanted(const str& content_type, const list<str>& wanted) {
  if (wanted.empty()) return true;
  int semi = content_type.find(';');
  str media = (semi < 0 ? content_type : content_type.substr(0, semi)).trim(StrConst::kWhiteSpace);
  return wanted.contains(media);
}

}  // namespace

// The first CR or LF at or after `at` (n when there is none); `colon`
// the first colon before it, -1 when none. Sixteen bytes at a time where
// the CPU has SSE2: the three bytes are looked for together.
int first_line_end(const char* d, int n, int at, int& colon) {
  colon = -1;
  int i = at;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i co = _mm_set1_epi8(':');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const unsigned ends =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
    const unsigned colons = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, co)));
    if (colon < 0 && colons != 0) {
      const int first = __builtin_ctz(colons);
      if (ends == 0 || first < __builtin_ctz(ends)) colon = i + first;
    }
    if (ends != 0) return i + __builtin_ctz(ends);
  }
#endif
  for (; i < n; ++i) {
    const char c = d[i];
    if (c == '\r' || c == '\n') return i;
    if (c == ':' && colon < 0) colon = i;
  }
  return n;
}

int skip_whitespace(const str& text) {
  int i = 0;
  while (i < text.length() && is_space(text[i])) ++i;
  return i;
}

namespace {

// index_headers; with `lines` false the lines are not kept.
void scan_headers(const str& text, int from, length_header rule, bool lines, header_index& index) {
  const bool compact = rule == length_header::content_length_or_l;
  const char* d = text.data();
  const int n = text.length();
  index.block_end = -1;
  index.count = 0;
  index.overflow = false;
  index.length_begin = -1;
  index.length_length = 0;
  // The empty line is looked for at every CR and LF from `from` on, as
  // header_block_end does; every CR and LF is a line end or its second byte.
  bool searching = from + 1 < n;
  auto ends_block = [&](int i) {
    // Every empty line has a CR or LF after its first line end.
    if (!searching || i < from || (i + 1 < n && d[i + 1] != '\r' && d[i + 1] != '\n')) return false;
    const int end = block_end_at(d, n, i);
    if (end < 0) searching = false;
    if (end <= 0) return false;
    index.block_end = end;
    return true;
  };
  for (int at = 0; at < n;) {
    int colon = -1;
    const int end = first_line_end(d, n, at, colon);
    add_header_line(d, at, end, colon, compact, lines, index);
    if (end >= n) return;
    // The common line end: CR LF and a line's first byte after it.
    if (end + 2 < n && d[end] == '\r' && d[end + 1] == '\n' && d[end + 2] != '\r' && d[end + 2] != '\n') {
      at = end + 2;
      continue;
    }
    const bool pair = end + 1 < n && ((d[end] == '\r' && d[end + 1] == '\n') || (d[end] == '\n' && d[end + 1] == '\r'));
    if (ends_block(end) || (pair && ends_block(end + 1))) return;
    at = end + (pair ? 2 : 1);
  }
}

}  // namespace

void index_headers(const str& text, int from, length_header rule, header_index& index) {
  scan_headers(text, from, rule, true, index);
}

bool cut_first_message(str& out, const str& stream, bool need_length, length_header rule) {
  out = str();
  const str rest = stream.substr(skip_whitespace(stream));
  header_index index;
  scan_headers(rest, 0, rule, false, index);
  return cut_indexed(out, rest, index, need_length);
}

str cut_first_message(const str& stream, bool need_length, length_header rule) {
  str out;
  cut_first_message(out, stream, need_length, rule);
  return out;
}

namespace {

bool take_scanned(str& stream, str& message, bool need_length, length_header rule, bool lines, header_index& index) {
  const int skip = skip_whitespace(stream);
  // Without white space before it the message is cut from the stream itself.
  str rest = skip == 0 ? std::move(stream) : stream.substr(skip);
  scan_headers(rest, 0, rule, lines, index);
  str out;
  if (!cut_indexed(out, rest, index, need_length)) {
    if (skip == 0) stream = std::move(rest);
    return false;
  }
  stream = rest.substr(out.length());
  message = std::move(out);
  return true;
}

}  // namespace

bool take_first_message(str& stream, str& message, bool need_length, length_header rule) {
  header_index index;
  return take_scanned(stream, message, need_length, rule, false, index);
}

bool take_first_message(str& stream, str& message, bool need_length, length_header rule, header_index& index) {
  return take_scanned(stream, message, need_length, rule, true, index);
}

int message_header_end(const str& message) { return header_block_end(message, skip_whitespace(message)); }

str message_headers(const str& message) {
  const int start = skip_whitespace(message);
  const int end = header_block_end(message, start);
  if (end < 0) return str();
  return message.substr(start, end - start);
}

str message_body(const str& message) {
  const int end = message_header_end(message);
  if (end < 0) return str();
  return message.substr(end);
}

bool mime_extract_part(str& part, str& body, const str& boundary, str& type,
                       const list<str>& wanted, str& headers) {
  part = str();
  type = str();
  headers = str();
  const str b = boundary_value(boundary);
  if (b.empty()) {
    body = str();
    return false;
  }
  const str dash_boundary = str("--") + b;
  for (;;) {
    delimiter first = find_delimiter(body, dash_boundary, 0);
    if (first.at < 0 || first.close) {
      body = str();
      return false;
    }
    delimiter next = find_delimiter(body, dash_boundary, first.after);
    str content;
    if (next.at < 0) {
      // No closing delimiter: the part runs to the end.
      content = body.substr(first.after);
      body = str();
    } else {
      content = part_text(body, first.after, next.at);
      body = body.substr(next.at);
    }
    str part_headers;
    str part_body;
    split_part(content, part_headers, part_body);
    str content_type = str::header_value(part_headers, str("Content-Type"), str("c"));
    if (!type_wanted(content_type, wanted)) continue;
    str encoding = str::header_value(part_headers, str("Content-Transfer-Encoding"));
    part = encoding == "base64" ? base64_decode(part_body) : part_body;
    type = content_type;
    headers = part_headers;
    return true;
  }
}

list<str> mime_split_parts(const str& body, const str& boundary) {
  list<str> parts;
  const str b = boundary_value(boundary);
  if (b.empty()) return parts;
  const str dash_boundary = str("--") + b;
  delimiter d = find_delimiter(body, dash_boundary, 0);
  while (d.at >= 0 && !d.close) {
    delimiter next = find_delimiter(body, dash_boundary, d.after);
    if (next.at < 0) {
      parts.push_back(body.substr(d.after));
      break;
    }
    parts.push_back(part_text(body, d.after, next.at));
    d = next;
  }
  return parts;
}
