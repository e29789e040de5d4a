// Action URLs: which setting an event reads, and the "$" query values.

#include "core/url_fetch.h"
#include "gui_fixture.h"

namespace {

// One list serves the whole test run, so it would still hold the requests of an earlier test if
// SetUp did not clear it.
list<str>& fetched() {
  static list<str> urls;
  return urls;
}

// Holds the callback of the latest request only. SetUp does not reset it, so a test that relies on
// it sets it to null before triggering the request.
fetch_callback& answer() {
  static fetch_callback callback = nullptr;
  return callback;
}

// Records the request and returns without calling back: the GUI gets no answer until a test
// invokes the stored callback itself.
void capture_fetch(const WebUri& uri, fetch_callback callback, const str&, int) {
  fetched().push_back(uri.ToString());
  answer() = callback;
}

class action_url_test : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    fetched().clear();
    world->fetches.whole = &capture_fetch;
  }
  // The query of the URL expanded for the call id and parameter.
  str expand(const str& query, const str& call_id = str(), const str& parameter = str()) {
    return gui->replace_query_variables(WebUri("http://web.example/a?" + query, true, true), call_id, parameter)
        .GetQuery();
  }
};

TEST_F(action_url_test, EventNamesSelectTheirSettingWithoutRegardToCase) {
  set(sid::action_hold, "http://web.example/hold");
  set(sid::action_unhold, "http://web.example/unhold");
  gui->action_urls_component().send_action_url("HOLD", "", "");
  gui->action_urls_component().send_action_url("Unhold", "", "");
  gui->action_urls_component().send_action_url("holdx", "", "");      // longer than a name
  gui->action_urls_component().send_action_url("hol", "", "");        // shorter
  gui->action_urls_component().send_action_url("connected", "", "");  // unset setting
  // The settings name no port, the recorded text has :80. Comparing the joined list also proves
  // the order and that the last three names requested nothing.
  EXPECT_EQ(str::join(fetched(), " "), str("http://web.example:80/hold http://web.example:80/unhold"));
}

TEST_F(action_url_test, CallVariablesComeFromTheNamedChannel) {
  for (int id = 1; id <= 3; ++id) {
    gui_calls::channel_iterator c = gui->calls_component().allocate_channel(id, false, -1, "", "", 1);
    ASSERT_TRUE(c.valid());
    c->remote = str::format("\"Bob %d\" <sip:b%d@pbx:5070;transport=udp>", id, id);
    c->local_address = "sip:alice@pbx";
    c->set_call_state(line_status::connected);
  }
  // Id 2 picks the second channel, not the newest. $remote keeps user, host and port and drops
  // display name and transport; the value is then escaped, @ to %40, : to %3A and a blank to %20.
  // A value without $ passes unchanged.
  EXPECT_EQ(expand("r=$remote&t=text&d=$display_remote&l=$local", "2"), str("r=b2%40pbx%3A5070&t=text&d=Bob%202&l=alice%40pbx"));
  // Without a call id: the last connected channel.
  EXPECT_EQ(expand("r=$remote&id=$csta_id"), str("r=b3%40pbx%3A5070&id="));
  EXPECT_EQ(expand("n=$nr_ongoing_calls"), str("n=3"));
}

TEST_F(action_url_test, WithoutChannelCallVariablesAreEmpty) {
  EXPECT_EQ(expand("r=$remote&c=$call-id&k=$active_key"), str("r=&c=&k="));
}

TEST_F(action_url_test, IdentityIndexGivesContextUrl) {
  set(aid::user_name, 5, "eve");
  set(aid::user_host, 5, "pbx.example");
  // Call id 4 reads the settings with index 5: the id counts identities from 0, the settings count
  // from 1. No channel exists here, yet $csta_id still returns the id.
  EXPECT_EQ(expand("c=$context_url&id=$csta_id", "4"), str("c=eve%40pbx.example&id=4"));
  // 4x begins with the 4 that worked above and still gives nothing, so the id has to be a number
  // as a whole.
  for (const char* id : {"12", "-1", "4x"}) EXPECT_EQ(expand("c=$context_url", id), str("c=")) << id;
}

