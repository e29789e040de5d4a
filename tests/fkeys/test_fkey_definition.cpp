// Function-key definitions: plain and XML texts, identities, the
// subscription and initial state, the text written back, notifications and
// actions.

#include <gtest/gtest.h>

#include "core/log.h"
#include "fake_fkey_host.h"
#include "fkeys/fkey_definition.h"
#include "notify_fixture.h"

namespace {

// One plain key text with the identities it is loaded with, and what must come out. An identity of
// 0 means none; fallback is offered for keys that bring no usable identity of their own.
struct subscription_case {
  const char* text;
  int key_identity;
  int fallback;
  bool list_subscription;
  int identity;         // of the store after loading
  const char* event;    // of the effective subscription ("" none)
  const char* target;
  const char* contact;
};

// A key with one of everything the loader reads. The label refers to boss, which is defined before
// it, and carries escaped quotes and brackets to test the writing back. Two dials share one event
// to show which of them runs, the variable without a name must vanish, and the url action names
// its state in lower case while the rules set BUSY.
const char kBossKey[] =
    "<general type='bossadmin' identity='5'><default_state name='IDLE_DEF'/></general>\r\n"
    "<initialization>\r\n"
    "  <identity value='9'/>\r\n"
    "  <variable name='boss' value='sip:boss@pbx.example.com'/>\r\n"
    "  <variable name='label' value='Boss &apos;B&apos; &lt;$(boss)&gt;'/>\r\n"
    "  <variable name='' value='ignored'/>\r\n"
    "</initialization>\r\n"
    "<subscription type='dialog' for='$(boss)'><route>sip:proxy.example.com;lr</route></subscription>\r\n"
    "<NotifyParsingRules type='applies'><level1 translates_to='yes'>/dialog-info</level1></NotifyParsingRules>\r\n"
    "<NotifyParsingRules type='state'>\r\n"
    "  <level1 translates_to='BUSY'>/dialog-info/dialog[state='confirmed']</level1>\r\n"
    "  <default translates_to='IDLE'/>\r\n"
    "</NotifyParsingRules>\r\n"
    "<action>\r\n"
    "  <dial target='$(boss)' when='on press'/>\r\n"
    "  <dial target='second' when='on press'/>\r\n"
    "  <url target='http://srv/notify' when='on notify' states='busy'/>\r\n"
    "</action>\r\n";

}  // namespace

TEST(FkeyDefinitions, PlainKeysAndTheirSubscriptions) {
  // The host part of a short number follows the identity: identity 2 gives pbx1.example.com and
  // identity 1 gives pbx0.example.com. With list subscription on, blf gets no subscription of its
  // own but presence still does. Identity 13 is not accepted, so the fallback 1 takes its place. A
  // speed key has nothing to subscribe to, so it keeps identity 0 and ignores the fallback 2.
  const subscription_case cases[] = {
      {"blf 123|x", 2, 1, false, 2, "dialog", "<sip:123@pbx1.example.com>", "sip:123@pbx1.example.com"},
      {"blf 123|x", 2, 1, true, 2, "", "", ""},
      {"presence 123", 2, 1, true, 2, "presence", "<sip:123@pbx1.example.com>", "sip:123@pbx1.example.com"},
      {"blf  <sip:120@example.org>|*8", 0, 3, false, 3, "dialog", "<sip:120@example.org>", "<sip:120@example.org>"},
      {"dest sip:130@example.org", 0, 3, false, 3, "dialog", "<sip:130@example.org>", "sip:130@example.org"},
      {"speed 120", 0, 2, false, 0, "", "", ""},
      {"speed 120", 4, 2, false, 4, "", "", ""},
      {"line", 0, 1, false, 0, "dialog", "", ""},  // nothing to subscribe to
      {"blf 123", 0, 0, false, 0, "", "", ""},  // no identity at all: refused
      {"blf 123", 13, 1, false, 1, "dialog", "<sip:123@pbx0.example.com>", "sip:123@pbx0.example.com"},
  };
  fake_fkey_host host;
  for (const subscription_case& c : cases) {
    // Each row needs its own definition, because Load() reports whether anything changed and state
    // from the row before would affect the answer.
    FkeyDefinition d(1);
    EXPECT_TRUE(d.Load(str(c.text), c.key_identity, c.fallback, c.list_subscription, host));
    const SubscriptionKey& k = d.GetSubscriptionKey();
    EXPECT_EQ(d.GetIdentity(), c.identity) << c.text;
    EXPECT_EQ(S(k.event), c.event) << c.text;
    EXPECT_EQ(S(k.target), c.target) << c.text;
    EXPECT_EQ(S(k.contact), c.contact) << c.text;
  }
}

