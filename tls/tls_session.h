#pragma once
// tls_session: one TLS 1.0 (RFC 2246) or SSL 3.0 connection, client or
// server side, over a byte stream its owner carries. The session never
// touches a socket: the owner hands it every received byte (receive) and
// the application data to protect (send_data), and after each call takes
// the decrypted data (received_data) and the records to send (output) out
// of it. Server sessions keep their master secrets for 60 s in a
// process-wide cache for resumption by session id.
//
// A fatal error (a bad record, a refused certificate, a wrong Finished)
// puts a fatal alert into the output and marks the session failed; from
// then on it ignores what it receives and the owner closes the connection.

#include <cstdint>
#include <functional>

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/str.h"
#include "crypto/aes.h"
#include "crypto/cbc_seal.h"
#include "crypto/des.h"
#include "crypto/rc4.h"
#include "crypto/rsa.h"

class settings;

namespace tls {

// What the program that runs the engine hands each session: the settings
// store it reads and what to do when a server shows a certificate not seen
// before (the phone shows an alert). Without a store every setting reads
// as empty; without the alert a refused certificate is only logged.
struct engine_links {
  settings* store = nullptr;
  std::function<void()> on_unknown_certificate;
};

}  // namespace tls

// Alert descriptions (RFC 2246, 7.2) and levels.
enum tls_alert : int {
  kTlsCloseNotify = 0,
  kTlsUnexpectedMessage = 10,
  kTlsBadRecordMac = 20,
  kTlsRecordOverflow = 22,
  kTlsHandshakeFailure = 40,
  kTlsBadCertificate = 42,
  kTlsCertificateUnknown = 46,
  kTlsIllegalParameter = 47,
  kTlsDecodeError = 50,
  kTlsDecryptError = 51,
  kTlsProtocolVersion = 70,
  kTlsInternalError = 80,
  kTlsNoRenegotiation = 100,
};
constexpr int kTlsWarning = 1;
constexpr int kTlsFatal = 2;

// The keys of one session; also the element of the session cache.
class tls_session_keys {
 public:
  // Takes a new id from the process-wide counter (the first record gets 2).
  tls_session_keys();
  tls_session_keys(const tls_session_keys&) = default;
  tls_session_keys& operator=(const tls_session_keys&) = default;

  // Empties the sequence numbers and the six write keys, IVs and MAC
  // secrets; the master secret and session id stay.
  void clear();

  int id;
  uint64_t send_sequence = 0;
  uint64_t receive_sequence = 0;
  str client_write_key;
  str server_write_key;
  str client_write_iv;
  str server_write_iv;
  str server_write_mac_secret;
  str client_write_mac_secret;
  str master_secret;  // 48 bytes once known
  str session_id;     // 32 bytes for a server session, else empty
  // Cache entries only: what the session was made with, checked before
  // it is resumed.
  str suite;
  int protocol = 0;
  // Cache entries only: removes the entry 60 s after the ClientHello that
  // made it.
  timeout lifetime;
};

// The server-side session cache, newest first.
extern list<tls_session_keys> tls_session_cache;
// The first entry whose session id is exactly these bytes; end() if none.
list<tls_session_keys>::iterator tls_session_cache_find(const str& session_id);
// Removes the first entry with that id; nothing when there is none.
void tls_session_cache_expire(int id);

// The cipher state of one direction of the record layer.
struct tls_record_cipher {
  int active = 0;  // keyed by a ChangeCipherSpec message
  int code = 0;    // cipher code of the suite (0 none)
  str mac_secret;
  hmac_sha1_key mac_key;  // mac_secret made ready for the AES and SHA-1 seal
  rc4_state rc4{};
  des_cbc_context des;
  aes_context aes;
  uint8_t iv[16] = {};
};

class tls_session {
 public:
  // Client (is_client) or server; the tag is kept for the owner. With
  // load_credentials the own certificate and key are read from the
  // setting webserver_cert, else /qeltconfig/certificate.cer and
  // /qeltconfig/private.pem, else the setting tls_default_cert. The
  // links outlive the session.
  tls_session(bool is_client, int tag, bool load_credentials, const tls::engine_links& links);
  tls_session(const tls_session&) = default;
  tls_session& operator=(const tls_session&) = default;

  // What the session was handed: the store it reads and the alert.
  const tls::engine_links& links() const { return *links_; }

  // --- driving by the owner ----------------------------------------------
  // Appends the bytes and handles every complete record.
  void receive(const str& bytes);
  // Application data: protected into the output once the handshake is
  // complete, kept as pending data until then. A client session that has
  // sent nothing yet starts its handshake.
  void send_data(const str& data);
  // A client session that has sent nothing yet puts its ClientHello into
  // the output.
  void start();
  // One alert record under the protection in force. A fatal level marks
  // the session failed.
  str make_alert(int description, int level);
  // Back to the start of a handshake (keeps master secret, session id,
  // suite, certificates, keys, buffers and pending data).
  void reset();
  // Both Finished messages exchanged and checked.
  bool established() const { return received_step == 12 && own_finished_sent != 0; }
  bool failed() const { return failed_ != 0; }

