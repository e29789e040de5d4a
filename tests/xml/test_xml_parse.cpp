/*
 * Checks the lenient parser and the serialiser of xml_tree against each other and against literal
 * output. Attribute values and text are stored in escaped form and decoded by the getters, which
 * is why a document can come back byte for byte. Malformed input still yields a tree, with errors
 * kept on the nodes and written to the log. The last test depends on the shared log and its level,
 * so it clears the one and sets the other back.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/log.h"
#include "xml/xml_tree.h"
#include "xml_test_util.h"

namespace {

// Expects LF-only text; a CR LF in the input would become CR CR LF.
str crlf(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') out += '\r';
    out += *p;
  }
  return str(out);
}

// Returns the value as the tree stores it, with quotes and references, where GetAttribute strips
// and decodes. The marker tells a missing attribute from an empty one.
str stored(const xml_tree& t, const char* attribute) {
  for (auto it = t.AttributesBegin(); it.valid(); ++it)
    if (it->name == attribute) return it->value;
  return str("<none>");
}

// Already in the serialiser's own layout of two spaces per level, since other indentation would
// not come back unchanged. It mixes quote styles, references, an empty attribute and a comment.
const char kSettings[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<settings e=\"2\">\n"
    "  <phone-settings>\n"
    "    <language perm=\"R\">English</language>\n"
    "    <user_name idx=\"1\" perm=\"\">J&#252;rgen &amp; Co &lt;sales&gt;</user_name>\n"
    "    <web_language perm='RW'>Deutsch</web_language>\n"
    "    <empty perm=\"\"/>\n"
    "    <!-- comment kept -->\n"
    "  </phone-settings>\n"
    "  <functionKeys>\n"
    "    <fkey idx=\"1\" context=\"active\" label=\"Line &quot;1&quot;\" lp=\"on\">line</fkey>\n"
    "  </functionKeys>\n"
    "</settings>";

TEST(XmlParse, SettingsDocumentRoundTripsByteForByte) {
  str expected = crlf(kSettings);
  xml_tree doc(expected, true);
  ASSERT_TRUE(doc.IsValid());
  EXPECT_FALSE(doc.HasParseErrors());
  EXPECT_EQ(doc.GetTagName().view(), "settings");
  str written = doc.ToString(true);
  EXPECT_EQ(written.view(), expected.view());
  EXPECT_WELL_FORMED(written);
  // LF-only input comes back in the fixed layout with CR LF.
  EXPECT_EQ(xml_tree(str(kSettings), true).ToString(true).view(), expected.view());

  auto phone = doc.FindChild(str("phone-settings"));
  ASSERT_TRUE(phone.valid());
  EXPECT_EQ(phone->GetChild(str("user_name")).GetText().view(), "J\xC3\xBCrgen & Co <sales>");
  EXPECT_EQ(phone->GetChild(str("web_language")).GetAttribute(str("perm")).view(), "RW");
}

TEST(XmlParse, TreeBuiltInCodeIsWellFormedAndReadsBack) {
  // Each value strains another part of the escaping. The tab, for one, has to be written as a
  // reference in an attribute, because XML readers turn a raw one into a space.
  const char* values[] = {"plain", "a<b & \"c\" 'd'", "tab\there", "\xC3\xBC\xE2\x82\xAC",
                          "",      "back\\slash",   "]]>"};
  xml_tree root(str("root"), str());
  int i = 0;
  for (const char* v : values) {
    xml_tree item(str("item"), str(v));
    item.SetAttribute(str("v"), str(v));
    item.SetAttribute(str("n"), str(i++, 0));
    root.AddChild(item);
  }
  str written = root.ToString(true);
  EXPECT_WELL_FORMED(written);
  xml_tree back(written, true);
  // Stops the test on a wrong count, as the loop below dereferences one child for each value.
  ASSERT_EQ(back.ChildCount(), i);
  auto it = back.ChildrenBegin();
  for (const char* v : values) {
    EXPECT_EQ(it->GetAttribute(str("v")).view(), v);
    EXPECT_EQ(it->GetText().view(), v);
    ++it;
  }
  EXPECT_EQ(back.ToString(true).view(), written.view());  // stable once written
}

TEST(XmlParse, TextOverSeveralLinesIsIndentedLikeChildren) {
  xml_tree two(str("a"), str("one\ntwo"));
  // Text with a line break moves to lines of its own, so its white space is not preserved: reading
  // this back gives indented text with CR LF.
  EXPECT_EQ(two.ToString(false).view(), "<a>\r\n  one\r\n  two\r\n</a>");
  xml_tree nested(str("root"), str());
  nested.AddChild(two);
  EXPECT_EQ(nested.ToString(false).view(), "<root>\r\n  <a>\r\n    one\r\n    two\r\n  </a>\r\n</root>");
  EXPECT_WELL_FORMED(nested.ToString(true));
  // A nameless tree writes just its children, each followed by CR LF. As the first child is a
  // declaration already, ToString(true) adds none.
  xml_tree fragment;
  fragment.SetInnerXml(str("<?xml version='1.0'?><a/>"));
  EXPECT_EQ(fragment.ToString(true).view(), "<?xml version='1.0'?>\r\n<a/>\r\n");  // no second declaration
}

TEST(XmlParse, PrologIsSkippedOnlyWhenAsked) {
  str text("<?xml version=\"1.0\"?>\n<!-- note -->\n<!DOCTYPE html>\n<root a='1'/>");
  xml_tree skipped(text, true);
  EXPECT_EQ(skipped.GetTagName().view(), "root");
  // Without skipping, the first item becomes the tree: a declaration turns into an element named
  // ?xml, and a DOCTYPE keeps everything up to its closing bracket as the name.
  xml_tree first(text, false);
  EXPECT_TRUE(first.IsValid());
  EXPECT_EQ(first.GetTagName().view(), "?xml");
  EXPECT_EQ(stored(first, "version").view(), "\"1.0\"");
  EXPECT_EQ(first.ToString(false).view(), "<?xml version=\"1.0\"?>");
  EXPECT_EQ(xml_tree(str("<!DOCTYPE html>"), false).GetTagName().view(), "!DOCTYPE html");
  EXPECT_EQ(xml_tree(str("<!-- note --><a/>"), true).GetTagName().view(), "a");
  EXPECT_EQ(xml_tree(str("stray text <a>x</a> after"), true).GetText().view(), "x");
  // Skipping white space leaves nothing, so the tree is invalid, while an empty text parsed
  // without skipping counts as valid.
  EXPECT_FALSE(xml_tree(str(" \r\n"), true).IsValid());
  EXPECT_TRUE(xml_tree(str(""), false).IsValid());
  // Only a prolog: the last item parsed.
  EXPECT_EQ(xml_tree(str("<?xml version='1.0'?><!-- c -->"), true).GetTagName().view(), "!-- c --");
}

// The two error columns differ in reach: errors counts those of the root alone, any_errors also
// covers its descendants.
struct lenient_case {
  const char* input;
  const char* written;  // ToString(false)
  int errors;           // parse errors of the root element
  bool any_errors;      // HasParseErrors
};

TEST(XmlParse, LenientInputs) {
  // Text behind a child becomes a nameless child. It writes its own CR LF and the parent adds
  // another, so y in the first row is followed by a line holding just the indentation.
  const lenient_case cases[] = {
      {"<a>x<b/>y</a>", "<a>\r\n  x\r\n  <b/>\r\n  y\r\n  \r\n</a>", 0, false},
      {"<a> <b/> </a>", "<a>\r\n  <b/>\r\n</a>", 0, false},
      {"<a> </a>", "<a> </a>", 0, false},
      {"<a><b></c></a>", "<a>\r\n  <b/>\r\n</a>", 0, false},  // closing tags match by position
      {"<a><b>", "<a>\r\n  <b/>\r\n</a>", 1, true},
      {"<a>x > y</a>", "<a>x > y</a>", 1, true},
      {"<a><![CDATA[1<2]]></a>", "<a>\r\n  <![CDATA[1<2]]>\r\n</a>", 0, false},
      {"<a>hi</a >", "<a>hi</a>", 0, false},
      {"<a><b>x</b", "<a>\r\n  <b>x</b>\r\n  b\r\n  \r\n</a>", 1, true},
      {"<a><!-- open", "<a>\r\n  <!>\r\n  open\r\n  \r\n</a>", 1, true},
      {"<a\xC3\xA4 x='1'/>", "<a x='1'/>", 0, false},  // the name ends before a byte from 0x80 up
      {"<a b='1' c=\"2\" d=3/>", "<a b='1' c=\"2\" d=\"3\"/>", 0, false},
  };
  for (const auto& c : cases) {
    xml_tree t(str(c.input), false);
    EXPECT_TRUE(t.IsValid()) << c.input;
    EXPECT_EQ(t.ToString(false).view(), c.written) << c.input;
    EXPECT_EQ(t.GetParseErrors().count(), c.errors) << c.input;
    EXPECT_EQ(t.HasParseErrors(), c.any_errors) << c.input;
  }
  xml_tree unclosed(str("<a><b>"), false);
  EXPECT_EQ(unclosed.GetParseErrors().front().view(),
            "not enough closing tags '<\\...>' in xml to match all open ones");
  // Every element left open records the error itself, so b has one besides that of the root.
  EXPECT_EQ(unclosed.ChildrenBegin()->GetParseErrors().count(), 1);
}

TEST(XmlParse, AttributeValuesKeepTheirStoredForm) {
  // Quotes are stored with the value. Single quotes stay for v, but a value holding double quotes
  // is stored in double quotes with the inner ones escaped. An unquoted value stays bare until it
  // is written.
  xml_tree t(str("<a t='v' u=\"x>y\" w=v q='say \"hi\"'/>"), false);
  EXPECT_EQ(stored(t, "t").view(), "'v'");
  EXPECT_EQ(t.GetAttribute(str("t")).view(), "v");
  EXPECT_EQ(stored(t, "u").view(), "\"x&gt;y\"");
  EXPECT_EQ(t.GetAttribute(str("u")).view(), "x>y");
  EXPECT_EQ(stored(t, "w").view(), "v");
  EXPECT_EQ(stored(t, "q").view(), "\"say &quot;hi&quot;\"");
  EXPECT_EQ(t.GetAttribute(str("q")).view(), "say \"hi\"");
  // Names differing in case are both kept, and the lookup returns the first match.
  xml_tree dup(str("<a x='1' X='2'/>"), false);
  EXPECT_EQ(dup.GetAttributeList().count(), 2);
  EXPECT_EQ(dup.GetAttribute(str("x")).view(), "1");
}

TEST(XmlParse, RequotedAttributeKeepsItsReferences) {
  // Regression: re-quoting a value that holds a quote escaped its "&" again,
  // so "&amp;" read back as "&amp;" instead of "&".
  xml_tree t(str("<a t=\"Tom &amp; Jerry's\" u='&lt;&#252;&gt;'/>"), false);
  EXPECT_EQ(t.GetAttribute(str("t")).view(), "Tom & Jerry's");
  EXPECT_EQ(t.GetAttribute(str("u")).view(), "<\xC3\xBC>");
  EXPECT_WELL_FORMED(t.ToString(true));
}

TEST(XmlParse, AttributeWithoutValueKeepsItsName) {
  // Regression: a bare attribute name became an empty name and value, which
  // the serialiser wrote as a lone "=".
  struct {
    const char* input;
    const char* written;
  } cases[] = {
      {"<input checked x='1'/>", "<input checked=\"\" x='1'/>"},
      {"<a x=/>", "<a x=\"\"/>"},
      {"<a x = \"1\" y= '2' z =3/>", "<a x=\"1\" y='2' z=\"3\"/>"},  // spaces around "="
      {"<a = \"1\" 'junk' b/>", "<a b=\"\"/>"},
  };
  // In the last row the value without a name and the quoted word are dropped, and b alone
  // survives.
  for (const auto& c : cases) {
    xml_tree t(str(c.input), false);
    str written = t.ToString(false);
    EXPECT_EQ(written.view(), c.written) << c.input;
    // An attribute with an empty name would show up as a space directly followed by the equals
    // sign.
    EXPECT_EQ(written.find(str(" =")), -1) << c.input;
    EXPECT_WELL_FORMED(written);
  }
  xml_tree bare(str("<input checked/>"), false);
  EXPECT_TRUE(bare.HasAttribute(str("checked")));
  EXPECT_EQ(bare.GetAttribute(str("checked")).view(), "");
}

TEST(XmlParse, NestingDepthIsBounded) {
  // Regression: every level of nesting was one level of recursion, so a
  // deep enough document overflowed the stack.
  for (int levels : {300, 100000}) {
    std::string doc;
    for (int i = 0; i < levels; ++i) doc += "<a>";
    doc += "x";
    for (int i = 0; i < levels; ++i) doc += "</a>";
    xml_tree t(str(doc), false);
    EXPECT_TRUE(t.IsValid());
    EXPECT_TRUE(t.HasParseErrors());
    // Counts the root as level 1 and follows first children in a loop. The pointer refers to nodes
    // owned by t, so t must stay alive and unchanged.
    int depth = 1;
    const xml_tree* p = &t;
    while (p->ChildCount() > 0) {
      p = &*p->ChildrenBegin();
      ++depth;
    }
    EXPECT_EQ(depth, xml_tree::kMaxDepth);
    // The error sits on the deepest node kept, where parsing stopped going down; HasParseErrors on
    // the root finds it there.
    EXPECT_EQ(p->GetParseErrors().count(), 1);
    EXPECT_EQ(t.GetParseErrors().count(), 0);  // ancestors add no errors of their own
  }
  // Exactly kMaxDepth levels still fit, which pins the limit from below.
  std::string fits;
  for (int i = 0; i < xml_tree::kMaxDepth; ++i) fits += "<a>";
  for (int i = 0; i < xml_tree::kMaxDepth; ++i) fits += "</a>";
  EXPECT_FALSE(xml_tree(str(fits), false).HasParseErrors());
  // The nameless holder takes one level, so elements that fit on their own are one too deep inside
  // it.
  xml_tree inner;
  inner.SetInnerXml(str(fits + fits));
  EXPECT_TRUE(inner.HasParseErrors());  // the fragment counts as one level
}

TEST(XmlParse, CutFirstElement) {
  struct {
    const char* buffer;
    const char* element;
    const char* rest;
  } cases[] = {
      {"<a><b/></a><c/>", "<a><b/></a>", "<c/>"},
      {"<a><b>", "<a><b>", ""},
      {"<?xml version='1.0'?><a/>", "<?xml version='1.0'?>", "<a/>"},
      {"<!-- c --><a/>", "<!-- c -->", "<a/>"},
      {"<a><![CDATA[</a>]]></a>x", "<a><![CDATA[</a>]]></a>", "x"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    str buffer(c.buffer);
    // The call removes the element from buffer, so the rest can be compared only afterwards. An
    // element that is never closed takes the whole buffer, and a closing tag inside CDATA does not
    // end one.
    EXPECT_EQ(xml_tree::CutFirstElement(buffer).view(), c.element) << c.buffer;
    EXPECT_EQ(buffer.view(), c.rest) << c.buffer;
  }
}

TEST(XmlParse, CdataContentAndQuotedSearch) {
  // Text around the section is dropped, an open section runs to the end, and text without one is
  // returned as it is.
  EXPECT_EQ(xml_tree::GetCdataContent(str("x<![CDATA[a<b]]>y")).view(), "a<b");
  EXPECT_EQ(xml_tree::GetCdataContent(str("<![CDATA[open")).view(), "open");
  EXPECT_EQ(xml_tree::GetCdataContent(str("plain")).view(), "plain");
  // The signs at 3 and 7 are quoted. The single quote at 8 lies within double quotes and opens
  // nothing, so 11 is the first match.
  EXPECT_EQ(xml_tree::FindCharOutsideQuotes(str("a='>' \">'\" >"), '>'), 11);
  EXPECT_EQ(xml_tree::FindCharOutsideQuotes(str("'>'"), '>'), -1);
}

}  // namespace

namespace {

// Searches all lines held in the log, so clear it first or a line from an earlier test may match.
bool logged(const char* text) {
  for (int i = 0; i < log_line_count(); ++i)
    if (log_get_line(i).find(str(text), true) >= 0) return true;
  return false;
}

TEST(XmlParse, ErrorsAreLoggedWithTheirEntityForms) {
  log_clear();
  xml_tree stray(str("<a>x > y</a>"), false);
  xml_tree unclosed(str("<a><b>"), false);
  xml_tree comment(str("<a><!-- open"), false);
  // The log holds the message with its quotes and brackets as references, whereas GetParseErrors
  // returned plain ones above.
  EXPECT_TRUE(logged("found end of tag &apos;&gt;&apos; without the start &apos;&lt;&apos;"));
  EXPECT_TRUE(logged("Malformed xml (near b)"));
  EXPECT_TRUE(logged("cannot find end of comment!"));
  log_set_level(LOG_CRITIC);  // below the error level nothing is logged
  log_clear();
  xml_tree quiet(str("<a><b>"), false);
  EXPECT_EQ(log_line_count(), 0);
  // The level is shared by later tests. EXPECT_EQ does not leave the function on failure, so this
  // line is still reached; an ASSERT above would skip it.
  log_set_level(LOG_DEBUG2);
}

}  // namespace
