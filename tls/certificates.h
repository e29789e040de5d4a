#pragma once
// The certificate store. Only what the settings store uses is declared so
// far.

namespace tls {
// Deletes the provisioned and server certificates (factory reset).
void ResetCertificates();
}  // namespace tls
