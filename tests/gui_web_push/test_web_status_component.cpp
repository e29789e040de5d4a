// The status texts on a GUI's real components: the statistics' figures,
// the registration line of each state, the refusals, and the calls page.

#include <gtest/gtest.h>

#include "contacts/call_lists.h"
#include "contacts/mwi.h"
#include "core/encode.h"
#include "gui_web_push/calls_fixture.h"
#include "gui/web_push/web_status.h"
#include "models/presence.h"
#include "settings/language.h"

namespace {

class web_status_component : public gui_calls_test {
 protected:
  void SetUp() override {
    gui_calls_test::SetUp();
    set(aid::user_name, 1, "alice");
    set(aid::user_host, 1, "pbx");
  }
  gui_web_status& status() { return gui->web_status_component(); }
  connection& add_leg(int id, bool outgoing, int identity) {
    connection& leg = gui_calls_test::add_leg(id);
    leg.outgoing = outgoing ? 1 : 0;
    leg.identity = identity;
    return leg;
  }
  static void add_entries(CallLists& lists, int type, int n) {
    for (int i = 0; i < n; ++i)
      lists.AddEntry(type, ContactId(), str("sip:alice@pbx"), "sip:" + str(type * 10 + i, 0) + "@pbx", str());
  }
};

// The statistics report the figures as they stand, in their order.
TEST_F(web_status_component, MemoryStatisticsReportTheRealFigures) {
  gui->identities_component().identities[0].address = "sip:alice@pbx";  // the lists record the identity's calls
  world->mwi.AddMessage(0, str("sip:vm@pbx"), str("hello"));
  add_entries(gui->call_lists, 1, 4);
  add_entries(gui->call_lists, 2, 2);
  add_entries(gui->call_lists, 3, 3);
  world->provisioning.queue.push_back(WebUri(str("http://prov.example/a.xml"), true, true));
  world->provisioning.queue.push_back(WebUri(str("http://prov.example/b.xml"), true, true));
  store->finished = 1;
  add_call(1, line_status::connected, "sip:a@pbx");
  add_call(2, line_status::holding, "sip:b@pbx");
  const web_status_extras extras{5, str("Identity 1:\tMemory")};
  EXPECT_EQ(status().memory_statistics(extras),
            str("gui.mwi: 1\r\ngui.dialed_records: 2\r\ngui.missed_records: 4\r\ngui.received_records: 3\r\n"
                "gui.tbook_records: 5\r\ngui.lines: 2  ( connected holding )\r\ngui.setting_urls: 2\r\n"
                "settings.finished: 1\r\n\r\nIdentity 1:\tMemory\r\n") +
                world->presence.ToString() + "\r\n");
}

TEST_F(web_status_component, RegistrationLineOfEachState) {
  struct {
    reg_state state;
    const char* status_text;
    int text;  // 0: none
  } cases[] = {
      {reg_state::registered, "", 172},
      {reg_state::failed, "", 169},
      {reg_state::registering, "", 171},
      {reg_state::closed, "", 170},
      {reg_state::empty, "", 0},
      {reg_state::failed, "Forbidden", -1},  // the registrar's own text wins
  };
  for (const auto& c : cases) {
    gui->identities_component().identities[0].registration_state = c.state;
    gui->identities_component().identities[0].status_text = c.status_text;
    str line = "alice@pbx: ";
    if (c.text == -1) line += c.status_text;
    else if (c.state == reg_state::failed) line += "<FONT COLOR=\"#D20000\">" + html_escape(get_text(169), false) + "</FONT>";
    else if (c.text > 0) line += html_escape(get_text(c.text), false);
    EXPECT_EQ(status().registrations_html(0), line) << static_cast<int>(c.state) << " " << c.status_text;
  }
  // No user configured, or no such identity: no line.
  for (int index : {1, -1, gui_web_status::kIdentities}) EXPECT_EQ(status().registrations_html(index), str()) << index;
}

TEST_F(web_status_component, IdentitiesPageMarksTheActiveOneAndListsTheLegs) {
  set(sid::outgoing_identity, "2");
  gui->identities_component().identities[1].address = "sip:bob@pbx";
  gui->identities_component().identities[1].registration_state = reg_state::registered;
  add_call(1, line_status::connected, "\"Eve\" <sip:eve@pbx>");
  add_call(2, line_status::ringing, "");
  add_call(3, line_status::calling, "sip:nolegs@pbx");  // no SIP leg: not listed
  add_leg(1, true, 1);
  add_leg(2, false, 0);
  const str page = status().html_identities_dump();
  EXPECT_TRUE(page.contains(str("\n1\tn/a\tno\tempty\n"))) << page.c_str();
  EXPECT_TRUE(page.contains(str("\n2\tsip:bob@pbx\tyes\tregistered\n"))) << page.c_str();
  EXPECT_TRUE(page.contains(str("\nout\t1\t2\tconnected\tsip:eve@pbx\n"))) << page.c_str();
  EXPECT_TRUE(page.contains(str("\nin\t2\t1\tringing\tn/a\n"))) << page.c_str();
  EXPECT_FALSE(page.contains(str("nolegs"))) << page.c_str();
  EXPECT_TRUE(page.ends_with(str("\n</pre></body>")));
}

// The state page lists the pop-up message's title under TEXTS only while
// there is one, and the LEDs and contrast it is handed.
TEST_F(web_status_component, StatePageShowsTheMessageTitleOnlyWhenSet) {
  web_state_extras extras;
  extras.contrast = 7;
  extras.led_modes = list<str>{str("off"), str("fast")};
  extras.led_colors = list<str>{str("green"), str("red")};
  EXPECT_FALSE(status().html_state_dump(extras).contains(str("Ended"))) << status().html_state_dump(extras).c_str();
  status().message_title = "Ended";
  const str page = status().html_state_dump(extras);
  EXPECT_TRUE(page.contains(str("Ended"))) << page.c_str();
  EXPECT_TRUE(page.contains(str("CONTRAST") + str(" ")) && page.contains(str("\n   7\n"))) << page.c_str();
  EXPECT_TRUE(page.contains(str("\n0\toff\tgreen\tp\n1\tfast\tred\tp\n"))) << page.c_str();
}

}  // namespace
