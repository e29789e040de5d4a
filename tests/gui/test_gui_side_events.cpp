// Reports from outside the calls: registration challenges that need the
// user, the wait for the network time, and the channel query of the
// registrar.

#include "gui/base/status_message_id.h"
#include "gui_fixture.h"
#include "message_gui.h"
#include "settings/language.h"

namespace {

using SM = StatusMessageId;

// Swaps the fixture's GUI for a message_gui, which keeps the messages it is told to show so that
// the tests can read them.
class side_events : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    // The base SetUp has to run first, because the new object is built from its world and store.
    gui.reset(new message_gui(world->services(store.get())));
  }
  // The cast is unchecked and holds only because SetUp has put a message_gui into gui.
  message_gui& g() { return static_cast<message_gui&>(*gui); }
  // Runs a collecting pass before comparing, so the answer reflects the present state. Both
  // messages must match: (false, false) demands that neither is active.
  bool ntp_messages(bool waiting, bool unreachable) {
    gui->screens_component().collect_status_pass();
    return status_msg_is_active(SM::PhoneWaitsOnNtpServer) == waiting &&
           status_msg_is_active(SM::PhoneCannotReachNtpServer) == unreachable;
  }
};

}  // namespace

TEST_F(side_events, ChallengePromptsOnlyFromQuietScreens) {
  struct {
    gui_state state;
    const char* challenge_response;
    const char* identity;
    bool prompts;
  } cases[] = {
      {gui_state::idle, "on", "0", true},
      {gui_state::menu, "on", "2", true},
      {gui_state::settings, "on", "11", true},
      {gui_state::info, "on", "0", true},
      {gui_state::connected, "on", "0", false},
      {gui_state::ringing, "on", "0", false},
      {gui_state::idle, "off", "0", false},
      {gui_state::idle, "on", "12", false},
      {gui_state::idle, "on", "-1", false},
      {gui_state::idle, "on", "x", false},
  };
  for (const auto& c : cases) {
    // Clears all twelve realm slots, so a prompt left by an earlier row cannot be taken for one of
    // this row.
    for (int n = 1; n <= 12; ++n) set(aid::auth_tmp_realm, n, "");
    set(sid::challenge_response, c.challenge_response);
    gui->state_machine().state = c.state;
    gui->identities_component().if_challenge(str(c.identity), str("pbx.example.com"), str("alice"));
    int prompted = 0;
    // Slots count from 1, which leaves 0 free to mean that no slot received the realm.
    for (int n = 1; n <= 12; ++n)
      if (gui->setting(aid::auth_tmp_realm, n) == "pbx.example.com") prompted = n;
    EXPECT_EQ(prompted != 0, c.prompts) << gui_state_number(c.state) << " " << c.challenge_response << " "
                                        << c.identity;
    if (c.prompts) {
      // The identity arrives zero-based and its slot is one higher: "11" fills slot 12, while "12"
      // and "-1" fall outside.
      EXPECT_EQ(prompted, str(c.identity).to_int(0) + 1);
    }
  }
}

TEST_F(side_events, HasChannelByCallId) {
  ASSERT_TRUE(gui->calls_component().allocate_channel(5, false, -1, "<sip:300@pbx>", "", 1).valid());
  EXPECT_TRUE(gui->has_channel(str("5")));
  EXPECT_FALSE(gui->has_channel(str("6")));
  EXPECT_FALSE(gui->has_channel(str("")));
  // The whole text must be the call id; ending in a known id is not enough.
  EXPECT_FALSE(gui->has_channel(str("moh:5")));
}

TEST_F(side_events, TimeArrivingBeforeTheWaitEndsShowsNothing) {
  gui->identities_component().InterfaceWaitingOnNtp();
  EXPECT_TRUE(ntp_messages(true, false));
  // One second short of the two-minute wait; the next test goes one second past it.
  advance(119000);
  gui->identities_component().ntp_time_arrived();
  advance(5000);
  EXPECT_TRUE(g().messages.empty());
  EXPECT_TRUE(ntp_messages(false, false));
}

TEST_F(side_events, TimeMissingAfterTheWaitShowsItUntilItComes) {
  gui->identities_component().InterfaceWaitingOnNtp();
  advance(121000);
  // Each recorded message reads as its two texts and its duration in milliseconds, separated by
  // bars.
  EXPECT_EQ(str::join(g().messages, ","), get_text(976) + "|" + get_text(1184) + "|15000");
  EXPECT_TRUE(ntp_messages(false, true));
  advance(600000);
  EXPECT_EQ(g().messages.count(), 1);  // one message, no repeat
  EXPECT_TRUE(ntp_messages(false, true));
  gui->identities_component().ntp_time_arrived();
  EXPECT_TRUE(ntp_messages(false, false));
}
