// Notify parsing rules and rule sets against real dialog-info and PIDF
// bodies: level order, sub-levels, header selectors, arrays, state
// filters, and the XML written back.

#include <gtest/gtest.h>

#include "fake_fkey_host.h"
#include "notify_fixture.h"

namespace {

// A key that mirrors a monitored line.
const char kLineRules[] =
    "<NotifyParsingRules type='applies'><level1 translates_to='yes'>/dialog-info</level1></NotifyParsingRules>"
    "<NotifyParsingRules type='state'>"
    "  <level1 translates_to='BUSY'>/dialog-info/dialog[state='confirmed']</level1>"
    "  <level2 translates_to='RINGING'>/dialog-info/dialog</level2>"
    "  <default translates_to='IDLE'/>"
    "</NotifyParsingRules>"
    "<NotifyParsingRules type='variable' id='peer' states='busy'>"
    "  <level1 fetch_attribute='display'>/dialog-info/dialog/remote/identity</level1>"
    "</NotifyParsingRules>"
    "<NotifyParsingRules type='array' id='dialogs'>"
    "  <level1 fetch_attribute='id'>/dialog-info/dialog</level1>"
    "</NotifyParsingRules>"
    "<NotifyParsingRules type='variable' id='call_id'>"
    "  <level1 fetch_attribute='call-id'>/dialog-info/dialog[@id='$(dialogs[1])']</level1>"
    "</NotifyParsingRules>";

// The root name in lower case and the type in capitals are deliberate: both must be recognised
// like the usual spelling. The state rule has no default, so a presence body that matches neither
// level would give an empty state.
const char kPresenceRules[] =
    "<notifyparsingrules type='APPLIES'><level1 translates_to='yes'>/presence</level1></notifyparsingrules>"
    "<NotifyParsingRules type='state'>"
    "  <level1 translates_to='BUSY'>/presence/dm:person/rpid:activities/rpid:on-the-phone</level1>"
    "  <level2 translates_to='AVAILABLE'>/presence/tuple/status[basic='open']</level2>"
    "</NotifyParsingRules>"
    "<NotifyParsingRules type='variable' id='note'>"
    "  <level1 fetch_content='1'>/presence/tuple/note</level1>"
    "</NotifyParsingRules>";

// The text holds several rule elements side by side without a common root, so they are split into
// a list first. The host is needed because loading notifies it.
NotifyParsingRules rules_of(const char* xml, fake_fkey_host& host) {
  NotifyParsingRules rules;
  rules.Load(elements_of(xml), host);
  return rules;
}

// Reads one rule element and writes it back, so a test can compare the normalised form with what
// went in.
str rule_xml(const char* element) { return NotifyParsingRule(xml_tree(str(element), true)).BuildXml().ToString(); }

}  // namespace

// One key takes three bodies in a row, so each block starts from what the one before left behind.
// Within a body the order counts: the state must be set before the "peer" rule looks at its
// filter, and "dialogs" must be filled before "call_id" expands $(dialogs[1]) to b2c1 and picks
// the dialog with that id.
TEST(NotifyRuleSets, MonitoredLineFollowsItsDialogs) {
  fake_fkey_host host;
  const NotifyParsingRules rules = rules_of(kLineRules, host);
  VariableStore key(1);
  key.SetState("IDLE");

  ASSERT_EQ(apply_notification(rules, key, fixture_body("dialog_confirmed.xml")), 1);
  EXPECT_EQ(S(key.GetState()), "BUSY");
  EXPECT_EQ(S(key.GetVariable("peer")), "Alice");  // its state filter sees BUSY already
  EXPECT_EQ(S(key.GetVariable("dialogs[0]")), "a8f7");
  EXPECT_EQ(S(key.GetVariable("dialogs[1]")), "b2c1");
  EXPECT_EQ(S(key.GetVariable("call_id")), "99aa@10.0.0.5");  // reads the array written before it

  ASSERT_EQ(apply_notification(rules, key, fixture_body("dialog_idle.xml")), 1);
  EXPECT_EQ(S(key.GetState()), "IDLE");             // the default level
  EXPECT_EQ(S(key.GetVariable("peer")), "Alice");   // not busy: the rule did not run
  EXPECT_FALSE(key.HasArray("dialogs"));            // found nothing: removed
  // With the array gone the selector finds no dialog, and a variable rule that runs and finds
  // nothing removes its variable. "peer" stayed because its filter kept the rule from running at
  // all.
  EXPECT_FALSE(key.HasVariable("call_id"));

  // A presence body is not for this key: nothing changes.
  key.SetState("BUSY");
  EXPECT_EQ(apply_notification(rules, key, fixture_body("presence_on_the_phone.xml")), 0);
  EXPECT_EQ(S(key.GetState()), "BUSY");
}

