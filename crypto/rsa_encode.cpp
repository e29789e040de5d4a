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

namespace {

// The content bytes of a positive INTEGER without its sign byte, as hex.
str integer_hex(const str& element) {
  der_element e(element);
  if (e.number != kInteger || e.constructed || e.content.empty()) return str();
  str bytes = e.content;
  while (bytes.length() > 1 && bytes[0] == 0) bytes = bytes.substr(1);
  return hex_encode(bytes, true);
}

// RSAPublicKey ::= SEQUENCE { modulus INTEGER, publicExponent INTEGER }.
int public_key_from_pkcs1(const str& der, rsa_key& key) {
  der_element seq(der);
  if (seq.number != 0x10 || !seq.constructed) return 0;
  list<str> parts = get_subelements(seq);
  if (parts.size() != 2) return 0;
  str n = integer_hex(parts.front());
  str e = integer_hex(*parts.at(1));
  if (n.empty() || e.empty()) return 0;
  if (!rsa_public_key_from_hex(e, n, key)) return 0;
  key.type = RSA_KEY_PUBLIC;
  return 1;
}

}  // namespace

int rsa_public_key_from_der(const str& der, rsa_key& key) {
  rsa_key_clear(key);
  der_element seq(der);
  if (seq.number != 0x10 || !seq.constructed) return 0;
  list<str> parts = get_subelements(seq);
  if (parts.size() == 2) {
    der_element first(parts.front());
    der_element second(*parts.at(1));
    // SubjectPublicKeyInfo: the algorithm, then the key as a BIT STRING.
    if (first.constructed && second.number == kBitString && !second.content.empty()) {
      str rsa_oid = der_oid({1, 2, 840, 113549, 1, 1, 1});
      list<str> algorithm = get_subelements(first);
      if (algorithm.size() < 1 || !(algorithm.front()).equals(rsa_oid, true)) return 0;
      if (second.content[0] != 0) return 0;  // unused bits
      return public_key_from_pkcs1(second.content.substr(1), key);
    }
  }
  return public_key_from_pkcs1(der, key);
}

int rsa_public_key_from_text(const str& text, rsa_key& key) {
  str body;
  bool inside = !text.contains("-----BEGIN", true);
  for (const str& line : text.tokenize("\r\n", " \t", true)) {
    if (line.starts_with("-----BEGIN", true)) {
      inside = true;
    } else if (line.starts_with("-----END", true)) {
      break;
    } else if (inside) {
      body += line;
    }
  }
  str der = base64_decode(body);
  if (der.empty()) {
    rsa_key_clear(key);
    return 0;
  }
  return rsa_public_key_from_der(der, key);
}
