// NTLM authentication messages (MS-NLMP 2.2 and 3.3).

#include "crypto/ntlm.h"

#include "core/encode.h"
#include "core/log.h"
#include "core/random.h"
#include "crypto/des.h"
#include "crypto/digest.h"
#include "crypto/hmac.h"
#include "crypto/rc4.h"

namespace {

const char kSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};

int byte_at(const str& s, int i) { return i >= 0 && i < s.length() ? static_cast<unsigned char>(s.data()[i]) : 0; }

unsigned get_le16(const str& s, int at) { return unsigned(byte_at(s, at)) | unsigned(byte_at(s, at + 1)) << 8; }
uint32_t get_le32(const str& s, int at) { return uint32_t(get_le16(s, at)) | uint32_t(get_le16(s, at + 2)) << 16; }

str le16_bytes(unsigned v) { return str(char(v & 0xFF), char((v >> 8) & 0xFF)); }
str le32_bytes(uint32_t v) { return le16_bytes(v & 0xFFFF) + le16_bytes(v >> 16); }

// One byte per character: the low byte of UTF-16LE text.
str narrow(const str& bytes, int width) {
  if (width == 1) return bytes;
  str out;
  for (int i = 0; i < bytes.length(); i += width) out.append(bytes[i]);
  return out;
}

str utf16le(const str& utf8) {
  str be = utf8.utf8_to_ucs2();
  str le;
  for (int i = 0; i + 1 < be.length(); i += 2) {
    le.append(be[i + 1]);
    le.append(be[i]);
  }
  return le;
}

str ascii_upper(const str& s) {
  str out;
  for (int i = 0; i < s.length(); ++i) {
    char c = s[i];
    out.append(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
  }
  return out;
}

}  // namespace

void ntlm_security_buffer::read(const str& message, int at) {
  length = uint16_t(get_le16(message, at));
  allocated = uint16_t(get_le16(message, at + 2));
  offset = get_le32(message, at + 4);
}

void ntlm_security_buffer::clear() {
  length = allocated = 0;
  offset = 0;
}

str ntlm_security_buffer::bytes() const { return le16_bytes(length) + le16_bytes(allocated) + le32_bytes(offset); }

str ntlm_security_buffer::payload(const str& message) const {
  if (offset >= uint32_t(message.length())) return str();
  return message.substr(int(offset), length);
}

str ntlm_negotiate_message() {
  str m(kSignature, 8);
  m += le32_bytes(1);
  m += le32_bytes(0xa0088205u);
  m += str(char(0), 16);
  return base64_encode(m, false);
}

ntlm_context::ntlm_context(str challenge, int t, int v2) : time(t), use_ntlmv2(v2) {
  str m = base64_decode(challenge);
  if (m.length() < 32 || !m.substr(0, 8).equals(kSignature, 8, true) || byte_at(m, 8) != 2) return;
  ntlm_security_buffer name;
  name.read(m, 12);
  flags = get_le32(m, 20);
  server_challenge = m.substr(24, 8);
  int width = (flags & NTLM_NEGOTIATE_UNICODE) ? 2 : 1;
  if (flags & NTLM_NEGOTIATE_TARGET_INFO) {
    ntlm_security_buffer info;
    info.read(m, name.offset > 32 ? 40 : 32);
    target_info = info.payload(m);
    // AV pairs: id, length, value; MsvAvEOL ends the list.
    for (int pos = 0; pos + 4 <= target_info.length();) {
      unsigned id = get_le16(target_info, pos), len = get_le16(target_info, pos + 2);
      if ((id & 0xFF) == 0) break;
      str value = target_info.substr(pos + 4, int(len));
      if (id == 2) netbios_domain = narrow(value, width);
      if (id == 7) server_timestamp = value;
      pos += 4 + int(len);
    }
  }
  payload_offset = int(name.offset);
  domain = narrow(name.payload(m), width);
  valid_ = 1;
}

void ntlm_context::choose_user(const str& user_text, str& user) {
  int slash = user_text.find('\\');
  if (slash > 0) {
    domain = user_text.substr(0, slash);
    int next = user_text.find('\\', slash + 1);
    user = user_text.substr(slash + 1, next < 0 ? -1 : next - slash - 1);
  } else {
    user = user_text;
    if (domain.empty()) domain = netbios_domain;
  }
  if (log_get_level(0) > 5) {
    log_printf(6, 0, "Using user \"%s\" and domain \"%s\" for NTLM authentication\n", user.c_str(), domain.c_str());
  }
}

uint32_t ntlm_context::select_flags() {
  uint32_t f = 0, s = flags;
  if (s & NTLM_NEGOTIATE_UNICODE) {
    f |= NTLM_NEGOTIATE_UNICODE;
  } else if (s & NTLM_NEGOTIATE_OEM) {
    f |= NTLM_NEGOTIATE_OEM;
  }
  f |= s & (NTLM_NEGOTIATE_SIGN | NTLM_NEGOTIATE_DATAGRAM | NTLM_NEGOTIATE_IDENTIFY | NTLM_NEGOTIATE_KEY_EXCH |
            NTLM_NEGOTIATE_EXTENDED_SESSIONSECURITY | NTLM_NEGOTIATE_128);
  if (!use_ntlmv2) f |= s & NTLM_NEGOTIATE_NTLM;
  flags = f;
  return f;
}

