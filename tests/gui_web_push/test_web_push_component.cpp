// The pushed call view on a GUI's calls: which call a new client is shown
// first, and nothing sent while pushing is off or nobody listens.

#include <gtest/gtest.h>

#include "core/list.h"
#include "gui_web_push/calls_fixture.h"
#include "gui/web_push/web_push.h"

namespace {

// The web server's side: whether someone listens, and what was pushed.
class push_host : public quiet_gui_host {
 public:
  bool has_web_push_clients() override { return clients; }
  void push_web_status(const str& fragment) override { pushed.push_back(fragment); }

  bool clients = true;
  list<str> pushed;
};

class push_settings : public gui_settings_view {
 public:
  bool setting_bool(int id, int) override { return id == sid::with_flash && enabled; }

  bool enabled = true;
};

// The pushed view on a GUI's real calls and call lists.
class web_push_component : public gui_calls_test {
 protected:
  push_host host;
  push_settings view;
};

TEST_F(web_push_component, NewClientSeesTheFirstCallThatMatters) {
  struct {
    bool outgoing, ringing, talking;
    const char* shown;
  } cases[] = {
      {true, true, true, "index?hangup=sip%3aout%40pbx"},  // the call being placed first
      {false, true, true, "index?accept=2"},
      {false, false, true, "index?hangup=sip%3atalk%40pbx"},
      {false, false, false, "<body>"},
  };
  for (const auto& c : cases) {
    gui->calls_component().channels.clear();
    host.pushed.clear();
    if (c.outgoing) add_call(1, line_status::calling, "sip:out@pbx");
    if (c.ringing) add_call(2, line_status::ringing, "sip:in@pbx");
    if (c.talking) add_call(3, line_status::connected, "sip:talk@pbx");
    gui_web_push push(view, host, gui->calls_component(), gui->call_list_screen());
    push.push_web_line_state();
    ASSERT_EQ(host.pushed.count(), 1) << c.shown;
    EXPECT_TRUE(host.pushed.front().contains(str(c.shown))) << host.pushed.front().c_str();
  }
}

TEST_F(web_push_component, NothingSentWhileOffOrUnheard) {
  for (bool enabled : {false, true}) {
    view.enabled = enabled;
    host.clients = !enabled;
    gui_web_push push(view, host, gui->calls_component(), gui->call_list_screen());
    push.push_web_call_status("RING", "5", "sip:a@pbx", str(), str());
    push.push_web_line_state();
    EXPECT_TRUE(host.pushed.empty()) << enabled;
  }
}

}  // namespace
