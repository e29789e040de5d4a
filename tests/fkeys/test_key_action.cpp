// Key actions: their XML form, selection by event and state, running them
// through the host, and the checks of what a Replaces dial sends.

#include <gtest/gtest.h>

#include "core/log.h"
#include "fake_fkey_host.h"
#include "fkeys/dial_checks.h"
#include "fkeys/key_action.h"
#include "fkeys/variable_store.h"
#include "notify_fixture.h"

namespace {

// Hands over the top-level elements as they are, so the list itself has to find the action element
// among its siblings.
KeyActionList actions_of(const char* xml) {
  KeyActionList actions;
  actions.Load(elements_of(xml));
  return actions;
}

// The outcome of Parse() is not checked here; a caller learns from IsValid() whether the element
// was understood, which lets tests pass broken ones.
KeyAction action_of(const char* element) {
  KeyAction action;
  action.Parse(xml_tree(str(element), true));
  return action;
}

}  // namespace

TEST(KeyActions, EventsAndStatesSelectTheActions) {
  // The words in "when" and "states" match without regard to case, and blanks after the commas do
  // not count: 'idle, busy' accepts both Idle and BUSY. An empty list of states accepts any state.
  // When both "state" and "states" are present, held from the first is accepted although the
  // second names only busy.
  struct {
    const char* element;
    KeyEvent event;
    const char* state;
    bool applies;
  } cases[] = {
      {"<dial target='1'/>", KeyEvent::OnNotify, "", true},  // no "when": notifications only
      {"<dial target='1'/>", KeyEvent::OnPress, "", false},
      {"<url target='u' when='on release' states='idle, busy'/>", KeyEvent::OnRelease, "Idle", true},
      {"<url target='u' when='on release' states='idle, busy'/>", KeyEvent::OnRelease, "BUSY", true},
      {"<url target='u' when='on release' states='idle, busy'/>", KeyEvent::OnRelease, "ringing", false},
      {"<url target='u' when='on release' states='idle, busy'/>", KeyEvent::OnPress, "idle", false},
      {"<url target='u' when='On Press' states=''/>", KeyEvent::OnPress, "anything", true},
      {"<dtmf target='1' when='on press' state='held' states='busy'/>", KeyEvent::OnPress, "held", true},
  };
  for (const auto& c : cases) {
    VariableStore key(1);
    key.SetState(str(c.state));
    const KeyAction action = action_of(c.element);
    // Checked apart from AppliesTo(), so that a row expecting false fails to apply because of its
    // event or state and not because the element was unreadable.
    EXPECT_TRUE(action.IsValid()) << c.element;
    EXPECT_EQ(action.AppliesTo(key, c.event), c.applies) << c.element << " " << c.state;
  }
  // An unknown "when" word makes the action invalid instead of falling back to notifications, as a
  // missing "when" does.
  EXPECT_FALSE(action_of("<dial target='1' when='sometimes'/>").IsValid());
  EXPECT_FALSE(action_of("<ring target='1'/>").IsValid());
}

TEST(KeyActions, TheWrittenForm) {
  // An ActionUrl is written as url with its text as the target, and a missing "when" is spelled
  // out. A url element that carries replaces or request_uri is really a dial and is written as
  // one. Attributes that are not understood, such as other='x', are dropped.
  struct {
    const char* element;
    const char* written;
  } cases[] = {
      {"<ActionUrl when='on press'>http://srv/a?x=1</ActionUrl>",
       "<url target=\"http://srv/a?x=1\" when=\"on press\"/>"},
      {"<ActionUrl>FILE:///xml/gui/presence.xml</ActionUrl>",
       "<url target=\"file:///xml/gui/broadsoft_acd_state_chooser.xml\" when=\"on notify\"/>"},
      {"<url request_uri='sip:a@b' replaces='$(r)' target='$(t)' states='a,b'/>",
       "<dial target=\"$(t)\" when=\"on notify\" states=\"a,b\" replaces=\"$(r)\" request_uri=\"sip:a@b\"/>"},
      {"<dtmf target='*8' when='on release' other='x'/>", "<dtmf target=\"*8\" when=\"on release\"/>"},
  };
  // The whole text is compared, so the order of the attributes is fixed as well: target, when,
  // states, replaces, request_uri.
  for (const auto& c : cases) EXPECT_EQ(S(action_of(c.element).ToXml().ToString()), c.written) << c.element;
}

