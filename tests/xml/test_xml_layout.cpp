// The serialiser writes each line once with its whole indentation; this
// checks it against the layout rule written out literally (each level cuts
// its inner XML into lines and re-indents them) over many odd trees.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "xml/xml_tree.h"

namespace {

// A line ends at CR, LF, CR LF or LF CR.
std::string pop_line(std::string& s) {
  size_t i = 0;
  while (i < s.size() && s[i] != '\r' && s[i] != '\n') ++i;
  std::string line = s.substr(0, i);
  if (i < s.size()) {
    char end = s[i++];
    if (i < s.size() && (s[i] == '\r' || s[i] == '\n') && s[i] != end) ++i;
  }
  s.erase(0, i);
  return line;
}

std::string literal(const xml_tree& t);

std::string literal_inner(const xml_tree& t) {
  if (!t.IsValid()) return "";
  std::string out(t.GetStoredText().view());
  if (t.ChildCount() == 0) return out;
  if (!out.empty()) out += "\r\n";
  for (auto c = t.ChildrenBegin(); c.valid(); ++c) out += literal(*c) + "\r\n";
  return out;
}

std::string literal(const xml_tree& t) {
  if (!t.IsValid()) return "";
  std::string inner = literal_inner(t);
  std::string out;
  std::string name(t.GetTagName().view());
  if (name.empty()) {
    while (!inner.empty()) out += pop_line(inner) + "\r\n";
    return out;
  }
  out += "<" + name;
  for (auto a = t.AttributesBegin(); a.valid(); ++a) {
    std::string value(a->value.view());
    if (value.empty() || (value[0] != '"' && value[0] != '\''))
      value = std::string(xml_quote_attribute(a->value).view());
    out += " " + std::string(a->name.view()) + "=" + value;
  }
  if (inner.empty()) return out + (name[0] == '?' ? "?>" : name[0] == '!' ? ">" : "/>");
  out += ">";
  std::string first = pop_line(inner);
  if ((!first.empty() && first[0] == '<') || !inner.empty()) out += "\r\n  " + first + "\r\n";
  else out += first;
  while (!inner.empty()) out += "  " + pop_line(inner) + "\r\n";
  return out + "</" + name + ">";
}

const char* const kTexts[] = {"",   "x",     "\n",    "\r",   "a\r\n", "\r\nb", "a\n\rb", "\n\n",
                              "<t", "  ",    "x\r\r", "\n\r", "a&amp;b", "one\ntwo\nthree"};

xml_tree random_tree(std::mt19937& rng, int depth) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const char* const kNames[] = {"a", "b", "?pi", "!-- c --", "ns:e"};
  xml_tree t{str(kNames[pick(5)]), str(kTexts[pick(14)])};
  if (pick(3) == 0) t.SetAttribute(str("x"), str("1"));
  if (pick(6) == 0) t = xml_tree(str("<a v='1\n2' w=3 z=\"p\r\nq\">"), false);  // raw line ends in values
  int children = depth > 0 ? pick(4) : 0;
  for (int i = 0; i < children; ++i) {
    switch (pick(5)) {
      case 0:  // a text node
        t.GetChildList().push_back(xml_tree(str(), str(kTexts[pick(14)])));
        break;
      case 1: {  // a nameless fragment kept as one child
        xml_tree fragment;
        fragment.SetInnerXml(str("<f/>"));
        fragment.SetText(str(kTexts[pick(14)]));
        fragment.GetChildList().push_back(random_tree(rng, depth - 1));
        t.GetChildList().push_back(fragment);
        break;
      }
      case 2:  // an invalid child
        t.GetChildList().push_back(xml_tree());
        break;
      default:
        t.GetChildList().push_back(random_tree(rng, depth - 1));
    }
  }
  return t;
}

TEST(XmlLayout, WriterMatchesTheLayoutRule) {
  std::mt19937 rng(4);
  for (int round = 0; round < 3000; ++round) {
    xml_tree t = random_tree(rng, 4);
    if (round % 5 == 0) {  // a nameless tree on top
      xml_tree top;
      top.AddChild(t);
      top.GetChildList().push_back(xml_tree(str(), str(kTexts[round % 14])));
      t = top;
    }
    ASSERT_EQ(t.ToString(false).view(), literal(t)) << "round " << round;
  }
}

}  // namespace
