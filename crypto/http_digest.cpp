// HTTP Digest request-digest (RFC 2617, 3.2.2.1), MD5 only.

#include "crypto/digest.h"

// Hashes colon-joined text in two stages: the password goes only into ha1, so a caller that holds
// ha1 can enter at the second function without it.
str md5_digest_response(const str& nonce, const str& user, const str& realm, const str& password,
                        const str& method, const str& uri, const str& qop, const str& nc,
                        const str& cnonce) {
  str ha1 = md5_hex(user + ":" + realm + ":" + password);
  return md5_digest_response_from_ha1(nonce, ha1, method, uri, qop, nc, cnonce);
}

str md5_digest_response_from_ha1(const str& nonce, const str& ha1, const str& method,
                                 const str& uri, const str& qop, const str& nc,
                                 const str& cnonce) {
  str ha2 = md5_hex(method + ":" + uri);
  // With qop empty, nc and cnonce are ignored too.
  if (qop.empty()) return md5_hex(ha1 + ":" + nonce + ":" + ha2);  // RFC 2069 form
  return md5_hex(ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":" + qop + ":" + ha2);
}
