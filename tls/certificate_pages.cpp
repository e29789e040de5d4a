// Changes to the certificate store (provisioning, upload, acceptance of a
// refused certificate, deletion) and the HTML of the certificate pages.
//
// Texts taken from certificates are escaped before they reach a page: a
// refused server's certificate is whatever that server chose to send.

#include "core/encode.h"
#include "core/files.h"
#include "core/log.h"
#include "crypto/digest.h"
#include "platform/platform.h"
#include "settings/language.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "tls/certificates.h"
#include "tls/tls_private.h"
#include "tls/tls_session.h"
#include "tls/validity.h"
#include "tls/x509.h"
#include "xml/xml_tree.h"

namespace tls {

namespace {

void log_at(int level, const str& text) {
  if (log_get_level(0) >= level) log_printf(level, LOG_MOD_PHN, "%s\n", text.c_str());
}

str path_in(const char* directory, const str& name) { return str(platform_path(directory)) + name; }

// A subject key as the store names files: 40 hex digits. Anything else
// would let a request name a path outside the store.
bool is_subject_key(const str& key) {
  if (key.length() != 40) return false;
  for (int i = 0; i < key.length(); ++i) {
    const char c = key[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

str esc(const str& text) {
  str out;
  xml_escape(out, text);
  return out;
}

str name_html(const distinguished_name& n) {
  return str::format(
      "Country: <b>%s</b>; State: <b>%s</b>; Locality <b>%s</b>; Organization: <b>%s</b>; Common Name: <b>%s</b>; "
      "eMail: <b>%s</b> ",
      esc(n.country), esc(n.state), esc(n.locality), esc(n.organization), esc(n.common_name), esc(n.email));
}

// The index names the file only once it is on flash; empty on failure.
str store_in(const char* directory, const x509_certificate& cert) {
  str file = cert.subject_key + ".DER";
  if (!file_write(path_in(directory, file), cert.der)) {
    log_at(LOG_ERROR, str("Could not store the certificate file."));
    return str();
  }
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

bool AddServerCertificate(const str& der) {
  if (!parse_bool(tls_detail::setting_text(sid::admin_mode), false)) {
    log_at(LOG_ERROR, str("No permission to add certificate. Please switch to admin mode. "));
    return false;
  }
  x509_certificate cert(der);
  if (!cert.valid) {
    log_at(LOG_ERROR, str("Add certificate failed. Invalid certificate passed. Assure it is in DER format. "));
    return false;
  }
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
  unknown_certificates.erase(cert.subject_key);
  return true;
}

bool DeleteServerCertificate(const str& subject_key) {
  if (!is_subject_key(subject_key)) {
    log_at(LOG_ERROR, str("Server certificate deletion refused: not a certificate name."));
    return true;
  }
  file_remove(path_in(kServerDirectory, subject_key + ".DER"));
  server_certificates.erase(subject_key);
  log_at(LOG_NOTICE, str::format("Server certificate %s deleted.: ", subject_key + ".DER"));
  return true;
}

void CertificateHtml(const x509_certificate& c, const str& file_name, str& block, int kind) {
  const str key = esc(c.subject_key);
  str add, del, tag, expired;
  if (kind == kUnknownCertificate)
    add = "<a href=\"certificates.htm?add=" + key + "\">" + get_web_text(wlang_cert_add_exception) + "</a>";
  if (kind == kServerCertificate)
    del = "<a href=\"certificates.htm?del=" + key +
          "\"><img src=\"img/delete.gif\" width=\"12\" height=\"12\" border=\"0\" alt=\"delete\"></a>";
  if (kind == kProvisionedCertificate) tag = "<i><b>" + get_web_text(wlang_cert_provisioned) + "</b></i>";
  if (CertificateExpired(c))
    expired = "<b><font color=\"red\">&nbsp;(" + get_web_text(wlang_cert_expired) + ")</font></b>";
  block += str::format(
      "<TABLE border=\"0\" class=\"bubbleTable\"><tr><td></td><td class=\"normalText\">%s%s%s</td><td nowrap "
      "class=\"normalText\">%s<td></tr><tr><td></td><td class=\"normalText\"></td><td class=\"normalText\"><hr><td></"
      "tr><tr><td class=\"normalText\"></td><td class=\"normalText\"><td></tr><tr><td></td><td nowrap "
      "class=\"normalText\">Version:</td><td class=\"normalText\">%d</td></tr><tr><td></td><td nowrap "
      "class=\"normalText\">Serial Number:</td><td class=\"normalText\">%s</td></tr><tr><td></td><td nowrap "
      "class=\"normalText\">Signature Algorithm:</td><td class=\"normalText\">%s (%s)</td></tr><tr><td></td><td "
      "nowrap class=\"normalText\">Signature:</td><td class=\"normalText\">%s...</td></tr><tr><td></td><td nowrap "
      "class=\"normalText\">Issuer:</td><td nowrap class=\"normalText\">%s</td></tr><tr><td></td><td nowrap "
      "class=\"normalText\">Validity:</td><td nowrap class=\"normalText\">%s - %s%s</td></tr><tr><td></td><td "
      "nowrap class=\"normalText\">SHA1-Fingerprint:</td><td nowrap class=\"normalText\">%s</td></tr><tr><td></"
      "td><td nowrap class=\"normalText\">MD5-Fingerprint:</td><td nowrap class=\"normalText\">%s</td></"
      "tr><tr><td></td><td nowrap class=\"normalText\">PK Algorithm:</td><td nowrap class=\"normalText\">%s "
      "(%s)</td></tr><tr><td></td><td nowrap class=\"normalText\">RSA modulus:</td><td nowrap "
      "class=\"normalText\">%s...</td></tr><tr><td></td><td nowrap class=\"normalText\">RSA exponent:</td><td "
      "nowrap class=\"normalText\">%s</td></tr><tr><td></td><td nowrap class=\"normalText\">Filename on "
      "FS:</td><td nowrap class=\"normalText\">%s</td></tr></table> </br><hr>",
      del, add, tag, name_html(c.subject), c.version + 1, hex_encode(c.serial), esc(c.signature_algorithm),
      oid_name(c.signature_algorithm), hex_encode(c.signature).left(80), name_html(c.issuer), esc(c.not_before),
      esc(c.not_after), expired, hex_encode(sha1_digest(c.der)), md5_hex(c.der), esc(c.key_algorithm),
      oid_name(c.key_algorithm), hex_encode(c.modulus).left(80), hex_encode(c.exponent), file_name);
}

void IndexedCertificatesHtml(const smap<str, str>& index, const str& directory, str& page, int kind) {
  for (auto it = index.begin(); it.valid(); ++it) {
    x509_certificate cert;
    if (ReadIndexedCertificate(it->key, directory, index, cert)) CertificateHtml(cert, esc(it->value), page, kind);
  }
}

str ServerCertificatesText() {
  str page;
  IndexedCertificatesHtml(server_certificates, str(kServerDirectory), page, kServerCertificate);
  IndexedCertificatesHtml(server_certificates, str(kProvisionedDirectory), page, kProvisionedCertificate);
  return page;
}

str AuthorityCertificatesText() {
  str page;
  IndexedCertificatesHtml(authority_certificates, str(kAuthorityDirectory), page, kAuthorityCertificate);
  return page;
}

str ServerCertificatesHtml() {
  str page;
  for (auto it = unknown_certificates.begin(); it.valid(); ++it) {
    x509_certificate cert(it->value);
    if (cert.valid) CertificateHtml(cert, str(), page, kUnknownCertificate);
  }
  return page;
}

str OwnCertificateHtml() {
  str page;
  for (int i = 1; i <= 12; ++i) {
    str value = tls_detail::array_setting_text(aid::user_tlsdsk_store, i);
    if (value.empty()) continue;
    x509_certificate cert(pem_block(value, str("BEGIN CERTIFICATE"), str("END CERTIFICATE"), true));
    if (cert.valid) {
      str file = str::format("none (TLS-DSK-%d)", i);
      if (tls_detail::private_key_der(value).empty())
        file += "<b><font color=\"red\">  The private key was lost!</font></b>";
      CertificateHtml(cert, file, page, kOwnCertificate);
    } else {
      page += str::format(
          "<TABLE border=\"0\" class=\"bubbleTable\"><tr><td></td><td nowrap class=\"normalText\">%s %d:</td><td "
          "nowrap class=\"normalText\">%s</td></tr></table> </br><hr>",
          get_text(lang_identity_settings), i, get_web_text(wlang_cert_unreadable));
    }
  }
  return page;
}

int SessionCount() { return tls_session_cache.size(); }

}  // namespace tls
