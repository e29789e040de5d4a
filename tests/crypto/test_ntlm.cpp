// NTLM messages against the examples of MS-NLMP 4.2 and hand-built
// CHALLENGE messages.

#include <gtest/gtest.h>

#include "core/encode.h"
#include "core/log.h"
#include "crypto/ntlm.h"

namespace {

str unhex(const char* h) { return hex_decode(str(h)); }
str hex(const str& b) { return hex_encode(b); }

str le16(unsigned v) { return str(char(v & 0xFF), char(v >> 8)); }
str le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
str field(int len, int offset) { return le16(unsigned(len)) + le16(unsigned(len)) + le32(uint32_t(offset)); }
str utf16(const char* ascii) {
  str s;
  for (const char* p = ascii; *p; ++p) s += str(*p, char(0));
  return s;
}

// A CHALLENGE with a TargetName and a TargetInfo after a 48-byte header
// (TargetInfo field at 40) or, with short_header, after a 40-byte one
// (TargetName empty at offset 32, TargetInfo field at 32).
str challenge(uint32_t flags, const str& target_name, const str& target_info, bool short_header = false) {
  int header = short_header ? 40 : 48;
  int name_offset = short_header ? 32 : header;
  str m("NTLMSSP");
  m.append(char(0));
  m += le32(2);
  if (short_header) {
    // TargetName at offset 32 overlaps the header: keep it empty there.
    m += field(0, 32);
  } else {
    m += field(target_name.length(), name_offset);
  }
  m += le32(flags);
  m += unhex("0123456789ABCDEF");
  if (!short_header) m += str(char(0), 8);
  int info_offset = short_header ? header : header + target_name.length();
  m += field(target_info.length(), info_offset);
  if (!short_header) m += target_name;
  m += target_info;
  return base64_encode(m, false);
}

str av(unsigned id, const str& value) { return le16(id) + le16(unsigned(value.length())) + value; }

TEST(Ntlm, NegotiateMessage) {
  str n = ntlm_negotiate_message();
  EXPECT_EQ(n.length(), 44);
  str raw = base64_decode(n);
  EXPECT_STREQ(hex(raw.substr(8, 8)).c_str(), "01000000058208a0");
  EXPECT_TRUE(n.equals(ntlm_negotiate_message(), true));
}

TEST(Ntlm, Version1Example) {
  uint32_t flags = NTLM_NEGOTIATE_UNICODE | NTLM_NEGOTIATE_NTLM | NTLM_NEGOTIATE_KEY_EXCH | NTLM_NEGOTIATE_56;
  ntlm_context ctx(challenge(flags, utf16("Domain"), str()), 0, 0);
  ASSERT_EQ(ctx.valid(), 1);
  EXPECT_STREQ(ctx.domain.c_str(), "Domain");
  EXPECT_STREQ(hex(ntlm_context::nt_hash(str("Password"))).c_str(), "a4f49c406510bdcab6824ee7c30fd852");
  EXPECT_STREQ(hex(ctx.nt_response(str("Password"))).c_str(), "67c43011f30298a2ad35ece64f16331c44bdbed927841f94");
  EXPECT_STREQ(hex(ctx.session_base_key).c_str(), "d87262b0cde4b1cb7499becccdf10784");

  str msg = base64_decode(ctx.authenticate_message(str("Domain\\User"), str("Password")));
  ASSERT_GE(msg.length(), 64);
  EXPECT_EQ(msg[8], 3);
  uint32_t sent_flags = uint32_t(uint8_t(msg[60])) | uint32_t(uint8_t(msg[61])) << 8 |
                        uint32_t(uint8_t(msg[62])) << 16 | uint32_t(uint8_t(msg[63])) << 24;
  EXPECT_EQ(sent_flags, NTLM_NEGOTIATE_UNICODE | NTLM_NEGOTIATE_NTLM | NTLM_NEGOTIATE_KEY_EXCH);
  // Payloads: domain, user, workstation, LM, NT, session key.
  EXPECT_TRUE(msg.substr(64, 12).equals(utf16("Domain"), true));
  EXPECT_TRUE(msg.substr(76, 8).equals(utf16("User"), true));
  EXPECT_STREQ(hex(msg.substr(84, 24)).c_str(), "67c43011f30298a2ad35ece64f16331c44bdbed927841f94");
  EXPECT_EQ(msg.length(), 84 + 24 + 16);
}

TEST(Ntlm, Version2Example) {
  ntlm_context ctx(challenge(NTLM_NEGOTIATE_UNICODE, str(), str()), 0, 1);
  ASSERT_EQ(ctx.valid(), 1);
  str v2 = ctx.ntlmv2_hash(str("User"), str("Domain"), str("Password"));
  EXPECT_STREQ(hex(v2).c_str(), "0c868a403bfd7a93a3001ef22ef02e3f");
  ctx.server_timestamp = str(char(0), 8);
  ctx.client_challenge = str(char(0xAA), 8);
  ctx.target_info = av(2, utf16("Domain")) + av(1, utf16("Server")) + av(0, str());
  str response = ctx.ntlmv2_response(v2);
  EXPECT_STREQ(hex(response.substr(0, 16)).c_str(), "68cd0ab851e51c96aabc927bebef6a1c");
  EXPECT_STREQ(hex(ctx.session_base_key).c_str(), "8de40ccadbc14a82f15cb0ad0de95ca3");
}

TEST(Ntlm, ChallengeParsingAndUserTexts) {
  uint32_t flags = NTLM_NEGOTIATE_UNICODE | NTLM_NEGOTIATE_TARGET_INFO | NTLM_NEGOTIATE_NTLM;
  str stamp = unhex("0011223344556677");
  str info = av(2, utf16("NBDOM")) + av(7, stamp) + av(0, str());
  struct {
    const char* user_text;
    const char* domain;
    const char* user;
  } cases[] = {
      {"CORP\\alice", "CORP", "alice"},
      {"\\alice", "NBDOM", "\\alice"},
      {"CORP\\alice\\x", "CORP", "alice"},
      {"alice", "NBDOM", "alice"},
      {"CORP\\", "CORP", ""},
  };
  for (const auto& c : cases) {
    ntlm_context ctx(challenge(flags, str(), info), 1000, 1);
    ASSERT_EQ(ctx.valid(), 1);
    EXPECT_STREQ(ctx.netbios_domain.c_str(), "NBDOM");
    EXPECT_TRUE(ctx.server_timestamp.equals(stamp, true));
    str msg = base64_decode(ctx.authenticate_message(str(c.user_text), str("pw")));
    int dom_len = uint8_t(msg[28]), user_len = uint8_t(msg[36]);
    EXPECT_TRUE(msg.substr(64, dom_len).equals(utf16(c.domain), true)) << c.user_text;
    EXPECT_TRUE(msg.substr(64 + dom_len, user_len).equals(utf16(c.user), true)) << c.user_text;
    EXPECT_EQ(ctx.has_flags(NTLM_NEGOTIATE_NTLM), 0);  // never with NTLMv2
    // The blob carries the server's timestamp and its target info.
    int nt_len = uint8_t(msg[20]);
    EXPECT_EQ(nt_len, 16 + 28 + info.length() + 4);
    int nt_off = uint8_t(msg[24]);
    EXPECT_TRUE(msg.substr(nt_off + 16 + 8, 8).equals(stamp, true));
    // No key exchange: an empty key field at the end of the message.
    EXPECT_EQ(uint8_t(msg[52]), 0);
    EXPECT_EQ(int(uint8_t(msg[56]) | uint8_t(msg[57]) << 8), msg.length());
  }

  // Without target info: a 32-byte blob whose timestamp comes from time.
  ntlm_context plain(challenge(NTLM_NEGOTIATE_OEM, str("DOM"), str()), 0, 1);
  ASSERT_EQ(plain.valid(), 1);
  str msg = base64_decode(plain.authenticate_message(str("bob"), str("pw")));
  EXPECT_EQ(uint8_t(msg[20]), 16 + 32);
  EXPECT_TRUE(msg.substr(64, 3).equals(str("DOM"), true));   // OEM: bytes as they are
  EXPECT_TRUE(msg.substr(67, 3).equals(str("bob"), true));
  EXPECT_EQ(plain.flags, NTLM_NEGOTIATE_OEM);
  EXPECT_STREQ(hex(plain.timestamp()).c_str(), "00803ed5deb19d01");  // 1970 as a FILETIME

  // TargetInfo field at offset 32 when the TargetName offset is 32.
  ntlm_context short_form(challenge(NTLM_NEGOTIATE_TARGET_INFO, str(), av(2, str("X")) + av(0, str()), true), 0, 0);
  ASSERT_EQ(short_form.valid(), 1);
  EXPECT_STREQ(short_form.netbios_domain.c_str(), "X");

  // Refusals and hostile lengths.
  EXPECT_EQ(ntlm_context(str("bm90IG50bG0="), 0, 0).valid(), 0);
  EXPECT_TRUE(ntlm_context(str(""), 0, 0).authenticate_message(str("a"), str("b")).empty());
  str bad_info = le16(2) + le16(500) + str("short");
  ntlm_context hostile(challenge(NTLM_NEGOTIATE_TARGET_INFO, str(), bad_info), 0, 1);
  EXPECT_EQ(hostile.valid(), 1);
  EXPECT_FALSE(hostile.authenticate_message(str("u"), str("p")).empty());
}

// Damaged challenges never make the parser or the message builder read
// outside the data (the sanitizer build checks).
TEST(Ntlm, DamagedChallengesAreSafe) {
  uint32_t flags = NTLM_NEGOTIATE_UNICODE | NTLM_NEGOTIATE_TARGET_INFO | NTLM_NEGOTIATE_KEY_EXCH;
  str good = base64_decode(challenge(flags, utf16("DOM"), av(2, utf16("NB")) + av(7, str('t', 8)) + av(0, str())));
  int before = log_get_level(0);
  log_set_level(2);
  uint32_t seed = 7;
  for (int round = 0; round < 2000; ++round) {
    str damaged = good.substr(0, int(seed % uint32_t(good.length() + 1)));
    for (int k = 0; k < 4; ++k) {
      seed = seed * 1103515245u + 12345u;
      int pos = 8 + int((seed >> 8) % uint32_t(good.length() - 8));
      if (pos < damaged.length()) damaged.set_at(pos, char(seed >> 24));
    }
    ntlm_context ctx(base64_encode(damaged, false), 0, int(round & 1));
    // Too short for the fixed part or not a CHALLENGE (type 2): refused.
    const bool readable = damaged.length() >= 32 && damaged[8] == 2;
    ASSERT_EQ(ctx.valid() != 0, readable) << "round " << round << ", " << damaged.length() << " bytes";
    if (!ctx.valid()) {
      EXPECT_TRUE(ctx.authenticate_message(str("D\\u"), str("p")).empty());
      continue;
    }
    // What is accepted gives an AUTHENTICATE whose fields all lie inside it.
    str answer = base64_decode(ctx.authenticate_message(str("D\\u"), str("p")));
    ASSERT_GE(answer.length(), 64) << "round " << round;
    EXPECT_TRUE(answer.starts_with(str("NTLMSSP", 7), true) && answer[8] == 3) << "round " << round;
    for (int at = 12; at <= 52; at += 8) {
      ntlm_security_buffer field;
      field.read(answer, at);
      EXPECT_LE(int(field.offset) + int(field.length), answer.length()) << "round " << round << ", field at " << at;
    }
  }
  log_set_level(before);
}

TEST(Ntlm, Signatures) {
  str a = ntlm_signature(str("message"), str("key"));
  EXPECT_EQ(a.length(), 32);
  EXPECT_TRUE(a.starts_with(str("01000000"), true));
  str b = ntlm2_signature(str("message"), str("sign"), str("seal"));
  EXPECT_EQ(b.length(), 32);
  EXPECT_TRUE(b.ends_with(str("64000000"), true));
  EXPECT_TRUE(b.equals(ntlm2_signature(str("message"), str("sign"), str("seal")), true));
  EXPECT_FALSE(b.equals(ntlm2_signature(str("messagf"), str("sign"), str("seal")), true));
}

}  // namespace
