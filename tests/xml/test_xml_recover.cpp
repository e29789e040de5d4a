// The strict well-formedness check and the reader that keeps what a
// damaged settings document still holds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml/xml_recover.h"

namespace {

std::string nested(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<n>";
    close += "</n>";
  }
  return open + close;
}

TEST(XmlWellFormed, AcceptsDocumentsAndFindsTheFault) {
  struct wf_case {
    std::string text;
    bool ok;
    int offset;  // of the fault; -1 when not checked
  };
  const wf_case cases[] = {
      {"<?xml version=\"1.0\"?>\r\n<a x=\"1\" y='2'><b/>t &amp; <!-- c --><![CDATA[<x>]]><?pi x?></a>\r\n<!-- end -->",
       true, -1},
      {"\xEF\xBB\xBF<!DOCTYPE a [<!ENTITY e \"x\">]><a/>", true, -1},
      {"<a>" + nested(xml_tree::kMaxDepth - 1) + "</a>", true, -1},
      {"<a>" + nested(xml_tree::kMaxDepth) + "</a>", false, -1},
      {"<a><b></a>", false, 6},      // end tag of another element
      {"<a>1</a></x>", false, 8},    // stray end tag after the root
      {"<a>1</a><b/>", false, 8},    // a second root
      {"<a x=\"<\"/>", false, 6},    // "<" in an attribute value
      {"<a x=1/>", false, 5},        // unquoted value
      {"<a x=\"1\"y=\"2\"/>", false, 8},
      {"<a>text", false, 7},         // unclosed
      {"text<a/>", false, 0},
      {"<a><!-- x </a>", false, -1}, // unclosed comment
      {"", false, 0},
  };
  for (const wf_case& c : cases) {
    int offset = -1;
    EXPECT_EQ(xml_well_formed(str(c.text.data(), static_cast<int>(c.text.size())), &offset), c.ok) << c.text;
    if (!c.ok && c.offset >= 0) {
      EXPECT_EQ(offset, c.offset) << c.text;
    }
  }
}

// The names of the children kept, with their texts.
std::vector<std::string> kept(const xml_recovery& r) {
  std::vector<std::string> out;
  for (const xml_tree& c : r.root.GetChildList())
    if (c.GetTagName().starts_with(str("s"), true))
      out.push_back(std::string(c.GetTagName().view()) + "=" + std::string(c.GetText(false).view()));
  return out;
}

TEST(XmlRecover, DamagedSettingsDocumentsKeepEveryWellFormedChild) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<phone-settings e=\"2\">\r\n";
  const std::string s1 = "<s1 perm=\"\">1</s1>\r\n", s2 = "<s2 perm=\"\">2</s2>\r\n", s3 = "<s3 perm=\"\">3</s3>\r\n",
                    s4 = "<s4 perm=\"RW\">4</s4>\r\n", tail = "</phone-settings>\r\n";
  const std::vector<std::string> all = {"s1=1", "s2=2", "s3=3", "s4=4"};
  const std::vector<std::string> no_s2 = {"s1=1", "s3=3", "s4=4"};
  struct recover_case {
    const char* what;
    std::string text;
    std::vector<std::string> expected;
  };
  const recover_case cases[] = {
      {"a stray end tag", head + s1 + "</x>\r\n" + s2 + s3 + s4 + tail, all},
      {"a < in a value", head + s1 + "<s2 perm=\"\">2<3</s2>\r\n" + s3 + s4 + tail, no_s2},
      {"an unclosed element", head + s1 + "<s2 perm=\"\">2\r\n" + s3 + s4 + tail, no_s2},
      {"nesting past the cap", head + s1 + "<s2 perm=\"\">" + nested(300) + "</s2>\r\n" + s3 + s4 + tail, no_s2},
      {"a flipped < ", head + s1 + s2 + "|s3 perm=\"\">3</s3>\r\n" + s4 + tail, {"s1=1", "s2=2", "s4=4"}},
      {"a flipped quote", head + s1 + s2 + "<s3 perm=\"#>3</s3>\r\n" + s4 + tail, {"s1=1", "s2=2", "s4=4"}},
      {"a cut-off file", head + s1 + s2 + "<s3 perm=\"\">3", {"s1=1", "s2=2"}},
      {"an early root end tag", head + s1 + tail + s2 + s3 + s4 + tail, all},
      {"two documents run together", head + s1 + s2 + tail + head + s3 + s4 + tail, all},
  };
  for (const recover_case& c : cases) {
    xml_recovery r = xml_recover_document(str(c.text.data(), static_cast<int>(c.text.size())));
    EXPECT_TRUE(r.damaged) << c.what;
    EXPECT_GE(r.first_damage, static_cast<int>(head.size() + s1.size())) << c.what;
    ASSERT_TRUE(r.root.IsValid()) << c.what;
    EXPECT_EQ(r.root.GetTagName(), str("phone-settings")) << c.what;
    EXPECT_EQ(r.root.GetAttribute(str("e")), str("2")) << c.what;
    EXPECT_EQ(kept(r), c.expected) << c.what;
    EXPECT_GT(r.skipped, 0) << c.what;
  }
  // A sound document is read as it stands.
  std::string sound = head + s1 + s2 + "<s3 perm=\"\"><fk a=\"1\">t</fk></s3>\r\n" + tail;
  xml_recovery r = xml_recover_document(str(sound.data(), static_cast<int>(sound.size())));
  EXPECT_FALSE(r.damaged);
  EXPECT_EQ(r.first_damage, -1);
  EXPECT_EQ(r.root.ChildCount(), 3);
  // Without a readable root start tag nothing can be kept.
  EXPECT_FALSE(xml_recover_document(str("no markup <")).root.IsValid());
}

