// The handshake messages the session sends (RFC 2246, 7.4). Every length
// on the wire is computed from what follows it.

#include <ctime>

#include "core/encode.h"
#include "crypto/der.h"
#include "crypto/digest.h"
#include "crypto/modexp.h"
#include "crypto/random_bytes.h"
#include "tls/tls_private.h"
#include "tls/tls_session.h"

using namespace tls_detail;

namespace {

// gmt_unix_time followed by 28 random bytes.
str hello_random() {
  str r = uint_to_bytes(unsigned(time(nullptr)), 4);
  str rest;
  random_bytes(rest, 7);
  return r + rest;
}

// The big-endian bytes without leading zeros.
str magnitude(const str& bytes) {
  int i = 0;
  while (i < bytes.length() && bytes[i] == 0) ++i;
  return bytes.substr(i);
}

// The private-key operation on a PKCS #1 type-1 block of the modulus'
// length around the data, left-padded to that length.
str sign_type1(const rsa_key& key, const str& data) {
  unsigned char n[4096];
  int k = bigint_byte_size(&key.N);
  if (k < data.length() + 11 || k > int(sizeof n)) return str();
  str block(char(0), 1);
  block.append(char(1));
  block += str(char(0xFF), k - 3 - data.length());
  block.append(char(0));
  block += data;
  int size = sizeof n;
  if (!rsa_modexp(reinterpret_cast<const unsigned char*>(block.data()), k, n, size, 0, key)) return str();
  return str(char(0), k - size) + str(reinterpret_cast<const char*>(n), size);
}

}  // namespace

namespace tls_detail {

// A handshake message of the type around the body, added to the
// handshake messages, as one record (or the message alone).
str handshake_record(tls_session& s, int type, const str& body) {
  str message = str(char(type), 1) + uint_to_bytes(unsigned(body.length()), 3) + body;
  s.handshake_messages += message;
  return str(char(kHandshake), 1) + s.version + uint_to_bytes(unsigned(message.length()), 2) + message;
}

}  // namespace tls_detail

str tls_session::make_client_hello() {
  role = 1;
  sent_step = 2;
  certificate_requested = 0;
  client_random = hello_random();
  // The highest version offered (3, 1 unless set_version chose SSL 3.0);
  // the server may answer 3, 0.
  client_version_ = version;
  str suites = client_suites.empty() ? offered_suites(weak_suites_allowed(links())) : client_suites;
  str body = client_version_ + client_random;
  body.append(char(0));  // no session id: this client does not resume
  body += length_prefixed(suites, 2);
  body.append(char(1)).append(char(0));  // null compression only
  return handshake_record(*this, kClientHello, body);
}

str tls_session::make_server_hello(const str& session_id) {
  sent_step = 3;
  server_random = hello_random();
  str body = version + server_random + length_prefixed(session_id, 1) + chosen_suite;
  body.append(char(0));
  // RFC 5746: an empty renegotiation_info to a client that supports it.
  if (secure_renegotiation_) body += str("\x00\x05\xff\x01\x00\x01\x00", 7);
  return handshake_record(*this, kServerHello, body);
}

str tls_session::make_certificate() {
  sent_step = 4;
  str list;
  bool empty = false;
  if (role == 1) {
    empty =
        client_certificate.empty() || own_key_present == 0 || (constructed != 0 && empty_client_certificate(links()));
    if (!empty) list = length_prefixed(client_certificate, 3);
  } else {
    list = length_prefixed(own_certificate, 3);
  }
  if (!empty && !second_certificate.empty()) list += length_prefixed(second_certificate, 3);
  if (empty) certificate_requested = 0;
  return handshake_record(*this, kCertificate, length_prefixed(list, 3));
}

str tls_session::make_server_key_exchange() {
  sent_step = 5;
  set_default_dh_group();
  random_bytes(dh_private_value, dh_p.length() / 4);
  modexp_hex(dh_public_value, hex_encode(dh_g), hex_encode(dh_private_value), hex_encode(dh_p), dh_p.length());
  str body = length_prefixed(dh_p, 2) + length_prefixed(dh_g, 2) + length_prefixed(dh_public_value, 2);
  return handshake_record(*this, kServerKeyExchange, body);
}

str tls_session::make_server_hello_done() {
  sent_step = 7;
  return handshake_record(*this, kServerHelloDone, str());
}

str tls_session::make_client_key_exchange() {
  sent_step = 9;
  str pre_master;
  str body;
  if (key_exchange == 1) {
    random_bytes(dh_private_value, dh_p.length() / 4);
    modexp_hex(dh_public_value, hex_encode(dh_g), hex_encode(dh_private_value), hex_encode(dh_p), dh_p.length());
    modexp_hex(dh_premaster_secret, hex_encode(peer_dh_value), hex_encode(dh_private_value), hex_encode(dh_p),
               dh_p.length());
    pre_master = dh_premaster_secret;
    body = length_prefixed(dh_public_value, 2);
  } else {
    str modulus = magnitude(peer_modulus);
    const int k = modulus.length();
    rsa_key peer;
    rsa_key_clear(peer);
    peer.type = RSA_KEY_PUBLIC;
    if (k < 64 || !rsa_public_key_from_hex(hex_encode(peer_exponent), hex_encode(modulus), peer)) {
      fail(kTlsHandshakeFailure);
      return str();
    }
    str filler, secret;
    random_nonzero_bytes(filler, k - 3 - 48);
    random_bytes(secret, 12);
    pre_master = client_version_ + secret.left(46);
    str block = str(char(0), 1) + char(2) + filler + char(0) + pre_master;
    str encrypted;
    rsa_public_op(encrypted, block, peer);
    if (encrypted.empty()) {
      fail(kTlsHandshakeFailure);
      return str();
    }
    encrypted = str(char(0), k - encrypted.length()) + encrypted;
    // SSL 3.0 sends the encrypted block without a length (as OpenSSL reads it).
    body = protocol == 0 ? length_prefixed(encrypted, 2) : encrypted;
  }
  str record = handshake_record(*this, kClientKeyExchange, body);
  make_master_secret(pre_master);
  make_key_block();
  return record;
}

str tls_session::make_certificate_verify() {
  sent_step = 8;
  str digest = protocol == 0 ? md5(handshake_messages) + sha1_digest(handshake_messages)
                             : ssl3_handshake_hash(keys.master_secret, handshake_messages, str());
  str signature = sign_type1(own_key, digest);
  return handshake_record(*this, kCertificateVerify, length_prefixed(signature, 2));
}

str tls_session::make_change_cipher_spec() {
  sent_step = 10;
  str record = str(char(kChangeCipherSpec), 1) + version + str(char(0), char(1), char(1));
  // Records after this one go out under the new keys.
  key_direction(send_cipher, true);
  keys.send_sequence = 0;
  return record;
}

str tls_session::make_finished_record(const str& verify_data) {
  str message = str(char(kFinished), 1) + uint_to_bytes(unsigned(verify_data.length()), 3) + verify_data;
  handshake_messages += message;
  own_finished_sent = 1;
  return protect(message, kHandshake);
}

void tls_session::answer_server_hello_done() {
  received_step = 7;
  str flight;
  if (certificate_requested) flight += make_certificate();
  flight += make_client_key_exchange();
  if (failed()) return;
  if (certificate_requested) flight += make_certificate_verify();
  flight += make_change_cipher_spec();
  flight += make_finished_record(make_finished());
  output += flight;
}