TEST(KeyActions, TheListReadsTheActionElement) {
  // Reading goes through the elements in order and ends with the action element. The dial before
  // it counts, the unknown ring inside is skipped, the dtmf is taken, and the dial after it is
  // never reached, which leaves two.
  KeyActionList actions = actions_of(
      "<general type='xml'/><dial target='before' when='on press'/>"
      "<action><ring/><dtmf target='1' when='on press'/></action><dial target='after' when='on press'/>");
  VariableStore key(1);
  // The selection points at the actions inside the list, so the list must live as long as the
  // pointers are used.
  const list<KeyAction*> selected = actions.Select(key, KeyEvent::OnPress);
  ASSERT_EQ(selected.count(), 2);
  EXPECT_EQ(selected.front()->GetKind(), KeyActionKind::Dial);
  EXPECT_EQ(selected.back()->GetKind(), KeyActionKind::Dtmf);
  // Even an empty action element ends the reading. An empty list writes no element at all.
  EXPECT_TRUE(actions_of("<action/><dial target='x'/>").empty());
  EXPECT_FALSE(actions_of("").ToXml().IsValid());
}

TEST(KeyActions, RunningThroughTheHost) {
  fake_fkey_host host;
  VariableStore key(1);
  key.SetVariable("n", "120");
  key.SetVariable("cid", "7d3c@10.0.0.5");
  key.SetVariable("lt", "1928301774");
  key.SetVariable("rt", "a73kszlfl");

  EXPECT_TRUE(action_of("<dial target='$(n)'/>").Run(host, "sip:100@pbx", key));
  // Any result but 0 from the host makes Run() fail, although the call was attempted; that is why
  // the same dial appears twice in the list below.
  host.call_result = 1;
  EXPECT_FALSE(action_of("<dial target='$(n)'/>").Run(host, "sip:100@pbx", key));
  host.call_result = 0;
  EXPECT_TRUE(action_of("<dial target='$(n)' replaces='$(cid);to-tag=$(rt);from-tag=$(lt)'/>").Run(host, "", key));
  EXPECT_TRUE(action_of("<dial target='$(n)' replaces='$(cid);to-tag=$(rt)' request_uri='sip:$(n)@pbx;user=phone'/>")
                  .Run(host, "", key));
  // A plain dial is recorded as identity and number. One with replaces adds the request URI in
  // brackets, empty when none is given, and the header value with its variables filled in. The
  // leading blank comes from the empty identity.
  EXPECT_EQ(host.calls, (std::vector<std::string>{
                            "sip:100@pbx 120", "sip:100@pbx 120",
                            " 120 [] Replaces: 7d3c@10.0.0.5;to-tag=a73kszlfl;from-tag=1928301774",
                            " 120 [sip:120@pbx;user=phone] Replaces: 7d3c@10.0.0.5;to-tag=a73kszlfl"}));

  EXPECT_FALSE(action_of("<dtmf target='$(n)'/>").Run(host, "", key));  // no connected call
  host.connected = 4;
  // With call 4 connected the digits are sent to it, recorded as "120@4".
  EXPECT_TRUE(action_of("<dtmf target='$(n)'/>").Run(host, "", key));
  EXPECT_EQ(host.digits_sent, (std::vector<std::string>{"120@4"}));

  EXPECT_TRUE(action_of("<url target='http://srv/k?n=$(n)'/>").Run(host, "", key));
  // A variable that does not exist does not stop the action: the request still goes out, so two
  // are counted.
  EXPECT_TRUE(action_of("<url target='$(nothing_here)x'/>").Run(host, "", key));
  EXPECT_EQ(host.urls.size(), 2u);
  EXPECT_EQ(host.urls.front(), "http://srv:80/k?n=120");
}

