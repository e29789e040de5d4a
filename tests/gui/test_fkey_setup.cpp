// Setting up key records from their settings, shared key subscriptions,
// and the feature keys that change settings.

#include "fkeys/fkey_definition.h"
#include "gui_fixture.h"

namespace {

class fkey_setup : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    gui->identities_component().identities[0].address = "sip:100@pbx.example.com";
  }
  // What the settings store does when a key's setting is written.
  void write_key(int index, const char* text) {
    FkeyDefinition replacement(1);
    replacement.Load(str(text), 0, gui->current_identity_number(), false, gui->dialing_component().key_definitions());
    gui->fkey_actions_component().release_key_subscription(replacement, gui->keys_component().get_fkey(index, 0));
    set(aid::fkey, index, str(text));
    gui->fkey_actions_component().SetupKey(index, 0);
  }
};

TEST_F(fkey_setup, KeysWatchingOneTargetShareOneSubscription) {
  write_key(0, "blf 120");
  write_key(1, "blf <sip:120@pbx.example.com;user=phone>");
  ASSERT_EQ(gui->keys_component().key_subscriptions.count(), 1);
  const SubscriptionKey& k = gui->keys_component().key_subscriptions.front();
  EXPECT_EQ(k.event, str("dialog"));
  EXPECT_EQ(k.target, str("<sip:120@pbx.example.com;user=phone>"));
  EXPECT_TRUE(gui->keys_component().get_fkey(1, 0)->GetSubscriptionKey() == k)
      << gui->keys_component().get_fkey(1, 0)->GetSubscriptionKey().target.c_str();
  write_key(0, "blf 120");  // the same text again
  EXPECT_EQ(gui->keys_component().key_subscriptions.count(), 1);
  write_key(2, "blf 130");
  EXPECT_EQ(gui->keys_component().key_subscriptions.count(), 2);
  write_key(0, "speed 120");
  EXPECT_EQ(gui->keys_component().key_subscriptions.count(), 2);  // key 1 still needs it
  write_key(1, "line");
  EXPECT_EQ(gui->keys_component().key_subscriptions.count(), 1);
  EXPECT_TRUE(gui->keys_component().key_subscriptions.front().target.starts_with("<sip:130@"));
}

TEST_F(fkey_setup, SoftKeysAreStoredAsKeyEvents) {
  struct {
    const char* text;
    const char* stored;
  } cases[] = {{"key_event F_MUTE", "keyevent F_MUTE"}, {"F_MUTE", "keyevent F_MUTE"}, {"keyevent F_DND", "keyevent F_DND"}};
  for (const auto& c : cases) {
    set(sid::gui_fkey2, str(c.text));
    gui->fkey_actions_component().SetupKey(1, 4);
    EXPECT_EQ(store->get_value(sid::gui_fkey2), str(c.stored)) << c.text;
    EXPECT_EQ(gui->keys_component().get_fkey(1, 4)->GetType(), str("keyevent"));
  }
}

TEST_F(fkey_setup, ExpansionKeysOnceModulesAndSettingsAreKnown) {
  gui->keys_component().expansion_module_type = "EM 1.0";
  gui->keys_component().expansion_module_count = 1;
  gui->fkey_actions_component().subscribe_expansion_keys(0);
  EXPECT_TRUE(gui->keys_component().get_fkey(12, 0)->IsIdle());  // the settings are not applied yet
  gui->fkey_actions_component().subscribe_expansion_keys(1);
  EXPECT_FALSE(gui->keys_component().get_fkey(12, 0)->IsIdle());
  EXPECT_FALSE(gui->keys_component().get_fkey(53, 0)->IsIdle());
  EXPECT_TRUE(gui->keys_component().get_fkey(54, 0)->IsIdle());
  gui->keys_component().expansion_module_count = 3;
  gui->fkey_actions_component().subscribe_expansion_keys(0);
  EXPECT_TRUE(gui->keys_component().get_fkey(54, 0)->IsIdle());
}

// A redirect key with a target switches forwarding on only while ringing
// calls are redirected (redirect_ringing); pressed again it switches off.
TEST_F(fkey_setup, RedirectKeyWithTargetSwitchesForwardingWhileRingingCallsAreRedirected) {
  set(sid::redirect_ringing, str("off"));
  set(aid::fkey, 0, str("redirect 100"));
  EXPECT_TRUE(gui->fkey_actions_component().handle_fkey(str("P1"), true));
  EXPECT_EQ(store->get_value(sid::redirect_allways), str("off"));
  EXPECT_EQ(store->get_value(sid::redirect_number), str());
  set(sid::redirect_ringing, str("on"));
  EXPECT_TRUE(gui->fkey_actions_component().handle_fkey(str("P1"), true));
  EXPECT_EQ(store->get_value(sid::redirect_allways), str("on"));
  EXPECT_EQ(store->get_value(sid::redirect_number), str("100"));
  EXPECT_TRUE(gui->fkey_actions_component().redirect_key_active(str("100"), 0));
  EXPECT_TRUE(gui->fkey_actions_component().handle_fkey(str("P1"), true));
  EXPECT_EQ(store->get_value(sid::redirect_allways), str("off"));

  // An identity's own forwarding, and server-managed forwarding.
  set(aid::fkey_context, 0, str("2"));
  EXPECT_TRUE(gui->fkey_actions_component().handle_fkey(str("P1"), true));
  EXPECT_EQ(store->get_array_value(aid::redirect_identity_allways, 2), str("100"));
  EXPECT_TRUE(gui->fkey_actions_component().handle_fkey(str("P1"), true));
  EXPECT_EQ(store->get_array_value(aid::redirect_identity_allways, 2), str());
  set(aid::using_server_managed_fwd_all, 2, str("on"));
  EXPECT_TRUE(gui->fkey_actions_component().handle_fkey(str("P1"), true));
  EXPECT_EQ(store->get_array_value(aid::server_managed_fwd_all_state, 2), str("on"));
  EXPECT_EQ(store->get_array_value(aid::server_managed_fwd_all_nr, 2), str("100"));
}

