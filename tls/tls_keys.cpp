// Key derivation of SSL 3.0 and TLS 1.0 (RFC 2246, 5 and 6.3): the PRF,
// the master secret, the key block and its partition, the final keys of
// export suites and the Finished verify data.

#include "crypto/der.h"
#include "crypto/digest.h"
#include "crypto/hmac.h"
#include "tls/tls_private.h"
#include "tls/tls_session.h"

using namespace tls_detail;

namespace tls_detail {

// Turns the pre-master secret and the two hello randoms into the session's keys, and hashes the
// handshake so far into Finished data. make_master_secret has to run first, since make_key_block
// expands the master secret it leaves in keys, cuts up the result and, for an export suite, goes
// on to make_export_keys. A protocol of 0 selects the PRF of TLS 1.0, other values the nested MD5
// and SHA-1 of SSL 3.0. make_finished and check_finished share one computation, told apart by
// role.
str ssl3_handshake_hash(const str& master, const str& handshake, const str& sender) {
  const str pad1_48(char(0x36), 48), pad2_48(char(0x5C), 48);
  const str pad1_40(char(0x36), 40), pad2_40(char(0x5C), 40);
  str inner_md5 = md5(handshake + sender + master + pad1_48);
  str inner_sha = sha1_digest(handshake + sender + master + pad1_40);
  return md5(master + pad2_48 + inner_md5) + sha1_digest(master + pad2_40 + inner_sha);
}

}  // namespace tls_detail

namespace {

// SSL 3.0's expansion: MD5(secret + SHA-1(X + secret + seed)) for X = "A",
// "BB", "CCC", ... until n bytes.
str ssl3_expand(const str& secret, const str& seed, int n) {
  str out;
  // Each round adds 16 bytes, so 48 bytes take three rounds. Stopping at 26 keeps the salt within
  // the letters and caps the output at 416 bytes.
  for (int i = 1; out.length() < n && i <= 26; ++i) {
    str salt(char('A' + i - 1), i);
    out += md5(secret + sha1_digest(salt + secret + seed));
  }
  return out.left(n);
}

}  // namespace

str tls_session::prf(const str& secret, const str& label, const str& seed, int n) const {
  if (n <= 0) return str();
  // Rounding up makes the halves of an odd-length secret share the middle byte: 5 bytes give 1 to
  // 3 and 3 to 5.
  const int half = (secret.length() + 1) / 2;
  str s1 = secret.left(half);
  str s2 = secret.right(half);
  str a = p_md5(s1, label + seed, n);
  str b = p_sha1(s2, label + seed, n);
  str out = a.left(n);
  char* p = out.data_mut();
  for (int i = 0; i < n; ++i) p[i] = char(p[i] ^ b[i]);
  return out;
}

void tls_session::make_master_secret(const str& pre_master) {
  if (protocol == 0) {
    keys.master_secret = prf(pre_master, str("master secret"), client_random + server_random, 48);
  } else {
    keys.master_secret = ssl3_expand(pre_master, client_random + server_random, 48);
  }
}

void tls_session::make_key_block() {
  const int mac = mac_length(mac_algorithm);
  const suite_info* suite = find_suite(uint16_t(be_at(chosen_suite, 0, 2)));
  const int material = suite ? suite->material_length : 0;
  const int iv = export_suite ? 0 : iv_length(cipher_code);
  // With a 20-byte MAC, a 16-byte key and a 16-byte IV this is 2 * 52 = 104 bytes.
  const int size = 2 * (mac + material + iv);
  const str& ms = keys.master_secret;
  // The server's random comes first here, the reverse of the master secret's seed.
  if (protocol == 0) key_block = prf(ms, str("key expansion"), server_random + client_random, size);
  else key_block = ssl3_expand(ms, server_random + client_random, size);
  int at = 0;
  auto take = [this, &at](int n) {
    str part = key_block.substr(at, n);
    at += n;
    return part;
  };
  keys.client_write_mac_secret = take(mac);
  keys.server_write_mac_secret = take(mac);
  keys.client_write_key = take(material);
  keys.server_write_key = take(material);
  keys.client_write_iv = take(iv);
  keys.server_write_iv = take(iv);
  // Comes last because the write keys just cut are the input for the final ones.
  if (export_suite) make_export_keys();
}

void tls_session::make_export_keys() {
  const str& cr = client_random;
  const str& sr = server_random;
  const int iv = iv_length(cipher_code);
  if (protocol == 0) {
    keys.client_write_key = prf(keys.client_write_key, str("client write key"), cr + sr, key_length);
    keys.server_write_key = prf(keys.server_write_key, str("server write key"), cr + sr, key_length);
    if (iv > 0) {
      // The secret is empty, so these IVs depend on nothing but the two randoms.
      str block = prf(str(), str("IV block"), cr + sr, 2 * iv);
      keys.client_write_iv = block.left(iv);
      keys.server_write_iv = block.substr(iv, iv);
    }
  } else {
    keys.client_write_key = md5(keys.client_write_key + cr + sr).left(key_length);
    keys.server_write_key = md5(keys.server_write_key + sr + cr).left(key_length);
    if (iv > 0) {
      keys.client_write_iv = md5(cr + sr).left(iv);
      keys.server_write_iv = md5(sr + cr).left(iv);
    }
  }
}

str tls_session::make_finished() {
  const str& ms = keys.master_secret;
  if (protocol != 0) {
    finished_data = ssl3_handshake_hash(ms, handshake_messages, role == 1 ? str("CLNT") : str("SRVR"));
  } else {
    str label(role == 1 ? "client finished" : "server finished");
    finished_data = prf(ms, label, md5(handshake_messages) + sha1_digest(handshake_messages), 12);
  }
  return finished_data;
}

bool tls_session::check_finished(const str& message) {
  const int length = int(be_at(message, 1, 3));
  str body = message.substr(4);
  // Taking the peer's role for one call yields the value the peer should have sent, which also
  // stays in finished_data. The message must not be in handshake_messages yet, as its sender
  // hashed only what came before it.
  role = 1 - role;
  str expected = make_finished();
  role = 1 - role;
  if (length != body.length() || body.length() != expected.length()) return false;
  // Differences are gathered over the whole body, so the time taken does not show where the first
  // wrong byte is.
  unsigned char diff = 0;
  for (int i = 0; i < body.length(); ++i) diff |= static_cast<unsigned char>(body[i] ^ expected[i]);
  return diff == 0;
}
