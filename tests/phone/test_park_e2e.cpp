// Parking a call, with the phone object, the real lid and a sipp callee on
// 127.0.0.1: the talking call is held (a=sendonly) and transferred to the
// orbit by REFER; when the callee reports the orbit answered, the call ends
// and the park is over on the phone. The orbit key parks the same way.

#include <functional>
#include <string>
#include <vector>

#include "sip_e2e_fixture.h"

namespace {

class park_e2e : public sip_e2e {
 protected:
  void TearDown() override {
    callee_.stop();
    sip_e2e::TearDown();
  }
  // A talking call to the callee is parked by `park` (given the call's id).
  void talking_call_is_parked(const std::function<void(gui_object&, int)>& park);
  peer_process callee_;
};

}  // namespace

TEST_F(park_e2e, TalkingCallIsHeldAndReferredToTheOrbit) {
  talking_call_is_parked([](gui_object& gui, int id) {
    gui.call_features_component().park_channel_to(gui.calls_component().find_channel_by_id(id), str("700"));
  });
}

TEST_F(park_e2e, OrbitKeyParksTheTalkingCall) {
  talking_call_is_parked([](gui_object& gui, int) {
    // P2 becomes the orbit key just before the press: the test's server
    // reports a ringing call to every watch, which would make the press a
    // pickup of the orbit. The call itself is on P1.
    gui.store()->set_array_value(aid::fkey, 1, str("orbit 700"), true);
    gui.fkey_actions_component().handle_fkey(str("P2"), true);
    gui.fkey_actions_component().handle_fkey(str("P2"), false);
  });
}

void park_e2e::talking_call_is_parked(const std::function<void(gui_object&, int)>& park) {
  if (!have("sipp")) GTEST_SKIP() << "no sipp";
  if (access(lid_program().c_str(), X_OK) != 0) GTEST_SKIP() << "lid is not built: " << lid_program();

  const int id = call_callee(callee_, scenario("park_callee.xml"));
  ASSERT_GE(id, 0);
  gui_object& gui = the_phone->gui;

  park(gui, id);
  EXPECT_EQ(gui.calls_component().marks.park_pending, 1);
  EXPECT_EQ(gui.keys_component().ignore_park_key, 1);

  ASSERT_TRUE(spin([&] { return callee_.wait_exit(10); }, 30000)) << diagnostics();
  EXPECT_EQ(sipp_total(callee_.read("stdout"), "Successful call"), 1) << diagnostics();
  std::string hold, refer;
  for (const std::string& m : sent()) {
    if (m.compare(0, 7, "INVITE ") == 0 && m.find("a=sendonly") != std::string::npos) hold = m;
    if (m.compare(0, 6, "REFER ") == 0) refer = m;
  }
  EXPECT_FALSE(hold.empty()) << diagnostics();
  // The orbit URI carries ";user=phone": always in angle brackets.
  EXPECT_NE(refer.find("Refer-To: <sip:700@127.0.0.1"), std::string::npos) << refer;
  // The parked call is over on the phone, and so are the park and its
  // park-key lock.
  auto over = [&] {
    gui_calls::channel_iterator c = gui.calls_component().find_channel_by_id(id);
    return (!c.valid() || c->call_state == line_status::closed) && gui.calls_component().marks.park_pending == 0;
  };
  EXPECT_TRUE(spin(over, 10000)) << gui_state_number(gui.state_machine().state) << " "
                                 << gui.calls_component().marks.park_pending << " "
                                 << (gui.calls_component().find_channel_by_id(id).valid()
                                         ? gui.calls_component().find_channel_by_id(id)->call_state
                                         : -1);
  EXPECT_EQ(gui.keys_component().ignore_park_key, 0);
}
