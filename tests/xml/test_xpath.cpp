#include <gtest/gtest.h>

#include "xml/xml_tree.h"
#include "xml/xpath.h"

namespace {

const char kFixture[] =
    "<root>"
    "<title>T</title>"
    "<item type=\"a\" n=\"10\">one</item>"
    "<item TYPE=\"b\" n=\"2\">two</item>"
    "<group><item type=\"a\" id=\"x\">three</item></group>"
    "<group><sub><item>deep</item></sub></group>"
    "<soap:Body><x>in body</x></soap:Body>"
    "<nums><v>5</v><v>12</v><v>7</v></nums>"
    "<m><a v=\"10\"/><a v=\"2\"/></m>"
    "</root>";

// What the expression selects, shown as the element's text, its tag in
// brackets when it has no text, or "-" when nothing matched.
std::string selected(const xml_tree& t) {
  if (!t.IsValid()) return "-";
  str text = t.GetText();
  return text.empty() ? "<" + std::string(t.GetTagName().view()) + ">" : std::string(text.view());
}

TEST(Xpath, FirstMatchOverFixture) {
  xml_tree root(str(kFixture), false);
  ASSERT_FALSE(root.HasParseErrors());
  struct {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"/root/title", "T"},
      {"root/title", "-"},  // relative: the children are searched for "root"
      {"title", "T"},
      {"", "<root>"},
      {"item[@type='a']", "one"},
      {"item[@type='b']", "two"},  // attribute names ignore case
      {"item[@type='A']", "-"},    // values compare exactly
      {"item[@type]", "one"},
      {"item[@id]", "-"},
      {"item[@n > 9]", "one"},     // 10 > 9 as numbers
      {"item[@n < 'b']", "one"},   // bytes
      {"item[@n lt 3]", "two"},
      {"item[@n != 10]", "two"},
      {"item[@x != 'x']", "-"},    // a missing attribute never compares
      {"item[1]", "-"},            // positions count every child: the first is "title"
      {"item[2]", "one"},
      {"item[position()=3]", "two"},
      {"*[last()]", "<m>"},
      {"group[last()-3]/sub/item", "deep"},
      {"item[text()='two']", "two"},
      {"group[item]/item", "three"},
      {"group[sub]/sub/item", "deep"},
      {"group/item", "three"},
      {"group/sub/item", "-"},  // no backtracking to the second group
      {"Item", "-"},
      {"*", "T"},
      {"soap:Body/x", "in body"},
      {"Body", "-"},
      {"child::title", "T"},
      {"self::node", "<root>"},
      {"title/@id", "T"},  // the attribute selector is left unparsed
      {"nums[min(v) < 6]", "<nums>"},
      {"nums[max(v) = 12]", "<nums>"},
      {"nums[max(v) > 12]", "-"},
      {"m[min(a/@v)='\"10\"']", "<m>"},  // stored attribute values compare as text
      {"item[@n EQ 1]", "-"},
      {"item['abc]", "-"},
      {"item[foo(@n)]", "-"},
      {"item[*]", "-"},
      {"a//b", "<root>"},  // unsupported steps: the expression is dropped
      {"../a", "<root>"},
      {"x::a", "<root>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(selected(root.Xpath(str(c.expression))), c.expected) << c.expression;
}

TEST(Xpath, NearestMatchGivesTheDeepestElementReached) {
  xml_tree root(str(kFixture), false);
  struct {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"item[@type='zzz']/x", "one"},  // the first "item", predicates left out
      {"group/sub/item", "<group>"},   // the first group has no "sub": that group
      {"nothing/at/all", "<root>"},    // no such child: the searched element
      {"/other", "<root>"},            // absolute: the root itself
      {"group/item", "three"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(selected(root.Xpath(str(c.expression), false, true)), c.expected) << c.expression;
}

TEST(Xpath, AbsolutePathsOnFragmentsAndInvalidTrees) {
  xml_tree fragment;
  fragment.SetInnerXml(str("<a><b>1</b></a><c>2</c>"));
  EXPECT_EQ(selected(fragment.Xpath(str("/c"))), "2");
  EXPECT_EQ(selected(fragment.Xpath(str("/a/b"))), "1");
  xml_tree page(str("<page><item>x</item></page>"), false);
  EXPECT_EQ(selected(page.Xpath(str("/*"))), "<page>");
  EXPECT_EQ(selected(page.Xpath(str("/*/*"))), "x");
  EXPECT_EQ(selected(page.Xpath(str("/"))), "-");  // no steps at all: invalid
  xml_tree invalid;
  EXPECT_EQ(&invalid.Xpath(str("/a")), &invalid);
}

TEST(Xpath, AllMatchesValuesAndTexts) {
  xml_tree root(str(kFixture), false);
  struct {
    const char* expression;
    int count;
  } cases[] = {{"item", 2}, {"group/sub/item", 1}, {"*/item", 1}, {"/root/group", 2},
               {"group/*/item", 1}, {"nothing", 0},
               {"a//b", 1}};  // a dropped expression has no steps: the tree itself
  for (const auto& c : cases)
    EXPECT_EQ(Xpath(str(c.expression), 5, 0).FetchAll(root).count(), c.count) << c.expression;

  Xpath items(str("item"), 5, 0);
  list<str> types = items.FetchAttributeValues(root, root, str("type"));
  EXPECT_EQ(str::join(types, str(",")).view(), "\"a\",\"b\"");  // stored forms
  list<str> all = Xpath(str("item[1]"), 5, 0).FetchAttributeValues(root, root, str("*"));
  EXPECT_EQ(all.count(), 0);
  all = Xpath(str("item[2]"), 5, 0).FetchAttributeValues(root, root, str("*"));
  EXPECT_EQ(str::join(all, str(",")).view(), "\"a\",\"10\"");
  EXPECT_EQ(str::join(items.FetchTexts(root, root), str(",")).view(), "one,two");
  EXPECT_EQ(Xpath(str("item"), 5, 0).FetchAll(xml_tree()).count(), 0);
}

TEST(Xpath, NestedEvaluationsKeepTheirResults) {
  // The values of a walk must survive the walks its own predicates run.
  xml_tree root(str("<r><g><v>1</v><v>3</v><x id='a'/></g><g><v>9</v><x id='b'/></g></r>"), false);
  list<str> ids = Xpath(str("g[min(v) < 5]/x"), 5, 0).FetchAttributeValues(root, root, str("id"));
  EXPECT_EQ(str::join(ids, str(",")).view(), "'a'");
  list<str> texts = Xpath(str("g[max(v) > 2]/v"), 5, 0).FetchTexts(root, root);
  EXPECT_EQ(str::join(texts, str(",")).view(), "1,3,9");
}

TEST(Xpath, TextFormParsesBack) {
  struct {
    const char* expression;
    const char* text;
  } cases[] = {
      {"/a/b[2]", "/a/b[2]"},
      {"a/*", "a/*"},
      {"a[@id='x'][2]", "a[@id=\"x\"][2]"},
      {"a[text()='x']", "a[text()=\"x\"]"},
      {"x[last()]", "x[last()]"},
      {"x[last()-1]", "x[last()-1]"},
      {"child::a/b [ @n ne 1 ]", "a/b[@n!=1]"},
      {"a[b/c >= 3]", "a[b/c>=3]"},
      {"a[b/@v]", "a[b/attribute::v]"},
      {"a[attribute(v) <= '1x']", "a[@v<=\"1x\"]"},
      {"a[position() gt 2]", "a[position()>2]"},
      {"a[max(b/v,3) = 4]", "a[max(b/v,3)=4]"},
      {"a[.='x']", "a[.=\"x\"]"},
      {"a/./b", "a/b"},
      {"a//b", ""},
  };
  for (const auto& c : cases) {
    Xpath parsed(str(c.expression), 5, 0);
    EXPECT_EQ(parsed.ToString().view(), c.text) << c.expression;
    EXPECT_EQ(Xpath(parsed.ToString(), 5, 0).ToString().view(), c.text) << c.expression;
  }
}

TEST(Xpath, ParsingLeavesTheTailAndFlagsBadSteps) {
  struct {
    const char* expression;
    const char* tail;
    int steps;
    int valid;
  } cases[] = {
      {"a/b/@id", "@id", 2, 1},
      {"a/text()", "text()", 1, 1},
      {"a b", "b", 1, 1},
      {"attribute::id", "@id", 0, 1},
      {"a//b", "/b", 0, 0},
      {"", "", 0, 0},
  };
  for (const auto& c : cases) {
    Xpath x;
    str text(c.expression);
    x.SetExpression(text);
    EXPECT_EQ(text.trim().view(), c.tail) << c.expression;
    EXPECT_EQ(x.StepCount(), c.steps) << c.expression;
    EXPECT_EQ(x.IsValid(), c.valid) << c.expression;
  }
  Xpath copy(str("/a[@x='1']/b"), 9, 0);
  Xpath other = copy;
  copy = Xpath();
  EXPECT_EQ(other.ToString().view(), "/a[@x=1]/b");  // a number is printed bare
  EXPECT_EQ(copy.IsValid(), 0);
}

}  // namespace
