#pragma once
// The HTTP/1.1 chunked transfer coding (RFC 9112 section 7.1), decoded
// from the start of a body:
// - each chunk is a size line (hex digits, at most 7, then optional ";"
//   extensions, which are ignored), CR LF, that many bytes and CR LF;
// - the chunk of size 0 ends the data; trailer lines follow it, up to the
//   empty line that ends the message (their contents are not looked at).

#include "core/str.h"

enum class chunked_status {
  complete,    // the body is whole; out holds the data
  incomplete,  // the bytes so far end inside it: wait for more
  malformed,   // a size that is no hex number or is too long, a chunk not
               // followed by CR LF, or data past max_bytes
};

// Decodes the chunked body into out (the data of all chunks, at most
// max_bytes). out is meaningful only when the result is complete.
[[nodiscard]] chunked_status decode_chunked(const str& body, str& out, int max_bytes);
