// The certificate store: loading, the server-authentication latch, the
// factory reset and the trust decision.

#include "tls/certificates.h"

#include "core/encode.h"
#include "core/files.h"
#include "core/log.h"
#include "crypto/digest.h"
#include "crypto/rsa.h"
#include "platform/platform.h"
#include "tls/validity.h"
#include "tls/x509.h"

namespace tls {

// Keeps the certificate store as files on flash with indexes in memory, and decides from both
// whether a server's certificate is trusted. The load functions fill the indexes by parsing each
// file, and they must run before VerifyCertificate can find an issuer or a stored copy. Server and
// provisioned certificates share one index, so a lookup there is tied to a directory only by
// reading the file from it. The paths end in a slash because file names are appended directly.
const char* const kAuthorityDirectory = "/qeltconfig/certificates/authority_certs/";
const char* const kServerDirectory = "/qeltconfig/certificates/server_certs/";
const char* const kProvisionedDirectory = "/qeltconfig/certificates/provisioned_certs/";
const char* const kServerAuthenticationFlagFile = "/qeltconfig/certificates/tls_server_authentication_enabled";

smap<str, str> authority_certificates;
smap<str, str> server_certificates;
smap<str, str> unknown_certificates;
int server_authentication = 0;
str localhost_fingerprint;

namespace {

str path_of(const char* absolute) { return str(platform_path(absolute)); }
str path_of(const str& absolute) { return str(platform_path(absolute.view())); }

void log_line(int level, const str& text) {
  if (log_get_level(0) >= level) log_printf(level, 0, "%s\n", text.c_str());
}

// Whether a stored certificate may sign others: a CA by its basic
// constraints, and within its validity period.
bool usable_as_issuer(const x509_certificate& issuer) {
  // The valid test matters because ReadIndexedCertificate also returns true for a file that it
  // read but that did not parse.
  return issuer.valid && issuer.has_basic_constraints && issuer.is_ca && !CertificateExpired(issuer);
}

// RFC 8017 verification of C's signature with I's key: the whole
// EMSA-PKCS1-v1_5 block must match.
bool signature_check(const x509_certificate& cert, const x509_certificate& issuer) {
  // The issuer key is built before the algorithm is looked at, so an issuer without a usable RSA
  // key fails without a log line. The algorithm name handed to rsa_verify_pkcs1 must match the
  // digest taken over the tbs part, since the signed block names its hash.
  rsa_key key;
  key.type = RSA_KEY_PUBLIC;
  if (issuer.modulus.empty() || issuer.exponent.empty() ||
      !rsa_public_key_from_hex(hex_encode(issuer.exponent), hex_encode(issuer.modulus), key)) {
    return false;
  }
  str subject = cert.subject.text();
  const char* algorithm = nullptr;
  str digest;
  if (cert.signature_algorithm == "1.2.840.113549.1.1.5") {
    algorithm = "sha1";
    digest = sha1_digest(cert.tbs);
  } else if (cert.signature_algorithm == "1.2.840.113549.1.1.11") {
    // sha256WithRSAEncryption: what certificate authorities sign with now.
    algorithm = "sha256";
    digest = sha256_digest(cert.tbs);
  } else if (cert.signature_algorithm == "1.2.840.113549.1.1.4") {
    algorithm = "md5";
    digest = md5(cert.tbs);
  } else {
    log_line(5, str::format("Could not verify certificate <%s> as its signature algorithm %s (%s)is not supported.",
                            subject, cert.signature_algorithm, oid_name(cert.signature_algorithm)));
    return false;
  }
  if (rsa_verify_pkcs1(cert.signature, digest, algorithm, key)) {
    log_line(5, str::format("Verified certificate <%s>.", subject));
    return true;
  }
  log_line(5, str::format("Could not verify certificate <%s>. Invalid Signature.", subject));
  return false;
}

// Compares the parsed fields, and one difference is enough to fail. Two certificates with the same
// subject key but another serial number or validity are therefore a clash, not the same
// certificate.
bool same_certificate(const x509_certificate& a, const x509_certificate& b) {
  return a.serial.equals(b.serial, true) && a.signature.equals(b.signature, true) &&
         a.not_before.equals(b.not_before, true) && a.not_after.equals(b.not_after, true) &&
         a.exponent.equals(b.exponent, true) && a.modulus.equals(b.modulus, true) &&
         a.subject_key.equals(b.subject_key, true) && a.issuer_key.equals(b.issuer_key, true);
}

void remove_all(const char* directory) {
  str dir = path_of(directory);
  list<str> names;
  // A directory that cannot be listed is left as it is; the reset goes on with its next step.
  if (!list_directory(dir, str(), names)) return;
  for (auto it = names.begin(); it != names.end(); ++it) file_remove(dir + *it);
}

}  // namespace

int LoadServerAuthenticationFlag(bool setting_on, bool& setting_switched_on) {
  setting_switched_on = false;
  str flag_file = path_of(kServerAuthenticationFlagFile);
  bool flag_present = file_size(flag_file) >= 0;
  // A phone that never ran has no certificate folder yet: it starts as a
  // reset leaves it (flag file written), not as if someone had tried to
  // switch authentication off.
  if (!flag_present && !setting_on && file_size(path_of("/qeltconfig/certificates")) < 0)
    flag_present = file_write(flag_file, str(" "));
  // Example: setting off, certificate folder present, no flag file gives server_authentication 1
  // and setting_switched_on true. With the flag file present the same setting gives 0. If the
  // first-run flag file cannot be written, flag_present stays false and the last branch keeps
  // authentication on.
  if (setting_on) {
    server_authentication = 1;
    if (flag_present) file_remove(flag_file);
  } else if (flag_present) {
    server_authentication = 0;
  } else {
    server_authentication = 1;
    log_printf(0, 0, "%s\n",
               "Attempt to switch off TLS server authentication. This setting can only be switched on. You need to "
               "reset your phone in order to switch it off again.");
    setting_switched_on = true;
  }
  return 1;
}

// Adds to the index without clearing it, so that two directories can be loaded into one. The key
// comes from the parsed certificate and not from the file name, which is why trust anchors may
// have any name. Empty and unparsable files are skipped.
void LoadCertificateDirectory(smap<str, str>& index, const str& directory) {
  str dir = path_of(directory);
  list<str> names;
  list_directory(dir, str(), names);
  for (auto it = names.begin(); it != names.end(); ++it) {
    str bytes = file_read(dir + *it);
    if (bytes.empty()) continue;
    x509_certificate cert(bytes);
    if (cert.valid) index.insert(cert.subject_key, *it);
  }
}

void LoadAuthorityCertificates() {
  authority_certificates.clear();
  LoadCertificateDirectory(authority_certificates, str(kAuthorityDirectory));
}

void LoadServerCertificates() {
  // Cleared once, before both directories are read; clearing between them would drop the entries
  // of server_certs.
  server_certificates.clear();
  LoadCertificateDirectory(server_certificates, str(kServerDirectory));
  LoadCertificateDirectory(server_certificates, str(kProvisionedDirectory));
}

bool ReadIndexedCertificate(const str& key, const str& directory, const smap<str, str>& index,
                            x509_certificate& out) {
  const str* name = index.find(key);
  if (name == nullptr) return false;
  // The index may name a file that lies in the other directory. The read then yields nothing and
  // the result is false, which lets VerifyCertificate try the directories one after the other.
  str bytes = file_read(path_of(directory) + *name);
  if (bytes.empty()) return false;
  out = x509_certificate(bytes);
  return true;
}

// The sources are tried in a fixed order, and the first one that applies decides. If a trust
// anchor matches the issuer key, its signature check is final: a failure there does not fall
// through to the stored copies. A provisioned or accepted issuer that is not a usable CA is passed
// over instead, and the search goes on.
bool VerifyCertificate(const x509_certificate& cert) {
  str subject = cert.subject.text();
  if (CertificateExpired(cert)) {
    log_line(3, str::format("Warning: Certificate with subject %s has expired according to the local time of the phone. ",
                            subject));
  }
  x509_certificate issuer;
  // A trust anchor named by the issuer key.
  if (ReadIndexedCertificate(cert.issuer_key, str(kAuthorityDirectory), authority_certificates, issuer)) {
    return signature_check(cert, issuer);
  }
  // A provisioned CA certificate as issuer.
  if (ReadIndexedCertificate(cert.issuer_key, str(kProvisionedDirectory), server_certificates, issuer) &&
      usable_as_issuer(issuer)) {
    return signature_check(cert, issuer);
  }
  // A stored copy of this very certificate.
  x509_certificate stored;
  if (ReadIndexedCertificate(cert.subject_key, str(kServerDirectory), server_certificates, stored) ||
      ReadIndexedCertificate(cert.subject_key, str(kProvisionedDirectory), server_certificates, stored)) {
    // Equal subject keys alone are not enough, as another certificate may carry the same key
    // identifier. A mismatch ends the search with false, even if an accepted CA further down could
    // have signed the certificate.
    if (same_certificate(cert, stored)) {
      log_line(5, str::format("Certificate with subject %s is a trusted server certificate. ", subject));
      return true;
    }
    log_line(3, str::format("Warning: Certificate clash. Certificate with subject %s is not trusted.Different server "
                            "certificate with same subject exists on the phone. ",
                            subject));
    return false;
  }
  // An accepted server certificate that is a CA as issuer.
  if (ReadIndexedCertificate(cert.issuer_key, str(kServerDirectory), server_certificates, issuer) &&
      usable_as_issuer(issuer)) {
    return signature_check(cert, issuer);
  }
  log_line(3, str::format("Could not verify certificate <%s>. Unknown issuer <%s>.", subject, cert.issuer.text()));
  return false;
}

// Works on flash only. The indexes and server_authentication follow when the load functions run
// again; the flag file written here is what then lets the setting switch authentication off.
void ResetCertificates() {
  remove_all(kProvisionedDirectory);
  remove_all(kServerDirectory);
  file_write(path_of(kServerAuthenticationFlagFile), str(" "));
}

}  // namespace tls
