// The record layer: cutting records from the stream, and their
// protection with MAC and cipher (RFC 2246, 6.2; SSL 3.0 5.2).
//
// Received records are checked in full: the MAC is compared in constant
// time against one computed with the receive sequence number, CBC padding
// must be well formed, and a failure of either is one answer
// (bad_record_mac), with the MAC computed in both cases.

#include <cstring>

#include "core/log.h"
#include "crypto/cbc_seal.h"
#include "crypto/der.h"
#include "crypto/digest.h"
#include "crypto/hmac.h"
#include "tls/tls_private.h"
#include "tls/tls_session.h"

using namespace tls_detail;

namespace {

// The largest record buffer a session keeps for its next records: a few
// full records (the web server sends files in 128 KB blocks).
constexpr int kKeptSendRoom = 160 * 1024;

int block_size(int cipher) { return cipher == kCipherAes ? 16 : (cipher == kCipherDes || cipher == kCipherTripleDes) ? 8 : 0; }

// What TLS 1.0 MACs before the fragment: sequence number, type, version
// and length.
str tls_mac_head(const tls_session& s, uint64_t seq, int content_type, int length) {
  char seq_bytes[8];
  for (int i = 0; i < 8; ++i) seq_bytes[i] = char((seq >> (8 * (7 - i))) & 0xFF);
  str head(seq_bytes, 8);
  head.append(char(content_type)).append(s.version).append(char((length >> 8) & 0xFF)).append(char(length & 0xFF));
  return head;
}

// The MAC of one record of the given content type.
str record_mac(const tls_session& s, const str& secret, uint64_t seq, int content_type, const str& fragment) {
  if (s.protocol == 0) {
    str head = tls_mac_head(s, seq, content_type, fragment.length());
    if (s.mac_algorithm == 2) return hmac_sha1(secret, head, fragment);
    if (s.mac_algorithm == 1) return hmac_md5(secret, head, fragment);
    return str();
  }
  str seq_bytes;
  for (int i = 7; i >= 0; --i) seq_bytes.append(char((seq >> (8 * i)) & 0xFF));
  str head = seq_bytes + char(content_type) + uint_to_bytes(unsigned(fragment.length()), 2);
  if (s.mac_algorithm == 2) {
    str inner = sha1_digest(secret + str(char(0x36), 40) + head + fragment);
    return sha1_digest(secret + str(char(0x5C), 40) + inner);
  }
  if (s.mac_algorithm == 1) {
    str inner = md5(secret + str(char(0x36), 48) + head + fragment);
    return md5(secret + str(char(0x5C), 48) + inner);
  }
  return str();
}

bool same_bytes(const str& a, const str& b) {
  if (a.length() != b.length()) return false;
  unsigned char diff = 0;
  for (int i = 0; i < a.length(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// CBC over n bytes (whole blocks) in place, with the direction's chaining
// value.
void cbc_encrypt(tls_record_cipher& c, uint8_t* p, int n) {
  if (c.code == kCipherAes) {
    aes_cbc_encrypt(c.aes, c.iv, p, n);
    return;
  }
  const int triple = c.code == kCipherTripleDes ? 1 : 0;
  str out;
  for (int off = 0; off + 8 <= n; off += 8) {
    des_cbc_encrypt_block(str(reinterpret_cast<const char*>(p + off), 8), out, c.des, triple);
    memcpy(p + off, out.data(), 8);
  }
}

void cbc_decrypt(tls_record_cipher& c, uint8_t* p, int n) {
  if (c.code == kCipherAes) {
    aes_cbc_decrypt(c.aes, c.iv, p, n);
    return;
  }
  const int triple = c.code == kCipherTripleDes ? 1 : 0;
  str out;
  for (int off = 0; off + 8 <= n; off += 8) {
    des_cbc_decrypt_block(str(reinterpret_cast<const char*>(p + off), 8), out, c.des, triple);
    memcpy(p + off, out.data(), 8);
  }
}

}  // namespace

void tls_session::key_direction(tls_record_cipher& c, bool own) {
  const bool client_side = own ? role == 1 : role != 1;
  const str& key = client_side ? keys.client_write_key : keys.server_write_key;
  const str& iv = client_side ? keys.client_write_iv : keys.server_write_iv;
  c.active = 1;
  c.code = cipher_code;
  c.mac_secret = client_side ? keys.client_write_mac_secret : keys.server_write_mac_secret;
  hmac_sha1_key_init(c.mac_key, c.mac_secret);
  switch (cipher_code) {
    case kCipherRc4:
      rc4_init(c.rc4, key);
      break;
    case kCipherDes:
      des_cbc_init(0, iv, key, 8, 16, c.des, 0);
      break;
    case kCipherTripleDes:
      des_cbc_init(0, iv, key, 24, 16, c.des, 1);
      break;
    case kCipherAes:
      aes_set_key(c.aes, key);
      memset(c.iv, 0, sizeof c.iv);
      if (iv.length() == 16) memcpy(c.iv, iv.data(), 16);
      break;
    default:
      break;
  }
}

str tls_session::protect(const str& data, int content_type) {
  tls_record_cipher& c = send_cipher;
  const int bs = c.active ? block_size(c.code) : 0;
  const int mac = c.active ? mac_length(mac_algorithm) : 0;
  // An empty record before each data record of a CBC suite, so the chained
  // IV of the data record is not known to whoever chose its plain text.
  const bool split = bs > 0 && content_type == kApplicationData;
  const int fragments = (data.length() + kFragment - 1) / kFragment;
  // The buffer of the records before, unless another still holds it: a
  // stream of blocks is sent from one buffer instead of a new one each.
  str out = std::move(send_room_);
  out.truncate(0);
  out.reserve(data.length() + fragments * (split ? 2 : 1) * (5 + mac + 16));
  // Each record is written straight into out and encrypted there.
  auto one_record = [&](const str& fragment) {
    const int n = fragment.length();
    const int padded = bs > 0 ? (n + mac) / bs * bs + bs : n + mac;
    out.append(char(content_type)).append(version).append(char(padded >> 8)).append(char(padded & 0xFF));
    const int body_at = out.length();
    out.append(fragment);
    if (!c.active) return;
    if (c.code == kCipherAes && mac_algorithm == 2 && protocol == 0) {
      // MAC and cipher in one pass over the room the record needs.
      static const char kRoom[16 + 20] = {};
      out.append(kRoom, padded - n);
      hmac_sha1_aes_cbc_seal(c.mac_key, tls_mac_head(*this, keys.send_sequence++, content_type, n),
                             reinterpret_cast<uint8_t*>(out.data_mut()) + body_at, n, c.aes, c.iv);
      return;
    }
    out.append(record_mac(*this, c.mac_secret, keys.send_sequence++, content_type, fragment));
    if (c.code == kCipherRc4) {
      str sealed;
      rc4_crypt(sealed, c.rc4, out.substr(body_at));
      out = out.left(body_at);  // the same buffer, written on from here
      out.append(sealed);
      return;
    }
    if (bs > 0) {
      const int pad = padded - n - mac - 1;
      for (int i = 0; i <= pad; ++i) out.append(char(pad));
      cbc_encrypt(c, reinterpret_cast<uint8_t*>(out.data_mut()) + body_at, padded);
    }
  };
  for (int at = 0; at < data.length(); at += kFragment) {
    if (split) one_record(str());
    one_record(data.substr(at, kFragment));
  }
  if (out.length() <= kKeptSendRoom) send_room_ = out;
  return out;
}

bool tls_session::unprotect(const str& body, int content_type, str& plain) {
  tls_record_cipher& c = receive_cipher;
  if (!c.active) {
    plain = body;
    return true;
  }
  const int mac = mac_length(mac_algorithm);
  const int bs = block_size(c.code);
  str text = body;
  bool ok = true;
  int content = 0;
  if (c.code == kCipherRc4) {
    rc4_crypt(text, c.rc4, body);
  } else if (bs > 0) {
    if (text.length() % bs != 0 || text.length() < bs || text.length() < mac + 1) return false;
    cbc_decrypt(c, reinterpret_cast<uint8_t*>(text.data_mut()), text.length());
  }
  if (text.length() < mac) return false;
  content = text.length() - mac;
  if (bs > 0) {
    const int pad = static_cast<unsigned char>(text[text.length() - 1]);
    if (pad + 1 + mac > text.length() || (protocol != 0 && pad >= bs)) {
      ok = false;
      content = text.length() - mac - 1;
    } else {
      content = text.length() - mac - 1 - pad;
      if (protocol == 0) {
        unsigned char diff = 0;
        for (int i = content + mac; i < text.length() - 1; ++i) diff |= static_cast<unsigned char>(text[i] ^ pad);
        ok = diff == 0;
      }
    }
  }
  str fragment = text.left(content);
  if (mac > 0) {
    str expected = record_mac(*this, c.mac_secret, keys.receive_sequence, content_type, fragment);
    ok = same_bytes(expected, text.substr(content, mac)) && ok;
  }
  ++keys.receive_sequence;
  if (!ok) return false;
  plain = fragment;
  return true;
}

int tls_session::next_record(str& buffer, str& record, int& alert) {
  alert = 0;
  if (buffer.length() < 2) return 0;
  const unsigned char b0 = static_cast<unsigned char>(buffer[0]);
  // An SSL 2.0-format ClientHello: 2-byte header with the top bit set,
  // accepted only as a server's first record.
  if ((b0 & 0x80) != 0) {
    if (role == 1 || received_step != 0 || sent_step != 0) {
      alert = kTlsUnexpectedMessage;
      return -1;
    }
    const int n = ((b0 & 0x7F) << 8) | static_cast<unsigned char>(buffer[1]);
    if (n > kMaxPlaintext) {
      alert = kTlsRecordOverflow;
      return -1;
    }
    if (buffer.length() < 2 + n) return 0;
    record = buffer.left(2 + n);
    buffer.cut(2 + n);
    return 1;
  }
  if (buffer.length() < 5) return 0;
  if (b0 < kChangeCipherSpec || b0 > kApplicationData || buffer[1] != 3) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "Error: Unsupported TLS content type %d\n", int(b0));
    alert = kTlsUnexpectedMessage;
    return -1;
  }
  const int n = int(be_at(buffer, 3, 2));
  if (n > kMaxCiphertext) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "Error: Invalid TLS record\n");
    alert = kTlsRecordOverflow;
    return -1;
  }
  if (buffer.length() < 5 + n) return 0;
  record = buffer.left(5 + n);
  buffer.cut(5 + n);
  return 1;
}

int tls_session::parse_record(str& record, int& content_type, int& tls10, int& length) {
  if (record.length() < 5) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "Error: Invalid TLS record\n");
    return 0;
  }
  const int type = static_cast<unsigned char>(record[0]);
  if (type < kChangeCipherSpec || type > kApplicationData) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "Error: Unsupported TLS content type %d\n", type);
    return 0;
  }
  content_type = type;
  tls10 = record[1] == 3 && record[2] == 1 ? 1 : 0;
  length = int(be_at(record, 3, 2));
  record.cut(5);
  return 1;
}
