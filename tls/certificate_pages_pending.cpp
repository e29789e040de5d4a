// The certificate pages and the session count, until the TLS sessions and
// their pages are built.

#include "core/pending.h"
#include "tls/certificates.h"

namespace tls {

str AuthorityCertificatesText() {
  PENDING("tls::AuthorityCertificatesText");
  return str();
}
str ServerCertificatesText() {
  PENDING("tls::ServerCertificatesText");
  return str();
}
str ServerCertificatesHtml() {
  PENDING("tls::ServerCertificatesHtml");
  return str();
}
str OwnCertificateHtml() {
  PENDING("tls::OwnCertificateHtml");
  return str();
}
int SessionCount() {
  PENDING("tls::SessionCount");
  return 0;
}

}  // namespace tls
