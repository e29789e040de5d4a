// Notifications for the keys: the header lines of a NOTIFY body part, the
// action URL of received notifications, presence and boss/admin states on
// the watching keys, and the 199 report of a calling channel.

#include "gui_fixture.h"
#include "message_gui.h"
#include "settings/language.h"

namespace {

// How many kept log lines contain `part`.
int log_lines_with(const char* part) {
  // Counts over the whole kept log, so numbers are cumulative within a test: a second check after
  // two fetches still sees those two unless the log was cleared in between.
  int n = 0;
  for (int i = 0; i < log_line_count(); ++i) n += log_get_line(i).contains(part) ? 1 : 0;
  return n;
}

// Runs the key tests on a message_gui in place of the GUI made by the base fixture, so that the
// messages a key event shows can be read back as a list.
class key_events : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    gui.reset(new message_gui(world->services(store.get())));
  }
  // The cast is unchecked; it holds because SetUp put a message_gui into `gui`. A test that resets
  // `gui` to another class must not call this.
  message_gui& g() { return static_cast<message_gui&>(*gui); }
  // Function key `k` of that definition text, loaded as the GUI loads it.
  void key(int k, const char* text, const char* identity = "1") {
    set(aid::fkey, k, text);
    set(aid::fkey_context, k, identity);
    // Setting the two values is not relied on to refresh the key object; Load hands it the text
    // and the identity as a number.
    gui->keys_component().fkeys[k].Load(str(text), str(identity).to_int(0), 1, false, gui->dialing_component().key_definitions());
  }
};

}  // namespace

TEST_F(key_events, PartHeadersByNameLaterLinesReplace) {
  // Blank lines, a line with an empty name and one without a colon add nothing, so two entries
  // remain. Names match in any case, which lets the second Content-ID replace "<x>". The blank
  // after the colon stays in the value, while blanks around the line are dropped.
  smap<str, str> h = gui_keys::notify_part_headers(
      str("Content-ID: <x>\r\n\r\ncontent-id: <y>\r\n:no name\r\nno colon\n  Content-Type: application/pidf+xml  "));
  EXPECT_EQ(h.count(), 2);
  ASSERT_NE(h.find(str("CONTENT-ID")), nullptr);
  EXPECT_EQ(*h.find(str("Content-ID")), str(" <y>"));
  ASSERT_NE(h.find(str("content-type")), nullptr);
  EXPECT_EQ(*h.find(str("content-type")), str(" application/pidf+xml"));
  EXPECT_EQ(gui_keys::notify_part_headers(str()).count(), 0);
}

TEST_F(key_events, ReceivedNotificationsReachTheActionUrl) {
  const xml_tree body(str("<presence entity=\"sip:bob@pbx\"/>"), true);
  gui->keys_component().if_fkey_notify(body, str());
  EXPECT_EQ(log_lines_with("Fetching URL"), 0);
  set(sid::action_received_subscr_notify_url, "  http://web.example/notify  ");
  // Two notifications, without and with part headers, give one fetch each. The blanks around the
  // setting's URL are gone in the log line, and port 80 is filled in.
  gui->keys_component().if_fkey_notify(body, str());
  gui->keys_component().if_fkey_notify(body, str("Content-ID: <a>"));
  EXPECT_EQ(log_lines_with("Fetching URL: http://web.example:80/notify"), 2);
  // A definition in the setting is kept as the setting's text, not fetched.
  set(sid::action_received_subscr_notify_url,
      " <NotifyParsingRules type='applies'><level1 translates_to='yes'>/presence</level1></NotifyParsingRules> ");
  // The count must stay at the earlier 2. The setting now begins at the tag and has double quotes,
  // so it was written back from the parsed definition rather than left as typed.
  gui->keys_component().if_fkey_notify(body, str());
  EXPECT_EQ(log_lines_with("Fetching URL"), 2);
  EXPECT_TRUE(gui->setting(sid::action_received_subscr_notify_url).starts_with("<NotifyParsingRules type=\"applies\">"));
}

