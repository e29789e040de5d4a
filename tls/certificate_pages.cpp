// Changes to the certificate store: provisioning, upload, acceptance of a
// refused certificate, deletion. The pages that show the store are drawn
// by the web server (webserver/web_certificates.cpp).

#include "core/files.h"
#include "core/log.h"
#include "platform/platform.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "tls/certificates.h"
#include "tls/tls_private.h"
#include "tls/tls_session.h"
#include "tls/x509.h"

namespace tls {

namespace {

// Turns DER bytes from provisioning, an upload or an earlier refusal into files and index entries,
// and takes such entries out again. The adding functions parse the bytes first, apply their own
// condition and then share store_in, which picks the file name. They differ in target directory
// and in that condition: a trust decision, admin mode, or a waiting entry in unknown_certificates.
// The server_certificates index they update is the one VerifyCertificate consults.
void log_at(int level, const str& text) {
  if (log_get_level(0) >= level) log_printf(level, LOG_MOD_PHN, "%s\n", text.c_str());
}

str path_in(const char* directory, const str& name) { return str(platform_path(directory)) + name; }

// A subject key as the store names files: 40 hex digits. Anything else
// would let a request name a path outside the store.
bool is_subject_key(const str& key) {
  // The length test comes first, so a key such as "../x" is refused before its characters are
  // looked at.
  if (key.length() != 40) return false;
  for (int i = 0; i < key.length(); ++i) {
    const char c = key[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// The index names the file only once it is on flash; empty on failure.
str store_in(const char* directory, const x509_certificate& cert) {
  str file = cert.subject_key + ".DER";
  if (!file_write(path_in(directory, file), cert.der)) {
    log_at(LOG_ERROR, str("Could not store the certificate file."));
    return str();
  }
  // The index holds the bare file name; ReadIndexedCertificate puts the directory in front again
  // when it reads the file.
  server_certificates.insert(cert.subject_key, file);
  return file;
}

}  // namespace

bool AddProvisionedCertificate(const str& der) {
  x509_certificate cert(der);
  if (!cert.valid) {
    log_at(LOG_NOTICE, str("Warning: Attempt to add an invalid server certificate."));
    return false;
  }
  if (!VerifyCertificate(cert)) {
    log_at(LOG_NOTICE, str::format("Certificate <%s> is an untrusted certificate and was refused to add to trusted "
                                   "server certificates. ",
                                   cert.subject.text()));
    return false;
  }
  if (store_in(kProvisionedDirectory, cert).empty()) return false;
  log_at(LOG_NOTICE, str::format("New server certificate added via provisioning:  <%s> ", cert.subject.text()));
  return true;
}

bool AddServerCertificate(settings& store, const str& der) {
  if (!parse_bool(store.get_value(sid::admin_mode), false)) {
    log_at(LOG_ERROR, str("No permission to add certificate. Please switch to admin mode. "));
    return false;
  }
  x509_certificate cert(der);
  if (!cert.valid) {
    log_at(LOG_ERROR, str("Add certificate failed. Invalid certificate passed. Assure it is in DER format. "));
    return false;
  }
  // No VerifyCertificate call here: the stored copy is itself what makes VerifyCertificate accept
  // this certificate later.
  if (store_in(kServerDirectory, cert).empty()) return false;
  log_at(LOG_NOTICE, str::format("New server certificate added:  <%s> ", cert.subject.text()));
  return true;
}

bool AddServerCertificateData(const str& subject_key) {
  const str* der = unknown_certificates.find(subject_key);
  if (der == nullptr) return false;
  x509_certificate cert(*der);
  if (!cert.valid) {
    log_at(LOG_WARN, str("Error: Attempt to add a invalid server certificate. "));
    return false;
  }
  if (store_in(kServerDirectory, cert).empty()) return false;
  log_at(LOG_NOTICE, str::format("New server certificate added:  <%s> ", cert.subject.text()));
  // Erased last, because der points into this map and a failed write must leave the entry for
  // another try.
  unknown_certificates.erase(cert.subject_key);
  return true;
}

bool DeleteServerCertificate(const str& subject_key) {
  if (!is_subject_key(subject_key)) {
    log_at(LOG_ERROR, str("Server certificate deletion refused: not a certificate name."));
    return true;
  }
  // Only the copy in server_certs is removed; a file of the same name in provisioned_certs stays
  // on flash.
  file_remove(path_in(kServerDirectory, subject_key + ".DER"));
  server_certificates.erase(subject_key);
  log_at(LOG_NOTICE, str::format("Server certificate %s deleted.: ", subject_key + ".DER"));
  return true;
}

int SessionCount() { return tls_session_cache.size(); }

}  // namespace tls
