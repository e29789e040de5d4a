#include "core/chunked.h"

#include <cctype>

namespace {

constexpr int kMaxSizeDigits = 7;  // 256 MiB less one byte

const str kCrLf("\r\n");

// The size of the chunk whose size line is `line`; -1 when it is no hex
// number of at most kMaxSizeDigits digits.
int chunk_size(const str& line) {
  const str digits = line.field(0, ';').trim();
  if (digits.empty() || digits.length() > kMaxSizeDigits) return -1;
  for (int i = 0; i < digits.length(); ++i)
    if (!isxdigit(static_cast<unsigned char>(digits[i]))) return -1;
  return static_cast<int>(digits.parse_hex_int());
}

// The trailer lines after the last chunk, from `p`, up to the empty line.
chunked_status skip_trailers(const str& body, int p) {
  for (;;) {
    const int end = body.find(kCrLf, true, p);
    if (end < 0) return chunked_status::incomplete;
    if (end == 0) return chunked_status::complete;
    p += end + 2;
  }
}

}  // namespace

chunked_status decode_chunked(const str& body, str& out, int max_bytes) {
  out = str();
  int p = 0;
  for (;;) {
    const int eol = body.find(kCrLf, true, p);
    if (eol < 0) return chunked_status::incomplete;
    const int size = chunk_size(body.substr(p, eol));
    if (size < 0) return chunked_status::malformed;
    p += eol + 2;
    if (size == 0) return skip_trailers(body, p);
    if (body.length() - p < size + 2) return chunked_status::incomplete;
    out += body.substr(p, size);
    if (out.length() > max_bytes) return chunked_status::malformed;
    if (!body.substr(p + size, 2).equals(kCrLf, true)) return chunked_status::malformed;
    p += size + 2;
  }
}
