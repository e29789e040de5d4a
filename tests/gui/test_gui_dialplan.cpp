// The template dial plan: rewrites, completion, the auto-dial timer, fixed
// identities and the secondary dial tone.

#include "gui_fixture.h"

namespace {

class dialplan : public gui_test {
 protected:
  void add(int slot, const char* match, const char* timeout, const char* rewrite = "", int identity = -1) {
    dialplan_template& t = gui->dialing_component().dialplan[slot];
    t.match = match;
    t.timeout = timeout;
    t.rewrite = rewrite;
    t.identity = identity;
  }
  // The result of typing `typed` whole; the timer in seconds (-1 stopped).
  str eval(const char* typed, bool& send_now, int& timer_s, str* identity = nullptr) {
    send_now = false;
    str fixed;
    str result = gui->dialing_component().evaluate_dialplan(typed, send_now, fixed);
    timer_s =
        gui->dialing_component().auto_dial_timer.armed() ? gui->dialing_component().auto_dial_timer.delay() / 1000 : -1;
    if (identity != nullptr) *identity = fixed;
    return result;
  }
};

}  // namespace

TEST_F(dialplan, SingleTemplateTable) {
  struct {
    const char* match;
    const char* timeout;
    const char* rewrite;
    const char* typed;
    const char* result;
    bool send_now;
    int timer_s;  // -1: stopped
  } cases[] = {
      {"112", "0", "", "112", "112", true, -1},
      {"112", "0", "", "11", "11", false, -1},
      {"0.........", "3", "", "0301234567", "0301234567", false, 3},
      {"0..........", "3", "", "0301234567", "0301234567", false, -1},
      {"0*", "3", "", "0301234567", "0301234567", false, 3},
      {"0*", "3", "", "0", "0", false, -1},
      {"123#", "0", "", "123#", "123", true, -1},
      {"[1-9]..", "2", "", "512", "512", false, 2},
      {"[1-9]..", "2", "", "012", "012", false, -1},
      {"0[1-9]...", "2", "", "00123", "00123", false, -1},
      {"1..", "0", "9..", "123", "923", true, -1},
      {"1....", "3", "999..", "12345", "99945", false, 3},
      {"1....", "3", "0.", "12345", "02", false, 3},
      {"1.", "0", "abcd", "12", "abcd", true, -1},
      {"\\*1.", "0", "", "*12", "*12", true, -1},
      // A timeout that is no number completes at once.
      {"5.", "soon", "", "55", "55", true, -1},
  };
  for (const auto& c : cases) {
    gui->dialing_component().auto_dial_timer.stop();
    add(0, c.match, c.timeout, c.rewrite);
    bool send_now;
    int timer_s;
    EXPECT_EQ(eval(c.typed, send_now, timer_s), c.result) << c.match << " / " << c.typed;
    EXPECT_EQ(send_now, c.send_now) << c.match << " / " << c.typed;
    EXPECT_EQ(timer_s, c.timer_s) << c.match << " / " << c.typed;
  }
}

TEST_F(dialplan, SecondaryDialToneRestartsTheEntry) {
  add(0, "9,*", "3");
  gui->edit_component().edit_buffer = "9";
  bool send_now;
  int timer_s;
  EXPECT_EQ(eval("9", send_now, timer_s), "");
  EXPECT_TRUE(gui->dialing_component().second_dialtone_active);
  EXPECT_EQ(gui->edit_component().edit_buffer, "");
  EXPECT_FALSE(send_now);
  // Behind the tone the template reads as "*".
  EXPECT_EQ(eval("1", send_now, timer_s), "1");
  EXPECT_EQ(timer_s, 3);
  EXPECT_EQ(eval("123", send_now, timer_s), "123");
  EXPECT_EQ(timer_s, 3);
  EXPECT_FALSE(send_now);
}

TEST_F(dialplan, LaterTemplateFixesTheIdentity) {
  gui->identities_component().identities[1].address = "sip:200@pbx.example.com";
  add(0, "9.", "0");
  add(1, "1.", "4", "", 2);
  bool send_now;
  int timer_s;
  str identity;
  EXPECT_EQ(eval("12", send_now, timer_s, &identity), "12");
  EXPECT_EQ(timer_s, 4);
  EXPECT_FALSE(send_now);
  EXPECT_EQ(identity, "sip:200@pbx.example.com");
  // No match clears it.
  EXPECT_EQ(eval("55", send_now, timer_s, &identity), "55");
  EXPECT_EQ(identity, "");
}

TEST_F(dialplan, NoMatchFollowsAutoDial) {
  bool send_now;
  int timer_s;
  // An empty table is no match: the auto_dial setting decides.
  set(sid::auto_dial, "5");
  EXPECT_EQ(eval("0301", send_now, timer_s), "0301");
  EXPECT_EQ(timer_s, 5);
  set(sid::auto_dial, "off");
  EXPECT_EQ(eval("0301", send_now, timer_s), "0301");
  EXPECT_EQ(timer_s, -1);
  // A template with a rewrite but no match ends the table there.
  add(0, "", "0", "9");
  add(1, "0..", "0");
  EXPECT_EQ(eval("012", send_now, timer_s), "012");
  EXPECT_FALSE(send_now);
}

TEST_F(dialplan, MalformedTemplatesStayBounded) {
  bool send_now;
  int timer_s;
  // A range cut short reads the missing characters as NUL.
  add(0, "[1", "0");
  EXPECT_EQ(eval("1", send_now, timer_s), "1");
  // A rewrite tail behind a range repeats no more than the rewrite allows.
  add(0, "[1-9]", "0", "abc");
  EXPECT_EQ(eval("5", send_now, timer_s).length() <= 3, true);
  // A huge timeout is cut to 14 days.
  add(0, "7.", "99999999");
  eval("77", send_now, timer_s);
  EXPECT_EQ(timer_s, 1209600);
  EXPECT_TRUE(logged("is too long for a callback"));
}
