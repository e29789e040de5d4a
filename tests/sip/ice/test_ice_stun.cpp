// The STUN and TURN message codec: encoding, decoding, integrity and
// fingerprint in both dialects, address values and malformed input.

#include <gtest/gtest.h>

#include "core/log.h"
#include "sip/ice/stun_codec.h"
#include "tests/support/logged.h"

namespace {

// Takes int because a braced list of char would refuse constants such as 0xC0 as narrowing. Each
// value is cut to one byte, and zeros are kept since the bytes are appended one by one. A value
// above 255 would lose its high part without notice.
str bytes(std::initializer_list<int> v) {
  str s;
  for (int b : v) s.append(static_cast<char>(b));
  return s;
}

const str kIp = bytes({192, 0, 2, 10});

TEST(StunCodec, NewMessageHasRandomIdAndBareHeader) {
  StunMessage a(0x0001, str());
  StunMessage b(0x0001, str());
  ASSERT_EQ(a.transaction_id.length(), 16);
  for (int i = 0; i < 16; ++i) {
    const char c = a.transaction_id[i];
    EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) << c;
  }
  EXPECT_FALSE(a.transaction_id == b.transaction_id);
  const str pdu = a.Encode();
  EXPECT_EQ(pdu.length(), 20);
  EXPECT_EQ(stun_pdu_type(pdu), 1);
  // The total includes the 20-byte header of type, length and 16-byte id, whereas the length field
  // inside the message counts only what follows the header.
  EXPECT_EQ(stun_pdu_length(pdu), 20);
}

TEST(StunCodec, IntegrityAndFingerprintRoundTrip) {
  StunMessage m(0x0001, str("abcdefghijklmnop"));
  m.username = str("peer:");  // 5 bytes, written as given
  m.priority = u32_to_be_bytes(0x6e0001ff);
  m.use_candidate = 1;
  m.ice_controlling = bytes({1, 2, 3, 4, 5, 6, 7, 8});
  // A key makes Encode append MESSAGE-INTEGRITY, and a non-empty fingerprint makes it append
  // FINGERPRINT; neither text is itself written into the message.
  m.key = str("secret");
  m.fingerprint = str("true");
  const str pdu = m.Encode();
  // Header, USERNAME 4+5, PRIORITY 8, USE-CANDIDATE 4, ICE-CONTROLLING 12,
  // MESSAGE-INTEGRITY 24, FINGERPRINT 8.
  ASSERT_EQ(pdu.length(), 20 + 9 + 8 + 4 + 12 + 24 + 8);
  // 85 bytes in all, so the field holds 65. The USERNAME length stands at 22, two bytes into the
  // first attribute. Counted from the end, FINGERPRINT takes 8 bytes and MESSAGE-INTEGRITY the 24
  // before it, hence the offsets 8 and 32.
  EXPECT_EQ(stun_get16(pdu, 2), pdu.length() - 20);
  EXPECT_EQ(stun_get16(pdu, 22), 5);
  EXPECT_EQ(stun_get16(pdu, pdu.length() - 8), 0x8028);
  EXPECT_EQ(stun_get16(pdu, pdu.length() - 32), 0x0008);

  // Any non-empty FINGERPRINT request gives the same bytes.
  StunMessage again = m;
  again.fingerprint = str("x");
  EXPECT_TRUE(again.Encode() == pdu);

  StunMessage in(pdu);
  EXPECT_EQ(in.type, 1);
  EXPECT_TRUE(in.transaction_id == str("abcdefghijklmnop"));
  EXPECT_TRUE(in.username == str("peer:"));
  EXPECT_EQ(be_bytes_to_u32(in.priority), 0x6e0001ffu);
  EXPECT_EQ(in.use_candidate, 1);
  EXPECT_EQ(in.message_integrity.length(), 20);
  // The key never travels with the message, so a decoded one has none, and the caller has to pass
  // the password to CheckIntegrity.
  EXPECT_TRUE(in.key.empty());
  EXPECT_TRUE(in.CheckIntegrity(str("secret")));
  EXPECT_TRUE(in.CheckFingerprint());
  EXPECT_FALSE(in.CheckIntegrity(str("other")));

  // One changed byte breaks both checks.
  str bad = pdu;
  // Offset 25 is the second character of the username, which starts at 24 after the header and the
  // attribute header. The lengths stay intact, so the message still decodes and only the two
  // checks can notice the change.
  bad.set_at(25, 'X');
  StunMessage tampered(bad);
  EXPECT_FALSE(tampered.CheckIntegrity(str("secret")));
  EXPECT_FALSE(tampered.CheckFingerprint());
}

