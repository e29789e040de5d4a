// The receive side of a TLS session: records are cut by their own
// headers, handshake messages are reassembled above the record layer and
// handled by a state machine for the client and the server role.
//
// Every departure from the protocol is fatal: an unexpected message, a
// malformed message, a bad record MAC, a refused certificate, a wrong
// Finished. The session then puts its fatal alert into the output, marks
// itself failed and ignores what follows; the owner closes.

#include "core/clock.h"
#include "core/encode.h"
#include "core/log.h"
#include "crypto/der.h"
#include "crypto/modexp.h"
#include "crypto/random_bytes.h"
#include "tls/certificates.h"
#include "tls/tls_private.h"
#include "tls/tls_session.h"
#include "tls/x509.h"

using namespace tls_detail;

namespace {

// Takes raw bytes from the peer, cuts them into records, removes their protection and drives the
// handshake to its end. tls_session::receive is the entry; it hands complete handshake messages to
// tls_engine::handshake, which picks the client or server path by role. The pair received_step and
// sent_step says which message may come next, and the handlers advance received_step.
// handshake_messages collects the messages in order, because both Finished values are computed
// over it. After fail() the loops stop and later input is dropped.
constexpr uint16_t kRenegotiationScsv = 0x00FF;
// RFC 5746 gives a client two ways to announce secure renegotiation: the pseudo cipher suite
// 0x00FF in its suite list, or the extension 0xFF01.
constexpr unsigned kRenegotiationInfo = 0xFF01;

// A bounds-checked reader over one message body.
struct reader {
  str data;  // shares the buffer of what it reads
  int at = 0;
  // Once false it stays false, and each later read returns zero or an empty string. A handler can
  // so read a whole message and test ok once at the end.
  bool ok = true;

  explicit reader(const str& d) : data(d) {}
  int left() const { return data.length() - at; }
  unsigned number(int n) {
    if (!ok || left() < n) {
      ok = false;
      return 0;
    }
    unsigned v = be_at(data, at, n);
    at += n;
    return v;
  }
  str bytes(int n) {
    // The test for a negative n is needed because lengths arrive as unsigned numbers converted to
    // int.
    if (!ok || n < 0 || left() < n) {
      ok = false;
      return str();
    }
    str v = data.substr(at, n);
    at += n;
    return v;
  }
  // Reads a length of length_bytes bytes, then that many bytes. With length_bytes 1, the input 02
  // AA BB CC gives AA BB and leaves CC. A length that cannot be read counts as 0 but has already
  // cleared ok.
  str vector(int length_bytes) { return bytes(int(number(length_bytes))); }
};

// Width is 2 for a TLS suite list and 3 for the SSL 2 form, where a TLS suite has a leading zero:
// 00 00 2F matches 0x002F. Entries with another first byte are SSL 2 ciphers and are skipped.
bool list_has_suite(const str& list, int width, uint16_t code) {
  for (int at = 0; at + width <= list.length(); at += width) {
    if (width == 3 && list[at] != 0) continue;
    if (be_at(list, at + width - 2, 2) == code) return true;
  }
  return false;
}

// Whether the extensions block holds renegotiation_info.
bool has_renegotiation_info(reader& r) {
  // The reader must stand right behind the compression methods. A ClientHello may end there, so
  // having no extensions block is not an error.
  if (r.left() < 2) return false;
  reader ext(r.vector(2));
  while (ext.ok && ext.left() >= 4) {
    unsigned type = ext.number(2);
    ext.vector(2);
    if (type == kRenegotiationInfo) return true;
  }
  return false;
}

// Drops leading zeros of a big-endian number, whose value stays the same: 00 00 05 becomes 05. A
// zero value becomes the empty string, which the key exchange code uses as its test for zero.
str strip_zeros(const str& bytes) {
  int i = 0;
  while (i < bytes.length() && bytes[i] == 0) ++i;
  return bytes.substr(i);
}

}  // namespace

