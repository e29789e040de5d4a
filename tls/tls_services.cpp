// Key and certificate services of a TLS session: key generation, PEM and
// request texts, EAP-TLS keys and the facts of the own certificate.

#include "core/encode.h"
#include "core/log.h"
#include "crypto/hmac.h"
#include "crypto/rsa_encode.h"
#include "tls/tls_services.h"
#include "tls/tls_session.h"
#include "tls/validity.h"
#include "tls/x509.h"

namespace tls {

// Fills and reads the own-key, EAP and certificate fields of a session that the caller passes in;
// nothing is kept here between calls. Key generation stores its results only after both library
// steps succeed and raises own_key_present last, and the PEM and request texts check that flag.
// The EAP keys need the master secret and both randoms in place, and EapKeyMac then uses them with
// the suite's MAC algorithm. The days left are worked out from texts that ReadOwnCertificateFacts
// must have stored before.
void MakeRsaKey(tls_session& s) {
  log_printf(LOG_DEBUG2, LOG_MOD_PHN, "tls::MakeRsaKey: Generating key pair\n");
  rsa_key key;
  if (!rsa_generate_key(3, 128, 65537, key)) return;
  str n, e, d, p, q;
  if (!rsa_key_components(key, n, e, d, p, q)) return;
  s.own_key = key;
  s.rsa_modulus = hex_encode(n);
  s.rsa_public_exponent = hex_encode(e);
  s.rsa_private_exponent = hex_encode(d);
  s.rsa_prime_p = hex_encode(p);
  s.rsa_prime_q = hex_encode(q);
  s.own_key_present = 1;
  log_printf(LOG_DEBUG2, LOG_MOD_PHN, "tls::MakeRsaKey: key initialized\n");
}

str OwnKeyPem(tls_session& s) {
  str pem;
  if (s.own_key_present) rsa_key_to_der(pem, s.own_key, true, true);
  return pem;
}

str OwnCertificateRequest(tls_session& s, const str& common_name) {
  if (!s.own_key_present) return str();
  str request;
  rsa_certificate_request(request, common_name, s.own_key);
  return base64_encode(request, true);
}

void MakeEapKeys(tls_session& s) {
  // The 128 bytes asked for are just what the two cuts use: bytes 64 to 95 and bytes 96 to 127.
  str k = s.prf(s.keys.master_secret, str("client EAP encryption"), s.client_random + s.server_random, 128);
  s.eap_key_1 = k.substr(64, 32);
  s.eap_key_2 = k.substr(96, 32);
}

str EapKeyMac(tls_session& s, int which, const str& data) {
  const str& key = which != 0 ? s.eap_key_1 : s.eap_key_2;
  if (s.mac_algorithm == 1) return hex_encode(hmac_md5(key, data));
  if (s.mac_algorithm == 2) return hex_encode(hmac_sha1(key, data));
  return str();
}

void ReadOwnCertificateFacts(tls_session& s) {
  x509_certificate cert(s.client_certificate);
  if (cert.valid) {
    s.own_common_name = cert.subject.common_name;
    s.own_not_before = cert.not_before;
    s.own_not_after = cert.not_after;
  } else {
    // Clearing keeps the facts of an earlier certificate from being taken for those of one that
    // fails to parse.
    s.own_common_name.clear();
    s.own_not_before.clear();
    s.own_not_after.clear();
  }
}

int OwnCertificateDaysLeft(tls_session& s, int& total_days) {
  total_days = 0;
  return ValidityDaysLeft(s.own_not_before, s.own_not_after, total_days);
}

}  // namespace tls
