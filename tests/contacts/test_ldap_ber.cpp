// BER lengths, the LDAP requests, the filter templates and keypad letters.

#include <gtest/gtest.h>

#include <string>

#include "contacts/ldap_ber.h"

namespace {
// Hex text with quoted runs: "a3 08 04 02 'cn' 04 02 'ab'".
std::string H(const std::string& pattern) {
  std::string out;
  for (size_t i = 0; i < pattern.size();) {
    if (pattern[i] == ' ') {
      ++i;
    } else if (pattern[i] == '\'') {
      // A quoted run is copied as it stands; outside quotes two hex digits make one octet.
      size_t end = pattern.find('\'', i + 1);
      out += pattern.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      out += static_cast<char>(std::stoi(pattern.substr(i, 2), nullptr, 16));
      i += 2;
    }
  }
  return out;
}
std::string S(const str& s) { return std::string(s.view()); }
// Goes through a string_view, which carries a length, so a zero octet does not end the text.
str B(const std::string& pattern) { return str(std::string_view(H(pattern))); }
}  // namespace

TEST(LdapBer, LengthsAndIds) {
  struct {
    // Content lengths up to 127 take one octet. Above that the first octet is 80 hex plus the
    // number of octets that follow, most significant first: 256 gives 82 01 00.
    int n;
    const char* octets;
  } lengths[] = {{127, "7f"}, {128, "81 80"}, {255, "81 ff"}, {256, "82 01 00"}, {65536, "83 01 00 00"}};
  for (auto& c : lengths) EXPECT_EQ(S(ber_length(str('x', c.n))), H(c.octets)) << c.n;
  EXPECT_EQ(ber_int_length(127), 1);
  // The top bit of an integer is its sign, so 128 needs a leading zero octet, 00 80, and 32768
  // needs three octets.
  EXPECT_EQ(ber_int_length(128), 2);
  EXPECT_EQ(ber_int_length(32767), 2);
  EXPECT_EQ(ber_int_length(32768), 3);
  EXPECT_EQ(S(ber_message_id(128)), H("02 02 00 80"));
  // 82 announces two more length octets, but just one is there.
  EXPECT_EQ(ber_content_length(B("30 82 01")), 0u);  // cut short
  EXPECT_EQ(ber_content_length(B("30 82 01 02")), 258u);
  // Counts the leading octet too: 82 01 02.
  EXPECT_EQ(ber_length_octets(B("30 82 01 02")), 3);
  EXPECT_EQ(ber_content_length(B("30 80")), 0u);  // indefinite form
}

TEST(LdapBer, Requests) {
  // Version 3, an empty name and an empty simple password. The outer length 0c covers 3 octets of
  // message id and 9 of bind request.
  EXPECT_EQ(S(ldap_bind_request(1, str(), str())), H("30 0c 02 01 01 60 07 02 01 03 04 00 80 00"));
  EXPECT_EQ(S(ldap_unbind_request(2)), H("30 05 02 01 02 42 00"));
  list<str> attrs{str("cn"), str("telephoneNumber")};
  str filter = ldap_encode_filter("(cn=%)", "ab", 2);
  // The size limit takes two octets, 50 when the setting is empty.
  EXPECT_EQ(S(ldap_search_request(2, "ou=people", "", filter, attrs)),
            H("30 43 02 01 02 63 3e 04 09 'ou=people' 0a 01 02 0a 01 00 02 02 00 32 02 01 00 01 01 00 "
              "a4 0a 04 02 'cn' 30 04 80 02 'ab' 30 15 04 02 'cn' 04 0f 'telephoneNumber'"));
  // 40000 is 9c 40 with the top bit set, so a zero octet goes in front and the length becomes 3.
  // Text that is no number counts as 0.
  const struct {
    const char* hits;
    const char* octets;
  } limits[] = {{"0", "02 02 00 00"}, {"abc", "02 02 00 00"}, {"200", "02 02 00 c8"},
                {"32767", "02 02 7f ff"}, {"40000", "02 03 00 9c 40"}, {"65537", "02 02 00 01"}};
  for (auto& l : limits) {
    std::string req = S(ldap_search_request(2, "", l.hits, filter, list<str>()));
    // Searched together with its neighbours, as the few limit octets alone could match elsewhere
    // in the request.
    EXPECT_NE(req.find(H(std::string("0a 01 00 ") + l.octets + " 02 01 00")), std::string::npos) << l.hits;
  }
}

