// The pushed call view on a host of its own, without a GUI: which call a
// new client is shown first, and nothing sent while pushing is off or
// nobody listens.

#include <gtest/gtest.h>

#include "core/list.h"
#include "gui/web_push/web_push.h"

namespace {

class fake_host : public gui_web_push_host {
 public:
  bool push_enabled() override { return enabled; }
  bool has_web_push_clients() override { return clients; }
  void push_web_status(const str& fragment) override { pushed.push_back(fragment); }
  str web_text(int id) override { return "T" + str(id, 0); }
  str format_remote_identity(const str& party) override { return party; }
  str call_lists_html() override { return str(); }
  bool call_by_id(int id, web_push_call& call) override {
    for (int kind = 0; kind < 3; ++kind)
      if (calls[kind].id == id && id != 0) {
        call = calls[kind];
        return true;
      }
    return false;
  }
  bool first_call(web_push_call_kind kind, web_push_call& call) override {
    const web_push_call& c = calls[static_cast<int>(kind)];
    if (c.id == 0) return false;
    call = c;
    return true;
  }
  void set_call_picture(int, const WebUri&) override {}

  bool enabled = true;
  bool clients = true;
  web_push_call calls[3];  // by web_push_call_kind; id 0: none
  list<str> pushed;
};

TEST(web_push_component, NewClientSeesTheFirstCallThatMatters) {
  struct {
    bool outgoing, ringing, talking;
    const char* shown;
  } cases[] = {
      {true, true, true, "T603"},  // the call being placed first
      {false, true, true, "index?accept=2"},
      {false, false, true, "T600"},
      {false, false, false, "<body>"},
  };
  for (const auto& c : cases) {
    fake_host host;
    if (c.outgoing) host.calls[0] = web_push_call{1, "sip:out@pbx", WebUri()};
    if (c.ringing) host.calls[1] = web_push_call{2, "sip:in@pbx", WebUri()};
    if (c.talking) host.calls[2] = web_push_call{3, "sip:talk@pbx", WebUri()};
    gui_web_push push(host);
    push.push_web_line_state();
    ASSERT_EQ(host.pushed.count(), 1) << c.shown;
    EXPECT_TRUE(host.pushed.front().contains(str(c.shown))) << host.pushed.front().c_str();
  }
}

TEST(web_push_component, NothingSentWhileOffOrUnheard) {
  for (bool enabled : {false, true}) {
    fake_host host;
    host.enabled = enabled;
    host.clients = !enabled;
    gui_web_push push(host);
    push.push_web_call_status("RING", "5", "sip:a@pbx", str(), str());
    push.push_web_line_state();
    EXPECT_TRUE(host.pushed.empty()) << enabled;
  }
}

}  // namespace
