// The session's own certificate and key: where they come from, and the
// parsed pair shared by every session while its sources stay the same.

#include "core/files.h"
#include "crypto/digest.h"
#include "platform/platform.h"
#include "settings/setting_ids.h"
#include "tls/certificates.h"
#include "tls/tls_builtin.h"
#include "tls/tls_private.h"
#include "tls/tls_services.h"
#include "tls/tls_session.h"
#include "tls/x509.h"

using namespace tls_detail;

namespace {

const str kCertificateBegin("BEGIN CERTIFICATE");
const str kCertificateEnd("END CERTIFICATE");
const str kRsaKeyBegin("BEGIN RSA PRIVATE KEY");
const str kRsaKeyEnd("END RSA PRIVATE KEY");
const str kPkcs8Begin("BEGIN PRIVATE KEY");
const str kPkcs8End("END PRIVATE KEY");

// The texts the own credentials are made from, as they stand now.
struct credential_sources {
  str configured;         // setting webserver_cert
  str flash_certificate;  // /qeltconfig/certificate.cer, read only while configured is empty
  str flash_key;          // /qeltconfig/private.pem, the same
  str fallback;           // setting tls_default_cert

  static credential_sources read(const tls::engine_links& links) {
    credential_sources s;
    s.configured = setting_text(links, sid::webserver_cert);
    if (s.configured.empty()) {
      s.flash_certificate = file_read(str(platform_path("/qeltconfig/certificate.cer")));
      s.flash_key = file_read(str(platform_path("/qeltconfig/private.pem")));
    }
    s.fallback = setting_text(links, sid::tls_default_cert);
    return s;
  }
  bool same(const credential_sources& o) const {
    return configured.equals(o.configured, true) && flash_certificate.equals(o.flash_certificate, true) &&
           flash_key.equals(o.flash_key, true) && fallback.equals(o.fallback, true);
  }
};

// The fields of a session its own credentials fill.
struct own_credentials {
  str own_certificate, client_certificate, second_certificate;
  rsa_key key{};
  int key_present = 0;
  str modulus, public_exponent, private_exponent, prime_p, prime_q;
  str common_name, not_before, not_after;
  str fingerprint;  // md5 of the own certificate, as tls::localhost_fingerprint holds it

  void take_from(const tls_session& s) {
    own_certificate = s.own_certificate;
    client_certificate = s.client_certificate;
    second_certificate = s.second_certificate;
    key = s.own_key;
    key_present = s.own_key_present;
    modulus = s.rsa_modulus;
    public_exponent = s.rsa_public_exponent;
    private_exponent = s.rsa_private_exponent;
    prime_p = s.rsa_prime_p;
    prime_q = s.rsa_prime_q;
    common_name = s.own_common_name;
    not_before = s.own_not_before;
    not_after = s.own_not_after;
  }
  void give_to(tls_session& s) const {
    s.own_certificate = own_certificate;
    s.client_certificate = client_certificate;
    s.second_certificate = second_certificate;
    s.own_key = key;
    s.own_key_present = key_present;
    s.rsa_modulus = modulus;
    s.rsa_public_exponent = public_exponent;
    s.rsa_private_exponent = private_exponent;
    s.rsa_prime_p = prime_p;
    s.rsa_prime_q = prime_q;
    s.own_common_name = common_name;
    s.own_not_before = not_before;
    s.own_not_after = not_after;
  }
};

// The last usable pair made, with the sources it was made from.
struct credential_cache {
  credential_sources sources;
  own_credentials credentials;
  bool filled = false;
};

credential_cache& cache() {
  static credential_cache* c = new credential_cache();  // lives to the end of the program
  return *c;
}

}  // namespace

namespace tls_detail {

// The DER RSAPrivateKey of a PEM text: its RSA PRIVATE KEY block, or the
// key inside a PKCS #8 PRIVATE KEY block (what current tools write).
str private_key_der(const str& pem_text) {
  str der = pem_block(pem_text, kRsaKeyBegin, kRsaKeyEnd, true);
  if (!der.empty()) return der;
  return pkcs8_rsa_key(pem_block(pem_text, kPkcs8Begin, kPkcs8End, true));
}

}  // namespace tls_detail

void tls_session::load_own_credentials() {
  credential_sources sources = credential_sources::read(links());
  credential_cache& c = cache();
  if (c.filled && c.sources.same(sources)) {
    c.credentials.give_to(*this);
    tls::localhost_fingerprint = c.credentials.fingerprint;
    return;
  }
  parse_own_credentials(sources.configured, sources.flash_certificate, sources.flash_key, sources.fallback);
  str fingerprint = own_certificate.empty() ? str() : md5_hex(own_certificate);
  if (!fingerprint.empty()) tls::localhost_fingerprint = fingerprint;
  // Only a usable pair is kept: a refused key is read (and logged) again
  // by the next session.
  c.filled = own_key_present != 0;
  if (c.filled) {
    c.sources = sources;
    c.credentials.take_from(*this);
    c.credentials.fingerprint = fingerprint;
  }
}

void tls_session::parse_own_credentials(const str& configured, const str& flash_certificate, const str& flash_key,
                                        const str& fallback) {
  if (configured.empty()) {
    str cert = pem_block(flash_certificate, kCertificateBegin, kCertificateEnd, true);
    own_certificate = client_certificate = cert;
    if (!cert.empty()) {
      tls::ReadOwnCertificateFacts(*this);
      load_private_key(private_key_der(flash_key));
    }
  } else {
    load_credentials(configured);
  }
  if (own_certificate.empty()) {
    load_credentials(fallback);
    // The built-in authority goes with the certificate it issued.
    x509_certificate own(own_certificate);
    x509_certificate authority(tls::builtin_authority_certificate());
    if (own.valid && own.issuer_key.equals(authority.subject_key, true)) second_certificate = authority.der;
  }
}

void tls_session::load_credentials(const str& pem_text) {
  str cert = pem_block(pem_text, kCertificateBegin, kCertificateEnd, true);
  str key = private_key_der(pem_text);
  if (cert.empty() || key.empty()) {
    client_certificate.clear();
    own_common_name.clear();
    own_not_before.clear();
    own_not_after.clear();
    own_key_present = 0;
  } else {
    client_certificate = cert;
    tls::ReadOwnCertificateFacts(*this);
    load_private_key(key);
  }
  own_certificate = client_certificate;
}

void tls_session::load_private_key(const str& der) {
  own_key_present =
      tls::ReadRsaKey(der, own_key, rsa_modulus, rsa_public_exponent, rsa_private_exponent, rsa_prime_p, rsa_prime_q);
}
