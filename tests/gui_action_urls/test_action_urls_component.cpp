// The action URLs on a host of their own, without a GUI: which call the
// "$" call values come from, the identity and phone values the host
// gives, and which events request a URL.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gui/action_urls/action_urls.h"

namespace {

class fake_urls_host : public gui_action_urls_host, public gui_settings_view {
 public:
  void add_call(int id, line_status::call_state_e state, const char* remote) {
    line_status call;
    call.id = id;
    call.call_state = state;
    call.remote = remote;
    calls.push_back(call);
  }

  str setting(sid::setting_name id) override { return scalars.count(id) ? scalars[id] : str(); }
  str setting(aid::array_setting_name id, int index) override {
    return id == aid::user_name ? "user" + str(index, 0) : str();
  }
  settings* store() override { return nullptr; }
  const line_status* find_channel_by_id(const str& call_id) override {
    for (const line_status& c : calls)
      if (c.id == call_id.to_int(0)) return &c;
    return nullptr;
  }
  const line_status* find_channel(const list<int>& states, bool reverse, bool) override {
    const line_status* found = nullptr;
    for (const line_status& c : calls) {
      bool in = false;
      for (int s : states) in = in || s == c.call_state;
      if (in && (reverse || found == nullptr)) found = &c;
    }
    return found;
  }
  int channel_count() override { return calls.count(); }
  str sip_call_id(const str& id) override { return "sip-" + id; }
  str normalize_uri(const str& uri) override { return uri; }
  str identity_address(int identity) override { return "sip:id" + str(identity, 0) + "@pbx"; }
  int current_identity_number() override { return 3; }
  bool registration_pending() override { return true; }
  int expansion_module_count() override { return 2; }
  void request_action_url(const WebUri& uri) override { requested.push_back(uri.ToString()); }

  list<line_status> calls;
  std::map<int, str> scalars;
  std::vector<str> requested;
};

std::string expanded(gui_action_urls& urls, const char* query, const char* call_id = "", const char* led = "") {
  const WebUri url(str("http://web.example/a?") + query, true, true);
  return urls.replace_query_variables(url, str(call_id), str(led)).GetQuery().c_str();
}

TEST(action_urls_component, CallValuesComeFromTheNamedOrTheLatestActiveCall) {
  struct {
    std::vector<int> states;  // calls 1, 2, ... in this order
    const char* call_id;
    const char* query;
  } cases[] = {
      {{line_status::connected, line_status::ringing}, "1", "r=sip%3a1&c=sip-1"},       // the named one
      {{line_status::connected, line_status::ringing}, "", "r=sip%3a2&c=sip-2"},        // the latest talking
      {{line_status::ringback, line_status::calling}, "", "r=sip%3a1&c=sip-1"},         // calling only without one
      {{line_status::holding, line_status::calling}, "", "r=sip%3a2&c=sip-2"},          // a held call never
      {{line_status::holding}, "", "r=&c="},                                          // none: empty
      {{line_status::connected}, "7", "r=&c="},                                       // no such call: empty
  };
  for (const auto& c : cases) {
    fake_urls_host host;
    int id = 0;
    for (int state : c.states) {
      ++id;
      host.add_call(id, static_cast<line_status::call_state_e>(state), ("sip:" + std::to_string(id)).c_str());
    }
    gui_action_urls urls(host, host);
    EXPECT_EQ(expanded(urls, "r=$remote&c=$call-id", c.call_id), std::string(c.query)) << c.call_id << " " << c.states.size();
  }
}

TEST(action_urls_component, PhoneLedAndIdentityValues) {
  fake_urls_host host;
  host.add_call(1, line_status::connected, "sip:1");
  host.scalars[sid::ip_adr] = "10.0.0.5";
  gui_action_urls urls(host, host);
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

TEST(action_urls_component, OnlyAnEventWithAUrlIsRequested) {
  fake_urls_host host;
  host.scalars[sid::action_hold] = "http://pbx.example/hold?id=$csta_id";
  gui_action_urls urls(host, host);
  urls.send_action_url(str("HOLD"), str("5"), str());
  urls.send_action_url(str("unhold"), str("5"), str());       // no URL set
  urls.send_action_url(str("hold_me"), str("5"), str());      // no such event
  urls.post_action_url(WebUri(), str("5"), str());            // nothing to request
  EXPECT_EQ(host.requested, std::vector<str>{str("http://pbx.example:80/hold?id=5")});
}

}  // namespace
