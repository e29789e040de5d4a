// The replacement plan: its file read and written back byte for byte, the
// normalising of provisioned entries, key definitions made from templates
// and recognised again, and setting replacements.

#include <gtest/gtest.h>

#include "core/files.h"
#include "fake_fkey_host.h"
#include "fkeys/fkey_definition.h"
#include "fkeys/replacement_plan.h"

namespace {

// The path is built from the source root given at compile time, so the tests don't depend on the
// directory they run in.
str plan_file() { return file_read(str(PHONE_TEST_SOURCE_ROOT "/tests/fkeys/fixtures/replacement_plan.xml")); }

// Parse needs a tree it may change, hence the named variable. Parsing into a plan that already has
// entries merges the new ones into it, which several tests rely on.
void parse(ReplacementPlan& plan, const str& text) {
  xml_tree root(text, true);
  plan.Parse(root);
}

// Writes each key as id=translation key with a space after it, so a key without a translation
// shows as "pickup= ".
std::string ids(const ReplacementPlan& plan) {
  std::string out;
  for (const pair<str, str>& p : plan.KeyIds()) out += S(p.first) + "=" + S(p.second) + " ";
  return out;
}

}  // namespace

TEST(ReplacementPlan, TheFileReadsAndWritesBackByteForByte) {
  const str text = plan_file();
  // Stops here if the file could not be read; otherwise the comparisons would run on an empty
  // plan.
  ASSERT_FALSE(text.empty());
  ReplacementPlan plan;
  parse(plan, text);
  EXPECT_EQ(S(plan.ToXml().ToString()), S(text));
  EXPECT_EQ(ids(plan), "park=fkey_park pickup= ");
  EXPECT_TRUE(plan.HasKey(str("PARK")));
  EXPECT_EQ(S(ReplacementPlan().ToXml().ToString()), "<ReplacementPlan/>");
}

// The second text is merged into the loaded plan. Ids match in any case, so "Park" replaces
// "park", while an entry without content removes its namesake, as with pickup and the setting
// replacement. The key without an id and the unknown element are ignored. Loose text goes, a
// missing initialization is added, and the variables UI_ARGUMENT and ui_label are dropped because
// the plan sets them itself when it makes a key.
TEST(ReplacementPlan, ProvisionedEntriesAreNormalisedAndMerged) {
  ReplacementPlan plan;
  parse(plan, plan_file());
  parse(plan, str("<ReplacementPlan>"
                  "<key id='Park' wui_translation_key='t'>text<dial target='1'/></key>"
                  "<key id='pickup'/>"
                  "<key><dial target='no id'/></key>"
                  "<key id='agent'><initialization>junk<variable name='UI_ARGUMENT' value='x'/>"
                  "<variable name='keep' value='1'/><variable name='ui_label' value='y'/></initialization></key>"
                  "<other id='x'><dial/></other>"
                  "<setting_replacement id='user_event_list_uri'/>"
                  "</ReplacementPlan>"));
  EXPECT_EQ(ids(plan), "agent= Park=t ");
  EXPECT_EQ(S(plan.ToXml().ToString()),
            "<ReplacementPlan>\r\n"
            "  <key id=\"agent\" wui_translation_key=''>\r\n"
            "    <initialization>\r\n"
            "      <variable name='keep' value='1'/>\r\n"
            "    </initialization>\r\n"
            "  </key>\r\n"
            "  <key id=\"Park\" wui_translation_key=\"t\">\r\n"
            "    <dial target='1'/>\r\n"
            "    <initialization/>\r\n"
            "  </key>\r\n"
            "</ReplacementPlan>");
}

