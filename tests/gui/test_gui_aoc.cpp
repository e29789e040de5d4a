// The charge of a call as the network reports it: with the call, in a
// message once the call has ended, and held back while a menu is open.

#include "gui_fixture.h"
#include "message_gui.h"
#include "settings/language.h"

namespace {

class charge : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    gui.reset(new message_gui(world->services(store.get())));
    set(sid::aoc_amount_display, "on");
  }
  message_gui& g() { return static_cast<message_gui&>(*gui); }
  void report(const char* id, const char* currency, const char* amount) {
    var_set params;
    params.texts.insert(str("GuiId"), str(id));
    params.texts.insert(str("currency"), str(currency));
    params.texts.insert(str("charge"), str(amount));
    gui->call_features_component().if_aoc(params);
  }
  gui_calls::channel_iterator call(int id, line_status::call_state_e s) {
    auto c = gui->calls_component().allocate_channel(id, false, -1, "<sip:300@pbx.example.com>", "", 1);
    c->set_call_state(s);
    return c;
  }
  int charge_timers() {
    int n = 0;
    for (auto it = gui->links().timers.timers().begin(); it.valid(); ++it)
      if (it->key.left(3) == "AOC") ++n;
    return n;
  }
  str message(const char* text) { return get_text(159) + "|" + text + "|5000"; }
};

}  // namespace

TEST_F(charge, ShownWithTheCallOrInAMessage) {
  auto c = call(3, line_status::connected);
  gui->state_machine().state = gui_state::connected;
  report("3", "EUR", "1.20");
  EXPECT_EQ(c->charge_text, " EUR 1.20");
  EXPECT_TRUE(g().messages.empty());

  // After the call, in Idle: a message; a call that is gone stores nothing.
  gui->state_machine().state = gui_state::idle;
  report("4", "EUR", "2.00");
  report("3", "EUR", " ");
  EXPECT_EQ(c->charge_text, " EUR 1.20");
  EXPECT_EQ(str::join(g().messages, str(",")), message("EUR 2.00") + "," + message("EUR  "));

  // Turned off (the default), the charge is neither kept nor shown.
  set(sid::aoc_amount_display, "OFF");
  g().messages.clear();
  report("3", "EUR", "9.99");
  gui->state_machine().state = gui_state::connected;
  report("3", "EUR", "9.99");
  EXPECT_EQ(c->charge_text, " EUR 1.20");
  EXPECT_TRUE(g().messages.empty());
}

TEST_F(charge, AReportDuringAMenuWaitsAndIsShownOnce) {
  gui->state_machine().state = gui_state::settings;
  report("5", "USD", "0.50");
  EXPECT_EQ(charge_timers(), 1);
  advance(5000);
  EXPECT_TRUE(g().messages.empty());
  gui->state_machine().state = gui_state::idle;
  advance(1000);
  EXPECT_EQ(str::join(g().messages, str(",")), message("USD 0.50"));
  // The waiting timer has ended: no further pop-ups.
  advance(10000);
  EXPECT_EQ(g().messages.count(), 1);
  EXPECT_EQ(charge_timers(), 0);
}

TEST_F(charge, EveryWaitingReportEnds) {
  gui->state_machine().state = gui_state::settings;
  report("5", "USD", "0.50");
  report("5", "USD", "0.70");
  EXPECT_EQ(charge_timers(), 2);
  gui->state_machine().state = gui_state::idle;
  advance(3000);
  int shown = g().messages.count();
  EXPECT_GE(shown, 1);
  advance(10000);
  EXPECT_EQ(g().messages.count(), shown);
  EXPECT_EQ(charge_timers(), 0);
}

TEST_F(charge, ADirectReportEndsTheWaitingOne) {
  auto c = call(6, line_status::connected);
  gui->state_machine().state = gui_state::settings;
  report("6", "EUR", "0.10");
  gui->state_machine().state = gui_state::connected;
  report("6", "EUR", "0.20");
  EXPECT_EQ(charge_timers(), 0);
  EXPECT_EQ(c->charge_text, " EUR 0.20");
  advance(5000);
  EXPECT_EQ(c->charge_text, " EUR 0.20");
}
