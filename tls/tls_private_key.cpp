// Reading the RSA private key from DER (PKCS #1, or PKCS #8 around it).

#include "core/encode.h"
#include "core/log.h"
#include "crypto/der.h"
#include "tls/tls_private.h"
#include "tls/tls_services.h"

namespace {

// Unpacks an RSA private key from DER into hex numbers and a ready rsa_key. ReadRsaKey walks the
// structure with ReadDerElement, each call starting at the rest the one before returned, and logs
// the field at which it gives up. pkcs8_rsa_key takes off a PKCS #8 wrapping and yields the inner
// DER that ReadRsaKey reads.
void log5(const char* text) { log_printf(LOG_NOTICE, LOG_MOD_PHN, "%s", text); }

// The last key set up, so every session after the first copies it.
struct key_cache {
  str e, p, q;
  rsa_key key;
  bool filled = false;
};

key_cache& cache() {
  static key_cache* c = new key_cache();  // lives to the end of the program
  return *c;
}

// DER puts a zero byte before a positive integer whose top bit is set; the primes are kept without
// it.
str without_leading_zero(const str& bytes) {
  return !bytes.empty() && bytes[0] == 0 ? bytes.substr(1) : bytes;
}

}  // namespace

namespace tls {

// Steps into a SEQUENCE, returning its inside with content left empty, but steps over any other
// element and returns what follows it. Empty input gives tag 0.
str ReadDerElement(const str& der, int& tag, int& length, str& content) {
  content.clear();
  tag = der.empty() ? 0 : static_cast<unsigned char>(der[0]);
  const int header = 2 + der_length_size(der, 1);
  length = der.length() < 2 ? 0 : der_length(der, 1);
  if (length < 0) length = 0;
  if (tag == 0x30) return der.substr(header);
  content = der.substr(header, length);
  return der.substr(header + length);
}

int ReadRsaKey(const str& der, rsa_key& key, str& n, str& e, str& d, str& p, str& q) {
  int tag = 0, length = 0;
  str content;
  str rest = ReadDerElement(der, tag, length, content);
  if (tag != 0x30) {
    log5("tls::Could not read rsa parameters, key seems to be incorrect\n");
    return 0;
  }
  rest = ReadDerElement(rest, tag, length, content);  // version
  rest = ReadDerElement(rest, tag, length, content);
  if (tag != 0x02 || content.empty()) {
    log5("tls::Could not read rsa modulus (n)\n");
    return 0;
  }
  n = hex_encode(content);
  struct {
    str* text;
    bool strip;
    const char* failure;
  } steps[] = {
      {&e, false, "tls::Could not read rsa public exponent (e)\n"},
      {&d, false, "tls::Could not read rsa private exponent (d)\n"},
      {&p, true, "tls::Could not read rsa prime 1 (p)\n"},
      {&q, true, "tls::Could not read rsa prime 2 (q)\n"},
  };
  // The table follows the order of the fields in the DER, so its rows cannot be rearranged.
  // Reading ends after q.
  for (const auto& step : steps) {
    rest = ReadDerElement(rest, tag, length, content);
    if (content.empty()) {
      log5(step.failure);
      return 0;
    }
    *step.text = hex_encode(step.strip ? without_leading_zero(content) : content);
  }
  key_cache& c = cache();
  // Comparing e, p and q is enough, since the key is built from these alone; n and d only go back
  // to the caller.
  if (c.filled && c.e.equals(e) && c.p.equals(p) && c.q.equals(q)) {
    key = c.key;
    return 1;
  }
  if (!rsa_key_from_primes(e, p, q, key)) {
    log5("tls::could not init rsa key");
    return 0;
  }
  c.e = e;
  c.p = p;
  c.q = q;
  c.key = key;
  c.filled = true;
  return 1;
}

}  // namespace tls

namespace tls_detail {

str pkcs8_rsa_key(const str& der) {
  static const str kRsaEncryption = hex_decode(str("2a864886f70d010101"));
  der_element info(der);
  if (info.number != 16 || !info.constructed) return str();
  list<str> parts = get_subelements(info);
  if (parts.size() < 3) return str();
  auto it = parts.begin();
  der_element version(*it++);
  der_element algorithm(*it++);
  der_element key(*it);
  // The universal tags INTEGER (2), SEQUENCE (16) and OCTET STRING (4); parts after the third are
  // ignored.
  if (version.number != 2 || algorithm.number != 16 || key.number != 4) return str();
  list<str> ids = get_subelements(algorithm);
  if (ids.empty() || !der_element(ids.front()).content.equals(kRsaEncryption, true)) return str();
  return key.content;
}

}  // namespace tls_detail