// The argument and label are what a user typed: they become attribute
// values, never markup of the definition.
TEST(ReplacementPlan, KeysMadeFromATemplateAreRecognised) {
  fake_fkey_host host;
  ReplacementPlan plan;
  parse(plan, plan_file());
  const str before = plan.ToXml().ToString();
  // Put in unescaped, this text would close the attribute and add a second dial action. The single
  // call to the whole argument further down shows that it stayed one value.
  const str argument("77'/><dial target='900' when='on press'/><variable name='x");
  const str label("A & B <c> \"d\"");
  const str text = plan.InitializationXml(str("park"), argument, label);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(S(plan.ToXml().ToString()), S(before));  // the template is untouched

  FkeyDefinition key(1);
  ASSERT_TRUE(key.Load(text, 2, 1, true, host));
  EXPECT_EQ(S(key.Store().GetVariable("ui_argument")), S(argument));
  EXPECT_EQ(S(key.Store().GetVariable("ui_label")), S(label));
  EXPECT_EQ(key.RunAction(KeyEvent::OnPress, host, str("dev")), 1);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"dev " + S(argument)}));

  str id, got_argument, got_label;
  // The key doesn't store which template it came from; the plan finds it by comparing the
  // definition with its templates, and reads argument and label from the key's variables.
  EXPECT_TRUE(plan.GetKeyTexts(key, host, id, got_argument, got_label));
  EXPECT_EQ(S(id), "park");
  EXPECT_EQ(S(got_argument), S(argument));
  EXPECT_EQ(S(got_label), S(label));

  // Empty texts give empty variables; a hand-written copy of the template
  // is that template too.
  FkeyDefinition empty(1);
  empty.Load(plan.InitializationXml(str("pickup"), str(), str()), 0, 1, true, host);
  EXPECT_FALSE(empty.Store().HasVariable("ui_label"));
  EXPECT_TRUE(plan.GetKeyTexts(empty, host, id, got_argument, got_label));
  EXPECT_EQ(S(id), "pickup");
  FkeyDefinition hand_written(1);
  // The action equals that of the pickup template, and the missing variables don't prevent
  // recognition; the argument just comes back empty.
  hand_written.Load(str("<initialization/><action><dial target='*8$(ui_argument)' when='on press'/></action>"), 0, 1,
                    true, host);
  EXPECT_TRUE(plan.GetKeyTexts(hand_written, host, id, got_argument, got_label));
  EXPECT_EQ(S(id), "pickup");
  EXPECT_TRUE(got_argument.empty());

  // After the template changed, the key is no longer of that type.
  parse(plan, str("<ReplacementPlan><key id='park'><action><dial target='other'/></action></key></ReplacementPlan>"));
  EXPECT_FALSE(plan.GetKeyTexts(key, host, id, got_argument, got_label));
  EXPECT_TRUE(id.empty());
  EXPECT_EQ(S(got_argument), S(argument));
  EXPECT_TRUE(plan.InitializationXml(str("nothing"), argument, label).empty());
}

// A plain value is wrapped in the replacement's markup with the value and its index as variables.
// A value that already starts with markup, even after spaces, is returned unchanged, and so are
// blank text and a setting without a replacement.
TEST(ReplacementPlan, SettingReplacements) {
  ReplacementPlan plan;
  parse(plan, plan_file());
  const str name("user_event_list_uri");
  const str first = plan.ApplyToKey(name, str("sip:list2@pbx.example.com"), 2);
  EXPECT_EQ(S(first),
            "<general type=\"blf\"/>\r\n"
            "<initialization>\r\n"
            "  <variable name='setting_value' value='sip:list2@pbx.example.com'/>\r\n"
            "  <variable name='setting_index' value='2'/>\r\n"
            "</initialization>\r\n");
  // A negative index means that there is none: the variable is left out, including the one the
  // earlier call with 2 had set.
  const str again = plan.ApplyToKey(name, str("a&b"), -1);
  EXPECT_NE(again.find(str("value='a&amp;b'"), true), -1) << S(again);
  EXPECT_EQ(again.find(str("setting_index"), true), -1) << S(again);
  EXPECT_NE(plan.ToXml().ToString().find(str("a&amp;b"), true), -1);  // kept until the next application
  EXPECT_EQ(S(plan.ApplyToKey(name, str("  <general/>"), 1)), "  <general/>");
  EXPECT_EQ(S(plan.ApplyToKey(name, str(" \t"), 1)), " \t");
  EXPECT_EQ(S(plan.ApplyToKey(str("other"), str("x"), 1)), "x");
}
