/*
 * Encrypts, tags, checks and decrypts RTP and RTCP packets in place. init comes first: it derives
 * the session keys from the master key and salt and marks the context active, and until then the
 * protect and unprotect calls refuse packets. Outgoing packets are encrypted, then tagged, and the
 * MKI and tag are appended. Incoming packets pass a length check, a replay check and the tag check
 * before decryption, and the receive state moves only after the tag has matched.
 */
#include "lid/media/srtp.h"

#include <cstring>

#include "crypto/hmac.h"
#include "lid/media/rtp_packet.h"

namespace {

constexpr int kLabelRtpKey = 0;
constexpr int kLabelRtpAuth = 1;
constexpr int kLabelRtpSalt = 2;
constexpr int kLabelRtcpKey = 3;
constexpr int kLabelRtcpAuth = 4;
constexpr int kLabelRtcpSalt = 5;
constexpr int kRtcpTagLength = 10;

const uint8_t* bytes(const str& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// IV = (salt * 2^16) XOR (SSRC * 2^64) XOR (index * 2^16).
void make_iv(const uint8_t salt[14], uint32_t ssrc, uint64_t index, uint8_t iv[16]) {
  std::memcpy(iv, salt, 14);
  // Bytes 14 and 15 stay zero because aes_cm_apply counts blocks there. The SSRC goes into bytes 4
  // to 7 and the 48-bit index into bytes 8 to 13, high byte first.
  iv[14] = iv[15] = 0;
  for (int i = 0; i < 4; ++i) iv[4 + i] ^= uint8_t(ssrc >> (24 - 8 * i));
  for (int i = 0; i < 6; ++i) iv[8 + i] ^= uint8_t(index >> (40 - 8 * i));
}

// Goes through all n bytes without an early exit, so the time taken does not depend on where the
// first difference lies.
bool tags_equal(const char* a, const char* b, int n) {
  unsigned char diff = 0;
  for (int i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

bool srtp_params_from_headers(const str& key_hex, const str& auth_tag, const str& mki,
                              srtp_params& out, str& error) {
  str key = key_hex.trim().from_hex();
  // 30 bytes are the 16-byte key and the 14-byte salt; bytes after the 30th are ignored.
  if (key.length() < 30) {
    error = str::format("SRTP key has %d bytes, 30 needed", key.length());
    return false;
  }
  int tag = auth_tag.trim().empty() ? 10 : auth_tag.to_int();
  if (tag != 10 && tag != 4) {
    error = str::format("SRTP Auth-Tag %d not supported", tag);
    return false;
  }
  int mki_length = mki.field(0, ' ').to_int();
  if (mki_length < 0 || mki_length > 4) {
    error = str::format("SRTP MKI length %d not supported", mki_length);
    return false;
  }
  // `out` is written only from here on, so a refused header leaves it unchanged. An MKI of "2 258"
  // gives length 2 and value 258.
  out.master_key = key.substr(0, 16);
  out.master_salt = key.substr(16, 14);
  out.tag_length = tag;
  out.mki_length = mki_length;
  out.mki_value = mki_length > 0 ? static_cast<uint32_t>(mki.field(1, ' ').to_long()) : 0;
  return true;
}

void srtp_context::derive(const aes128& master, const uint8_t salt[14], int label, uint8_t* out,
                          int n) {
  uint8_t iv[16];
  std::memcpy(iv, salt, 14);
  // The label lies just above the 48-bit index in bytes 8 to 13, which is zero at key derivation
  // rate 0, so only this byte differs between labels.
  iv[7] ^= uint8_t(label);
  iv[14] = iv[15] = 0;
  // aes_cm_apply XORs into its data, so the output must be zero first to come out as the bare
  // keystream.
  std::memset(out, 0, static_cast<size_t>(n));
  aes_cm_apply(master, iv, out, n);
}

void srtp_context::init(const srtp_params& p) {
  *this = srtp_context();
  // A key or salt of the wrong length leaves the freshly reset context inactive.
  if (p.master_key.length() != 16 || p.master_salt.length() != 14) return;
  aes128 master;
  aes128_set_key(master, bytes(p.master_key));
  const uint8_t* salt = bytes(p.master_salt);
  uint8_t key[16];
  uint8_t auth[20];
  derive(master, salt, kLabelRtpKey, key, 16);
  aes128_set_key(rtp_key_, key);
  derive(master, salt, kLabelRtpAuth, auth, 20);
  rtp_auth_ = str(reinterpret_cast<char*>(auth), 20);
  derive(master, salt, kLabelRtpSalt, rtp_salt_, 14);
  derive(master, salt, kLabelRtcpKey, key, 16);
  aes128_set_key(rtcp_key_, key);
  derive(master, salt, kLabelRtcpAuth, auth, 20);
  rtcp_auth_ = str(reinterpret_cast<char*>(auth), 20);
  derive(master, salt, kLabelRtcpSalt, rtcp_salt_, 14);
  std::memset(key, 0, sizeof key);
  std::memset(auth, 0, sizeof auth);
  tag_length_ = p.tag_length;
  mki_length_ = p.mki_length;
  mki_value_ = p.mki_value;
  active_ = true;
}

str srtp_context::tag_of(const str& key, const char* data, int n, uint32_t roc,
                         bool with_roc) const {
  str input(data, n);
  // The rollover counter is hashed but not sent with the packet, so a receiver holding a different
  // count gets a different tag. SRTCP has its index in the packet data already.
  if (with_roc) append_u32(input, roc);
  // SRTCP keeps the 80-bit tag with the 32-bit suite too (RFC 4568, 6.2).
  return hmac_sha1(key, input).left(with_roc ? tag_length_ : kRtcpTagLength);
}

str srtp_context::mki_bytes() const {
  str out;
  // High byte first: length 2 and value 258 give the bytes 01 02, and length 0 gives an empty
  // string.
  for (int i = mki_length_ - 1; i >= 0; --i) out.append(char(mki_value_ >> (8 * i)));
  return out;
}

// Only looks; accept records the index once the tag has matched. With highest 100, index 97 is
// tested at bit 3, while index 36 is 64 behind and refused as too old.
bool srtp_context::replay_state::check(uint64_t index) const {
  if (!started || index > highest) return true;
  uint64_t delta = highest - index;
  if (delta >= 64) return false;
  return !(window & (uint64_t(1) << delta));
}

void srtp_context::replay_state::accept(uint64_t index) {
  if (!started) {
    started = true;
    highest = index;
    window = 1;
    return;
  }
  if (index > highest) {
    uint64_t shift = index - highest;
    // Shifting a 64-bit value by 64 or more is undefined, so such a jump starts the window anew
    // with just the newest index in it.
    window = shift >= 64 ? 1 : (window << shift) | 1;
    highest = index;
  } else {
    // Relies on check having refused anything 64 or more behind, which keeps this shift in range.
    window |= uint64_t(1) << (highest - index);
  }
}

bool srtp_context::protect_rtp(str& packet) {
  rtp_header h;
  if (!active_ || !rtp_decode(packet, h)) return false;
  // The sender's index: the rollover counter grows when the sequence wraps.
  if (tx_last_seq_ >= 0 && h.sequence < 0x8000 && tx_last_seq_ >= 0x8000 &&
      tx_last_seq_ - h.sequence > 0x8000)
    ++tx_roc_;
  tx_last_seq_ = h.sequence;
  // After sequence 65535, sequence 0 raises the counter from 0 to 1 and the index goes on to
  // 65536, so the IV does not repeat.
  uint64_t index = (uint64_t(tx_roc_) << 16) | h.sequence;
  uint8_t iv[16];
  make_iv(rtp_salt_, h.ssrc, index, iv);
  char* p = packet.data_mut();
  aes_cm_apply(rtp_key_, iv, reinterpret_cast<uint8_t*>(p + h.header_length),
               packet.length() - h.header_length);
  // The tag covers the clear header and the encrypted payload. The MKI is appended afterwards and
  // stays outside it.
  str tag = tag_of(rtp_auth_, packet.data(), packet.length(), tx_roc_, true);
  packet.append(mki_bytes());
  packet.append(tag);
  ++counters_.protected_packets;
  return true;
}

srtp_status srtp_context::unprotect_rtp(str& packet) {
  int trailer = tag_length_ + mki_length_;
  rtp_header h;
  if (!active_ || packet.length() < 12 + trailer ||
      !rtp_decode(packet.left(packet.length() - trailer), h)) {
    ++counters_.malformed;
    return srtp_status::malformed;
  }
  int body_end = packet.length() - trailer;
  // A new source starts its own sequence space.
  bool fresh = !rx_started_ || h.ssrc != rx_ssrc_;
  uint32_t roc = fresh ? 0 : rx_roc_;
  uint16_t s_l = fresh ? h.sequence : rx_s_l_;
  uint32_t v = roc;
  // Estimates the sender's rollover counter. With s_l 65530 and counter 0, sequence 3 is taken as
  // past the wrap, so v is 1; with s_l 3 and counter 1, sequence 65530 is a late packet from
  // before it, so v is 0. The roc > 0 test keeps the subtraction from wrapping.
  if (s_l < 0x8000) {
    if (roc > 0 && h.sequence > s_l && h.sequence - s_l > 0x8000) v = roc - 1;
  } else if (s_l - 0x8000 > h.sequence) {
    v = roc + 1;
  }
  uint64_t index = (uint64_t(v) << 16) | h.sequence;
  if (!fresh && !rtp_replay_.check(index)) {
    ++counters_.replayed;
    return srtp_status::replayed;
  }
  str tag = tag_of(rtp_auth_, packet.data(), body_end, v, true);
  if (!tags_equal(tag.data(), packet.data() + packet.length() - tag_length_, tag_length_)) {
    ++counters_.auth_failed;
    return srtp_status::auth_failed;
  }
  uint8_t iv[16];
  make_iv(rtp_salt_, h.ssrc, index, iv);
  packet.cut(0, body_end);
  char* p = packet.data_mut();
  aes_cm_apply(rtp_key_, iv, reinterpret_cast<uint8_t*>(p + h.header_length),
               packet.length() - h.header_length);
  // Runs only after the tag has matched, so a failed packet cannot switch the source. The window
  // must be reset before accept, as it holds indexes of the previous SSRC.
  if (fresh) {
    rx_started_ = true;
    rx_ssrc_ = h.ssrc;
    rx_roc_ = 0;
    rx_s_l_ = h.sequence;
    rtp_replay_ = replay_state();
  }
  // A late packet must not pull the counter back. This has to come before accept, which raises
  // `highest` to the index compared here.
  if (!rtp_replay_.started || index > rtp_replay_.highest) {
    rx_roc_ = v;
    rx_s_l_ = h.sequence;
  }
  rtp_replay_.accept(index);
  ++counters_.accepted;
  return srtp_status::ok;
}

bool srtp_context::protect_rtcp(str& packet) {
  if (!active_ || packet.length() < 8) return false;
  uint32_t ssrc = load_u32(packet.data() + 4);
  // The index has 31 bits because the top bit of the word appended below is the encryption flag.
  uint32_t index = tx_rtcp_index_ & 0x7fffffff;
  tx_rtcp_index_ = (tx_rtcp_index_ + 1) & 0x7fffffff;
  uint8_t iv[16];
  make_iv(rtcp_salt_, ssrc, index, iv);
  char* p = packet.data_mut();
  // The first 8 bytes stay clear, since the receiver needs the SSRC in bytes 4 to 7 to build the
  // IV.
  aes_cm_apply(rtcp_key_, iv, reinterpret_cast<uint8_t*>(p + 8), packet.length() - 8);
  append_u32(packet, 0x80000000u | index);
  str tag = tag_of(rtcp_auth_, packet.data(), packet.length(), 0, false);
  packet.append(mki_bytes());
  packet.append(tag);
  ++counters_.protected_packets;
  return true;
}

srtp_status srtp_context::unprotect_rtcp(str& packet) {
  int trailer = 4 + mki_length_ + kRtcpTagLength;
  if (!active_ || packet.length() < 8 + trailer) {
    ++counters_.malformed;
    return srtp_status::malformed;
  }
  // The tagged data ends after the index word; the MKI and tag follow it. Without an MKI the
  // shortest packet is 8 + 4 + 10 = 22 bytes.
  int auth_end = packet.length() - mki_length_ - kRtcpTagLength;
  uint32_t e_index = load_u32(packet.data() + auth_end - 4);
  uint32_t index = e_index & 0x7fffffff;
  if (!rtcp_replay_.check(index)) {
    ++counters_.replayed;
    return srtp_status::replayed;
  }
  str tag = tag_of(rtcp_auth_, packet.data(), auth_end, 0, false);
  if (!tags_equal(tag.data(), packet.data() + packet.length() - kRtcpTagLength, kRtcpTagLength)) {
    ++counters_.auth_failed;
    return srtp_status::auth_failed;
  }
  packet.cut(0, auth_end - 4);
  // With the flag clear the packet was authenticated but not encrypted, and is passed on as it is.
  if (e_index & 0x80000000u) {
    uint32_t ssrc = load_u32(packet.data() + 4);
    uint8_t iv[16];
    make_iv(rtcp_salt_, ssrc, index, iv);
    char* p = packet.data_mut();
    aes_cm_apply(rtcp_key_, iv, reinterpret_cast<uint8_t*>(p + 8), packet.length() - 8);
  }
  rtcp_replay_.accept(index);
  ++counters_.accepted;
  return srtp_status::ok;
}