TEST(FkeyDefinitions, PlainTextsWrittenBack) {
  fake_fkey_host host;
  FkeyDefinition d(1);
  // The two blanks after the type are not kept: the text is written back with one. The next Load()
  // shows that the written form counts as the same key and returns false.
  d.Load(str("blf  <sip:120@example.org>|*8"), 0, 2, false, host);
  EXPECT_EQ(S(d.GetType()), "blf");
  EXPECT_EQ(S(d.GetValue()), "<sip:120@example.org>|*8");
  EXPECT_EQ(S(d.GetSettingText()), "blf <sip:120@example.org>|*8");
  EXPECT_FALSE(d.Load(str("blf <sip:120@example.org>|*8"), 0, 2, false, host));  // what it wrote
  // Reset() also forgets the loaded text, so the identical text is a change again.
  d.Reset();
  EXPECT_TRUE(d.Load(str("blf <sip:120@example.org>|*8"), 0, 2, false, host));
  EXPECT_TRUE(d.Load(str("dest \"a b\""), 0, 1, false, host));
  EXPECT_EQ(S(d.GetSettingText()), "dest \"a b\"");
  // Empty text is a valid change that leaves the key idle; a bare "line" has no value either, yet
  // is not idle.
  EXPECT_TRUE(d.Load(str(""), 0, 1, false, host));
  EXPECT_TRUE(d.IsIdle());
  EXPECT_TRUE(d.Load(str("line"), 0, 1, false, host));
  EXPECT_FALSE(d.IsIdle());
  EXPECT_FALSE(d.IsXmlDefinition());
}

TEST(FkeyDefinitions, AnXmlKeyFromLoadToNotificationAndActions) {
  fake_fkey_host host;
  FkeyDefinition d(1);
  // The key comes with identity 0 and fallback 2, but the 5 in the general element wins over both.
  ASSERT_TRUE(d.Load(str(kBossKey), 0, 2, false, host));
  ASSERT_TRUE(d.IsXmlDefinition());
  EXPECT_EQ(S(d.GetType()), "bossadmin");
  EXPECT_EQ(d.GetIdentity(), 5);  // the identity before the first variable is not read
  EXPECT_EQ(S(d.GetLabel()), "Boss 'B' <sip:boss@pbx.example.com>");
  EXPECT_EQ(S(d.GetState()), "IDLE_DEF");
  const SubscriptionKey& k = d.GetSubscriptionKey();
  EXPECT_EQ(k.identity, 5);
  EXPECT_EQ(S(k.event), "dialog");
  // $(boss) is expanded before the subscription is built; the variable itself holds the address
  // without brackets.
  EXPECT_EQ(S(k.target), "<sip:boss@pbx.example.com>");
  EXPECT_EQ(S(k.contact), "sip:boss@pbx.example.com");
  EXPECT_EQ(k.routes, (list<str>{"sip:proxy.example.com;lr"}));
  EXPECT_GE(host.forgets, 1);

  // The result is the number of actions run. Both dials match the press, but the second must not
  // start another call, so it is 1.
  EXPECT_EQ(d.RunAction(KeyEvent::OnPress, host, str("sip:105@pbx")), 1);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"sip:105@pbx sip:boss@pbx.example.com"}));  // the first dial only
  EXPECT_EQ(d.RunAction(KeyEvent::OnRelease, host, str()), 0);

  const smap<str, str> headers;
  // The first rule set decides whether a notification concerns this key at all. A presence body
  // has no /dialog-info, so the result is 0 and the state stays; the confirmed dialog passes and
  // sets BUSY.
  EXPECT_EQ(d.ApplyNotify(fixture_body("presence_on_the_phone.xml"), headers), 0);
  EXPECT_EQ(d.ApplyNotify(fixture_body("dialog_confirmed.xml"), headers), 1);
  EXPECT_EQ(S(d.GetState()), "BUSY");
  // The body passed above was a temporary that is gone by now, so the store must not hold on to
  // its address after ApplyNotify().
  EXPECT_EQ(d.Store().GetNotifyBody(), nullptr);
  // Applying a notification does not run its actions; that is a separate step, and it sees the
  // state just set. "busy" matches BUSY because case does not count.
  EXPECT_EQ(d.RunAction(KeyEvent::OnNotify, host, str()), 1);
  EXPECT_EQ(host.urls, (std::vector<std::string>{"http://srv:80/notify"}));
  EXPECT_EQ(d.ApplyNotify(fixture_body("dialog_idle.xml"), headers), 1);
  EXPECT_EQ(d.RunAction(KeyEvent::OnNotify, host, str()), 0);  // only while busy

  // The written text holds what was read, escaped, and loads to the same.
  const str written = d.GetSettingText();
  // The text is generated from what was understood, not copied: the general element is closed
  // without its default_state, "for" comes back as "to", and the default rule after one level1 is
  // written as level2.
  EXPECT_NE(written.find(str("<general type=\"bossadmin\" identity=\"5\"/>"), true), -1) << S(written);
  EXPECT_NE(written.find(str("value='Boss &apos;B&apos; &lt;$(boss)&gt;'"), true), -1) << S(written);
  EXPECT_NE(written.find(str("<subscription type=\"dialog\" to=\"$(boss)\">"), true), -1) << S(written);
  EXPECT_NE(written.find(str("<level2 translates_to=\"IDLE\"/>"), true), -1) << S(written);
  EXPECT_NE(written.find(str("<dial target=\"$(boss)\" when=\"on press\"/>"), true), -1) << S(written);
  EXPECT_EQ(written.find(str("ignored"), true), -1);
  // Loading the written text and writing it again must give the same text; otherwise a key would
  // change each time it is saved.
  FkeyDefinition again(1);
  again.Load(written, 0, 2, false, host);
  EXPECT_EQ(S(again.GetLabel()), "Boss 'B' <sip:boss@pbx.example.com>");
  EXPECT_EQ(S(again.GetSettingText()), S(written));
}

