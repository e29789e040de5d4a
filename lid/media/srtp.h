#pragma once
// SRTP and SRTCP (RFC 3711) with AES-128 counter mode and HMAC-SHA1
// tags of 80 or 32 bits on RTP (SRTCP always 80), key derivation rate 0.
// One context protects or unprotects one direction of one stream.

#include <cstdint>

#include "core/str.h"
#include "lid/media/srtp_aes.h"

struct srtp_params {
  str master_key;   // 16 bytes
  str master_salt;  // 14 bytes
  int tag_length = 10;
  int mki_length = 0;  // 0 to 4 bytes
  uint32_t mki_value = 0;
};

// Reads a key header of the stream description (30 bytes in hex: key,
// then salt), the Auth-Tag value and an MKI pair ("length value"). False,
// with a reason for the log, for a short or malformed key, a tag other
// than 4 or 10, or an MKI longer than 4 bytes.
[[nodiscard]] bool srtp_params_from_headers(const str& key_hex, const str& auth_tag,
                                            const str& mki, srtp_params& out, str& error);

enum class srtp_status { ok, malformed, auth_failed, replayed };

struct srtp_counters {
  uint32_t protected_packets = 0;
  uint32_t accepted = 0;
  uint32_t malformed = 0;
  uint32_t auth_failed = 0;
  uint32_t replayed = 0;
};

class srtp_context {
 public:
  // Derives the six session keys. Replaces any earlier state.
  void init(const srtp_params& params);
  bool active() const { return active_; }

  // In place. Protect fails only for a packet too short to be RTP/RTCP.
  [[nodiscard]] bool protect_rtp(str& packet);
  [[nodiscard]] srtp_status unprotect_rtp(str& packet);
  [[nodiscard]] bool protect_rtcp(str& packet);
  [[nodiscard]] srtp_status unprotect_rtcp(str& packet);

  const srtp_counters& counters() const { return counters_; }

  // Session keys (exposed for the key derivation test vectors).
  const uint8_t* rtp_salt() const { return rtp_salt_; }
  const str& rtp_auth_key() const { return rtp_auth_; }

  // The AES-CM keystream of a derivation label (RFC 3711, 4.3.1).
  static void derive(const aes128& master, const uint8_t salt[14], int label, uint8_t* out, int n);

 private:
  struct replay_state {
    bool started = false;
    uint64_t highest = 0;
    uint64_t window = 0;  // bit i: highest - i seen
    bool check(uint64_t index) const;
    void accept(uint64_t index);
  };

  str tag_of(const str& key, const char* data, int n, uint32_t roc, bool with_roc) const;
  str mki_bytes() const;

  bool active_ = false;
  int tag_length_ = 10;
  int mki_length_ = 0;
  uint32_t mki_value_ = 0;
  aes128 rtp_key_{};
  aes128 rtcp_key_{};
  uint8_t rtp_salt_[14] = {};
  uint8_t rtcp_salt_[14] = {};
  str rtp_auth_;
  str rtcp_auth_;
  // Sender: rollover counter and last sequence number sent.
  uint32_t tx_roc_ = 0;
  int tx_last_seq_ = -1;
  uint32_t tx_rtcp_index_ = 0;
  // Receiver: SSRC, rollover counter and highest sequence number so far.
  bool rx_started_ = false;
  uint32_t rx_ssrc_ = 0;
  uint32_t rx_roc_ = 0;
  uint16_t rx_s_l_ = 0;
  replay_state rtp_replay_;
  replay_state rtcp_replay_;
  srtp_counters counters_;
};
