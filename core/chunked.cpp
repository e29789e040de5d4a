/*
 * Decodes a chunked body with a state machine that can stop at any byte and go on in the next
 * call. feed() loops while the status is incomplete and input is left; size and trailer lines
 * gather in line_ through take_line, while data bytes go straight to the output. line_, state_ and
 * left_in_chunk_ carry a half-read line or chunk from one call to the next.
 */
#include "core/chunked.h"

#include <cctype>
#include <cstring>

namespace {

// Seven digits reach at most 0xfffffff, 268435455, which fits an int; eight could overflow it.
constexpr int kMaxSizeDigits = 7;  // 256 MiB less one byte

// The size of the chunk whose size line is `line`; -1 when it is no hex
// number of at most kMaxSizeDigits digits.
int chunk_size(const str& line) {
  const str digits = line.field(0, ';').trim();
  if (digits.empty() || digits.length() > kMaxSizeDigits) return -1;
  for (int i = 0; i < digits.length(); ++i)
    if (!isxdigit(static_cast<unsigned char>(digits[i]))) return -1;
  return static_cast<int>(digits.parse_hex_int());
}

}  // namespace

bool chunked_decoder::take_line(const char* bytes, int length, int& p) {
  while (p < length) {
    const void* lf = memchr(bytes + p, '\n', static_cast<size_t>(length - p));
    const int end = lf != nullptr ? static_cast<int>(static_cast<const char*>(lf) - bytes) : length;
    line_.append(bytes + p, end - p);
    if (lf == nullptr) {
      p = length;
      return false;
    }
    p = end + 1;
    // The CR may have come in an earlier call, so it is looked for in line_ and not in `bytes`.
    if (line_.length() > 0 && line_[line_.length() - 1] == '\r') {
      line_ = line_.left(line_.length() - 1);
      return true;
    }
    line_.append('\n');  // a bare LF is part of the line
  }
  return false;
}

chunked_status chunked_decoder::feed(const char* bytes, int length, str& out, int* used) {
  int p = 0;
  while (status_ == chunked_status::incomplete && p < length) {
    switch (state_) {
      case state::size_line: {
        if (!take_line(bytes, length, p)) break;
        const int size = chunk_size(line_);
        // take_line appends to line_, so it must be emptied before the next line starts.
        line_ = str();
        if (size < 0) {
          status_ = chunked_status::malformed;
          break;
        }
        left_in_chunk_ = size;
        state_ = size == 0 ? state::trailer_line : state::data;
        break;
      }
      case state::data: {
        const int n = static_cast<int>(left_in_chunk_ < length - p ? left_in_chunk_ : length - p);
        // Checked before the append: with max_bytes 10 and 8 bytes decoded, a piece of 3 is
        // refused whole.
        if (decoded_ + n > max_bytes_) {
          status_ = chunked_status::malformed;
          break;
        }
        out.append(bytes + p, n);
        decoded_ += n;
        left_in_chunk_ -= n;
        p += n;
        if (left_in_chunk_ == 0) state_ = state::data_cr;
        break;
      }
      case state::data_cr:
      case state::data_lf: {
        const char wanted = state_ == state::data_cr ? '\r' : '\n';
        if (bytes[p++] != wanted) {
          status_ = chunked_status::malformed;
          break;
        }
        state_ = state_ == state::data_cr ? state::data_lf : state::size_line;
        break;
      }
      case state::trailer_line:
        if (!take_line(bytes, length, p)) break;
        if (line_.empty()) status_ = chunked_status::complete;
        line_ = str();
        break;
    }
  }
  // The loop ends as soon as the status is complete, so p then stands just behind the final empty
  // line.
  if (used != nullptr) *used = p;
  return status_;
}

chunked_status decode_chunked(const str& body, str& out, int max_bytes) {
  out = str();
  chunked_decoder decoder(max_bytes);
  return decoder.feed(body.data(), body.length(), out);
}