TEST(LdapBer, FilterTemplates) {
  struct {
    // % stands for the whole text; with "ab", ^ gives a and $ gives b. In the rows of kind 2 a
    // star before % stays in the value and one after it is dropped. A value that is just a star
    // becomes a presence test, tag 87.
    const char* templ;
    const char* text;
    // 1 makes % an equality match (a3), 2 a match on the beginning (a4 with 80 inside). A fixed
    // value such as person stays an equality match under 2.
    int kind;
    // Group lengths add up their items: two of 12 octets each give 18 hex in the first "or" row. A
    // group left unclosed yields its item without the group, and a template without brackets
    // yields nothing.
    const char* octets;
  } cases[] = {
      {"(cn=%)", "ab", 1, "a3 08 04 02 'cn' 04 02 'ab'"},
      {"(cn=%)", "ab", 2, "a4 0a 04 02 'cn' 30 04 80 02 'ab'"},
      {"(cn=%)", "*", 1, "87 02 'cn'"},
      {"(cn=^)", "ab", 1, "a3 07 04 02 'cn' 04 01 'a'"},
      {"(cn=$)", "ab", 1, "a3 07 04 02 'cn' 04 01 'b'"},
      {"(cn=x%)", "ab", 1, "a3 09 04 02 'cn' 04 03 'xab'"},
      {"(cn=*%)", "ab", 2, "a4 0b 04 02 'cn' 30 05 80 03 '*ab'"},
      {"(cn=%*)", "ab", 2, "a4 0a 04 02 'cn' 30 04 80 02 'ab'"},
      {"(cn=*)", "ab", 1, "87 02 'cn'"},
      {"(cn=)", "ab", 1, "a3 06 04 02 'cn' 04 00"},
      {"(objectClass=person)", "ab", 2, "a3 15 04 0b 'objectClass' 04 06 'person'"},
      {"(|(cn=%)(sn=%))", "ab", 2, "a1 18 a4 0a 04 02 'cn' 30 04 80 02 'ab' a4 0a 04 02 'sn' 30 04 80 02 'ab'"},
      {"(!(cn=%))", "ab", 1, "a2 0a a3 08 04 02 'cn' 04 02 'ab'"},
      {"(&(objectClass=person)(|(cn=%)(sn=%)))", "ab", 1,
       "a0 2d a3 15 04 0b 'objectClass' 04 06 'person' a1 14 a3 08 04 02 'cn' 04 02 'ab' a3 08 04 02 'sn' 04 02 'ab'"},
      {"(cn=%)(sn=%)", "ab", 1, "a3 08 04 02 'cn' 04 02 'ab' a3 08 04 02 'sn' 04 02 'ab'"},
      {"(|(cn=%", "ab", 1, "a3 08 04 02 'cn' 04 02 'ab'"},
      {"(|(cn=x)", "ab", 1, "a3 07 04 02 'cn' 04 01 'x'"},
      {"cn=%", "ab", 1, ""},
      {"(&(objectClass=person)(cn=%))", "*", 1, "a0 11 87 0b 'objectClass' 87 02 'cn'"},
  };
  for (auto& c : cases) EXPECT_EQ(S(ldap_encode_filter(c.templ, c.text, c.kind)), H(c.octets)) << c.templ;
}

TEST(LdapBer, KeypadLettersAndNumbers) {
  auto joined = [](const list<str>& words) {
    std::string out;
    for (const str& w : words) out += S(w) + ",";
    return out;
  };
  // Each letter stands for its whole key: abc for a and def for d, so 3 * 3 = 9 words.
  EXPECT_EQ(joined(t9_expand("ad")), "cf,ce,bf,be,af,ae,ad,bd,cd,");
  EXPECT_EQ(joined(t9_expand("1a")), "a,b,c,");
  EXPECT_EQ(joined(t9_expand("A")), "A,B,C,");
  EXPECT_TRUE(t9_expand("").empty());
  // Seven letters on a four-letter key would make 4^7 = 16384 words; the list stops at 4096.
  EXPECT_EQ(t9_expand("sssssss").count(), 4096);
  EXPECT_EQ(joined(t9_expand("a1")), "a,b,c,");  // no digit in any word
  EXPECT_EQ(S(t9_key_letters('q')), "pqrs");
  EXPECT_EQ(S(t9_key_letters('Z')), "WXYZ");
  EXPECT_EQ(S(t9_key_letters('-')), ".+-");
  EXPECT_TRUE(t9_key_letters('5').empty());

  EXPECT_TRUE(ldap_is_number("+0049"));
  EXPECT_TRUE(ldap_is_number(""));
  // A blank disqualifies the text, while empty text passes.
  EXPECT_FALSE(ldap_is_number("0049 30"));
  // Text starting with SIP: comes back unchanged; otherwise tel:, blanks, brackets and dashes go
  // and a leading + stays.
  EXPECT_EQ(S(ldap_clean_number("SIP:200")), "SIP:200");
  EXPECT_EQ(S(ldap_clean_number("tel:+1 555")), "+1555");
  EXPECT_EQ(S(ldap_clean_number("+49 (30) 1234-5")), "+493012345");
}
