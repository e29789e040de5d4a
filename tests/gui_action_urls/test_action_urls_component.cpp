// The action URLs on a GUI's calls and identities: which call the "$"
// call values come from, the identity and phone values, and which events
// request a URL.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/url_fetch.h"
#include "gui/action_urls/action_urls.h"
#include "gui_web_push/calls_fixture.h"

namespace {

// The settings a test fakes.
class fake_settings : public gui_settings_view {
 public:
  str setting(sid::setting_name id) override { return scalars.count(id) ? scalars[id] : str(); }
  str setting(aid::array_setting_name id, int index) override {
    return id == aid::user_name ? "user" + str(index, 0) : str();
  }
  settings* store() override { return nullptr; }

  std::map<int, str> scalars;
};

std::vector<str> requested;

void record_fetch(const WebUri& uri, fetch_callback, const str&, int) { requested.push_back(uri.ToString()); }

// The action URLs on the real calls and identities of a GUI, with settings
// of their own: calls added with their SIP legs, identity 3 the current
// one with its address, two expansion modules.
class action_urls_component : public gui_calls_test {
 protected:
  void SetUp() override {
    gui_calls_test::SetUp();
    set(sid::outgoing_identity, "3");
    gui->identities_component().identities[2].address = "sip:id3@pbx";
    urls = std::make_unique<gui_action_urls>(view, world->sip, gui->calls_component(), gui->identities_component(),
                                             world->fetches);
    urls->set_expansion_module_count(2);
    requested.clear();
    world->fetches.whole = &record_fetch;
  }
  void TearDown() override {
    urls.reset();
    gui_calls_test::TearDown();
  }
  void add_call(int id, line_status::call_state_e state, const char* remote) {
    gui_calls_test::add_call(id, state, str(remote), true);
    add_leg(id).sip_call_id = "sip-" + str(id, 0);
  }

  fake_settings view;
  std::unique_ptr<gui_action_urls> urls;
};

std::string expanded(gui_action_urls& urls, const char* query, const char* call_id = "", const char* led = "") {
  const WebUri url(str("http://web.example/a?") + query, true, true);
  return urls.replace_query_variables(url, str(call_id), str(led)).GetQuery().c_str();
}

TEST_F(action_urls_component, CallValuesComeFromTheNamedOrTheLatestActiveCall) {
  struct {
    std::vector<int> states;  // calls 1, 2, ... in this order
    const char* call_id;
    const char* query;
  } cases[] = {
      {{line_status::connected, line_status::ringing}, "1", "r=1%40pbx&c=sip-1"},  // the named one
      {{line_status::connected, line_status::ringing}, "", "r=2%40pbx&c=sip-2"},   // the latest talking
      {{line_status::ringback, line_status::calling}, "", "r=1%40pbx&c=sip-1"},    // calling only without one
      {{line_status::holding, line_status::calling}, "", "r=2%40pbx&c=sip-2"},     // a held call never
      {{line_status::holding}, "", "r=&c="},                                          // none: empty
      {{line_status::connected}, "7", "r=&c="},                                       // no such call: empty
  };
  for (const auto& c : cases) {
    gui->calls_component().channels.clear();
    int id = 0;
    for (int state : c.states) {
      ++id;
      add_call(id, static_cast<line_status::call_state_e>(state), ("sip:" + std::to_string(id) + "@pbx").c_str());
    }
    EXPECT_EQ(expanded(*urls, "r=$remote&c=$call-id", c.call_id), std::string(c.query)) << c.call_id << " " << c.states.size();
  }
}

TEST_F(action_urls_component, PhoneLedAndIdentityValues) {
  add_call(1, line_status::connected, "sip:1@pbx");
  view.scalars[sid::ip_adr] = "10.0.0.5";
  gui_action_urls& urls = *this->urls;
  EXPECT_EQ(expanded(urls, "n=$nr_ongoing_calls&r=$reregister&u=$active_user&e=$expansion_module&ip=$phone_ip"),
            std::string("n=1&r=on&u=user3&e=2&ip=10.0.0.5"));
  EXPECT_EQ(expanded(urls, "l=$led_nr&f=$led_freq&c=$led_color&a=$action", "", "LED:3|fast|red|on"),
            std::string("l=3&f=fast&c=red&a=on"));
  EXPECT_EQ(expanded(urls, "l=$led_nr&a=$action", "", "pressed"), std::string("l=&a=pressed"));
  // An identity index as call id names the identity; anything else does not.
  EXPECT_EQ(expanded(urls, "u=$context_url", "2"), std::string("u=sip%3aid3%40pbx"));
  for (const char* id : {"12", "-1", "02", "x"}) EXPECT_EQ(expanded(urls, "u=$context_url", id), std::string("u=")) << id;
  // Unknown names are settings; without a store they are empty.
  EXPECT_EQ(expanded(urls, "x=$no_such_value&k=kept"), std::string("x=&k=kept"));
}

TEST_F(action_urls_component, OnlyAnEventWithAUrlIsRequested) {
  view.scalars[sid::action_hold] = "http://pbx.example/hold?id=$csta_id";
  gui_action_urls& urls = *this->urls;
  urls.send_action_url(str("HOLD"), str("5"), str());
  urls.send_action_url(str("unhold"), str("5"), str());       // no URL set
  urls.send_action_url(str("hold_me"), str("5"), str());      // no such event
  urls.post_action_url(WebUri(), str("5"), str());            // nothing to request
  EXPECT_EQ(requested, std::vector<str>{str("http://pbx.example:80/hold?id=5")});
}

}  // namespace