TEST(NotifyRuleSets, PresenceKeyWithPrefixedElementsAndAnyCaseOfTheRuleName) {
  fake_fkey_host host;
  const NotifyParsingRules rules = rules_of(kPresenceRules, host);
  VariableStore key(1);
  // The first level decides: the on-the-phone element gives BUSY, and the level for an open status
  // is not reached.
  ASSERT_EQ(apply_notification(rules, key, fixture_body("presence_on_the_phone.xml")), 1);
  EXPECT_EQ(S(key.GetState()), "BUSY");
  EXPECT_EQ(S(key.GetVariable("note")), "Lunch");
  EXPECT_EQ(apply_notification(rules, key, fixture_body("dialog_confirmed.xml")), 0);
}

TEST(NotifyRuleSets, WhichRulesCount) {
  fake_fkey_host host;
  const xml_tree body = fixture_body("dialog_confirmed.xml");
  VariableStore key(1);
  // A value that no rule can produce, so it shows whether the state was written at all.
  key.SetState("x");
  // Without an applies rule nothing ever applies.
  const NotifyParsingRules no_applies = rules_of(
      "<NotifyParsingRules type='state'><default translates_to='IDLE'/></NotifyParsingRules>", host);
  EXPECT_EQ(apply_notification(no_applies, key, body), 0);
  EXPECT_EQ(S(key.GetState()), "x");
  // The later state rule wins; one that finds nothing empties the state.
  const NotifyParsingRules two_states = rules_of(
      "<NotifyParsingRules type='applies'><default translates_to='any'/></NotifyParsingRules>"
      "<NotifyParsingRules type='state'><default translates_to='IDLE'/></NotifyParsingRules>"
      "<NotifyParsingRules type='state'><level1 translates_to='X'>/nothing</level1></NotifyParsingRules>"
      "<NotifyParsingRules type='weird'><default translates_to='W'/></NotifyParsingRules>",
      host);
  // The rule of unknown type is passed over: the other rules still apply, and its "W" never
  // reaches the state.
  EXPECT_EQ(apply_notification(two_states, key, body), 1);
  EXPECT_EQ(S(key.GetState()), "");
  // Every load makes the SIP stack forget its kept bodies, an empty one too.
  const int before = host.forgets;
  NotifyParsingRules rules;
  rules.Load(list<xml_tree>(), host);
  EXPECT_EQ(host.forgets, before + 1);
}

// Levels are read as level1, level2 and so on until a number is missing. Here level3 is missing,
// so level5 is dropped. The default then takes the next free number and becomes level3, and its
// sub-level default-1 becomes level3-1. The written form shows this renumbering.
TEST(NotifyRules, LevelsEndAtTheFirstGapAndTheDefaultComesLast) {
  const xml_tree element(
      str("<NotifyParsingRules type='state' state='ignored'>"
          "<level1 translates_to='one'>/a/b</level1>"
          "<level2 fetch_content=''>/a</level2>"
          "<level5 translates_to='five'/>"
          "<default translates_to='fallback'/>"
          "<default-1 translates_to='refined'>/a/c</default-1>"
          "</NotifyParsingRules>"),
      true);
  const NotifyParsingRule rule(element);
  EXPECT_TRUE(rule.IsSet());
  const str written = rule.BuildXml().ToString();
  EXPECT_NE(written.find(str("<level3 translates_to=\"fallback\"/>"), true), -1) << S(written);
  EXPECT_NE(written.find(str("<level3-1 translates_to=\"refined\">/a/c</level3-1>"), true), -1) << S(written);
  EXPECT_EQ(written.find(str("five"), true), -1);
  EXPECT_EQ(written.find(str("ignored"), true), -1);  // "states" is read for variable and array rules only

  VariableStore key(1);
  const xml_tree body(str("<a><b/>text of a</a>"), true);
  const smap<str, str> none;
  key.SetNotification(&body, &none);
  EXPECT_EQ(S(rule.EvaluateValue(key)), "one");
  // There is no <b>, so level1 fails and level2 matches <a>. An empty fetch_content attribute
  // still asks for the content. The match ends the search even though its value is empty, so the
  // default is not used.
  const xml_tree other(str("<a><c/></a>"), true);
  key.SetNotification(&other, &none);
  EXPECT_EQ(S(rule.EvaluateValue(key)), "");  // level2 matches: the content of <a> is empty
  // Nothing matches /a, so the default gives its own value; its sub-level changes the result only
  // where /a/c exists.
  const xml_tree unrelated(str("<z/>"), true);
  key.SetNotification(&unrelated, &none);
  EXPECT_EQ(S(rule.EvaluateValue(key)), "fallback");
  // The key was given the addresses of documents that are destroyed before it, as they were
  // declared later. Clearing drops the notification while they still exist.
  key.ClearNotification();

  // Forty-one levels leave no room for the default.
  str many("<NotifyParsingRules type='state'>");
  for (int i = 1; i <= 41; ++i) many += str::format("<level%d translates_to='l%d'>/x</level%d>", i, i, i);
  many += "<default translates_to='d'/></NotifyParsingRules>";
  // The search includes the quotes, so it finds only an attribute value that is exactly d and not
  // the letter inside other text.
  EXPECT_EQ(NotifyParsingRule(xml_tree(many, true)).BuildXml().ToString().find(str("\"d\""), true), -1);
}