// Checks the type and cuts the four header bytes off its argument. The caller passes a copy, since
// the transcript and the Finished check need the message with its header.
int tls_session::parse_handshake(str& message) {
  if (message.length() < 4) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "Error: Invalid TLS handshake message\n");
    return 0;
  }
  const int type = static_cast<unsigned char>(message[0]);
  switch (type) {
    case kHelloRequest:
    case kClientHello:
    case kServerHello:
    case kCertificate:
    case kServerKeyExchange:
    case kCertificateRequest:
    case kServerHelloDone:
    case kCertificateVerify:
    case kClientKeyExchange:
    case kFinished:
      break;
    default:
      log_printf(LOG_NOTICE, LOG_MOD_PHN, "Error: Unsupported TLS handshake type %d\n", type);
      return 0;
  }
  message.cut(4);
  return 1;
}

str tls_session::parse_certificate_list(const str& body) {
  reader r(body);
  reader chain(r.vector(3));
  // Only the first certificate, the server's own, is taken; the rest of the chain is not parsed.
  // An empty list clears chain.ok and so ends in the error branch.
  str first = chain.vector(3);
  if (!r.ok || r.left() != 0 || !chain.ok) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "Error: Invalid Certificates Container\n");
    return str();
  }
  return first;
}

// The handlers of the engine, friends of the session.
struct tls_engine {
  static void handshake(tls_session& s, const str& message);
  static void client_message(tls_session& s, int type, const str& message, const str& body);
  static void server_message(tls_session& s, int type, const str& message, const str& body);
  static void server_hello(tls_session& s, const str& body);
  static void server_certificate(tls_session& s, const str& body);
  static void server_key_exchange(tls_session& s, const str& body);
  static void client_hello(tls_session& s, const str& message);
  static void ssl2_client_hello(tls_session& s, const str& record);
  static void answer_hello(tls_session& s, const str& client_suites, int width, const str& session_id);
  static void client_key_exchange(tls_session& s, const str& body);
  static void finished(tls_session& s, const str& message);
  static void change_cipher_spec(tls_session& s, const str& body);
  static void alert(tls_session& s, const str& body);
};

void tls_session::receive(const str& bytes) {
  if (failed()) return;
  receive_buffer += bytes;
  while (!failed()) {
    str record;
    int alert = 0;
    const int got = next_record(receive_buffer, record, alert);
    // Zero means that the record is not complete yet: its bytes stay in receive_buffer until the
    // next call.
    if (got == 0) break;
    if (got < 0) {
      fail(alert);
      break;
    }
    // A set top bit in the first byte marks an SSL 2 record header, which older clients use for
    // their first hello. Such a record goes around the normal header parsing and unprotect.
    if ((static_cast<unsigned char>(record[0]) & 0x80) != 0) {
      tls_engine::ssl2_client_hello(*this, record);
      continue;
    }
    int type = 0, tls10 = 0, length = 0;
    str body = record;
    parse_record(body, type, tls10, length);  // next_record has checked the header
    str plain;
    if (!unprotect(body, type, plain)) {
      log_printf(LOG_NOTICE, LOG_MOD_PHN, "TLS: record with a bad MAC or padding\n");
      fail(kTlsBadRecordMac);
      break;
    }
    if (plain.length() > kMaxPlaintext) {
      fail(kTlsRecordOverflow);
      break;
    }
    // A handshake message may span several records, but no record of another type may come between
    // its parts.
    if (type != kHandshake && !handshake_buffer_.empty()) {
      fail(kTlsUnexpectedMessage);
      break;
    }
    switch (type) {
      case kHandshake:
        handshake_buffer_ += plain;
        while (!failed() && handshake_buffer_.length() >= 4) {
          const int n = int(be_at(handshake_buffer_, 1, 3));
          // The length field has 24 bits and could announce about 16 MB; the limit is checked
          // before waiting for that much data.
          if (n > kMaxHandshakeMessage) {
            fail(kTlsDecodeError);
            break;
          }
          // The message is still incomplete. This break leaves the inner loop only, and the next
          // handshake record continues the message.
          if (handshake_buffer_.length() < 4 + n) break;
          str message = handshake_buffer_.left(4 + n);
          handshake_buffer_.cut(4 + n);
          tls_engine::handshake(*this, message);
        }
        break;
      case kChangeCipherSpec:
        tls_engine::change_cipher_spec(*this, plain);
        break;
      case kAlert:
        tls_engine::alert(*this, plain);
        break;
      default:  // application data
        if (!established()) {
          fail(kTlsUnexpectedMessage);
          break;
        }
        received_data += plain;
        break;
    }
  }
}