TEST_F(action_url_test, SettingsExpandButSecretsNever) {
  set(aid::user_name, 1, "alice");
  set(sid::keyboard_lock_pw, "4711");
  set(aid::user_pass, 1, "sip-secret");
  set(aid::user_hash, 1, "0123abcd");
  set(aid::auth_tmp_pass, 1, "tmp");
  set(sid::admin_mode_password, "admin-secret");
  // An index may stand in brackets or directly after the name. An unknown name and a lone $ become
  // empty text instead of staying in the URL.
  EXPECT_EQ(expand("u=$user_name[1]&v=$user_name1&x=$no_such_name&y=$"), str("u=alice&v=alice&x=&y="));
  // The settings named here got values above, so an empty result means withheld, not unset.
  for (const char* name : {"keyboard_lock_pw", "KEYBOARD_LOCK_PW", "user_pass[1]", "user_pass1", "USER_PASS1",
                           "user_hash[1]", "user_hash1", "auth_tmp_pass[1]", "auth_tmp_pass1", "admin_mode_password"})
    EXPECT_EQ(expand(str("s=$") + name), str("s=")) << name;
}

TEST_F(action_url_test, LedParameterFillsItsFields) {
  EXPECT_EQ(expand("n=$led_nr&f=$led_freq&c=$led_color&a=$action", "", "LED:3|fast|red|on"),
            str("n=3&f=fast&c=red&a=on"));
  // Without the LED: prefix nothing is split: the whole parameter is the action.
  EXPECT_EQ(expand("n=$led_nr&a=$action", "", "pressed"), str("n=&a=pressed"));
}

TEST_F(action_url_test, ExpandedUrlIsRequestedAndLogged) {
  set(sid::action_log_on_url, "http://web.example/on?id=$csta_id");
  gui->action_urls_component().send_action_url("log_on", "0", "");
  EXPECT_EQ(str::join(fetched(), " "), str("http://web.example:80/on?id=0"));
  EXPECT_TRUE(logged("Sending post request http://web.example:80/on?id=0"));
}

}  // namespace

// The URLs of url keys and of the notification setting were fetched with
// their "$" values as written; they are filled now, secrets left out.
TEST_F(action_url_test, KeyAndNotificationUrlsGetTheirValues) {
  set(sid::phone_name, "desk7");
  set(sid::http_pass, "topsecret");
  set(aid::fkey, 0, "url http://web.example/k?n=$phone_name&p=$http_pass");
  log_clear();
  gui->fkey_actions_component().handle_fkey("P1", true);
  // This text would also be found if a value followed p=. The search for topsecret below proves
  // that the password stayed out, for both URLs, as the log is not cleared in between.
  EXPECT_TRUE(logged("web.example:80/k?n=desk7&p="));
  set(sid::action_received_subscr_notify_url, "http://web.example/notify?n=$phone_name");
  gui->keys_component().if_fkey_notify(xml_tree(str("<dialog-info/>"), true), str());
  EXPECT_TRUE(logged("web.example:80/notify?n=desk7"));
  EXPECT_FALSE(logged("topsecret"));
  EXPECT_FALSE(logged("Fetching URL: http://web.example:80/k?n=$"));
}

TEST_F(action_url_test, SuccessfulAnswerWithADocumentIsShown) {
  set(sid::action_hold, "http://web.example/hold");
  gui->state_machine().goto_state(gui_state::idle);
  struct {
    int status;
    const char* body;
    bool shown;
  } cases[] = {
      {404, "<QeltIPPhoneText><Text>x</Text></QeltIPPhoneText>", false},
      {200, "<html><body>ok</body></html>", false},
      {200, "<QeltIPPhoneText><Title>Pushed</Title><Text>Hello</Text></QeltIPPhoneText>", true},
  };
  // The case that shows a document comes last, because nothing in the loop gives the screen back.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    SCOPED_TRACE(c.body);
    // Cleared so that the check below proves a request was made in this round.
    answer() = nullptr;
    gui->action_urls_component().send_action_url("hold", "", "");
    ASSERT_NE(answer(), nullptr);
    answer()(WebUri("http://web.example/hold", true, true), str(), c.status, c.body);
    EXPECT_EQ(gui->minibrowser_owns_screen(), c.shown);
  }
}