TEST(FkeyDefinitions, IdentityAndInitialStateOfXmlKeys) {
  fake_fkey_host host;
  // In the first row a is 1, so '$(a)1' gives identity 11, ahead of the key's 3, and the state S1
  // wins over the default G. In the second, 13 is not accepted and the key's own 3 is used. In the
  // third, a presence subscription makes a key without identity take the fallback 2, and the
  // default rule supplies the state R.
  struct {
    const char* text;
    int key_identity;
    int fallback;
    int identity;
    const char* state;
  } cases[] = {
      {"<initialization><variable name='a' value='1'/><identity value='$(a)1'/><state value='S$(a)'/>"
       "</initialization><general default_state='x'><default_state name='G'/></general>",
       3, 2, 11, "S1"},
      {"<general identity='13'><default_state name='G'/></general>", 3, 2, 3, "G"},
      {"<subscription type='presence' to='sip:b@h'><NotifyParsingRules type='state'>"
       "<default translates_to='R'/></NotifyParsingRules></subscription>",
       0, 2, 2, "R"},
      // Without a subscription that stands, a key of no identity keeps none.
      {"<general type='xml'/>", 0, 2, 0, ""},
      {"<subscription type='message-summary' to='sip:b@h'/>", 0, 2, 0, ""},
  };
  for (const auto& c : cases) {
    FkeyDefinition d(1);
    d.Load(str(c.text), c.key_identity, c.fallback, false, host);
    EXPECT_EQ(d.GetIdentity(), c.identity) << c.text;
    EXPECT_EQ(S(d.GetState()), c.state) << c.text;
  }
}

TEST(FkeyDefinitions, APresenceNoteBecomesTheLabel) {
  fake_fkey_host host;
  FkeyDefinition d(1);
  // Three rule sets work together: one admits presence bodies, one derives the state, and one
  // writes the variable label, which GetLabel() reads. The label therefore starts as Buddy and can
  // be replaced by a notification.
  ASSERT_TRUE(d.Load(str("<general type='buddy'/>"
                         "<initialization><variable name='label' value='Buddy'/></initialization>"
                         "<subscription type='presence' for='sip:140@127.0.0.1'/>"
                         "<NotifyParsingRules type='applies'><level1 translates_to='yes'>/presence</level1>"
                         "</NotifyParsingRules>"
                         "<NotifyParsingRules type='state'>"
                         "<level1 translates_to='AVAILABLE'>/presence/tuple/status[basic='open']</level1>"
                         "</NotifyParsingRules>"
                         "<NotifyParsingRules type='variable' id='label'>"
                         "<level1 fetch_content='1'>/presence/tuple/note</level1></NotifyParsingRules>"),
                     1, 1, false, host));
  EXPECT_EQ(S(d.GetLabel()), "Buddy");
  // The body declares a default namespace, while the paths in the rules use bare element names and
  // must match all the same.
  const xml_tree body(str("<?xml version=\"1.0\"?>\n<presence xmlns=\"urn:ietf:params:xml:ns:pidf\" "
                          "entity=\"sip:140@127.0.0.1\">\n<tuple id=\"t1\"><status><basic>open</basic></status>"
                          "<note>Lunch</note></tuple>\n</presence>"),
                      true);
  // The result is 1 although both the state and the label change, so it does not count changed
  // values.
  EXPECT_EQ(d.ApplyNotify(body, smap<str, str>()), 1);
  EXPECT_EQ(S(d.GetState()), "AVAILABLE");
  EXPECT_EQ(S(d.GetLabel()), "Lunch");
}
