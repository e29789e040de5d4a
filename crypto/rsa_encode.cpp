// RSA key and certificate request encodings (PKCS#1, X.509, PKCS#10).

#include "crypto/rsa_encode.h"

#include "core/encode.h"
#include "crypto/der.h"
#include "crypto/digest.h"

namespace {

constexpr int kInteger = 0x02;
constexpr int kBitString = 0x03;
constexpr int kNull = 0x05;
constexpr int kUtf8String = 0x0C;
constexpr int kSequence = 0x30;
constexpr int kSet = 0x31;

str der_null() { return str(char(kNull), char(0)); }

}  // namespace

str der_integer(const bigint& value) {
  int n = bigint_byte_size(&value);
  unsigned char buf[BIGINT_MAX_DIGITS * 4 + 1];
  buf[0] = 0;
  bigint_to_bytes(&value, buf + 1);
  bool pad = n == 0 || (buf[1] & 0x80) != 0;
  str content = pad ? str(reinterpret_cast<const char*>(buf), n + 1) : str(reinterpret_cast<const char*>(buf + 1), n);
  return der_encode(kInteger, content);
}

str rsa_key_to_der(str& out, const rsa_key& key, bool private_key, bool pem) {
  str body;
  if (!private_key) {
    body = der_integer(key.N) + der_integer(key.e);
  } else {
    bigint zero, coefficient;
    bigint_init_multi(&zero, &coefficient, nullptr);
    body = der_integer(zero) + der_integer(key.N) + der_integer(key.e) + der_integer(key.d) + der_integer(key.p) +
           der_integer(key.q) + der_integer(key.dP) + der_integer(key.dQ);
    if (bigint_inverse_mod(&key.q, &key.p, &coefficient) == BIGINT_OK &&
        bigint_mod(&coefficient, &key.p, &coefficient) == BIGINT_OK) {
      body += der_integer(coefficient);
    }
  }
  out = der_encode(kSequence, body);
  if (pem) {
    const char* label = private_key ? "PRIVATE" : "PUBLIC";
    out = str::format("-----BEGIN RSA %S KEY-----\r\n", label) + base64_encode(out, false) +
          str::format("\r\n-----END RSA %S KEY-----", label);
  }
  return out;
}

str rsa_public_key_info(str& out, const rsa_key* key) {
  out = str();
  if (key == nullptr) return out;
  str public_der;
  rsa_key_to_der(public_der, *key, false, false);
  str algorithm = der_encode(kSequence, der_oid({1, 2, 840, 113549, 1, 1, 1}) + der_null());
  out = der_encode(kSequence, algorithm + der_encode(kBitString, str(char(0), 1) + public_der));
  return out;
}

str x509_name_common_name(str& out, const str& common_name) {
  str attribute = der_encode(kSequence, der_oid({2, 5, 4, 3}) + der_encode(kUtf8String, common_name));
  out = der_encode(kSequence, der_encode(kSet, attribute));
  return out;
}

str rsa_certificate_request(str& out, const str& common_name, const rsa_key& key) {
  str name, key_info;
  x509_name_common_name(name, common_name);
  rsa_public_key_info(key_info, &key);
  // An empty attributes field ([0] SET OF, RFC 2986) keeps the request
  // well formed for strict readers.
  str attributes(char(0xA0), char(0));
  str info = der_encode(kSequence, der_encode(kInteger, str(char(0), 1)) + name + key_info + attributes);
  str algorithm = der_encode(kSequence, der_oid({1, 3, 14, 3, 2, 29}) + der_null());
  str signature;
  rsa_sha1_sign(signature, sha1_digest(info), key);
  out = der_encode(kSequence, info + algorithm + der_encode(kBitString, str(char(0), 1) + signature));
  return out;
}
