#pragma once
// The own key and certificate of a TLS session: reading the RSA private
// key, generating a key pair, PEM and certificate-request texts, EAP-TLS
// keying material and the facts of the own certificate.

#include "core/str.h"
#include "crypto/rsa.h"

class tls_session;

namespace tls {

// A PKCS #1 RSAPrivateKey in DER into a private CRT key and the hex texts
// of n, e, d (as encoded) and p, q (without a leading zero byte). 1 when
// the key is ready, 0 (and one log line) otherwise. The key set-up of the
// last e, p and q read is kept and reused.
int ReadRsaKey(const str& der, rsa_key& key, str& n, str& e, str& d, str& p, str& q);
// One step through DER: a SEQUENCE is stepped into (content empty), any
// other element over. Gives the rest after the step.
str ReadDerElement(const str& der, int& tag, int& length, str& content);

// A new 1024-bit own key pair (exponent 65537) into the session.
void MakeRsaKey(tls_session& s);
// The own private key as PEM, or empty without one.
str OwnKeyPem(tls_session& s);
// A PKCS #10 request for the common name with the own key, base64 with
// CR LF every 72 characters; empty without a key.
str OwnCertificateRequest(tls_session& s, const str& common_name);
// EAP-TLS keying material (RFC 2716): the two 32-byte keys after the
// first 64 bytes of PRF(master secret, "client EAP encryption", randoms).
void MakeEapKeys(tls_session& s);
// Lower-case hex HMAC (by the session's MAC algorithm) of the data with
// the first (which != 0) or second EAP key; empty for no MAC algorithm.
str EapKeyMac(tls_session& s, int which, const str& data);
// Common name and validity texts of the session's own certificate; empty
// when it does not parse.
void ReadOwnCertificateFacts(tls_session& s);
// Days of validity left (0 outside the window); the period's length in
// days goes to total_days.
int OwnCertificateDaysLeft(tls_session& s, int& total_days);

}  // namespace tls