// The Replaces header and the request URI are built from NOTIFY content: a
// dialog id that carries a line end must not add headers of its own.
TEST(KeyActions, ReplacesDialsOfForeignContentAreChecked) {
  fake_fkey_host host;
  // The line end is written as character references because an XML parser turns a literal one
  // inside an attribute into blanks.
  const xml_tree body(str("<dialog-info><dialog id='x' call-id='a@b&#13;&#10;Contact: &lt;sip:evil&gt;' "
                          "local-tag='1' remote-tag='2'/></dialog-info>"),
                      true);
  VariableStore key(1);
  key.SetVariable("cid", body.Xpath(str("/dialog-info/dialog")).GetAttribute(str("call-id")));
  // Makes sure that the line end survived parsing; without it, the refusal below would not show
  // that line ends are caught.
  ASSERT_TRUE(key.GetVariable("cid").contains(str("\r\n"), true));
  EXPECT_FALSE(action_of("<dial target='120' replaces='$(cid);to-tag=2;from-tag=1'/>").Run(host, "", key));
  // Here the replaces value is well formed, so only the request URI can be the reason for the
  // refusal.
  key.SetVariable("uri", "sip:120@pbx\r\nX: y");
  EXPECT_FALSE(action_of("<dial target='120' replaces='a@b' request_uri='$(uri)'/>").Run(host, "", key));
  EXPECT_TRUE(host.calls.empty());
}

TEST(DialChecks, ReplacesValuesAndRequestUris) {
  // Blanks are accepted around the semicolons and equals signs but not inside a word. A parameter
  // may stand without a value, like early-only, but "to-tag=" with nothing behind it is refused,
  // as is a parameter without a name. A semicolon within quotes does not split the value, and the
  // quotes must be closed.
  struct {
    const char* text;
    bool ok;
  } replaces[] = {
      {"7d3c@10.0.0.5;to-tag=a73kszlfl;from-tag=1928301774", true},
      {"425928@bobster.example.org;to-tag=7743;from-tag=6472;early-only", true},
      {" abc ; to-tag = x ; from-tag=y ", true},
      {"a@[2001:db8::1];x=\"quoted;value\"", true},
      {"", false},
      {"a@b;to-tag=1\r\nContact: x", false},
      {"a@b\nX", false},
      {"a b", false},
      {"a@b;", false},
      {"a@b;=x", false},
      {"a@b;to-tag=", false},
      {"a@@b", false},
      {"a@b;x=\"open", false},
  };
  for (const auto& c : replaces) EXPECT_EQ(is_replaces_value(str(c.text)), c.ok) << c.text;
  // The length is given because text taken from a plain literal would end at the NUL and the check
  // would see only "a@b".
  EXPECT_FALSE(is_replaces_value(str("a@b\0c", 5)));

  // A scheme is required, and of those tried sip, sips and tel pass while http does not. Something
  // must follow the scheme, and the angle brackets of a header address are not part of a URI.
  struct {
    const char* text;
    bool ok;
  } uris[] = {
      {"sip:120@pbx.example.com;user=phone", true},
      {"sips:alice@[2001:db8::1]:5061", true},
      {"tel:+4930123", true},
      {"", false},
      {"120", false},
      {"http://x/y", false},
      {"sip:120@pbx\r\nX: y", false},
      {"sip:120@pbx x", false},
      {"<sip:120@pbx>", false},
      {"sip:", false},
  };
  for (const auto& c : uris) EXPECT_EQ(is_request_uri(str(c.text)), c.ok) << c.text;
  // The eight characters are the seven of "sip:a@b" and the NUL itself, so a NUL at the very end
  // is refused too.
  EXPECT_FALSE(is_request_uri(str("sip:a@b\0", 8)));
}