TEST(StunCodec, PaddedDialectHashesZeroPaddedMessage) {
  // Without FINGERPRINT the length field counts MESSAGE-INTEGRITY and the
  // hash covers the message before it, padded with zeros to 64 bytes.
  StunMessage m(0x0101, str("0123456789abcdef"));
  m.username = str("abc");
  m.key = str("k");
  const str pdu = m.Encode();
  // USERNAME takes 4 + 3 bytes without padding and MESSAGE-INTEGRITY 4 + 20, so the field is 31,
  // not a multiple of four.
  EXPECT_EQ(stun_get16(pdu, 2), 7 + 24);
  StunMessage in(pdu);
  EXPECT_TRUE(in.CheckIntegrity(str("k")));
  EXPECT_FALSE(in.CheckFingerprint());  // none present
}

// The sample request of RFC 5769 (section 2.1).
const str kRfc5769Request = bytes({
    0x00, 0x01, 0x00, 0x58, 0x21, 0x12, 0xa4, 0x42, 0xb7, 0xe7, 0xa7, 0x01, 0xbc, 0x34, 0xd6, 0x86, 0xfa, 0x87,
    0xdf, 0xae, 0x80, 0x22, 0x00, 0x10, 0x53, 0x54, 0x55, 0x4e, 0x20, 0x74, 0x65, 0x73, 0x74, 0x20, 0x63, 0x6c,
    0x69, 0x65, 0x6e, 0x74, 0x00, 0x24, 0x00, 0x04, 0x6e, 0x00, 0x01, 0xff, 0x80, 0x29, 0x00, 0x08, 0x93, 0x2f,
    0xf9, 0xb1, 0x51, 0x26, 0x3b, 0x36, 0x00, 0x06, 0x00, 0x09, 0x65, 0x76, 0x74, 0x6a, 0x3a, 0x68, 0x36, 0x76,
    0x59, 0x20, 0x20, 0x20, 0x00, 0x08, 0x00, 0x14, 0x9a, 0xea, 0xa7, 0x0c, 0xbf, 0xd8, 0xcb, 0x56, 0x78, 0x1e,
    0xf2, 0xb5, 0xb2, 0xd3, 0xf2, 0x49, 0xc1, 0xb5, 0x71, 0xa2, 0x80, 0x28, 0x00, 0x04, 0xe5, 0x7a, 0x3b, 0xcf,
});

TEST(StunCodec, Rfc5389PeerMessagesAreReadAndChecked) {
  StunMessage in(kRfc5769Request);
  // The dialect is told from the transaction id, which keeps all 16 bytes after the length field;
  // for such peers it begins with the magic cookie 0x2112a442.
  EXPECT_EQ(in.dialect(), stun_integrity::rfc5389);
  // The username is 9 bytes long and padded to 12 with spaces; the padding must be skipped but not
  // returned.
  EXPECT_TRUE(in.username == str("evtj:h6vY"));
  EXPECT_EQ(be_bytes_to_u32(in.priority), 0x6e0001ffu);
  EXPECT_EQ(in.ice_controlled.length(), 8);
  // An attribute without a field of its own stays readable through ExtraAttribute, and as its type
  // is 0x8000 or above it is not listed as unknown.
  EXPECT_TRUE(in.ExtraAttribute(0x8022) == str("STUN test client"));
  EXPECT_TRUE(in.unknown_types.empty());
  EXPECT_TRUE(in.CheckIntegrity(str("VOkJxbRl1RmTxUk/WvJxBt")));
  EXPECT_TRUE(in.CheckFingerprint());

  // Our own message in that dialect pads values and is checked alike.
  StunMessage out(0x0001, in.transaction_id);
  out.username = str("evtj:h6vY");
  out.priority = in.priority;
  out.key = str("VOkJxbRl1RmTxUk/WvJxBt");
  out.fingerprint = str("true");
  const str pdu = out.Encode();
  EXPECT_EQ(pdu.length() % 4, 0);
  EXPECT_TRUE(stun_is_complete(pdu));
  StunMessage back(pdu);
  EXPECT_TRUE(back.username == str("evtj:h6vY"));
  EXPECT_TRUE(back.CheckIntegrity(out.key));
  EXPECT_TRUE(back.CheckFingerprint());
}