  // --- suites and version -----------------------------------------------
  // Picks the first entry of the peer's list that is enabled here; width
  // 2 (TLS lists) or 3 (SSL 2.0 cipher specs). 1 when a suite is in force.
  int choose_suite(const str& list, int count, int width);
  // 0 TLS 1.0 (version 3, 1); 1 SSL 3.0 and 2 SSL 3.0 from an SSL 2.0
  // hello (version 3, 0).
  void set_version(int value);
  void set_default_dh_group();

  // --- key derivation ----------------------------------------------------
  // TLS 1.0 PRF (RFC 2246, 5): at least n bytes.
  str prf(const str& secret, const str& label, const str& seed, int n) const;
  void make_master_secret(const str& pre_master);
  void make_key_block();
  void make_export_keys();
  // The own Finished verify data over the handshake messages so far.
  str make_finished();
  // Whether the received Finished message (header included) carries the
  // peer's verify data; compared in constant time.
  bool check_finished(const str& message);

  // --- records -----------------------------------------------------------
  // Records of the data under the send cipher, 16000 bytes a fragment.
  str protect(const str& data, int content_type);
  // The plain text of one record body under the receive cipher; false
  // for a bad MAC or padding (the body is then left alone).
  bool unprotect(const str& body, int content_type, str& plain);
  // Takes the next complete record (header included) off the buffer into
  // record. 1 taken, 0 more bytes needed, -1 malformed or too long (the
  // alert to send is then in alert).
  int next_record(str& buffer, str& record, int& alert);
  // The header of a record cut by next_record: content type, whether its
  // version is 3, 1, and the body length; the header is removed. 0 for
  // fewer than 5 bytes or a type other than 20 to 23.
  int parse_record(str& record, int& content_type, int& tls10, int& length);
  // Removes the 4-byte header of a whole handshake message of a known type
  // (RFC 2246, 7.4); 0 otherwise.
  int parse_handshake(str& message);
  // The first certificate of a Certificate message body (the peer's own);
  // empty when the lengths do not hold.
  str parse_certificate_list(const str& body);

  // --- handshake messages ------------------------------------------------
  str make_client_hello();
  str make_server_hello(const str& session_id);
  str make_certificate();
  str make_server_key_exchange();
  str make_server_hello_done();
  str make_client_key_exchange();
  str make_certificate_verify();
  str make_change_cipher_spec();
  str make_finished_record(const str& verify_data);
  void answer_server_hello_done();

  // --- own key -----------------------------------------------------------
  // The own certificate and key from their sources (see the constructor).
  // The pair parsed last is shared while the settings' and files' texts
  // stay byte for byte the same; a change of any of them is read afresh.
  void load_own_credentials();
  void load_private_key(const str& der);
  void load_credentials(const str& pem_text);

  // --- state (read by owners and the key services) -----------------------
  int constructed = 0;
  int role = 0;           // 1 client, 0 server
  int cipher_code = 0;    // 0 none, 1 RC4, 3 DES-CBC, 4 3DES-CBC, 5 AES-CBC
  int mac_algorithm = 0;  // 0 none, 1 MD5, 2 SHA-1
  int key_exchange = 0;   // 0 RSA, 1 anonymous Diffie-Hellman
  int key_length = 0;     // cipher key bytes of the suite
  int sent_step = 0;
  int received_step = 0;
  int protocol = 0;
  int export_suite = 0;
  int own_finished_sent = 0;
  int peer_closed = 0;
  int certificate_requested = 0;
  int tag = 0;
  // The 2-byte suite codes a client offers; empty: every enabled suite.
  str client_suites;
  str receive_buffer;
  str pending_data;
  tls_session_keys keys;
  str client_random;
  str server_random;
  str version;
  str chosen_suite;
  str handshake_messages;
  str dh_p;
  str dh_g;
  str peer_dh_value;
  str dh_public_value;
  str dh_private_value;
  str dh_premaster_secret;
  // The own key as lower-case hex text.
  str rsa_private_exponent;
  str rsa_modulus;
  str rsa_public_exponent;
  str rsa_prime_p;
  str rsa_prime_q;
  // The key of the server certificate this client accepted (big-endian),
  // its common name, and whether the store's trust decision accepted it
  // (not so while server authentication is off).
  str peer_modulus;
  str peer_exponent;
  str peer_common_name;
  int peer_verified = 0;
  rsa_key own_key;
  int own_key_present = 0;
  str own_certificate;
  str client_certificate;
  str second_certificate;
  str finished_data;
  str key_block;
  tls_record_cipher send_cipher;
  tls_record_cipher receive_cipher;
  str received_data;
  str output;
  str eap_key_1;
  str eap_key_2;
  str own_common_name;
  str own_not_before;
  str own_not_after;

 private:
  friend struct tls_engine;
  void fail(int description);
  void key_direction(tls_record_cipher& cipher, bool own);
  void finish_handshake();
  void parse_own_credentials(const str& configured, const str& flash_certificate, const str& flash_key,
                             const str& fallback);

  int failed_ = 0;
  int resumed_ = 0;
  int secure_renegotiation_ = 0;  // the client offered RFC 5746
  str client_version_;            // from the ClientHello, checked in the pre-master
  str handshake_buffer_;          // handshake bytes not yet a whole message
  int64_t hello_ms_ = 0;          // when the ClientHello that made the session id came
  str send_room_;                 // the buffer of the last records sent, filled again once the socket is done with it
  const tls::engine_links* links_;
};
