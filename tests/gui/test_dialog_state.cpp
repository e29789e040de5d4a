// The Dialog screen's list of other phones' calls and its pickup, on a
// phone with a fake lid: the dialogs the stack keeps for its dialog
// subscriptions and the remotely controlled keys.

#include "gui/call_features/dialog_texts.h"
#include "phone/phone_fixture.h"
#include "sip/dialog.h"

namespace {

class dialog_screen : public phone_link {
 protected:
  void SetUp() override {
    phone_link::SetUp();
    write_root_file("/qeltconfig/config.xml",
                    "<settings><phone-settings e=\"2\">\n<logon_wizard perm=\"\">off</logon_wizard>\n"
                    "</phone-settings></settings>\n");
    connect_and_start();
    gui().identities_component().identities[0].address = "sip:100@192.0.2.1";
    the_phone->set.set_value(sid::outgoing_identity, "1", true);
  }
  gui_object& gui() { return the_phone->gui; }
  // A watched entity of subscription `name` whose dialogs are given as
  // (id, state, direction, local, remote).
  monitored_entity& entity(const char* name) {
    monitored_entity e;
    e.name = name;
    e.call_id = str("sub-") + name;
    e.identity = 0;
    return *the_phone->sip.dialog_states.push_front(e);
  }
  static void add(monitored_entity& e, const char* id, const char* state, const char* direction, const char* local,
                  const char* remote) {
    monitored_dialog d;
    d.id = id;
    d.call_id = str("call-") + id;
    d.state = state;
    d.direction = direction;
    d.local_name = local;
    d.remote_name = remote;
    d.local_tag = "lt";
    d.remote_tag = "rt";
    d.local_uri = monitored_uri(local);
    d.remote_uri = monitored_uri(remote);
    e.dialogs.push_back(d);
  }
  static str monitored_uri(const char* party) {
    str s(party);
    int lt = s.find('<');
    return lt >= 0 ? s.substr(lt + 1).field(0, '>') : s;
  }
  list<str> items() {
    list<str> i, v;
    gui().call_features_component().build_dialog_list(i, v);
    return i;
  }
  static str ring(const char* a, const char* b) { return str(a) + " \xE0\xA1\x98 " + b; }
  static str talk(const char* a, const char* b) { return str(a) + " \xE0\xA1\x96 " + b; }
};

}  // namespace

TEST_F(dialog_screen, ListsRingingFirstHidesIdleOwnAndUnshowable) {
  monitored_entity& e = entity("5");
  add(e, "1", "confirmed", "initiator", "<sip:201@192.0.2.1>", "<sip:300@192.0.2.1>");
  add(e, "2", "early", "recipient", "<sip:201@192.0.2.1>", "\"Bob\" <sip:bob@192.0.2.1>");
  add(e, "3", "idle", "recipient", "<sip:201@192.0.2.1>", "<sip:301@192.0.2.1>");
  add(e, "4", "early", "recipient", "<sip:202@192.0.2.1>", "<sip:202@192.0.2.1>");
  add(e, "5", "early", "recipient", "<sip:>", "<sip:302@192.0.2.1>");
  list<str> expected;
  expected.push_back(ring("bob", "201"));
  expected.push_back(talk("201", "300"));
  EXPECT_EQ(items(), expected);

  // Confirmed dialogs only when the setting shows them.
  the_phone->set.set_value(sid::show_connected_call_in_monitor_view, "off", true);
  EXPECT_EQ(items().count(), 1);
  the_phone->set.set_value(sid::show_connected_call_in_monitor_view, "on", true);

  // A dialog between a party this phone talks to and its own identity is
  // the phone's own call.
  gui_calls::channel_iterator c = gui().calls_component().allocate_channel(9, false, -1, "", "", -1);
  ASSERT_TRUE(c.valid());
  c->set_identity(1);
  c->remote = "<sip:400@192.0.2.1>";
  add(e, "6", "confirmed", "initiator", "<sip:100@192.0.2.1>", "<sip:400@192.0.2.1>");
  EXPECT_EQ(items(), expected);

  // The call-completion subscription's entity is never listed.
  gui().calls_component().marks.cc_subscription_id = "5";
  EXPECT_TRUE(items().empty());
}