TEST_F(fkey_setup, AutoAnswerKeysFollowIdentityOne) {
  set(aid::user_auto_connect, 3, str("on"));
  set(aid::fkey, 4, str("auto_answer"));
  EXPECT_FALSE(gui->fkey_actions_component().auto_answer_key_active(str()));
  gui->fkey_actions_component().handle_fkey(str("P5"), true);
  EXPECT_TRUE(gui->fkey_actions_component().auto_answer_key_active(str()));
  gui->fkey_actions_component().handle_fkey(str("P5"), true);
  EXPECT_FALSE(gui->fkey_actions_component().auto_answer_key_active(str("3")));
  set(aid::fkey, 4, str("auto_answer 3"));
  gui->fkey_actions_component().handle_fkey(str("P5"), true);
  EXPECT_TRUE(gui->fkey_actions_component().auto_answer_key_active(str("3")));
  EXPECT_FALSE(gui->fkey_actions_component().auto_answer_key_active(str("4")));
}

TEST_F(fkey_setup, KeyEventsReachTheKeyEntryByName) {
  set(aid::fkey, 6, str("keyevent F_PRESENCE"));
  gui->fkey_actions_component().handle_fkey(str("P7"), true);
  EXPECT_EQ(gui->take_keys(), str("F_PRESENCE"));
  set(aid::fkey, 6, str("none"));
  EXPECT_FALSE(gui->fkey_actions_component().handle_fkey(str("P7"), true));
  EXPECT_TRUE(gui->fkey_actions_component().handle_fkey(str("P7"), false));
}

TEST_F(fkey_setup, RebootAndLogOffAllAskFirst) {
  struct {
    const char* value;
    const char* no_confirm;
    int question;  // the Confirm state's action; -1: no question
  } cases[] = {
      {"keyevent F_REBOOT", "off", 1},
      {"keyevent F_LOGOFF_ALL", "off", 2},
      {"keyevent F_LOGOFF_ALL", "on", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    gui->state_machine().goto_state(gui_state::idle);
    gui->screens_component().confirm_action = -1;
    set(sid::logoff_all_no_confirm, str(c.no_confirm));
    set(aid::fkey, 6, str(c.value));
    EXPECT_FALSE(gui->fkey_actions_component().handle_fkey(str("P7"), true));
    EXPECT_EQ(gui->screens_component().confirm_action, c.question);
    EXPECT_EQ(gui->state_machine().state, c.question < 0 ? gui_state::idle : gui_state::confirm);
  }
  // With a call in progress nothing is logged off and nothing asked.
  gui->state_machine().goto_state(gui_state::idle);
  gui->screens_component().confirm_action = -1;
  set(sid::logoff_all_no_confirm, str("off"));
  gui_calls::channel_iterator talking = gui->calls_component().allocate_channel(5, false, -1, "", "", 1);
  talking->set_call_state(line_status::connected);
  gui->fkey_actions_component().handle_fkey(str("P7"), true);
  EXPECT_EQ(gui->screens_component().confirm_action, -1);
  EXPECT_TRUE(logged("F_LOGOFF_ALL: still connected/hold lines available"));
}

}  // namespace

// A plain event-list entry of an identity becomes the definition the
// replacement plan gives it, with the entry as a dial URI and the
// identity's number; an XML entry is taken as it stands.
TEST_F(fkey_setup, EventListEntryTakesTheReplacementPlansDefinition) {
  xml_tree plan(str("<ReplacementPlan><setting_replacement id='user_event_list_uri'>"
                    "<general type='blf'/></setting_replacement></ReplacementPlan>"),
                true);
  world->replacement_plan.Parse(plan);
  set(aid::user_host, 2, "pbx.example.com");
  set(aid::user_event_list_uri, 2, "sip:list2@pbx.example.com");
  gui->fkey_actions_component().SetupKey(1, 6);
  FkeyDefinition* entry = gui->keys_component().get_fkey(1, 6);
  ASSERT_TRUE(entry->IsXmlDefinition());
  const str stored = store->get_array_value(aid::user_event_list_uri, 2);
  EXPECT_TRUE(stored.contains(str("setting_value"))) << stored.c_str();
  EXPECT_TRUE(stored.contains(str("sip:list2@pbx.example.com"))) << stored.c_str();
  EXPECT_TRUE(stored.contains(str("setting_index"))) << stored.c_str();
  set(aid::user_event_list_uri, 3, "<general type='speed'/>");
  gui->fkey_actions_component().SetupKey(2, 6);
  EXPECT_TRUE(gui->keys_component().get_fkey(2, 6)->IsXmlDefinition());
  EXPECT_FALSE(store->get_array_value(aid::user_event_list_uri, 3).contains(str("setting_value")));
}