void tls_engine::handshake(tls_session& s, const str& message) {
  const int type = static_cast<unsigned char>(message[0]);
  str body = message;
  if (!s.parse_handshake(body)) {
    s.fail(kTlsUnexpectedMessage);
    return;
  }
  // Handled before the transcript is touched: TLS leaves HelloRequest out of the messages that
  // Finished covers.
  if (type == kHelloRequest) {
    // Renegotiation is not offered: a client declines once it is connected
    // and ignores the request during a handshake.
    if (s.role == 1 && s.established()) s.output += s.make_alert(kTlsNoRenegotiation, kTlsWarning);
    return;
  }
  if (s.established()) {
    // A server declines a new ClientHello with a warning and the connection goes on; other
    // handshake messages at this point are fatal.
    if (s.role == 0 && type == kClientHello) s.output += s.make_alert(kTlsNoRenegotiation, kTlsWarning);
    else s.fail(kTlsUnexpectedMessage);
    return;
  }
  if (s.role == 1) client_message(s, type, message, body);
  else server_message(s, type, message, body);
}

void tls_engine::client_message(tls_session& s, int type, const str& message, const str& body) {
  // For a client, received_step is 0 at the start, 3 after ServerHello, 4 after Certificate, 5
  // after ServerKeyExchange, 10 after ChangeCipherSpec and 12 after Finished. Certificate and
  // ServerKeyExchange exclude each other through key_exchange, which the chosen suite sets.
  const int step = s.received_step;
  bool expected = false;
  switch (type) {
    case kServerHello:
      expected = s.sent_step == 2 && step == 0;
      break;
    case kCertificate:
      expected = step == 3 && s.key_exchange == 0;
      break;
    case kServerKeyExchange:
      expected = step == 3 && s.key_exchange == 1;
      break;
    case kCertificateRequest:
      expected = step == 4 && s.certificate_requested == 0;
      break;
    case kServerHelloDone:
      expected = step == 4 || step == 5;
      break;
    case kFinished:
      expected = step == 10;
      break;
    default:
      break;
  }
  if (!expected) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "TLS: unexpected handshake message %d\n", type);
    s.fail(kTlsUnexpectedMessage);
    return;
  }
  // Finished is not added to the transcript here, because its check covers only the messages
  // before it; finished() adds it afterwards.
  if (type == kFinished) {
    finished(s, message);
    return;
  }
  // Added before the handler runs, since the answer to ServerHelloDone includes a Finished that
  // covers this message too.
  s.handshake_messages += message;
  switch (type) {
    case kServerHello:
      server_hello(s, body);
      break;
    case kCertificate:
      server_certificate(s, body);
      break;
    case kServerKeyExchange:
      server_key_exchange(s, body);
      break;
    case kCertificateRequest:
      // received_step stays 4, so ServerHelloDone is still accepted, while this flag stops a
      // second request.
      s.certificate_requested = 1;
      break;
    default:  // ServerHelloDone
      s.answer_server_hello_done();
      break;
  }
}

void tls_engine::server_hello(tls_session& s, const str& body) {
  reader r(body);
  str version = r.bytes(2);
  str random = r.bytes(32);
  str session_id = r.vector(1);
  unsigned suite = r.number(2);
  unsigned compression = r.number(1);
  if (!r.ok || session_id.length() > 32) {
    s.fail(kTlsDecodeError);
    return;
  }
  if (version[0] != 3 || (version[1] != 0 && version[1] != 1)) {
    s.fail(kTlsProtocolVersion);
    return;
  }
  // Version 3.1, which is TLS 1.0, becomes protocol 0, and 3.0, which is SSL 3.0, becomes 1.
  s.set_version(version[1] == 1 ? 0 : 1);
  s.server_random = random;
  s.received_step = 3;
  s.chosen_suite.clear();
  // The server may only pick what was offered. The renegotiation value 0x00FF can stand in the
  // offer but is no real cipher, so it is refused by name below.
  const str offered = s.client_suites.empty() ? offered_suites(weak_suites_allowed(s.links())) : s.client_suites;
  if (compression != 0 || !list_has_suite(offered, 2, uint16_t(suite)) ||
      suite == kRenegotiationScsv || !s.choose_suite(uint_to_bytes(suite, 2), 1, 2)) {
    s.fail(kTlsIllegalParameter);
  }
}