// A container of settings documents (config.xml's <settings>): one stray
// tag in a document must not cost the settings before it, after it, nor
// the documents beside it.
TEST(XmlRecover, DamageInsideADocumentOfAContainerKeepsTheRest) {
  const std::string doc_head = "<phone-settings e=\"2\">\r\n", s1 = "<s1 perm=\"\">1</s1>\r\n",
                    s2 = "<s2 perm=\"\">2</s2>\r\n", doc_tail = "</phone-settings>",
                    keys = "<functionKeys e=\"2\"><fkey idx=\"1\">speed</fkey></functionKeys>";
  struct nested_case {
    const char* what;
    std::string inside;  // between s1 and s2
    bool with_tail;      // the document's end tag is there
  };
  const nested_case cases[] = {
      {"a stray start tag", "<x>\r\n", true},
      {"a stray end tag", "</x>\r\n", true},
      {"a broken setting", "<s9 perm=\"\">a<b</s9>\r\n", true},
      {"a cut start tag", "<s9 perm=\"", true},
  };
  for (const nested_case& c : cases) {
    const std::string text = "<settings>" + doc_head + s1 + c.inside + s2 + doc_tail + keys + "</settings>\r\n";
    xml_recovery r = xml_recover_document(str(text.data(), static_cast<int>(text.size())));
    EXPECT_TRUE(r.damaged) << c.what;
    ASSERT_TRUE(r.root.IsValid()) << c.what;
    EXPECT_EQ(r.root.GetTagName(), str("settings")) << c.what;
    ASSERT_EQ(r.root.ChildCount(), 2) << c.what;
    xml_recovery doc;
    doc.root = *r.root.GetChildList().begin();
    EXPECT_EQ(doc.root.GetTagName(), str("phone-settings")) << c.what;
    EXPECT_EQ(doc.root.GetAttribute(str("e")), str("2")) << c.what;
    EXPECT_EQ(kept(doc), (std::vector<std::string>{"s1=1", "s2=2"})) << c.what;
    EXPECT_EQ(r.root.GetChildList().back().GetTagName(), str("functionKeys")) << c.what;
  }
  // A document cut off inside: what came before its cut is kept.
  const std::string cut = "<settings>" + doc_head + s1 + s2 + "<s3 perm=\"\">3";
  xml_recovery r = xml_recover_document(str(cut.data(), static_cast<int>(cut.size())));
  ASSERT_EQ(r.root.ChildCount(), 1);
  xml_recovery doc;
  doc.root = *r.root.GetChildList().begin();
  EXPECT_EQ(kept(doc), (std::vector<std::string>{"s1=1", "s2=2"}));
}

TEST(XmlRecover, ManyBrokenElementsStayCheap) {
  // Thousands of unclosed elements: each start is tried, none rescans the
  // whole text.
  std::string text = "<phone-settings>";
  for (int i = 0; i < 20000; ++i) text += "<s" + std::to_string(i) + " perm=\"\">x\r\n";
  text += "<s perm=\"\">kept</s></phone-settings>";
  xml_recovery r = xml_recover_document(str(text.data(), static_cast<int>(text.size())));
  EXPECT_TRUE(r.damaged);
  EXPECT_EQ(kept(r).back(), "s=kept");
  // Unclosed elements that each hold one: none is read to the end again.
  std::string nested_text = "<settings>";
  for (int i = 0; i < 20000; ++i) nested_text += "<d" + std::to_string(i) + "><s/>";
  nested_text += "<s perm=\"\">kept</s></settings>";
  r = xml_recover_document(str(nested_text.data(), static_cast<int>(nested_text.size())));
  EXPECT_TRUE(r.damaged);
  EXPECT_EQ(kept(r).back(), "s=kept");
}

}  // namespace
