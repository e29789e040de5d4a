#include "tls/certificates.h"

#include "core/pending.h"

namespace tls {
void ResetCertificates() { PENDING("tls::ResetCertificates"); }
}  // namespace tls
