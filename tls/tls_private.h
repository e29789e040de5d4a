#pragma once
// What the files of the TLS engine share: the suite table, record
// constants, byte helpers and the settings the engine reads.

#include <cstdint>

#include "core/str.h"

class tls_session;
namespace tls {
struct engine_links;
}

namespace tls_detail {

// Record content types.
constexpr int kChangeCipherSpec = 20;
constexpr int kAlert = 21;
constexpr int kHandshake = 22;
constexpr int kApplicationData = 23;

// Handshake message types.
constexpr int kHelloRequest = 0;
constexpr int kClientHello = 1;
constexpr int kServerHello = 2;
constexpr int kCertificate = 11;
constexpr int kServerKeyExchange = 12;
constexpr int kCertificateRequest = 13;
constexpr int kServerHelloDone = 14;
constexpr int kCertificateVerify = 15;
constexpr int kClientKeyExchange = 16;
constexpr int kFinished = 20;

// Plain text of one record at most (2^14), and its protected form
// (2^14 + 2048, RFC 2246, 6.2.3).
constexpr int kMaxPlaintext = 16384;
constexpr int kMaxCiphertext = 16384 + 2048;
// Fragments of the data the session sends: full records.
constexpr int kFragment = kMaxPlaintext;
// A handshake message longer than this is refused (certificate chains).
constexpr int kMaxHandshakeMessage = 65536;

// Cipher codes.
constexpr int kCipherNone = 0;
constexpr int kCipherRc4 = 1;
constexpr int kCipherDes = 3;
constexpr int kCipherTripleDes = 4;
constexpr int kCipherAes = 5;

struct suite_info {
  uint16_t code;
  const char* name;
  int cipher;
  int key_length;       // bytes of the cipher key (the final key of an export suite)
  int material_length;  // key bytes taken from the key block
  int mac;              // 1 MD5, 2 SHA-1
  int key_exchange;     // 0 RSA, 1 anonymous DH
  bool exportable;
  // Unauthenticated, unencrypted or export-grade: used only when the
  // setting tls_weak_suites asks for it.
  bool weak;
};

// The suite with that code, or null.
const suite_info* find_suite(uint16_t code);
// The suites a client offers, in its order, as 2-byte codes (the
// renegotiation SCSV last).
str offered_suites(bool weak_allowed);

// The n-byte (1 to 4) big-endian number at the offset; 0 when the bytes
// are not all there.
unsigned be_at(const str& data, int at, int n);

int mac_length(int mac_algorithm);
int iv_length(int cipher);

// SSL 3.0's MD5 and SHA-1 hashes of the handshake messages with the
// master secret, for the Finished (sender "CLNT" or "SRVR") and the
// CertificateVerify (no sender).
str ssl3_handshake_hash(const str& master, const str& handshake, const str& sender);

// The handshake message of that type around the body, appended to the
// session's handshake messages, as one record.
str handshake_record(tls_session& s, int type, const str& body);

// Files a server session's keys in the session cache for resumption until
// 60 s after the ClientHello (hello_ms) that started it.
void cache_session(const tls_session& s, int64_t hello_ms);
// The RSAPrivateKey DER of a PEM text (RSA PRIVATE KEY, or PKCS #8
// PRIVATE KEY holding an RSA key); empty when there is none.
str private_key_der(const str& pem_text);
// The RSAPrivateKey inside a PKCS #8 PrivateKeyInfo of rsaEncryption;
// empty otherwise.
str pkcs8_rsa_key(const str& der);

// The setting tls_weak_suites.
bool weak_suites_allowed(const tls::engine_links& links);
// The setting empty_tls_client_cert.
bool empty_client_certificate(const tls::engine_links& links);
// The text of a scalar setting of the store the links name (empty without
// one).
str setting_text(const tls::engine_links& links, int id);

// Runs the links' alert for a certificate not seen before.
void announce_unknown_certificate(const tls::engine_links& links);

}  // namespace tls_detail
