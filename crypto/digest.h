#pragma once
// One-shot message digests, CRC-32 and the HTTP Digest request-digest.
//
// Every function takes bytes and gives a fresh str owned by the caller;
// inputs are never modified. Raw digests are 16 bytes (MD5, MD4) or 20
// bytes (SHA-1) or 32 bytes (SHA-256); hex forms are lower-case, two digits a byte.

#include <cstddef>
#include <memory>

#include "core/str.h"

namespace crypto_detail {
struct sha256_context;
}

// MD5 (RFC 1321): 16 bytes.
str md5(const str& data);
// MD5 as 32 lower-case hexadecimal characters.
str md5_hex(const str& data);
// SHA-1 (FIPS 180-1): 20 bytes.
str sha1_digest(const str& data);
// SHA-256 (FIPS 180-4): 32 bytes.
str sha256_digest(const str& data);
// SHA-256 of bytes that come in pieces (a body as it arrives): digest()
// gives what sha256_digest gives for the pieces joined, and ends the stream.
class sha256_stream {
 public:
  sha256_stream();
  ~sha256_stream();
  sha256_stream(const sha256_stream&) = delete;
  sha256_stream& operator=(const sha256_stream&) = delete;
  void update(const char* bytes, size_t n);
  str digest();

 private:
  std::unique_ptr<crypto_detail::sha256_context> ctx_;
};
// MD4 (RFC 1320): 16 bytes.
str md4(const str& data);

// CRC-32 of IEEE 802.3 (reflected 0xEDB88320, initial value and final XOR
// 0xFFFFFFFF); 0 for a null pointer or a length of 0.
unsigned crc32(const char* data, unsigned length);

// RFC 2617 request-digest with MD5, as 32 lower-case hex characters:
// HA1 = MD5(user ":" realm ":" password), HA2 = MD5(method ":" uri), and
// MD5(HA1 ":" nonce ":" nc ":" cnonce ":" qop ":" HA2), or, for an empty
// qop, the RFC 2069 form MD5(HA1 ":" nonce ":" HA2). Parts are used as
// given (no MD5-sess, no auth-int).
str md5_digest_response(const str& nonce, const str& user, const str& realm, const str& password,
                        const str& method, const str& uri, const str& qop, const str& nc,
                        const str& cnonce);
// The same with HA1 given as text, inserted with its own letter case.
str md5_digest_response_from_ha1(const str& nonce, const str& ha1, const str& method,
                                 const str& uri, const str& qop, const str& nc,
                                 const str& cnonce);
