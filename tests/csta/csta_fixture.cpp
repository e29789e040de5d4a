/*
 * Turns XML into one "path=text" line per leaf, so that tests can compare whole documents as
 * strings, and opens a monitor with an ordinary MonitorStart request. flatten_xml parses the text
 * and passes each named top-level element to flatten, which recurses and appends to one shared
 * string in document order. start_monitor parses the answer and returns its monitorCrossRefID.
 */
#include "csta_fixture.h"

namespace {

void flatten(const xml_tree& element, const str& prefix, str& out) {
  const str path = prefix.empty() ? element.GetName(false) : prefix + str("/") + element.GetName(false);
  int children = 0;
  for (const xml_tree& child : element.GetChildList()) {
    const str& name = child.GetTagName();
    // Skipped items are not counted, so an element holding nothing else is still written as a
    // leaf.
    if (name.empty() || name[0] == '?' || name[0] == '!') continue;
    ++children;
    flatten(child, path, out);
  }
  if (children == 0) out += path + str("=") + element.GetText() + str("\n");
}

}  // namespace

str flatten_xml(const str& document) {
  // Every top-level element: an answer may be followed by further ones.
  xml_tree items;
  items.SetInnerXml(document);
  str out;
  for (const xml_tree& item : items.GetChildList()) {
    const str& name = item.GetTagName();
    if (!name.empty() && name[0] != '?' && name[0] != '!') flatten(item, str(), out);
  }
  return out;
}

str csta_test::start_monitor(const char* context) {
  const str answer = request(plain("<MonitorStart xmlns=\"http://www.ecma-international.org/standards/ecma-323/csta/ed5\">"
                                   "<monitorObject><deviceObject>sip:100@pbx.example.com</deviceObject></monitorObject>"
                                   "</MonitorStart>"),
                             &sink, context);
  xml_tree doc(answer, true);
  return doc.GetChild(str("monitorCrossRefID")).GetText();
}
