#pragma once
// HMAC (RFC 2104) and the TLS 1.0 data expansion P_hash (RFC 2246, 5).
//
// Keys, data, secrets and seeds are arbitrary bytes; each result is a new
// str owned by the caller.

#include "core/str.h"

// HMAC-MD5: 16 bytes. A key over 64 bytes is replaced by its MD5.
str hmac_md5(const str& key, const str& data);
// HMAC-SHA1: 20 bytes. A key over 64 bytes is replaced by its SHA-1.
str hmac_sha1(const str& key, const str& data);

// The same over head followed by data, without joining them first.
str hmac_md5(const str& key, const str& head, const str& data);
str hmac_sha1(const str& key, const str& head, const str& data);

// P_MD5 / P_SHA-1: whole 16- or 20-byte blocks, at least `length` bytes
// (not cut to length: callers take the leading bytes they need). A length
// of 0 or less gives the empty str.
str p_md5(const str& secret, const str& seed, int length);
str p_sha1(const str& secret, const str& seed, int length);
