/*
 * Checks an in-memory XML tree from both sides: each test builds a tree from markup or from a name
 * and a text, changes it, then compares stored forms, decoded forms or the printed document. The
 * gap between stored and decoded values matters throughout, since attributes keep their quotes and
 * entities inside the tree and lose them on reading. Printed forms are compared to the byte, so a
 * change of indentation, CRLF or quote style fails tests that are about something else.
 */
#include <gtest/gtest.h>

#include "xml/xml_tree.h"

namespace {

str stored_value(const xml_tree& t, int index) {
  int i = 0;
  for (auto it = t.AttributesBegin(); it.valid(); ++it, ++i)
    if (i == index) return it->value;
  return str("<none>");
}

TEST(XmlTree, NamesAndLookupsIgnoreCaseButNotPrefixes) {
  xml_tree root(str("<soap:Envelope><soap:Body/><child/></soap:Envelope>"), false);
  EXPECT_TRUE(root.FindChild(str("CHILD")).valid());
  // The prefix is part of the name searched for, so "Body" does not find soap:Body.
  EXPECT_FALSE(root.FindChild(str("Body")).valid());
  auto body = root.FindChild(str("SOAP:body"));
  ASSERT_TRUE(body.valid());
  EXPECT_EQ(body->GetName(false).view(), "Body");
  EXPECT_EQ(body->GetName(true).view(), "soap:Body");
  EXPECT_EQ(body->GetNamespacePrefix().view(), "soap");
  // The name is split at the first colon only: "a:b:c" is prefix "a" and local name "b:c".
  xml_tree plain(str("a:b:c"), str());
  EXPECT_EQ(plain.GetName(false).view(), "b:c");
  xml_tree bare(str("child"), str());
  EXPECT_EQ(bare.GetName(false).view(), "child");
  EXPECT_EQ(bare.GetNamespacePrefix().view(), "");
}

TEST(XmlTree, ConstructorsTellParsingFromNameAndText) {
  const char* text = "<a/>";
  str name("n");
  // The type of the second argument picks the constructor: a string is taken as text and escaped,
  // an int or bool means that the first argument is markup to parse.
  EXPECT_EQ(xml_tree(name, text).GetText().view(), "<a/>");  // a name and a text
  EXPECT_EQ(xml_tree("n", "<a/>").GetText().view(), "<a/>");
  EXPECT_EQ(xml_tree(str(text), 0).GetTagName().view(), "a");  // parsed
  EXPECT_EQ(xml_tree(text, 1).GetTagName().view(), "a");
  EXPECT_EQ(xml_tree(text, true).GetTagName().view(), "a");
}

TEST(XmlTree, SetAttributeQuotesEscapesAndReplaces) {
  xml_tree t(str("a"), str());
  t.SetAttribute(str("id"), str("5"));
  t.SetAttribute(str("x"), str("1"));
  // Names match without regard to case, so "ID" replaces "id"; the new entry goes to the end, and
  // the count stays at 2 with "6" at index 1.
  t.SetAttribute(str("ID"), str("6"));
  ASSERT_EQ(t.GetAttributeList().count(), 2);
  EXPECT_EQ(t.GetAttributeList().back().name.view(), "ID");  // moved to the end
  EXPECT_EQ(stored_value(t, 1).view(), "\"6\"");

  // A value already enclosed in a matching pair of quotes is stored as it stands; others are
  // escaped and wrapped. A lone ' is one character, not a pair, so it counts as data. The bytes C3
  // BC are UTF-8 for U+00FC, hence &#252;.
  struct {
    const char* value;
    const char* stored;
    const char* read;
  } cases[] = {
      {"", "''", ""},
      {"'x'", "'x'", "x"},
      {"\"x\"", "\"x\"", "x"},
      {"a<b & \"c\"", "\"a&lt;b &amp; &quot;c&quot;\"", "a<b & \"c\""},
      {"\xC3\xBC", "\"&#252;\"", "\xC3\xBC"},
      // Regression: a quote at one end only was stripped from the value.
      {"Bob \"The Builder\"", "\"Bob &quot;The Builder&quot;\"", "Bob \"The Builder\""},
      {"'", "'&apos;'", "'"},
      {"'quoted' text", "'&apos;quoted&apos; text'", "'quoted' text"},
  };
  // "v" is the third attribute, and each pass replaces it at the end of the list, so index 2 is
  // right for every case.
  for (const auto& c : cases) {
    t.SetAttribute(str("v"), str(c.value));
    EXPECT_EQ(stored_value(t, 2).view(), c.stored) << c.value;
    EXPECT_EQ(t.GetAttribute(str("V")).view(), c.read) << c.value;
  }
  EXPECT_TRUE(t.HasAttribute(str("v")));
  EXPECT_FALSE(t.HasAttribute(str("w")));
  xml_tree invalid;
  EXPECT_FALSE(invalid.HasAttribute(str("v")));
}

TEST(XmlTree, TextIsStoredEscaped) {
  xml_tree t(str("a"), str("x<y"));
  EXPECT_EQ(t.GetStoredText().view(), "x&lt;y");
  EXPECT_EQ(t.GetText().view(), "x<y");
  t.AppendText(str(" & z"));
  EXPECT_EQ(t.GetText().view(), "x<y & z");
  // With the flag set, the text is read as one byte per character: FC becomes &#252;, and
  // GetText(true) gives the single byte back.
  xml_tree one(str("a"), str("\xFC"), true);
  EXPECT_EQ(one.GetStoredText().view(), "&#252;");
  EXPECT_EQ(one.GetText(true).view(), "\xFC");
  EXPECT_EQ(xml_tree().GetText().view(), "");
}

TEST(XmlTree, AddChildOfFragmentsAndInvalidTrees) {
  xml_tree empty;
  EXPECT_FALSE(empty.AddChild(xml_tree()).valid());
  EXPECT_FALSE(empty.IsValid());
  // A valid child is enough to make a nameless tree valid.
  EXPECT_TRUE(empty.AddChild(xml_tree(str("a"), str())).valid());
  EXPECT_TRUE(empty.IsValid());
  EXPECT_EQ(empty.ChildCount(), 1);

  xml_tree fragment;
  fragment.SetInnerXml(str("<x/><y/>"));
  fragment.SetText(str("t"));
  xml_tree parent(str("p"), str());
  parent.AddChild(xml_tree(str("first"), str()));
  // A nameless tree adds no element of its own: its children and text go into the parent, and the
  // iterator returned is on the first child added, here "x".
  auto first_moved = parent.AddChild(fragment);
  ASSERT_TRUE(first_moved.valid());
  EXPECT_EQ(first_moved->GetTagName().view(), "x");
  EXPECT_EQ(parent.ToString(false).view(),
            "<p>\r\n  <first/>\r\n  <x/>\r\n  <y/>\r\n  t\r\n  \r\n</p>");
  auto front = parent.AddChild(xml_tree(str("zero"), str()), true);
  EXPECT_EQ(front->GetTagName().view(), "zero");
  EXPECT_EQ(parent.ChildrenBegin()->GetTagName().view(), "zero");
}

TEST(XmlTree, InsertRemoveAndMoveChildren) {
  xml_tree parent(str("<p><a/><c/></p>"), false);
  auto pos = parent.FindChildMutable(str("c"));
  // The iterator passed in is updated and points to the new element afterwards, not to "c".
  parent.InsertChild(xml_tree(str("b"), str()), pos);
  EXPECT_EQ(pos->GetTagName().view(), "b");
  xml_tree other(str("<o><d/><e/></o>"), false);
  // The children are moved, not copied, so the source ends up empty.
  auto moved = parent.InsertChildren(other, parent.GetChildList().end());
  EXPECT_EQ(moved->GetTagName().view(), "d");
  EXPECT_EQ(other.ChildCount(), 0);
  EXPECT_EQ(parent.ChildCount(), 5);

  auto last = parent.FindChildMutable(str("e"));
  EXPECT_FALSE(parent.RemoveChild(last).valid());  // end after the last one
  auto second = parent.FindChildMutable(str("b"));
  auto next = parent.RemoveChild(second);
  EXPECT_EQ(next->GetTagName().view(), "c");
  EXPECT_EQ(parent.ToString(false).view(), "<p>\r\n  <a/>\r\n  <c/>\r\n  <d/>\r\n</p>");

  xml_tree fresh;
  xml_tree none;
  fresh.InsertChildren(none, fresh.GetChildList().end());
  EXPECT_FALSE(fresh.IsValid());
  fresh.InsertChildren(parent, fresh.GetChildList().end());
  EXPECT_TRUE(fresh.IsValid());
}

TEST(XmlTree, FindPathAndFindOrCreatePath) {
  xml_tree root(str("root"), str());
  list<str> path{str("a"), str("b")};
  // Without reuse each call builds a new "a/b" branch, which is why two equal calls leave two
  // children. With reuse the count stays at 2, and the text lands in the branch that FindPath
  // finds.
  root.FindOrCreatePath(path, str(), false);
  root.FindOrCreatePath(path, str(), false);
  EXPECT_EQ(root.ChildCount(), 2);
  auto reused = root.FindOrCreatePath(path, str("Client"), true);
  EXPECT_EQ(root.ChildCount(), 2);
  EXPECT_EQ(reused->GetText().view(), "Client");
  auto found = root.FindPath(path);
  ASSERT_TRUE(found.valid());
  EXPECT_EQ(found->GetText().view(), "Client");
  EXPECT_FALSE(root.FindPath(list<str>{str("a"), str("x")}).valid());
  EXPECT_FALSE(root.FindPath(list<str>()).valid());
  EXPECT_FALSE(root.FindOrCreatePath(list<str>(), str("x"), true).valid());
}

TEST(XmlTree, SetInnerXmlTellsMarkupFromText) {
  xml_tree t(str("named"), str());
  // Plain text replaces the whole tree, name included, and text alone does not make it valid.
  t.SetInnerXml(str("hello"));
  EXPECT_FALSE(t.IsValid());
  EXPECT_EQ(t.GetTagName().view(), "");
  EXPECT_EQ(t.GetStoredText().view(), "hello");
  t.SetInnerXml(str("  <a/><b/>\r\n"));
  EXPECT_TRUE(t.IsValid());
  EXPECT_EQ(t.ChildCount(), 2);
  // A comment becomes a child whose tag name is the markup between the angle brackets.
  t.SetInnerXml(str("<!-- note --><a/>"));
  EXPECT_EQ(t.ChildrenBegin()->GetTagName().view(), "!-- note --");
  t.SetInnerXml(str());
  EXPECT_FALSE(t.IsValid());
}

TEST(XmlTree, InnerXmlAndFetchFamily) {
  xml_tree a(str("<a>t<b/></a>"), false);
  EXPECT_EQ(a.GetInnerXml().view(), "t\r\n<b/>\r\n");
  EXPECT_EQ(xml_tree().GetInnerXml().view(), "");

  xml_tree doc(str("<d><x>1</x><y>2</y><x>3</x></d>"), false);
  str o1("unset"), o2("unset"), o3("unset");
  // Each matching child overwrites its output, so "1" is replaced by "3". GetChildInnerXml below
  // stops at the first match instead. Outputs with no match keep their old value.
  doc.GetChildrenInnerXml(str("x"), o1, str("x"), o2);
  EXPECT_EQ(o1.view(), "3");      // the last x
  EXPECT_EQ(o2.view(), "unset");  // the earlier name wins
  EXPECT_TRUE(doc.GetChildInnerXml(str("x"), o3));
  EXPECT_EQ(o3.view(), "1");
  str missing("unset");
  EXPECT_FALSE(doc.GetChildInnerXml(str("z"), missing));
  EXPECT_EQ(missing.view(), "unset");
  str x, y, z("unset");
  doc.GetChildrenXml(str("y"), y, str("x"), x, str("z"), z);
  EXPECT_EQ(y.view(), "<y>2</y>");
  EXPECT_EQ(x.view(), "<x>3</x>");
  EXPECT_EQ(z.view(), "unset");
  str first;
  EXPECT_TRUE(doc.GetChildXml(str("X"), first));
  EXPECT_EQ(first.view(), "<x>1</x>");
}

TEST(XmlTree, ChildCopiesAndAttributeLookups) {
  xml_tree doc(str("<d><i id='1'>a</i><i ID=\"2\">b</i><j/></d>"), false);
  EXPECT_EQ(doc.GetChildren(str("I")).count(), 2);
  // The value is compared without its quotes, so id='1' and ID="2" are both found by the bare
  // number.
  EXPECT_EQ(doc.GetChildByAttribute(str("id"), str("2")).GetText().view(), "b");
  EXPECT_FALSE(doc.GetChildByAttribute(str("id"), str("3")).IsValid());
  EXPECT_FALSE(doc.GetChild(str("k")).IsValid());
  EXPECT_EQ(doc.FindChildByAttributeMutable(str("id"), str("1"))->GetText().view(), "a");
}

TEST(XmlTree, AssignmentFromOwnDescendant) {
  xml_tree doc(str("<a><b><c/></b></a>"), false);
  // The source lives inside the target, so the assignment must secure it before the old content is
  // released. The move below has the same constraint.
  doc = *doc.ChildrenBegin();
  EXPECT_EQ(doc.GetTagName().view(), "b");
  EXPECT_EQ(doc.ToString(false).view(), "<b>\r\n  <c/>\r\n</b>");
  xml_tree& self = doc;
  doc = self;
  EXPECT_EQ(doc.GetTagName().view(), "b");
  doc = std::move(*doc.GetChildList().begin());
  EXPECT_EQ(doc.ToString(false).view(), "<c/>");
}

TEST(XmlTree, NamespacePrefixes) {
  xml_tree env(str("<s:Envelope s:encodingStyle='e' xmlns:s='u'><s:Body>s:Client</s:Body></s:Envelope>"),
               false);
  // The new prefix comes first, the old one second. Tags, attribute names and text that starts
  // with the old prefix change, but the xmlns:s declaration stays. An empty new prefix strips the
  // old one.
  env.ChangeNamespacePrefix(str("SOAP-ENV"), str("s"), true);
  EXPECT_EQ(env.ToString(false).view(),
            "<SOAP-ENV:Envelope SOAP-ENV:encodingStyle='e' xmlns:s='u'>\r\n"
            "  <SOAP-ENV:Body>SOAP-ENV:Client</SOAP-ENV:Body>\r\n</SOAP-ENV:Envelope>");
  env.ChangeNamespacePrefix(str(), str("SOAP-ENV"), true);
  EXPECT_EQ(env.GetTagName().view(), "Envelope");
  EXPECT_EQ(env.ChildrenBegin()->GetText().view(), "Client");
  env.ChangeNamespacePrefix(str("x"), str(), true);  // no old prefix: nothing
  EXPECT_EQ(env.GetTagName().view(), "Envelope");

  xml_tree answer(str("<a x='1'><p:b/><c>t</c><!-- k --></a>"), false);
  // Names that already have a prefix and comments are left alone. The empty URI adds no
  // declaration, and with the last two flags off, attributes and text keep their form.
  answer.AddNamespacePrefix(str("csta"), str(), true, true, false, false);
  EXPECT_EQ(answer.ToString(false).view(),
            "<csta:a x='1'>\r\n  <p:b/>\r\n  <csta:c>t</csta:c>\r\n  <!-- k -->\r\n</csta:a>");
  xml_tree fault(str("<f x='1' xmlns:n='old'>code</f>"), false);
  // An existing declaration of the prefix gets the new URI, escaped, instead of a second xmlns:n;
  // the next case has none, so one is added.
  fault.AddNamespacePrefix(str("n"), str("urn:a&b"), false, true, true, true);
  EXPECT_EQ(fault.ToString(false).view(), "<n:f n:x='1' xmlns:n=\"urn:a&amp;b\">n:code</n:f>");
  xml_tree undeclared(str("<f/>"), false);
  undeclared.AddNamespacePrefix(str("n"), str("urn:x"), false, true, false, false);
  EXPECT_EQ(undeclared.ToString(false).view(), "<n:f xmlns:n=\"urn:x\"/>");
}

}  // namespace