str ntlm_context::encode_string(const str& text, bool force) const {
  if (text.empty()) return str();
  return force || (flags & NTLM_NEGOTIATE_UNICODE) ? utf16le(text) : text;
}

void ntlm_context::add_payload(str& payloads, ntlm_security_buffer& field, const str& data) {
  field.length = field.allocated = uint16_t(data.length());
  field.offset = uint32_t(payload_offset);
  payloads += data;
  payload_offset += data.length();
}

str ntlm_context::nt_hash(const str& password) { return md4(utf16le(password)); }

str ntlm_context::des_response(const str& hash) const {
  str key21 = hash + str(char(0), 21 - hash.length());
  str out;
  for (int i = 0; i < 3; ++i) {
    des_cbc_context ctx;
    str block;
    if (!des_key_setup_56(key21.substr(7 * i, 7), ctx)) return str();
    des_encrypt_block(server_challenge, block, ctx);
    out += block;
  }
  return out;
}

str ntlm_context::nt_response(const str& password) {
  str hash = nt_hash(password);
  session_base_key = md4(hash);
  return des_response(hash);
}

str ntlm_context::ntlmv2_hash(const str& user, const str& domain_name, const str& password) const {
  return hmac_md5(nt_hash(password), encode_string(ascii_upper(user) + domain_name, true));
}

str ntlm_context::timestamp() const {
  if (!server_timestamp.empty()) return server_timestamp;
  uint64_t filetime = uint64_t(int64_t(int32_t(time)) + 11644473600LL) * 10000000ULL;
  return le32_bytes(uint32_t(filetime)) + le32_bytes(uint32_t(filetime >> 32));
}

str ntlm_context::client_blob() const {
  str blob(char(1), char(1));
  blob += str(char(0), 6);
  blob += timestamp();
  blob += client_challenge;
  blob += str(char(0), 4);
  blob += target_info;
  blob += str(char(0), 4);
  return blob;
}

str ntlm_context::ntlmv2_response(const str& v2_hash) {
  str blob = client_blob();
  str proof = hmac_md5(v2_hash, server_challenge + blob);
  session_base_key = hmac_md5(v2_hash, proof);
  return proof + blob;
}

str ntlm_context::encrypted_session_key() const {
  if (!(flags & NTLM_NEGOTIATE_KEY_EXCH) || exported_session_key.empty()) return str();
  rc4_state st;
  rc4_init(st, session_base_key);
  str out;
  rc4_crypt(out, st, exported_session_key);
  return out;
}

str ntlm_context::authenticate_message(const str& user_text, const str& password) {
  if (!valid_) return str();
  // Random values come from the CSPRNG as full bytes.
  if (flags & NTLM_NEGOTIATE_KEY_EXCH) exported_session_key = random_bytes(16);
  str user;
  choose_user(user_text, user);
  select_flags();
  payload_offset = 64;

  ntlm_security_buffer lm, nt, dom, usr, ws, key;
  str payloads;
  add_payload(payloads, dom, encode_string(domain, false));
  add_payload(payloads, usr, encode_string(user, false));
  add_payload(payloads, ws, str());
  str nt_data;
  if (use_ntlmv2) {
    client_challenge = random_bytes(8);
    nt_data = ntlmv2_response(ntlmv2_hash(user, domain, password));
  } else {
    nt_data = nt_response(password);
  }
  add_payload(payloads, lm, str());
  add_payload(payloads, nt, nt_data);
  add_payload(payloads, key, encrypted_session_key());

  str m(kSignature, 8);
  m += le32_bytes(3);
  m += lm.bytes() + nt.bytes() + dom.bytes() + usr.bytes() + ws.bytes() + key.bytes();
  m += le32_bytes(flags);
  m += payloads;
  return base64_encode(m, false);
}

str ntlm_signature(const str& message, const str& key) {
  uint16_t pad[2];
  random_fill(pad, sizeof pad);
  str plain = le16_bytes(pad[0]) + le16_bytes(pad[1]) + le32_bytes(crc32(message.data(), unsigned(message.length()))) +
              le32_bytes(0);
  rc4_state st;
  rc4_init(st, key);
  str enc;
  rc4_crypt(enc, st, plain);
  uint32_t seq = get_le32(enc, 8) ^ 100u;
  return hex_encode(le32_bytes(1) + enc.substr(0, 8) + le32_bytes(seq));
}

str ntlm2_signature(const str& message, const str& signing_key, const str& sealing_key) {
  str seq = le32_bytes(100);
  str checksum = hmac_md5(signing_key, seq + message).substr(0, 8);
  rc4_state st;
  rc4_init(st, md5(sealing_key + seq));
  str enc;
  rc4_crypt(enc, st, checksum);
  return hex_encode(le32_bytes(1) + enc + seq);
}