// The levels show the three header forms: compare a value, only ask whether the header is there,
// and fetch its content. Headers are added and removed between the steps so that a different level
// is the first to match each time.
TEST(NotifyRules, HeaderSelectors) {
  const xml_tree element(
      str("<NotifyParsingRules type='variable' id='v'>"
          "<level1 translates_to='mine'>Header:Content-ID==&lt;$(part)&gt;</level1>"
          "<level2 fetch_attribute='x'>Header:Event</level2>"
          "<level3 fetch_content='true'>Header:Content-Type</level3>"
          "</NotifyParsingRules>"),
      true);
  const NotifyParsingRule rule(element);
  VariableStore key(1);
  key.SetVariable("part", "K1");
  const xml_tree body(str("<x/>"), true);
  smap<str, str> headers;
  // $(part) expands to K1, so level1 compares "<K1>" with "<k1>". The header name is also given in
  // another case than in the rule.
  headers.insert("content-id", "<k1>");  // compared without case, after expansion
  key.SetNotification(&body, &headers);
  EXPECT_EQ(S(rule.EvaluateValue(key)), "mine");
  headers.erase("content-id");
  headers.insert("Event", "dialog");
  EXPECT_EQ(S(rule.EvaluateValue(key)), "");  // matches, but a header has no attributes
  headers.erase("Event");
  headers.insert("Content-Type", "application/dialog-info+xml");
  EXPECT_EQ(S(rule.EvaluateValue(key)), "application/dialog-info+xml");
  const smap<str, str> none;  // a body that came without a multipart
  key.SetNotification(&body, &none);
  // An empty header map matches no level, and without a default the value is empty.
  EXPECT_EQ(S(rule.EvaluateValue(key)), "");
  key.ClearNotification();
  // The written rule keeps the variable reference, not the value it had during evaluation, and
  // escapes the angle brackets again.
  EXPECT_NE(rule.BuildXml().ToString().find(str("Header:Content-ID==&lt;$(part)&gt;"), true), -1);
}

// A state or variable rule stops at the first level that matches, but an array rule takes the
// result of its last level. A rule with several levels therefore behaves differently once its type
// is array.
TEST(NotifyRules, ArraysTakeTheLastLevelAndKeepEmptyEntries) {
  const xml_tree body(str("<r><i>x</i><i/><i>y</i></r>"), true);
  const smap<str, str> none;
  VariableStore key(1);
  key.SetNotification(&body, &none);
  const NotifyParsingRule texts(xml_tree(
      str("<NotifyParsingRules type='array' id='a'><level1 fetch_content='1'>/r/i</level1></NotifyParsingRules>"),
      true));
  EXPECT_EQ(texts.Apply(key), 1);
  // The empty <i/> keeps its place, so "y" stays at index 2 and indexes follow the order in the
  // document.
  EXPECT_EQ(key.GetArray("a"), (list<str>{"x", "", "y"}));
  const NotifyParsingRule last_empty(
      xml_tree(str("<NotifyParsingRules type='array' id='a'><level1 fetch_content='1'>/r/i</level1>"
                   "<level2 fetch_content='1'>/r/none</level2></NotifyParsingRules>"),
               true));
  // level1 alone would find three entries, but level2 is the last and finds none, so the array is
  // removed. The return value is still 1 because the rule did run.
  EXPECT_EQ(last_empty.Apply(key), 1);
  EXPECT_FALSE(key.HasArray("a"));
  key.ClearNotification();
}

// The filter list is split at commas, trimmed and stripped of empty parts, and the value of
// "state" is appended to that of "states": " idle ,, busy" and "held" become "idle,busy,held". A
// state outside the list makes Apply return 0 without running the rule.
TEST(NotifyRules, StateFiltersAndTheWrittenForm) {
  const char* text =
      "<NotifyParsingRules type='variable' id='v' states=' idle ,, busy' state='held'>"
      "<level1 translates_to='t'/></NotifyParsingRules>";
  const NotifyParsingRule rule{xml_tree(str(text), true)};
  VariableStore key(1);
  key.SetState("ringing");
  EXPECT_EQ(rule.Apply(key), 0);
  // Capitals match the lower-case "busy" in the filter.
  key.SetState("BUSY");
  EXPECT_EQ(rule.Apply(key), 1);
  EXPECT_EQ(S(key.GetVariable("v")), "t");
  EXPECT_EQ(S(rule_xml(text)),
            "<NotifyParsingRules type=\"variable\" id=\"v\" states=\"idle,busy,held\">\r\n"
            "  <level1 translates_to=\"t\"/>\r\n"
            "</NotifyParsingRules>");
}