TEST(StunCodec, DecodingRules) {
  // Unpadded 5-byte value, then XOR-MAPPED-ADDRESS twice (0x8020 and
  // 0x0020; the second wins), unknown 0x0030 and 0xC001.
  str body = bytes({0x00, 0x06, 0x00, 0x05}) + str("abcde");
  body += bytes({0x80, 0x20, 0x00, 0x08, 0, 1, 0, 1, 1, 1, 1, 1});
  body += bytes({0x00, 0x20, 0x00, 0x08, 0, 1, 0, 2, 2, 2, 2, 2});
  body += bytes({0x00, 0x30, 0x00, 0x00, 0xC0, 0x01, 0x00, 0x01, 0x7});
  // The length is written as a zero byte and one more byte, so the body has to stay below 256;
  // here it is 9 + 12 + 12 + 4 + 5 = 42.
  const str pdu = bytes({0x01, 0x01, 0, body.length()}) + str("ABCDEFGHIJKLMNOP") + body;
  log_clear();
  StunMessage m(pdu);
  EXPECT_TRUE(m.username == str("abcde"));
  EXPECT_TRUE(m.xor_mapped_address == bytes({0, 1, 0, 2, 2, 2, 2, 2}));
  // Only types below 0x8000 are collected, two bytes each. 0x0030 is listed and 0xC001 is passed
  // over, as the receiver may ignore such types.
  EXPECT_TRUE(m.unknown_types == bytes({0x00, 0x30}));
}

TEST(StunCodec, MalformedInputNeverFails) {
  // The texts with zero bytes are given an explicit length, since a plain literal would end at its
  // first zero.
  const str cases[] = {
      str(),
      bytes({0x00, 0x01}),
      bytes({0x00, 0x01, 0xFF, 0xFF, 1, 2, 3}),                     // length beyond the PDU
      str("\x00\x01\x00\x08", 4) + str('x', 16) + bytes({0x00, 0x06, 0x00, 0x40, 1}),  // value runs past
      str("\x01\x01\x00\x03", 4) + str('y', 16) + bytes({0x00, 0x08, 0x00}),            // cut attribute header
  };
  for (const str& pdu : cases) {
    StunMessage m(pdu);
    EXPECT_FALSE(m.CheckIntegrity(str("k")));
    EXPECT_FALSE(m.CheckFingerprint());
    // Completeness takes more than a matching length: the last case announces three bytes and has
    // three, yet they are too few for an attribute header.
    EXPECT_FALSE(stun_is_complete(pdu));
  }
  // A message shorter than 44 bytes cannot hold MESSAGE-INTEGRITY.
  StunMessage small(0x0001, str("abcdefghijklmnop"));
  small.message_integrity = str('m', 20);
  StunMessage parsed(small.Encode());
  // With 20 + 24 = 44 bytes the message just reaches the minimum size, so the refusal comes from
  // the filler value, which is not the hash, and not from the length.
  EXPECT_EQ(parsed.raw.length(), 44);
  EXPECT_FALSE(parsed.CheckIntegrity(str("k")));
  // MESSAGE-INTEGRITY not last: refused.
  StunMessage mi_first(0x0001, str("abcdefghijklmnop"));
  mi_first.key = str("k");
  StunMessage with_mi(mi_first.Encode());
  // Appended to the raw bytes because CheckIntegrity works on those and not on the decoded fields.
  with_mi.raw.append(bytes({0x00, 0x06, 0x00, 0x04, 1, 2, 3, 4}));
  EXPECT_FALSE(with_mi.CheckIntegrity(str("k")));
}

