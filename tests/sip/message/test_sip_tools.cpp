/*
 * Checks how from_to_spec takes a SIP name-address apart and puts it together again. Each test
 * parses one text, looks at the display name, URI, tag and remaining parameters, and in several
 * cases compares what to_string() or content() writes. The tag is held apart from the other
 * parameters, so it doesn't count in params.
 */
#include "sip/base/sip_tools.h"
#include "sip/message/from_to_spec.h"
#include "tests/sip/sip_test_util.h"

namespace {

class SipToolsTest : public SipLogTest {};

// --- name-addresses --------------------------------------------------------

TEST_F(SipToolsTest, NameAddressForms) {
  from_to_spec a(str("\"Al \\\"x\\\"\" <sip:al@h>;foo;tag=1"));
  EXPECT_EQ(S(a.display), "Al \"x\"");
  EXPECT_EQ(S(a.uri), "sip:al@h");
  EXPECT_EQ(S(a.tag), "1");
  ASSERT_EQ(a.params.count(), 1);
  EXPECT_EQ(S(a.params.front().name), "foo");
  EXPECT_EQ(a.name_addr_form, 1);
  EXPECT_EQ(S(a.address), "sip:al@h");
  // The quotes of the display name are escaped again.
  EXPECT_EQ(S(a.to_string()), "\"Al \\\"x\\\"\" <sip:al@h>;foo;tag=1");

  // With no angle brackets, parameters after a URI that has a user belong to the header, so tag=9
  // is the tag.
  from_to_spec bare(str("sip:bob@h;tag=9"));
  EXPECT_EQ(S(bare.uri), "sip:bob@h");
  EXPECT_EQ(S(bare.tag), "9");
  EXPECT_EQ(bare.name_addr_form, 0);
  EXPECT_EQ(S(bare.content()), "sip:bob@h;tag=9");

  // With no user before the host, the parameter stays in the URI, and content() adds brackets to
  // keep it there.
  from_to_spec nouser(str("sip:h;transport=tcp"));
  EXPECT_EQ(S(nouser.uri), "sip:h;transport=tcp");
  EXPECT_TRUE(nouser.params.empty());
  EXPECT_EQ(S(nouser.content()), "<sip:h;transport=tcp>");

  from_to_spec angle(str("<sip:c@h>"));
  EXPECT_EQ(angle.name_addr_form, 1);
  EXPECT_EQ(S(angle.content()), "<sip:c@h>");

  from_to_spec star(str("*"));
  EXPECT_EQ(S(star.to_string()), "*");

  // The semicolon inside the quotes doesn't split the value. Both x parameters are kept in order,
  // and get_param ignores case and returns the first.
  from_to_spec quoted(str("<sip:q@h>;x=\"a;b\";x=2"));
  ASSERT_EQ(quoted.params.count(), 2);
  EXPECT_EQ(S(quoted.get_param(str("X"))), "\"a;b\"");
  EXPECT_EQ(S(quoted.to_string()), "<sip:q@h>;x=\"a;b\";x=2");

  from_to_spec empty(str("<sip:x@h>;tag=1"));
  empty = str();
  EXPECT_TRUE(empty.uri.empty() && empty.tag.empty() && empty.text.empty() && empty.params.empty());
}

TEST_F(SipToolsTest, DisplayNameCut) {
  std::string sixty(60, 'x');
  // Only a quoted display name is cut to 50 characters.
  from_to_spec q(str(("\"" + sixty + "\" <sip:a@h>").c_str()));
  EXPECT_EQ(q.display.length(), 50);
  from_to_spec plain(str((sixty + " <sip:a@h>").c_str()));
  EXPECT_EQ(plain.display.length(), 60);
}

TEST_F(SipToolsTest, UnclosedParamValues) {
  // An unclosed quoted value runs to the end and is closed there, so that
  // it is written back as a quoted string.
  from_to_spec f(str("<sip:a@h>;a=\"x\\y;b"));
  ASSERT_EQ(f.params.count(), 1);
  EXPECT_EQ(S(f.params.front().value), "\"x\\y;b\"");
  from_to_spec g(str("<sip:a@h>;lr;ttl=3"));
  ASSERT_EQ(g.params.count(), 2);
  EXPECT_EQ(S(g.get_param(str("ttl"))), "3");
}

}  // namespace