TEST_F(dialog_screen, RemoteKeysCutTheirTextsAndRingingPickupKeysComeFirst) {
  fkey_remote_state& quiet = gui().keys_component().fkey_remote_states[0];
  quiet.i = "Reception desk long";
  quiet.l = "Front office long";
  fkey_remote_state& ringing = gui().keys_component().fkey_remote_states[1];
  ringing.i = "Sales";
  ringing.l = "Anna";
  ringing.state = "RINGING";
  ringing.c = "pickup";
  ringing.n = "sip:anna@192.0.2.1";
  list<str> expected;
  expected.push_back(ring("Sales", "Anna"));
  expected.push_back(talk("Reception de", "Front office"));
  EXPECT_EQ(items(), expected);
  // The LED word must be "pickup" exactly for the ringing mark.
  ringing.c = "Pickup";
  EXPECT_EQ(items().back(), talk("Sales", "Anna"));
}

TEST_F(dialog_screen, PickupThroughTheSubscriptionSendsReplaces) {
  monitored_entity& e = entity("7");
  add(e, "1", "early", "recipient", "<sip:201@192.0.2.1>", "\"Bob\" <sip:bob@192.0.2.1>");
  gui().state_machine().goto_state(gui_state::dialog);
  gui().call_features_component().display_on_dialog(true);
  ASSERT_EQ(gui().selection_list.size(), 1);
  gui().call_features_component().key_on_dialog("ENTER");
  connection* leg = nullptr;
  for (connection& c : the_phone->sip.connections.legs)
    if (c.outgoing) leg = &c;
  ASSERT_NE(leg, nullptr);
  EXPECT_EQ(leg->remote_target.uri, "sip:bob@192.0.2.1");
  EXPECT_EQ(leg->extra_headers, "Replaces: call-1;to-tag=rt;from-tag=lt\r\n");
  EXPECT_EQ(gui().call_features_component().park_retrieve_pending, 1);

  // With pickups of connected calls refused, a confirmed entry does nothing.
  the_phone->sip.connections.legs.clear();
  gui().calls_component().channels.clear();
  e.dialogs.clear();
  add(e, "2", "confirmed", "recipient", "<sip:201@192.0.2.1>", "<sip:carl@192.0.2.1>");
  the_phone->set.set_value(sid::refuse_call_pickup_of_connected_calls, "on", true);
  gui().state_machine().goto_state(gui_state::dialog);
  gui().call_features_component().display_on_dialog(true);
  gui().call_features_component().key_on_dialog("F_OK");
  EXPECT_TRUE(gui().calls_component().channels.empty());
}

TEST_F(dialog_screen, TargetHeadersPassOnlyAllowedNamesWithoutLineBreaks) {
  struct {
    const char* headers;
    const char* lines;
  } cases[] = {
      {"Replaces=abc%3Bto-tag%3D1", "Replaces: abc;to-tag=1\r\n"},
      {"subject=Hi&Priority=urgent", "subject: Hi\r\nPriority: urgent\r\n"},
      // Unknown names and any CR or LF, escaped once or twice, stay out.
      {"X-Evil=1&Subject=ok", "Subject: ok\r\n"},
      {"Subject=hi%0D%0AX-Injected:%201", ""},
      {"Subject=hi%250D%250AX-Injected:%201", ""},
      {"Sub%0Aject=1", ""},
      {"Replaces", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(dialog_texts::pickup_header_lines(c.headers), c.lines) << c.headers;

  // A remote key's target: the INVITE goes to the URI without its headers.
  fkey_remote_state& key = gui().keys_component().fkey_remote_states[3];
  key.i = "Desk";
  key.l = "Bob";
  key.n = "sip:bob@192.0.2.1?Replaces=abc%3Bto-tag%3D1&X-Evil=1";
  gui().state_machine().goto_state(gui_state::dialog);
  gui().call_features_component().display_on_dialog(true);
  gui().call_features_component().key_on_dialog("ENTER");
  connection* leg = nullptr;
  for (connection& c : the_phone->sip.connections.legs)
    if (c.outgoing) leg = &c;
  ASSERT_NE(leg, nullptr);
  EXPECT_EQ(leg->extra_headers, "Replaces: abc;to-tag=1\r\n");
  EXPECT_FALSE(leg->remote_target.to_string().contains("Evil"));
}

TEST_F(dialog_screen, EmptyListLeavesTheStateWithinASecond) {
  monitored_entity& e = entity("8");
  add(e, "1", "early", "recipient", "<sip:201@192.0.2.1>", "<sip:bob@192.0.2.1>");
  gui().state_machine().goto_state(gui_state::dialog);
  EXPECT_EQ(gui().state_machine().home_state, gui_state::dialog);
  e.dialogs.clear();
  EXPECT_TRUE(until([&] { return gui().state_machine().state == gui_state::idle; }, 3000));
  EXPECT_EQ(gui().state_machine().home_state, gui_state::idle);
}
