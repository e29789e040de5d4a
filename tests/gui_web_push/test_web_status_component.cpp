// The status texts on a host of their own, without a GUI: the registration
// line of each state, the refusals, and the calls page.

#include <gtest/gtest.h>

#include "gui/web_push/web_status.h"

namespace {

class fake_status_host : public gui_web_status_host {
 public:
  unsigned mwi_count() override { return 1; }
  unsigned call_list_size(int type) override { return type == 1 ? 4 : type == 2 ? 2 : type == 3 ? 3 : 0; }
  unsigned tbook_count() override { return 5; }
  unsigned settings_url_count() override { return 2; }
  int settings_finished() override { return 1; }
  str contact_statistics() override { return str("Identity 1:\tMemory"); }
  list<str> call_state_names() override { return calls; }
  str presence_text() override { return str("presence"); }
  str state_name() override { return str("IDLE"); }
  str backlight_mode_name() override { return str(); }
  int backlight_level() override { return 0; }
  int contrast() override { return 0; }
  list<str> selection_lines() override { return list<str>(); }
  int led_count() override { return 0; }
  str led_mode_text(int) override { return str(); }
  str led_color_text(int) override { return str(); }
  web_status_identity identity(int index) override { return identities[index]; }
  int current_identity() override { return 1; }
  list<web_status_leg> call_legs() override { return legs; }
  str user_name(int index) override { return index == 0 ? str("alice") : str(); }
  str user_host(int) override { return str("pbx"); }
  str text(int id) override { return "T" + str(id, 0); }

  web_status_identity identities[gui_web_status::kIdentities];
  list<web_status_leg> legs;
  list<str> calls;
};

// The statistics report the figures as they stand, in their order.
TEST(web_status_component, MemoryStatisticsReportTheRealFigures) {
  fake_status_host host;
  gui_web_status status(host);
  host.calls = list<str>{str("connected"), str("holding")};
  EXPECT_EQ(status.memory_statistics(),
            str("gui.mwi: 1\r\ngui.dialed_records: 2\r\ngui.missed_records: 4\r\ngui.received_records: 3\r\n"
                "gui.tbook_records: 5\r\ngui.lines: 2  ( connected holding )\r\ngui.setting_urls: 2\r\n"
                "settings.finished: 1\r\n\r\nIdentity 1:\tMemory\r\npresence\r\n"));
}

TEST(web_status_component, RegistrationLineOfEachState) {
  struct {
    reg_state state;
    const char* status_text;
    const char* line;
  } cases[] = {
      {reg_state::registered, "", "alice@pbx: T172"},
      {reg_state::failed, "", "alice@pbx: <FONT COLOR=\"#D20000\">T169</FONT>"},
      {reg_state::registering, "", "alice@pbx: T171"},
      {reg_state::closed, "", "alice@pbx: T170"},
      {reg_state::empty, "", "alice@pbx: "},
      {reg_state::failed, "Forbidden", "alice@pbx: Forbidden"},  // the registrar's own text wins
  };
  for (const auto& c : cases) {
    fake_status_host host;
    gui_web_status status(host);
    host.identities[0].registration_state = c.state;
    host.identities[0].status_text = c.status_text;
    EXPECT_EQ(status.registrations_html(0), str(c.line)) << static_cast<int>(c.state) << " " << c.status_text;
  }
  fake_status_host host;
  gui_web_status status(host);
  // No user configured, or no such identity: no line.
  for (int index : {1, -1, gui_web_status::kIdentities}) EXPECT_EQ(status.registrations_html(index), str()) << index;
}

TEST(web_status_component, IdentitiesPageMarksTheActiveOneAndListsTheLegs) {
  fake_status_host host;
  gui_web_status status(host);
  host.identities[1].address = "sip:bob@pbx";
  host.identities[1].registration_state = reg_state::registered;
  host.legs.push_back(web_status_leg{true, "c1", 1, "connected", "\"Eve\" <sip:eve@pbx>"});
  host.legs.push_back(web_status_leg{false, "c2", 0, "ringing", str()});
  const str page = status.html_identities_dump();
  EXPECT_TRUE(page.contains(str("\n1\tn/a\tno\tempty\n"))) << page.c_str();
  EXPECT_TRUE(page.contains(str("\n2\tsip:bob@pbx\tyes\tregistered\n"))) << page.c_str();
  EXPECT_TRUE(page.contains(str("\nout\tc1\t2\tconnected\tsip:eve@pbx\n"))) << page.c_str();
  EXPECT_TRUE(page.contains(str("\nin\tc2\t1\tringing\tn/a\n"))) << page.c_str();
  EXPECT_TRUE(page.ends_with(str("\n</pre></body>")));
}


// The state page lists the pop-up message's title under TEXTS only while
// there is one.
TEST(web_status_component, StatePageShowsTheMessageTitleOnlyWhenSet) {
  fake_status_host host;
  gui_web_status status(host);
  EXPECT_FALSE(status.html_state_dump().contains(str("Ended"))) << status.html_state_dump().c_str();
  status.message_title = "Ended";
  EXPECT_TRUE(status.html_state_dump().contains(str("Ended"))) << status.html_state_dump().c_str();
}

}  // namespace
