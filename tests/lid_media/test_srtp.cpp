/*
 * Checks the SRTP code from the cipher upwards: AES blocks, the counter-mode keystream and key
 * derivation against fixed vectors, then header parsing, then whole packets. The packet tests
 * build a sender and a receiver context from the same parameters, protect a packet in place with
 * one and unprotect it in place with the other. A context carries state from packet to packet, so
 * the order of calls within a test matters. With HAVE_LIBSRTP2 defined, the same key also drives
 * libsrtp2 sessions in both directions.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/list.h"
#include "lid/media/rtp_packet.h"
#include "lid/media/srtp.h"
#include "lid/media/srtp_aes.h"

#ifdef HAVE_LIBSRTP2
#include <srtp2/srtp.h>
#endif

namespace {

str hex(const char* text) { return str(text).from_hex(); }

// The pointer is borrowed from the string. In calls such as u8(hex(...)) the temporary lives to
// the end of the full expression, so it may be passed to a call but not kept in a variable.
const uint8_t* u8(const str& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

str block_hex(const uint8_t* b, int n) { return str(reinterpret_cast<const char*>(b), n).to_hex(); }

TEST(Aes, Fips197Vectors) {
  struct {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69C4E0D86A7B0430D8CDB78070B4C55A"},
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
       "3925841D02DC09FBDC118597196A0B32"},
  };
  aes_make_round_tables();
  for (const auto& c : cases) {
    aes128 ctx;
    aes128_set_key(ctx, u8(hex(c.key)));
    uint8_t out[16];
    aes128_encrypt(ctx, u8(hex(c.plain)), out);
    EXPECT_EQ(block_hex(out, 16), str(c.cipher)) << c.key;
  }
}

// RFC 3711 B.2: keystream blocks 0, 1, 2 and the three around the counter
// byte carry (0xfeff, 0xff00, 0xff01).
TEST(Aes, CounterModeKeystream) {
  aes128 ctx;
  aes128_set_key(ctx, u8(hex("2B7E151628AED2A6ABF7158809CF4F3C")));
  // The last two bytes are zero and act as the block counter, so block n of the stream is the
  // encryption of this value plus n.
  str iv = hex("F0F1F2F3F4F5F6F7F8F9FAFBFCFD0000");
  // Blocks 0 to 0xff01 make 65282 * 16 = 1044512 bytes, which is why the buffer is static and not
  // on the stack.
  static uint8_t stream[0xff02 * 16];
  // The keystream is XORed into the buffer, so zeros come out as the bare keystream. The explicit
  // clear matters when the test is repeated in one process, since a static buffer keeps its old
  // contents.
  std::memset(stream, 0, sizeof stream);
  aes_cm_apply(ctx, u8(iv), stream, sizeof stream);
  struct {
    int block;
    const char* keystream;
  } cases[] = {
      {0, "E03EAD0935C95E80E166B16DD92B4EB4"},      {1, "D23513162B02D0F72A43A2FE4A5F97AB"},
      {2, "41E95B3BB0A2E8DD477901E4FCA894C0"},      {0xfeff, "EC8CDF7398607CB0F2D21675EA9EA1E4"},
      {0xff00, "362B7C3C6773516318A077D7FC5073AE"}, {0xff01, "6A2CC3787889374FBEB4C81B17BA6C44"},
  };
  for (const auto& c : cases) EXPECT_EQ(block_hex(stream + 16 * c.block, 16), str(c.keystream)) << c.block;
}

// RFC 3711 B.3.
TEST(Srtp, KeyDerivation) {
  aes128 master;
  aes128_set_key(master, u8(hex("E1F97A0D3E018BE0D64FA32C06DE4139")));
  str salt = hex("0EC675AD498AFEEBB6960B3AABE6");
  uint8_t key[16], auth[20], session_salt[14];
  // Labels 0, 1 and 2 select the cipher key, the authentication key and the session salt. The
  // 20-byte authentication key is longer than one 16-byte AES block, so it also covers output that
  // runs into a second block.
  srtp_context::derive(master, u8(salt), 0, key, 16);
  srtp_context::derive(master, u8(salt), 1, auth, 20);
  srtp_context::derive(master, u8(salt), 2, session_salt, 14);
  EXPECT_EQ(block_hex(key, 16), str("C61E7A93744F39EE10734AFE3FF7A087"));
  EXPECT_EQ(block_hex(session_salt, 14), str("30CBBC08863D8C85D49DB34A9AE1"));
  EXPECT_EQ(block_hex(auth, 20), str("CEBE321F6FF7716B6FD4AB49AF256A156D38BAA4"));
}

TEST(Srtp, ParamsFromHeaders) {
  // 60 hex digits are 30 bytes: the 16-byte master key followed by the 14-byte master salt, the
  // same pair that KeyDerivation uses.
  const char* key30 = "e1f97a0d3e018be0d64fa32c06de41390ec675ad498afeebb6960b3aabe6";
  struct {
    const char* key;
    const char* tag;
    const char* mki;
    bool ok;
  } cases[] = {
      {key30, "10", "0 0", true}, {key30, "4", "", true},    {key30, "8", "", false},
      {"e1f97a0d", "10", "", false}, {"zz", "10", "", false}, {key30, "10", "5 1", false},
      {"", "10", "", false},
  };
  for (const auto& c : cases) {
    srtp_params p;
    str error;
    EXPECT_EQ(srtp_params_from_headers(c.key, c.tag, c.mki, p, error), c.ok) << c.key << " " << c.tag;
    if (c.ok) {
      EXPECT_EQ(p.master_key.length(), 16);
      EXPECT_EQ(p.master_salt.length(), 14);
    } else {
      // A refusal has to come with a text, whichever header caused it.
      EXPECT_FALSE(error.empty());
    }
  }
}

// Parameters for a tag of `tag` bytes and an MKI of `mki_length` bytes with the value 7. For
// example (4, 2) gives the headers "4" and "2 7", and each protected RTP packet then grows by 6
// bytes.
srtp_params test_params(int tag, int mki_length = 0) {
  srtp_params p;
  str error;
  EXPECT_TRUE(srtp_params_from_headers(
      "e1f97a0d3e018be0d64fa32c06de41390ec675ad498afeebb6960b3aabe6", str(tag, 0),
      str::format("%d 7", mki_length), p, error));
  return p;
}

// A 12-byte header followed by the payload. The fixed SSRC puts every packet in one stream, and
// the timestamp moves on 160 samples per sequence number, which is 20 ms at 8 kHz.
str rtp_packet(uint16_t seq, const str& payload) {
  rtp_header h;
  h.payload_type = 0;
  h.sequence = seq;
  h.timestamp = 160u * seq;
  h.ssrc = 0xcafebabe;
  return rtp_encode(h, payload);
}

TEST(Srtp, RoundTripTamperAndReplay) {
  for (int tag : {10, 4}) {
    for (int mki : {0, 2}) {
      srtp_context tx, rx;
      tx.init(test_params(tag, mki));
      rx.init(test_params(tag, mki));
      str payload(char(0x55), 160);
      str packet = rtp_packet(1, payload);
      str plain = packet;
      ASSERT_TRUE(tx.protect_rtp(packet));
      // With a 10-byte tag and a 2-byte MKI, 172 bytes become 184.
      EXPECT_EQ(packet.length(), plain.length() + tag + mki);
      // The header stays readable, so the comparison starts after its 12 bytes.
      EXPECT_NE(packet.substr(12, 160), payload);
      // Unprotecting rewrites the packet, so the replay needs a copy of the protected form.
      str copy = packet;
      ASSERT_EQ(rx.unprotect_rtp(packet), srtp_status::ok);
      EXPECT_TRUE(packet.equals(plain, true));
      // The same packet again is a replay; a flipped payload bit fails.
      EXPECT_EQ(rx.unprotect_rtp(copy), srtp_status::replayed);
      str next = rtp_packet(2, payload);
      ASSERT_TRUE(tx.protect_rtp(next));
      str bad = next;
      // Offset 20 is the ninth payload byte.
      bad.set_at(20, char(bad[20] ^ 1));
      EXPECT_EQ(rx.unprotect_rtp(bad), srtp_status::auth_failed);
      // The forged packet carried the same sequence number. Accepting the genuine one now shows
      // that a failed check does not mark the number as received.
      EXPECT_EQ(rx.unprotect_rtp(next), srtp_status::ok);
      // The length is given because the text holds a zero byte. Two bytes cannot hold an RTP
      // header.
      str tiny("\x80\x00", 2);
      EXPECT_EQ(rx.unprotect_rtp(tiny), srtp_status::malformed);
      EXPECT_EQ(rx.counters().accepted, 2u);
      EXPECT_EQ(rx.counters().replayed, 1u);
      EXPECT_EQ(rx.counters().auth_failed, 1u);
      EXPECT_EQ(rx.counters().malformed, 1u);
    }
  }
}

TEST(Srtp, ReplayWindowAndRollover) {
  srtp_context tx, rx;
  tx.init(test_params(10));
  rx.init(test_params(10));
  str payload("abcd");
  // Sequence numbers across the 16-bit wrap, delivered slightly out of order.
  list<str> sent;
  // The counter is wider than 16 bits so that it can pass 65535; the cast turns 65536 to 65539
  // into sequence numbers 0 to 3.
  for (uint32_t s = 65530; s < 65540; ++s) {
    str p = rtp_packet(static_cast<uint16_t>(s), payload);
    ASSERT_TRUE(tx.protect_rtp(p));
    sent.push_back(p);
  }
  // The loop below decrypts the packets of `sent` in place, so the replays need their own
  // protected copies.
  list<str> copies = sent;
  int i = 0;
  str held;
  for (str& p : sent) {
    // The fourth packet, 65533, is held back until sequence number 3 has arrived. It is then 6
    // behind and on the other side of the wrap, so the receiver has to count it to the earlier
    // rollover period.
    if (i++ == 3) {
      held = p;  // arrives late
      continue;
    }
    EXPECT_EQ(rx.unprotect_rtp(p), srtp_status::ok) << i;
  }
  EXPECT_EQ(rx.unprotect_rtp(held), srtp_status::ok);
  for (str& p : copies) EXPECT_EQ(rx.unprotect_rtp(p), srtp_status::replayed);
  // A packet far behind the window is refused.
  srtp_context tx2;
  // A fresh sender with the same keys starts again at rollover zero. Its packet 65430 is 109
  // behind the newest one the receiver has, 65539. Only the refusal is checked, not which status
  // reports it.
  tx2.init(test_params(10));
  str old = rtp_packet(65530 - 100, payload);
  ASSERT_TRUE(tx2.protect_rtp(old));
  EXPECT_NE(rx.unprotect_rtp(old), srtp_status::ok);
}

TEST(Srtp, RtcpRoundTrip) {
  srtp_context tx, rx;
  tx.init(test_params(10));
  rx.init(test_params(10));
  str rtcp = hex("81c90007cafebabe");
  // The header's length field of 7 means 8 words, or 32 bytes: 8 for header and SSRC and 24 for
  // one report block.
  rtcp.append(str(char(7), 24));
  str plain = rtcp;
  ASSERT_TRUE(tx.protect_rtcp(rtcp));
  // SRTCP appends a 4-byte word with the encryption flag and packet index, then the 10-byte tag.
  EXPECT_EQ(rtcp.length(), plain.length() + 4 + 10);
  str copy = rtcp;
  ASSERT_EQ(rx.unprotect_rtcp(rtcp), srtp_status::ok);
  EXPECT_TRUE(rtcp.equals(plain, true));
  EXPECT_EQ(rx.unprotect_rtcp(copy), srtp_status::replayed);
  str bad = plain;
  // Protecting again gives the packet a new index, so the refusal below comes from the tag and not
  // from the replay check.
  ASSERT_TRUE(tx.protect_rtcp(bad));
  // The first 8 bytes of an RTCP packet stay clear; byte 9 lies in the encrypted part.
  bad.set_at(9, char(bad[9] ^ 0x10));
  EXPECT_EQ(rx.unprotect_rtcp(bad), srtp_status::auth_failed);
}

#ifdef HAVE_LIBSRTP2
// Packets we protect are unprotected by libsrtp2, and the other way round.
struct libsrtp_session {
  srtp_t session = nullptr;
  libsrtp_session(const str& key_salt, bool inbound, int tag) {
    srtp_policy_t policy;
    // Zeroing also leaves the policy's `next` pointer null, which ends libsrtp2's list of
    // policies.
    std::memset(&policy, 0, sizeof policy);
    if (tag == 10) {
      srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtp);
    } else {
      srtp_crypto_policy_set_aes_cm_128_hmac_sha1_32(&policy.rtp);
    }
    // The short tag applies to RTP only. RTCP keeps the 80-bit tag even when `tag` is 4, and the
    // test expects the same of our contexts.
    srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtcp);
    // The wildcard accepts whatever SSRC the first packet brings, but for one direction only,
    // hence two sessions per test pass.
    policy.ssrc.type = inbound ? ssrc_any_inbound : ssrc_any_outbound;
    policy.key = const_cast<unsigned char*>(u8(key_salt));
    policy.window_size = 128;
    EXPECT_EQ(srtp_create(&session, &policy), srtp_err_status_ok);
  }
  ~libsrtp_session() { srtp_dealloc(session); }
};

TEST(Srtp, InteroperatesWithLibsrtp2) {
  // libsrtp2 must be initialised before a session is created.
  ASSERT_EQ(srtp_init(), srtp_err_status_ok);
  str key_salt = hex("e1f97a0d3e018be0d64fa32c06de41390ec675ad498afeebb6960b3aabe6");
  for (int tag : {10, 4}) {
    srtp_context ours_tx, ours_rx;
    ours_tx.init(test_params(tag));
    ours_rx.init(test_params(tag));
    libsrtp_session their_rx(key_salt, true, tag), their_tx(key_salt, false, tag);
    for (uint16_t seq : {100, 101, 102}) {
      str plain = rtp_packet(seq, str(char(seq), 160));
      str packet = plain;
      ASSERT_TRUE(ours_tx.protect_rtp(packet));
      // libsrtp2 works in place and appends its trailer, so the buffer must be larger than the
      // 172-byte packet. `len` holds the length before and after each call.
      char buf[512];
      std::memcpy(buf, packet.data(), packet.length());
      int len = packet.length();
      ASSERT_EQ(srtp_unprotect(their_rx.session, buf, &len), srtp_err_status_ok) << seq;
      EXPECT_TRUE(str(buf, len).equals(plain, true));

      std::memcpy(buf, plain.data(), plain.length());
      len = plain.length();
      ASSERT_EQ(srtp_protect(their_tx.session, buf, &len), srtp_err_status_ok);
      str theirs(buf, len);
      ASSERT_EQ(ours_rx.unprotect_rtp(theirs), srtp_status::ok) << seq;
      EXPECT_TRUE(theirs.equals(plain, true));
    }
    str rtcp = hex("81c90007cafebabe");
    rtcp.append(str(char(3), 24));
    str plain = rtcp;
    ASSERT_TRUE(ours_tx.protect_rtcp(rtcp));
    char buf[512];
    std::memcpy(buf, rtcp.data(), rtcp.length());
    int len = rtcp.length();
    ASSERT_EQ(srtp_unprotect_rtcp(their_rx.session, buf, &len), srtp_err_status_ok);
    EXPECT_TRUE(str(buf, len).equals(plain, true));
    std::memcpy(buf, plain.data(), plain.length());
    len = plain.length();
    ASSERT_EQ(srtp_protect_rtcp(their_tx.session, buf, &len), srtp_err_status_ok);
    str theirs(buf, len);
    ASSERT_EQ(ours_rx.unprotect_rtcp(theirs), srtp_status::ok);
    EXPECT_TRUE(theirs.equals(plain, true));
  }
}
#endif

}  // namespace