TEST(StunCodec, AddressValues) {
  const str plain = stun_encode_ipv4_address(kIp, 504);
  EXPECT_TRUE(plain == bytes({0, 1, 0x01, 0xF8, 192, 0, 2, 10}));
  const str key("abcdefghijklmnop");
  EXPECT_TRUE(stun_xor_address(stun_xor_address(plain, key), key) == plain);
  // A key shorter than four bytes behaves as if filled up with zeros.
  EXPECT_TRUE(stun_xor_address(plain, str("ab")) == stun_xor_address(plain, str("ab\0\0", 4)));

  StunAddress a(host_port(kIp, 504), key);
  StunAddress back(a.payload(), key);
  EXPECT_EQ(back.family(), 1);
  EXPECT_EQ(back.port(), 504);
  EXPECT_TRUE(back.text() == str("192.0.2.10:504"));

  log_clear();
  // The outputs start with recognisable values to show that a failed decode leaves them untouched.
  // A caller must therefore initialise them; stun_xor_address instead reports failure with an
  // empty result.
  str ip = str("keep");
  int port = 7;
  stun_decode_ipv4_address(bytes({0, 2, 0, 1, 1, 2, 3, 4}), ip, port);
  EXPECT_TRUE(logged("Cannot extract address (No IPv4 address)"));
  stun_decode_ipv4_address(bytes({0, 1, 0, 1}), ip, port);
  EXPECT_TRUE(logged("Cannot extract address (wrong size 4)"));
  EXPECT_TRUE(ip == str("keep"));
  EXPECT_EQ(port, 7);
  EXPECT_TRUE(stun_xor_address(bytes({1, 2, 3}), key).empty());
  EXPECT_TRUE(logged("Cannot xor address (wrong size 3)"));
}

TEST(StunCodec, ValueClasses) {
  EXPECT_TRUE(stun_pad4(str("abcde")).length() == 8);
  EXPECT_TRUE(stun_pad4(str("abcd")) == str("abcd"));
  EXPECT_EQ(stun_error_code_of(stun_error_code_value(487, StunReason::kRoleConflict)), 487);

  BandwidthAcm acm(bytes({1, 2, 3}));
  // A payload that is not four bytes long reads as all ones, which keeps it apart from a real
  // value such as the 2 below.
  EXPECT_EQ(acm.message_type(), 0xFFFFFFFFu);
  EXPECT_TRUE(acm.payload() == bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(BandwidthAcm(bytes({0, 0, 0, 2})).message_type(), 2u);

  BandwidthReservationAmount amount(10, 20, 30, 40);
  BandwidthReservationAmount read(amount.payload());
  EXPECT_EQ(read.max_receive(), 40);
  read.set_min_send(5);
  EXPECT_EQ(BandwidthReservationAmount(read.payload()).min_send(), 5);
  // A truncated input still yields a full payload of four 32-bit amounts, 16 bytes.
  EXPECT_EQ(BandwidthReservationAmount(bytes({1})).payload().length(), 16);

  MsServiceQuality q(bytes({0, 2, 0, 3}));
  EXPECT_EQ(q.stream_type(), 2);
  EXPECT_EQ(q.service_quality(), 3);
  q.set_service_quality(1);
  EXPECT_TRUE(q.payload() == bytes({0, 2, 0, 1}));
  EXPECT_TRUE(MsServiceQuality().payload() == bytes({0, 1, 0, 0}));

  // The two top bits of the first byte are the flags, and 0xC0 sets both. The bandwidths are
  // 32-bit values at offsets 4 and 8. When the payload ends before them, as in the one-byte case
  // below, they read 0.
  SiteAddressResponse site(bytes({0xC0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 200}));
  EXPECT_EQ(site.valid(), 1);
  EXPECT_EQ(site.pstn_failover(), 1);
  EXPECT_EQ(site.data().max_send_kbps, 100);
  EXPECT_EQ(site.max_rx_bw(), 200);
  EXPECT_EQ(SiteAddressResponse(bytes({0x80})).max_tx_bw(), 0);

  LocationProfile loc(1, 2, 3);
  EXPECT_TRUE(loc.payload() == bytes({1, 2, 3, 0}));
  EXPECT_EQ(LocationProfile(loc.payload()).federation(), 3);

  // The marker is looked for at offset 24, that is after the 20-byte header and one 4-byte
  // attribute header.
  EXPECT_TRUE(stun_is_ms_turn(str('\0', 24) + bytes({0x72, 0xC6, 0x4B, 0xC6})));
}

}  // namespace