void tls_engine::server_certificate(tls_session& s, const str& body) {
  str der = s.parse_certificate_list(body);
  if (der.empty()) {
    s.fail(kTlsDecodeError);
    return;
  }
  x509_certificate cert(der);
  if (!cert.valid || cert.modulus.empty() || cert.exponent.empty()) {
    s.fail(kTlsBadCertificate);
    return;
  }
  if (tls::server_authentication == 0) {
    log_printf(LOG_ERROR, LOG_MOD_PHN,
               "Warning: Certificate verification omitted. TLS Server authentication is switched off! \n");
  } else if (tls::VerifyCertificate(cert)) {
    // Set on this branch only; a session that goes on with authentication switched off does not
    // get the mark.
    s.peer_verified = 1;
  } else {
    log_printf(LOG_ALERT, LOG_MOD_PHN, "Refusing TLS connection. Invalid or unknown Certificate received \n");
    // Kept under its subject key so that AddServerCertificateData can accept it later. A
    // certificate already waiting is not announced again when the connection is retried.
    if (tls::unknown_certificates.find(cert.subject_key) == nullptr) {
      tls::unknown_certificates.insert(cert.subject_key, cert.der);
      announce_unknown_certificate(s.links());
    }
    s.fail(kTlsCertificateUnknown);
    return;
  }
  s.peer_modulus = cert.modulus;
  s.peer_exponent = cert.exponent;
  s.peer_common_name = cert.subject.common_name;
  s.received_step = 4;
}

void tls_engine::server_key_exchange(tls_session& s, const str& body) {
  reader r(body);
  str p = r.vector(2);
  str g = r.vector(2);
  str ys = r.vector(2);
  if (!r.ok || p.empty() || g.empty() || ys.empty()) {
    s.fail(kTlsDecodeError);
    return;
  }
  // Groups under 2048 bits are refused (RFC 7919 advice).
  if (strip_zeros(p).length() < 256 || strip_zeros(ys).length() == 0) {
    // The size is measured without leading zeros: a 255-byte prime sent with one zero in front is
    // 256 bytes long but is still refused.
    s.fail(kTlsHandshakeFailure);
    return;
  }
  s.dh_p = strip_zeros(p);
  s.dh_g = g;
  s.peer_dh_value = ys;
  s.received_step = 5;
}

void tls_engine::server_message(tls_session& s, int type, const str& message, const str& body) {
  const int step = s.received_step;
  if (type == kClientHello && step == 0 && s.sent_step == 0) {
    client_hello(s, message);
    return;
  }
  // Once the answer to the ClientHello is out, this is the one handshake message a full handshake
  // takes before ChangeCipherSpec. The server asks for no client certificate, so Certificate and
  // CertificateVerify end as unexpected.
  if (type == kClientKeyExchange && step == 2 && s.sent_step == 7) {
    s.handshake_messages += message;
    client_key_exchange(s, body);
    return;
  }
  if (type == kFinished && step == 10) {
    finished(s, message);
    return;
  }
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "TLS: unexpected handshake message %d\n", type);
  s.fail(kTlsUnexpectedMessage);
}

void tls_engine::client_hello(tls_session& s, const str& message) {
  s.role = 0;
  // The state of this handshake is set after reset(), so that nothing set for the new hello is
  // lost to it.
  s.reset();
  s.received_step = 2;
  s.handshake_messages += message;
  reader r(message);
  r.bytes(4);
  str version = r.bytes(2);
  str random = r.bytes(32);
  str session_id = r.vector(1);
  str suites = r.vector(2);
  str compression = r.vector(1);
  if (!r.ok || session_id.length() > 32 || suites.length() % 2 != 0 || suites.empty() || compression.empty()) {
    s.fail(kTlsDecodeError);
    return;
  }
  // The highest version both sides have, from the client's own field.
  if (version[0] != 3) {
    s.fail(kTlsProtocolVersion);
    return;
  }
  // A client that names 3.3 is answered with protocol 0, TLS 1.0. Its original version is kept in
  // client_version_, because the RSA pre-master secret repeats that one and not the negotiated
  // one.
  s.set_version(version[1] == 0 ? 1 : 0);
  s.client_version_ = version;
  s.client_random = random;
  s.secure_renegotiation_ = list_has_suite(suites, 2, kRenegotiationScsv) || has_renegotiation_info(r) ? 1 : 0;
  if (compression.find(char(0)) < 0) {
    s.fail(kTlsHandshakeFailure);
    return;
  }
  answer_hello(s, suites, 2, session_id);
}

