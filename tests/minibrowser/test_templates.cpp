// Macros, `$` functions, Repeat and If/Elif/Else of the document templates.

#include "core/encode.h"
#include "fake_host.h"

using namespace minibrowser;

namespace {

class templates : public mb_test {
 protected:
  void SetUp() override {
    mb_test::SetUp();
    host.settings.insert("http_port", "8080");
    host.settings.insert("http_pass", "secret");
    mb_context& c = b->push_context();
    c.uri = WebUri("file:///xml/gui/settings.xml", true, true);
    c.uri.SetTrusted(true);
    c.doc_vars.push_back(pair<str, str>("x", "abc"));
    c.doc_vars.push_back(pair<str, str>("n", "010"));
    c.doc_vars.push_back(pair<str, str>("m", "10x"));
    c.fragment.push_back(pair<str, str>("sub", "Menu2"));
    c.typed = "typed";
  }
  // The document's top-level elements after Repeat and If.
  std::string rewritten(const char* xml) {
    xml_tree tree;
    tree.SetInnerXml(xml);
    b->MbApplyRepeats(tree);
    b->MbApplyConditions(tree);
    std::string out;
    for (const xml_tree& e : tree.GetChildList()) {
      if (!out.empty()) out += " ";
      out += e.GetTagName().c_str();
      str v = e.GetAttribute("v");
      if (!v.empty()) out += std::string("=") + v.c_str();
    }
    return out;
  }
};

struct macro_case {
  const char* text;
  const char* expected;
};

TEST_F(templates, MacrosAndFunctions) {
  // Two calls ring, one is connected.
  for (line_status::call_state_e state : {line_status::ringing, line_status::ringing, line_status::connected})
    calls.channels.emplace_back(&calls)->set_call_state(state);
  const macro_case cases[] = {
      {"$(enum:3)", "|1|2|3|"},
      {"$(enum:5:3)", "|5|4|3|"},
      {"$(enum:1:9:4)", "|1|5|9|"},
      {"$(enum:4:4)", "|4|"},
      {"$(enum:1:5:0)", ""},
      {"$(enum::5)", ""},
      {"$(x_o:on)", "[\xe2\x98\x91]"},
      {"$(x_o:maybe)", "[\xe2\x98\x90]"},
      {"$(condition:!1==2)", "1"},
      {"$(condition:abc)", "1"},
      {"$(condition:no)", "0"},
      {"$(remove_cmd:speed 123)", "123"},
      {"$(remove_cmd:hello world)", "hello world"},
      {"$(set:nosuchsetting)", "?"},
      {"$(set:http_port)", "8080"},
      {"$(set:http_pass)", ""},  // a password only while a condition may read it
      {"$(LINES:ringing)", "2"},
      {"$(var:x)", "abc"},
      {"$(var:nosuch)", ""},
      {"$(fragment:sub)", "Menu2"},
      {"$(empty:$(var:x))", "false"},
      {"$(empty:$(var:nosuch))", "true"},
      {"$(lang:yes)", "<yes>"},
      {"$(wlang:yes)", "[yes]"},
      {"$(976)", "title_error"},
      {"$(nosuch:1)", ""},
      {"a$()b", "ab"},
      {"$(math_eval:2*3+4)", "10"},
      {"$(math_eval:1/0)", ""},
      {"$(urlencode:a b/c)", "a%20b%2fc"},
      {"$(create_url:123)", "sip%3a123%40pbx.example"},
      {"$(user_displayname:3)", "identity 3"},
      {"$(user_displayname:13)", ""},
      {"$(on_off:yes)", "on"},
      {"$(yes_no:0)", "no"},
      {"$(current_input)", "typed"},
      {"$(current_line)", "3"},
      {"$(show_feature:FEATURE_PARK_ORBIT)", "false"},
      {"$(phone_state)", "Idle"},
      {"$(display_type)/$(arch_series)/$(max_pkeys)", "monochrome/qelt4XX/12"},
      {"$(update_available)", "false"},
      {"$(edition)", "Deskphone"},
      // Nested macros expand innermost first.
      {"$(lang:$(var:x))", "<abc>"},
      // Texts that begin and end as one macro alone would, but are not.
      {"$(var:x))", "abc)"},
      {"$(var:x)$(var:x)", "abcabc"},
      {"$(var:x)-$(lang:yes)", "abc-<yes>"},
  };
  for (const macro_case& c : cases) EXPECT_STREQ(b->MbExpand(c.text).c_str(), c.expected) << c.text;
  // The glyph of state 4, and none for an unknown state.
  EXPECT_EQ(b->MbExpand("$(presence_icon:4)"), str::utf16_from_codepoint(0x0850));
  EXPECT_EQ(b->MbExpand("$(presence_icon:99)"), str());
  // A firmware address waiting in the fetches is an update available.
  fetch.firmware_update_uri = "http://prov.example/fw.bin";
  EXPECT_STREQ(b->MbExpand("$(update_available)").c_str(), "true");
}

TEST_F(templates, MacroValuesAreExpandedAgainForThreePassesAtMost) {
  b->MbAddVar("$", "deep", [](const str&, const str&, const str&, const str&, str&) { return str("$(deep)"); },
              str(), false);
  b->MbAddVar("$", "once", [](const str&, const str&, const str&, const str&, str&) { return str("$(var:x)"); },
              str(), false);
  EXPECT_STREQ(b->MbExpand("$(once)").c_str(), "abc");
  EXPECT_STREQ(b->MbExpand("$(deep)").c_str(), "$(deep)");
}

TEST_F(templates, EnumIsBounded) {
  EXPECT_EQ(b->MbExpand("$(enum:1000)").length(), 3894);
  EXPECT_TRUE(b->MbExpand("$(enum:1001)").empty());
  EXPECT_TRUE(b->MbExpand("$(enum:-2000000000:2000000000)").empty());
}

TEST_F(templates, SettingsOnlyForTrustedDocuments) {
  top().uri = WebUri("http://apps.example/a.xml", true, true);
  EXPECT_TRUE(b->MbExpand("$(set:http_port)").empty());
  host.settings.insert("mb_trusted_hosts", "other.example apps.example");
  EXPECT_STREQ(b->MbExpand("$(set:http_port)").c_str(), "8080");
  // A local URL that no trusted code opened is not trusted.
  top().uri = WebUri("http://127.0.0.1/a.xml", true, true);
  EXPECT_TRUE(b->MbExpand("$(set:http_port)").empty());
}

TEST_F(templates, VariablesLookUpGlobalFirstAndRemoveOnlyTheContexts) {
  b->MbAddVar("$", "set", mb_var_value, "mine", false);
  EXPECT_STREQ(b->MbExpand("$(set:http_port)").c_str(), "8080");
  b->MbAddVar("$", "twice", mb_var_value, "first", false);
  b->MbAddVar("$", "TWICE", mb_var_value, "second", false);
  EXPECT_STREQ(b->MbExpand("$(twice)").c_str(), "first");
  b->MbRemoveVar("$", "twice");
  EXPECT_FALSE(b->MbHasVar("$", "twice"));
  b->MbRemoveVar("$", "set");
  EXPECT_TRUE(b->MbHasVar("$", "set"));
}

// A global record is found by every name that compares equal to its own,
// and one without a name answers every name, ahead of the context's.
TEST_F(templates, GlobalRecordsAnswerEveryNameEqualToTheirs) {
  b->MbAddVar("$", "Caller", mb_var_value, "global", true);
  b->MbAddVar("$", "caller", mb_var_value, "context", false);
  b->MbAddVar("$", "other", mb_var_value, "context", false);
  EXPECT_STREQ(b->MbExpand("$(CALLER)").c_str(), "global");
  b->MbAddVar("$", str("ab\0x", 4), mb_var_value, "cut", true);
  const mb_var* cut = b->MbFindVar("$", str("AB\0y", 4));
  ASSERT_NE(cut, nullptr);
  EXPECT_STREQ(cut->value.c_str(), "cut");
  EXPECT_STREQ(b->MbExpand("$(other)").c_str(), "context");
  b->MbAddVar("$", str(), mb_var_value, "any", true);
  EXPECT_STREQ(b->MbExpand("$(other)").c_str(), "any");
}

struct rewrite_case {
  const char* xml;
  const char* expected;
};

TEST_F(templates, RepeatAndConditions) {
  const rewrite_case cases[] = {
      {"<Repeat values=',a,b,c' token=',X'><I v='X'/></Repeat>", "I=a I=b I=c"},
      {"<Repeat values='|1|2|3|4|5' token='|A|B'><I v='A-B'/></Repeat>", "I=1-2 I=3-4 I=5-B"},
      {"<Repeat values='$(enum:1:3)' token=',#'><I v='#'/></Repeat>", "I=1 I=2 I=3"},
      {"<Repeat token=',X'><I/></Repeat><J/>", "J"},
      // A Repeat inside the body is unrolled in each copy.
      {"<Repeat values=',a,b' token=',X'><Repeat values=',1,2' token=',Y'><I v='XY'/></Repeat></Repeat>",
       "I=a1 I=a2 I=b1 I=b2"},
      {"<If condition='!$(empty:$(var:x))'><I/></If>", "I"},
      {"<If condition='$(var:n)==10'><I/></If>", "I"},
      {"<If condition='$(var:m)==10'><I/></If>", ""},
      {"<If condition='$(var:nosuch)'><I/></If><Else><E/></Else>", "E"},
      {"<If condition='no'><I/></If><!-- c --><Else><E/></Else>", "E"},
      {"<If condition='1'><I/></If><Elif condition='1'><J/></Elif><!-- c --><Else><E/></Else><K/>", "I K"},
      {"<If condition='0'><I/></If><Elif condition='x = x'><J/></Elif><Else><E/></Else>", "J"},
      {"<If><I/></If>", ""},
      {"<Else><E/></Else>", "Else"},
      {"<If condition='1'><If condition='0'><I/></If><J/></If>", "J"},
      // A condition's operands may read passwords in a trusted document.
      {"<If condition='$(set:http_pass) = secret'><I/></If>", "I"},
  };
  for (const rewrite_case& c : cases) EXPECT_EQ(rewritten(c.xml), c.expected) << c.xml;
  EXPECT_EQ(top().reveal_passwords, 0);
}

// The second showing of a document comes from the kept tree: its Repeat
// and a nested If are applied again, with the variables of that showing.
TEST_F(templates, AKeptDocumentIsRewrittenAgainEachTime) {
  const char* xml =
      "<QeltIPPhoneBatch><QeltIPPhoneMenu>"
      "<If condition='$(pick) = a'><MenuItem><Name>A</Name></MenuItem></If>"
      "<Else><MenuItem><Name>B</Name></MenuItem></Else>"
      "<Repeat values='$(enum:2)' token=',#'><MenuItem><Name>R#</Name></MenuItem></Repeat>"
      "</QeltIPPhoneMenu></QeltIPPhoneBatch>";
  const struct {
    const char* pick;
    const char* expected;
  } showings[] = {{"a", "A|R1|R2"}, {"b", "B|R1|R2"}, {"a", "A|R1|R2"}};
  for (const auto& s : showings) {
    b->push_context();
    b->MbAddVar("$", "pick", mb_var_value, str(s.pick), false);
    b->MbOpenUrl(xml, false, WebUri("http://apps.example/doc.xml", true, true));
    EXPECT_EQ(items(), s.expected) << s.pick;
  }
}

TEST_F(templates, RepeatOutputAndNestingAreBounded) {
  // Ten levels of Repeat, each doubling its body: 1024 copies of <I/> would
  // be built without the depth bound.
  std::string xml = "<I/>";
  for (int i = 0; i < 10; ++i)
    xml = "<Repeat values=',a,b' token=',K" + std::to_string(i) + "'>" + xml + "</Repeat>";
  xml_tree tree;
  tree.SetInnerXml(xml.c_str());
  b->MbApplyRepeats(tree);
  EXPECT_EQ(tree.ChildCount(), 0) << tree.ToString().c_str();
  EXPECT_TRUE(logged("nested deeper"));

  // A body copied a thousand times over the output budget.
  std::string big(400, 'x');
  open(("<QeltIPPhoneMenu><Repeat values='$(enum:1000)' token=',#'><MenuItem><Name>" + big +
        "#</Name></MenuItem></Repeat><MenuItem><Name>last</Name></MenuItem></QeltIPPhoneMenu>")
           .c_str());
  EXPECT_EQ(items(), "last");
  EXPECT_TRUE(logged("Repeat output over"));
}

// A value that names itself k times grows k-fold with each pass.
TEST_F(templates, MacrosThatGrowPastTheirBoundEndInTheErrorPage) {
  // Naming itself without growing, it stays after the pass that changed
  // nothing.
  top().doc_vars.push_back(pair<str, str>("self", "$(var:self)"));
  EXPECT_STREQ(b->MbExpand("<$(var:self)>").c_str(), "<$(var:self)>");
  // 300 copies: 3.3 KB, then 1 MB, then 300 MB in the third pass.
  std::string bomb;
  for (int i = 0; i < 300; ++i) bomb += "$(var:bomb)";
  top().doc_vars.push_back(pair<str, str>("bomb", bomb.c_str()));
  EXPECT_LE(b->MbExpand("$(var:bomb)").length(), kMaxExpansion);
  EXPECT_TRUE(logged("macros expand past their bound"));
  // In a document, fed through its URL's fragment: the error page instead.
  std::string fragment = "#var:bomb=" + std::string(url_encode(bomb.c_str(), true).c_str());
  open("<QeltIPPhoneText><Title>T</Title><Text>$(var:bomb)</Text></QeltIPPhoneText>",
       ("http://apps.example/t.xml" + fragment).c_str());
  EXPECT_TRUE(page_shown("title_error", "bad_xml_response"));
  EXPECT_EQ(top().load_state, mb_close);
  // Each text within the bound, the document's texts together past the
  // parse's.
  b->MbClose(false, true);
  forget();
  std::string menu = "<QeltIPPhoneMenu>";
  for (int i = 0; i < 30; ++i) menu += "<MenuItem><Name>$(big)</Name></MenuItem>";
  b->MbAddVar("$", "big", mb_var_value, str(std::string(40 * 1024, 'b').c_str()), true);
  open((menu + "</QeltIPPhoneMenu>").c_str());
  EXPECT_TRUE(page_shown("title_error", "bad_xml_response"));
  // A URL's "$[" macros likewise: the error page and no fetch.
  b->MbClose(false, true);
  forget();
  open("<QeltIPPhoneText><Text>t</Text><SoftKeyItem><Name>F1</Name><URL>http://apps.example/n.xml#$[var:later]"
       "</URL></SoftKeyItem></QeltIPPhoneText>");
  std::string later;
  for (int i = 0; i < 300; ++i) later += "$[var:later]";
  top().doc_vars.push_back(pair<str, str>("later", later.c_str()));
  press("F_REMOTE_F1");
  EXPECT_TRUE(page_shown("title_error", "bad_xml_response"));
  EXPECT_EQ(host.calls_with("fetch"), "");
}

TEST_F(templates, RepeatValuesThatHoldALaterTokenAreMeasuredFirst) {
  // 2000 X become 2 MB of Y, each Y 1000 bytes: 2 GB for one copy.
  std::string body = "<I v='" + std::string(2000, 'X') + "'/>";
  std::string values = "," + std::string(1000, 'Y') + "," + std::string(1000, 'z');
  EXPECT_EQ(rewritten(("<Repeat values='" + values + "' token=',X,Y'>" + body + "</Repeat><J/>").c_str()), "J");
  EXPECT_TRUE(logged("Repeat output over"));
}

TEST_F(templates, SplitByFirstChar) {
  list<str> pieces = split_by_first_char(",a,,b,");
  EXPECT_STREQ(str::join(pieces, "/").c_str(), "a//b");
  EXPECT_EQ(pieces.count(), 3);
  EXPECT_TRUE(split_by_first_char(",").empty());
  EXPECT_TRUE(split_by_first_char("").empty());
}

// A plain function of the argument text gets the first argument, else the
// second; added without one, the variable keeps its value.
TEST_F(templates, PlainFunctionsTakeTheFirstArgumentElseTheSecond) {
  b->MbAddFunction("$", "echo", [](const str& a) -> str { return "<" + a + ">"; }, str(), true);
  b->MbAddFunction("$", "kept", nullptr, "value", false);
  EXPECT_STREQ(b->MbCallVar("$", "echo", "one", "two").c_str(), "<one>");
  EXPECT_STREQ(b->MbCallVar("$", "echo", str(), "two").c_str(), "<two>");
  EXPECT_STREQ(b->MbExpand("$(echo:x) $(kept)").c_str(), "<x> value");
}

}  // namespace
