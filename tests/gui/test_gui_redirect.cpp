// What happens to a call the user does not take: refused or forwarded by
// the forwarding settings, and the transfer service's refusals.

#include "gui_fixture.h"

namespace {

class redirect : public gui_test {
 protected:
  void registered() { gui->identities_component().identities[0].registration_state = reg_state::registered; }
};

}  // namespace

TEST_F(redirect, ForwardingSettingsDecide) {
  struct {
    const char* what;
    std::initializer_list<std::pair<sid::setting_name, const char*>> scalars;
    const char* own_target;  // redirect_identity_allways of identity 1
    const char* managed_all;
    const char* reason;
    bool redirected;
  } cases[] = {
      {"nothing on", {{sid::redirect_number, "500"}}, "", "off", "unconditional", false},
      {"always", {{sid::redirect_allways, "on"}, {sid::redirect_number, "500"}}, "", "off", "unconditional", true},
      {"always without a number", {{sid::redirect_allways, "on"}}, "", "off", "unconditional", false},
      {"the server forwards", {{sid::redirect_allways, "on"}, {sid::redirect_number, "500"}}, "", "on",
       "unconditional", false},
      {"the identity's own target", {}, "700", "on", "unconditional", true},
      {"busy picks the busy number", {{sid::redirect_on_busy, "on"}, {sid::redirect_busy_number, "600"}}, "", "off",
       "user-busy", true},
      {"no answer picks the time number",
       {{sid::redirect_allways, "on"}, {sid::redirect_time_number, "800"}}, "", "off", "no-answer", true},
      {"back to the own line", {{sid::redirect_allways, "on"}, {sid::redirect_number, "sip:100@pbx"}}, "", "off",
       "unconditional", false},
      {"deflection disabled",
       {{sid::redirect_allways, "on"}, {sid::redirect_number, "500"}, {sid::disable_deflection, "on"}}, "", "off",
       "unconditional", false},
  };
  for (const auto& c : cases) {
    store->reset_to_defaults(str());
    for (const auto& s : c.scalars) set(s.first, s.second);
    set(aid::redirect_identity_allways, 1, c.own_target);
    set(aid::using_server_managed_fwd_all, 1, c.managed_all);
    EXPECT_EQ(gui->call_features_component().redirect_call("7", c.reason, "sip:100@pbx", 1), c.redirected) << c.what;
    // A call that is not forwarded is refused.
    EXPECT_EQ(gui->call_features_component().deny_call("7", c.reason, "sip:100@pbx", 1, false), !c.redirected)
        << c.what;
  }
}

TEST_F(redirect, DoNotDisturbWinsAndNeedsARegisteredIdentity) {
  set(sid::redirect_allways, "on");
  set(sid::redirect_number, "500");
  set(aid::dnd_mode, 1, "on");
  EXPECT_FALSE(gui->call_features_component().dnd_allowed(1));  // not registered yet
  registered();
  EXPECT_TRUE(gui->call_features_component().dnd_allowed(1));
  EXPECT_TRUE(gui->call_features_component().deny_call("7", "unconditional", "sip:100@pbx", 1, false));
  set(sid::no_dnd, "on");
  EXPECT_FALSE(gui->call_features_component().dnd_allowed(1));
  EXPECT_FALSE(gui->call_features_component().deny_call("7", "unconditional", "sip:100@pbx", 1, false));
}

TEST_F(redirect, DndKeyTurnsEveryIdentityByTheCurrentOne) {
  registered();
  set(aid::dnd_mode, 2, "on");
  gui->call_features_component().toggle_dnd(-1);
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(store->get_array_value(aid::dnd_mode, n), "on") << n;
  gui->call_features_component().toggle_dnd(-1);
  EXPECT_EQ(store->get_array_value(aid::dnd_mode, 2), "off");
}

TEST_F(redirect, TransferServiceRefusals) {
  gui_calls::channel_iterator a =
      gui->calls_component().allocate_channel(1, false, -1, "sip:200@pbx", "sip:100@pbx", 1);
  a->set_call_state(line_status::connected);
  EXPECT_EQ(gui->call_features_component().InterfaceTransfer("9", "300", true, false), 2);
  EXPECT_EQ(gui->call_features_component().InterfaceTransfer("1", "", true, false), 1);
  set(sid::disable_blind_transfer, "on");
  EXPECT_EQ(gui->call_features_component().InterfaceTransfer("1", "300", true, false), 4);
  a->set_call_state(line_status::ringing);
  set(sid::disable_deflection, "on");
  EXPECT_EQ(gui->call_features_component().InterfaceTransfer("1", "300", true, false), 4);
  EXPECT_EQ(a->call_state, line_status::ringing);
}
