#pragma once
// The HTTP/1.1 chunked transfer coding (RFC 9112 section 7.1), decoded
// from the start of a body:
// - each chunk is a size line (hex digits, at most 7, then optional ";"
//   extensions, which are ignored), CR LF, that many bytes and CR LF;
// - the chunk of size 0 ends the data; trailer lines follow it, up to the
//   empty line that ends the message (their contents are not looked at).
//
// chunked_decoder takes the body in pieces as they arrive and hands on
// the data of each piece at once; decode_chunked is the same decoder fed
// with a whole buffer.

#include <cstdint>

#include "core/str.h"

enum class chunked_status {
  complete,    // the body is whole; out holds the data
  incomplete,  // the bytes so far end inside it: wait for more
  malformed,   // a size that is no hex number or is too long, a chunk not
               // followed by CR LF, or data past max_bytes
};

class chunked_decoder {
 public:
  // max_bytes: the most data (all chunks together) taken.
  explicit chunked_decoder(int64_t max_bytes) : max_bytes_(max_bytes) {}

  // Decodes the next `length` bytes of the body and appends their data to
  // `out` (the caller may hand `out` on and empty it between calls).
  // Once complete, `used` (when given) tells how many of these bytes
  // belonged to the body; the rest are left alone. A complete or
  // malformed decoder stays so: later bytes change nothing.
  chunked_status feed(const char* bytes, int length, str& out, int* used = nullptr);
  chunked_status status() const { return status_; }
  // Data bytes decoded so far.
  int64_t decoded() const { return decoded_; }

 private:
  enum class state { size_line, data, data_cr, data_lf, trailer_line };
  // Appends bytes to line_ up to and including a CR LF; true when the line
  // ended there (line_ then holds it without the CR LF). `p` moves on.
  bool take_line(const char* bytes, int length, int& p);

  int64_t max_bytes_;
  int64_t decoded_ = 0;
  int64_t left_in_chunk_ = 0;
  state state_ = state::size_line;
  chunked_status status_ = chunked_status::incomplete;
  str line_;
};

// Decodes the chunked body into out (the data of all chunks, at most
// max_bytes). out is meaningful only when the result is complete.
[[nodiscard]] chunked_status decode_chunked(const str& body, str& out, int max_bytes);