void tls_engine::ssl2_client_hello(tls_session& s, const str& record) {
  // RFC 2246, E.2: msg_type, version, three lengths, then cipher specs,
  // session id and challenge.
  s.role = 0;
  s.reset();
  s.received_step = 2;
  // The two header bytes are left out, as the transcript covers an SSL 2 hello only from its
  // message type on.
  str body = record.substr(2);
  s.handshake_messages += body;
  reader r(body);
  unsigned type = r.number(1);
  str version = r.bytes(2);
  int specs = int(r.number(2)), sid = int(r.number(2)), challenge = int(r.number(2));
  str suites = r.bytes(specs);
  // The session id is read past and not used; answer_hello gets an empty one, so this form of
  // hello always leads to a full handshake.
  r.bytes(sid);
  str ch = r.bytes(challenge);
  if (!r.ok || type != 1 || specs % 3 != 0 || challenge < 16 || challenge > 32) {
    s.fail(kTlsDecodeError);
    return;
  }
  if (version[0] != 3) {
    s.fail(kTlsProtocolVersion);
    return;
  }
  s.set_version(version[1] == 0 ? 2 : 0);
  s.client_version_ = version;
  // The challenge is right-aligned in the 32 bytes of the client random: a 16-byte challenge gets
  // 16 zero bytes in front. The range test above keeps the padding length from going negative.
  s.client_random = str(char(0), 32 - challenge) + ch;
  s.secure_renegotiation_ = list_has_suite(suites, 3, kRenegotiationScsv) ? 1 : 0;
  answer_hello(s, suites, 3, str());
}

void tls_engine::answer_hello(tls_session& s, const str& client_suites, int width, const str& session_id) {
  s.chosen_suite.clear();
  s.keys.master_secret.clear();
  auto cached = session_id.length() == 32 ? tls_session_cache_find(session_id) : tls_session_cache.end();
  // Resuming needs a cached secret, the same protocol family and the cached suite in the client's
  // new list. If one of these fails, the full handshake below runs with a new session id.
  if (cached.valid() && !cached->master_secret.empty() && (cached->protocol == 0) == (s.protocol == 0) &&
      list_has_suite(client_suites, width, uint16_t(be_at(cached->suite, 0, 2))) &&
      s.choose_suite(cached->suite, 1, 2)) {
    s.keys.master_secret = cached->master_secret;
    s.keys.session_id = session_id;
    s.resumed_ = 1;
    // The order counts: the key block depends on both randoms, so the ServerHello is made first,
    // and Finished is the first record under the new keys, after ChangeCipherSpec. In a resumed
    // session the server sends its Finished before the client does.
    str hello = s.make_server_hello(session_id);
    s.make_key_block();
    str ccs = s.make_change_cipher_spec();
    s.output += hello + ccs + s.make_finished_record(s.make_finished());
    return;
  }
  if (!s.choose_suite(client_suites, client_suites.length() / width, width)) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "TLS: no cipher suite in common with the client\n");
    s.fail(kTlsHandshakeFailure);
    return;
  }
  // Only the RSA exchange needs the own certificate and key; with key_exchange 1 the server sends
  // Diffie-Hellman values instead.
  if (s.key_exchange == 0 && (s.own_key_present == 0 || s.own_certificate.empty())) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "TLS: no own certificate and key to serve with\n");
    s.fail(kTlsHandshakeFailure);
    return;
  }
  random_bytes(s.keys.session_id, 8);
  s.hello_ms_ = clock_now_ms();
  str flight = s.make_server_hello(s.keys.session_id);
  flight += s.key_exchange == 0 ? s.make_certificate() : s.make_server_key_exchange();
  flight += s.make_server_hello_done();
  s.output += flight;
}