TEST_F(key_events, PresenceStatesOfTheWatchingKey) {
  key(4, "presence <sip:bob@pbx.example.com>");
  struct {
    const char* basic;
    const char* activity;
    const char* user_input;
    const char* state;
  } cases[] = {
      {"open", "rp:away", "", "AVAILABLE"},        {"open", "rp:unknown", "", "AVAILABLE"},
      {"open", "", "", "AVAILABLE"},  // a plain PIDF tuple
      {"OPEN", "rp:on-the-phone", "", "ACTIVE"},   {"open", "rp:busy", "", "ACTIVE"},
      {"closed", "rp:unknown", "", "ACTIVE"},      {"closed", "", "active", "ACTIVE"},
      {"closed", "rp:unknown", "active", "AVAILABLE"}, {"ringing", "", "", "RINGING"},
      {"unavailable", "", "", "UNAVAILABLE"},      {"active", "available", "", "AVAILABLE"},
      {"active", "rp:busy", "", "ACTIVE"},         {"connected", "", "", "AVAILABLE"},
      {"strange", "", "", "ACTIVE"},
  };
  for (const auto& c : cases) {
    // Clearing the state first keeps a row from passing on what the row before it left behind, as
    // neighbouring rows often expect the same state.
    gui->keys_component().fkeys[4].SetState(str());
    gui->keys_component().if_presence(str(c.basic), str("sip:bob@pbx.example.com"), str(c.activity), str(c.user_input));
    EXPECT_EQ(gui->keys_component().fkeys[4].GetState(), str(c.state))
        << c.basic << " " << c.activity << " " << c.user_input;
  }
  // Only the key that watches the entity changes.
  gui->keys_component().fkeys[4].SetState(str("ACTIVE"));
  // Both calls carry values that would give AVAILABLE, so a wrong match, or an empty entity taken
  // as matching, would show against the ACTIVE set before.
  gui->keys_component().if_presence(str("open"), str("sip:carol@pbx.example.com"), str("rp:away"), str());
  gui->keys_component().if_presence(str("open"), str(), str("rp:away"), str());
  EXPECT_EQ(gui->keys_component().fkeys[4].GetState(), str("ACTIVE"));
  for (int k = 0; k < gui_keys::kFkeys; ++k) {
    if (k != 4) {
      EXPECT_TRUE(gui->keys_component().fkeys[k].GetState().empty()) << k;
    }
  }
}

TEST_F(key_events, BossAdminKeysOfTheWatchingIdentity) {
  key(2, "bossadmin <sip:boss@pbx.example.com>", "2");
  // The lookup counts identities from 0 while the key's setting counts from 1: identity "2" is
  // found with 1. The result is the key's index, or -1 when nothing matches.
  EXPECT_EQ(gui->if_bossadmin_key(1, str("sip:boss@pbx.example.com")), 2);
  EXPECT_EQ(gui->if_bossadmin_key(0, str("sip:boss@pbx.example.com")), -1);  // another identity's key
  EXPECT_EQ(gui->if_bossadmin_key(1, str("sip:admin@pbx.example.com")), -1);
  EXPECT_EQ(gui->if_bossadmin_key(1, str()), -1);
  struct {
    int code;
    const char* state;
  } cases[] = {{1, "IN_A_CALL"}, {2, "HOLDING_BOSSADMIN"}, {0, "UNKNOWN"}, {7, "UNKNOWN"}};
  // Code 2 comes before code 0, so UNKNOWN has to replace a known state. The last row leaves the
  // key at UNKNOWN, which the check after the loop relies on.
  for (const auto& c : cases) {
    gui->keys_component().IfOcsBossAdminState(2, c.code);
    EXPECT_EQ(gui->keys_component().fkeys[2].GetState(), str(c.state)) << c.code;
  }
  EXPECT_TRUE(logged("GUI: IfOcsBossAdminState: key 2 state UNKNOWN"));
  // Code 1 would turn a key to IN_A_CALL, so key 2 still being UNKNOWN shows that neither index
  // reached it. The -1 is what if_bossadmin_key returns without a match.
  gui->keys_component().IfOcsBossAdminState(-1, 1);  // a failed key lookup
  gui->keys_component().IfOcsBossAdminState(138, 1);
  EXPECT_EQ(gui->keys_component().fkeys[2].GetState(), str("UNKNOWN"));
}

TEST_F(key_events, CallProgressTakesARingbackCallBackToCalling) {
  struct {
    line_status::call_state_e before;
    bool event;
    line_status::call_state_e after;
    bool message;
  } cases[] = {
      {line_status::ringback, false, line_status::calling, true},
      {line_status::ringback, true, line_status::calling, false},
      {line_status::calling, true, line_status::calling, false},
      {line_status::connected, false, line_status::connected, true},
  };
  for (const auto& c : cases) {
    // The whole message list is compared below, so a message from the previous round would spoil
    // the next one.
    g().messages.clear();
    auto ch = gui->calls_component().allocate_channel(7, true, -1, "<sip:300@pbx.example.com>", "", 1);
    ASSERT_TRUE(ch.valid());
    ch->set_call_state(c.before);
    // The call is named by its id as text. A state change depends on the call being in ringback;
    // the flag decides separately whether a message appears, and true keeps it quiet.
    gui->keys_component().InterfaceCallProgress(str("7"), c.event);
    EXPECT_EQ(ch->call_state, c.after) << c.before << " " << c.event;
    // One message is contact, text and 5000 joined by "|". For rows without a message the joined
    // list must be empty.
    const str expected =
        c.message ? gui->calls_component().remote_contact_text(*ch) + "|" + get_text(1186) + "|5000" : str();
    EXPECT_EQ(str::join(g().messages, ","), expected);
    // Each round allocates id 7 again, so the old channel has to go first.
    gui->calls_component().delete_channel(ch, 6);
  }
  g().messages.clear();
  // With false a known call would show a message; an unknown id leaves just the log line.
  gui->keys_component().InterfaceCallProgress(str("99"), false);
  EXPECT_TRUE(g().messages.empty());
  EXPECT_TRUE(logged("gui_object::InterfaceCallProgress: gui id 99 not found; evt=0"));
}
