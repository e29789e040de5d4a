/*
 * Checks how key and value pairs are read from XML, into an XmlMap and by read_xml into a flat
 * list. The map tests load trees directly or hand answers to the static OnFetched, which finds its
 * map through the request context string. The read_xml test runs in a fixture that points the
 * platform root at a temporary directory.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "core/url_fetch.h"
#include "platform/platform.h"
#include "xml/read_xml.h"
#include "xml/xml_map.h"

namespace {

const XmlMapNames kNames(str("dyn-languages"), str("Entry"), str("Key"), str("Value"));

// The marker keeps a missing key, for which find returns null, apart from a key with an empty
// value.
str value_of(const XmlMap& map, const char* key) {
  const str* v = map.find(str(key));
  return v ? *v : str("<none>");
}

TEST(XmlMap, EntriesLoadWithLaterKeysWinning) {
  // Three entries result: the empty key, a and amp. Names match without regard to case, so the
  // second entry overrides the first with 2 but keeps the spelling a. An entry lacking its Key or
  // Value element is skipped.
  xml_tree doc(str("<dyn-languages>"
                   "<Entry><Key>a</Key><Value>1</Value></Entry>"
                   "<entry><key>A</key><value>2</value></entry>"
                   "<Entry><Key>amp</Key><Value>x &amp; y</Value></Entry>"
                   "<Other><Key>o</Key><Value>skipped</Value></Other>"
                   "<Entry><Key>no value</Key></Entry>"
                   "<Entry><Value>no key</Value></Entry>"
                   "<Entry><Key></Key><Value>empty key</Value></Entry>"
                   "</dyn-languages>"),
               true);
  XmlMap map;
  EXPECT_FALSE(map.IsLoaded());
  map.LoadTree(doc, kNames);
  EXPECT_TRUE(map.IsLoaded());
  EXPECT_EQ(map.count(), 3);
  EXPECT_EQ(map.begin()->key.view(), "");  // an empty key is a key like any other
  EXPECT_EQ(value_of(map, "").view(), "empty key");
  EXPECT_EQ(value_of(map, "A").view(), "2");
  EXPECT_EQ(map.find_element(str("A"))->key.view(), "a");
  EXPECT_EQ(value_of(map, "amp").view(), "x & y");

  // A second document adds and overrides.
  map.LoadTree(xml_tree(str("<dyn-languages><Entry><Key>amp</Key><Value>new</Value></Entry></dyn-languages>"),
                        true),
               kNames);
  EXPECT_EQ(value_of(map, "a").view(), "2");
  EXPECT_EQ(value_of(map, "amp").view(), "new");

  // IsLoaded tells that a document was taken, not that it had entries.
  XmlMap empty;
  empty.LoadTree(xml_tree(str("<dyn-languages/>"), true), kNames);
  EXPECT_TRUE(empty.IsLoaded());
  EXPECT_EQ(empty.count(), 0);
}

TEST(XmlMap, FetchedDocumentsReachOnlyTheMapThatAsked) {
  const url_fetcher none;  // the answers come by hand
  XmlMap map;
  map.LoadUrl(none, WebUri(str("http://127.0.0.1/texts.xml")), kNames);
  EXPECT_EQ(map.GetSource().GetHost().view(), "127.0.0.1");
  // The context names one request, not the map: each LoadUrl makes a new one, and an answer
  // carrying an older one is dropped.
  str context = map.RequestContext();
  ASSERT_FALSE(context.empty());
  XmlMap::OnFetched(map.GetSource(), context, 404, str("<html>not found</html>"));
  EXPECT_FALSE(map.IsLoaded());
  EXPECT_EQ(map.count(), 0);

  map.LoadUrl(none, WebUri(str("http://127.0.0.1/texts.xml")), kNames);
  str old_context = context;
  context = map.RequestContext();
  EXPECT_NE(context.view(), old_context.view());
  const str body("<?xml version='1.0'?><dyn-languages><Entry><Key>k</Key><Value>v</Value></Entry></dyn-languages>");
  XmlMap::OnFetched(map.GetSource(), old_context, 200, body);  // an answer to a superseded load
  EXPECT_FALSE(map.IsLoaded());
  XmlMap::OnFetched(map.GetSource(), context, 200, body);
  EXPECT_TRUE(map.IsLoaded());
  EXPECT_EQ(value_of(map, "k").view(), "v");
  XmlMap::OnFetched(map.GetSource(), context, 200, str("<dyn-languages/>"));  // answered once only
  EXPECT_EQ(map.count(), 1);

  // Outlives the map on purpose, so that an answer can arrive after its map is destroyed.
  str gone;
  {
    XmlMap shortlived;
    shortlived.LoadUrl(none, WebUri(str("http://127.0.0.1/x.xml")), kNames);
    gone = shortlived.RequestContext();
  }
  XmlMap::OnFetched(WebUri(), gone, 200, body);  // the map is destroyed: nothing happens
  XmlMap::OnFetched(WebUri(), str("garbage"), 200, body);
}

class ReadXml : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and be copied
    // afterwards.
    char dir[] = "/tmp/read_xml_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    root_ = dir;
    setenv("PHONE_ROOT", root_.c_str(), 1);
    platform::reload_root();
  }
  // rmdir removes empty directories only, so the file has to go first. A test that writes another
  // file must delete it too.
  void TearDown() override {
    unlink((root_ + "/lang.xml").c_str());
    rmdir(root_.c_str());
    unsetenv("PHONE_ROOT");
    platform::reload_root();
  }
  // The temporary stream closes at the end of the statement, so the content is on disk before
  // read_xml opens the file.
  void write(const char* content) { std::ofstream(root_ + "/lang.xml") << content; }
  std::string root_;
};

std::string joined(const list<str>& values) {
  std::string out;
  for (auto it = values.begin(); it.valid(); ++it) out += std::string(it->view()) + "|";
  return out;
}

TEST_F(ReadXml, EncodingsKeysAndMissingAttributes) {
  const char* doc =
      "<?xml version=\"1.0\"?>\n<PHRASES>\n"
      "<phrase n=\"k&#233;\" t=\"caf&#233;\"/>\n"
      "<phrase n=\"lt\" t=\"&amp;lt;b&amp;gt;\"/>\n"
      "<phrase n=\"only key\"/>\n"
      "<other n=\"x\" t=\"y\"/>\n"
      "<phrase><phrase n=\"deep\" t=\"deeper\"/></phrase>\n"
      "</PHRASES>";
  write(doc);
  // The last argument tells a file path from document text. Without the e attribute values come
  // out in one-byte form, keys in UTF-8. Three empty strings end the list: the missing t of "only
  // key", then both attributes of the outer phrase, whose nested phrase is not visited.
  EXPECT_EQ(joined(read_xml(str("/lang.xml"), str("phrases"), str("phrase"), str("n"), str("t"), true)),
            "k\xC3\xA9|caf\xE9|lt|<b>|only key||||");
  std::string utf8(doc);
  utf8.replace(utf8.find("<PHRASES>"), 9, "<PHRASES e=\"2\">");
  EXPECT_EQ(joined(read_xml(str(utf8), str("phrases"), str("phrase"), str("n"), str("t"), false)),
            "k\xC3\xA9|caf\xC3\xA9|lt|<b>|only key||||");
  EXPECT_EQ(joined(read_xml(str(utf8), str("phrases"), str("phrase"), str(), str("t"), false)),
            "caf\xC3\xA9|<b>|||");
  EXPECT_EQ(read_xml(str(doc), str("phrase_list"), str("phrase"), str("n"), str("t"), false).count(), 0);
  EXPECT_EQ(read_xml(str("/missing.xml"), str("phrases"), str("phrase"), str("n"), str("t"), true).count(), 0);
  EXPECT_EQ(read_xml(str("not xml"), str("phrases"), str("phrase"), str("n"), str("t"), false).count(), 0);
}

}  // namespace