void tls_engine::client_key_exchange(tls_session& s, const str& body) {
  s.received_step = 9;
  str pre_master;
  if (s.key_exchange == 1) {
    reader r(body);
    str yc = r.vector(2);
    if (!r.ok || r.left() != 0 || strip_zeros(yc).empty()) {
      s.fail(kTlsDecodeError);
      return;
    }
    s.dh_public_value = yc;
    modexp_hex(s.dh_premaster_secret, hex_encode(yc), hex_encode(s.dh_private_value), hex_encode(s.dh_p),
               s.dh_p.length());
    pre_master = s.dh_premaster_secret;
  } else {
    const int k = bigint_byte_size(&s.own_key.N);
    str encrypted = body;
    // TLS puts a two-byte length before the encrypted secret, while SSL 3.0 sends it bare.
    if (s.protocol == 0) {
      reader r(body);
      encrypted = r.vector(2);
      if (!r.ok || r.left() != 0) {
        s.fail(kTlsDecodeError);
        return;
      }
    }
    str block;
    if (encrypted.length() == k) rsa_private_op_padded(block, encrypted.data(), encrypted.length(), s.own_key);
    // A wrong length or a failed decryption becomes a block of zeros, which fails the test below
    // and takes the same path as bad padding.
    if (block.length() != k) block = str(char(0), k);
    // RFC 5246, 7.4.7.1: a malformed block or a wrong version gives a
    // random secret, so the Finished fails without telling why.
    const int sep = block.find(char(0), 2);
    // With a 256-byte key the zero separator has to be at index 207, as 256 - 207 - 1 = 48. The
    // lower bound of 10 asks for at least eight padding bytes after 00 02, and a missing separator
    // fails it too.
    const bool good = block.length() == k && block[0] == 0 && block[1] == 2 && sep >= 10 && k - sep - 1 == 48 &&
                      block.substr(sep + 1, 2).equals(s.client_version_, true);
    if (good) {
      pre_master = block.substr(sep + 1);
    } else {
      random_bytes(pre_master, 12);
      log_printf(LOG_DEBUG0, LOG_MOD_PHN, "TLS: pre-master secret not readable\n");
    }
  }
  s.make_master_secret(pre_master);
  s.make_key_block();
}

void tls_engine::finished(tls_session& s, const str& message) {
  if (s.keys.master_secret.empty()) {
    log_printf(LOG_ALERT, LOG_MOD_PHN, "No TLS session key in Client Key Exchange\n");
    s.fail(kTlsUnexpectedMessage);
    return;
  }
  if (!s.check_finished(message)) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "TLS: the peer's Finished does not match\n");
    s.fail(kTlsDecryptError);
    return;
  }
  // Added only after the check, so that the server's own Finished, made below, also covers the
  // client's.
  s.handshake_messages += message;
  s.received_step = 12;
  // A resumed server has already sent its Finished in answer_hello and skips this. The session
  // enters the cache only here, after the client's Finished has proved that both sides hold the
  // same keys.
  if (s.role == 0 && !s.own_finished_sent) {
    str ccs = s.make_change_cipher_spec();
    s.output += ccs + s.make_finished_record(s.make_finished());
    cache_session(s, s.hello_ms_);
  }
  s.finish_handshake();
}

void tls_engine::change_cipher_spec(tls_session& s, const str& body) {
  const int step = s.received_step;
  // A full handshake reaches this on the server at step 9, after ClientKeyExchange. A resumed one
  // has no key exchange and comes straight from the ClientHello at step 2, with the server's
  // Finished already out.
  const bool expected = s.role == 1 ? step == 7 && s.sent_step == 10
                                    : (step == 9 && !s.resumed_) || (step == 2 && s.resumed_ && s.sent_step == 10);
  if (!expected || body.length() != 1 || body[0] != 1) {
    s.fail(kTlsUnexpectedMessage);
    return;
  }
  // From here on incoming records use the new keys, and their sequence number, which goes into
  // each MAC, starts again at zero.
  s.key_direction(s.receive_cipher, false);
  s.keys.receive_sequence = 0;
  s.received_step = 10;
}

void tls_engine::alert(tls_session& s, const str& body) {
  if (body.length() != 2) {
    s.fail(kTlsDecodeError);
    return;
  }
  const int level = static_cast<unsigned char>(body[0]);
  const int description = static_cast<unsigned char>(body[1]);
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "TLS: received alert %d, level %d\n", description, level);
  if (description == kTlsCloseNotify) s.peer_closed = 1;
  // Sets the flag directly and not through fail(), which would answer the peer's fatal alert with
  // another one.
  if (level == kTlsFatal) s.failed_ = 1;
}
