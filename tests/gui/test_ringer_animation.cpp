// The bell of the Ringing screen and the blinking mark of a recorded call,
// as the display shows them.

#include <algorithm>

#include "gui_fixture.h"
#include "settings/language.h"

namespace {

// The tests put a channel into the calls component with add(), set state_machine().state by hand
// and call the enter, display and leave methods themselves, so no real state change draws in
// between. Time passes only through advance(), which lets the animation timer run.
class ringer_animation : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    gui->display_component().init_softkey_labels();
    set(sid::display_method, "display_name");
  }
  gui_calls::channel_iterator add(int id, line_status::call_state_e s) {
    gui_calls::channel_iterator c = gui->calls_component().allocate_channel(
        id, false, -1, "\"Bob\" <sip:300@pbx.example.com>", "sip:100@pbx.example.com", 1);
    c->remote = "\"Bob\" <sip:300@pbx.example.com>";
    c->set_call_state(s);
    return c;
  }
  ::testing::AssertionResult bell_is(const char* name) {
    return frame_matches_pbm(gui->display_component().canvas.frame, picture_path(name).c_str(), 23, 17);
  }
};

}  // namespace

// ringer_frame names the picture to be drawn next, not the one on the display. The first drawing
// shows picture 0 and leaves 1. Two periods of 500 ms then draw 1 and 2 and leave 3.
TEST_F(ringer_animation, BellFramesTurnEveryHalfSecond) {
  add(2, line_status::ringing);
  gui->state_machine().state = gui_state::ringing;
  gui->calls_component().enter_on_ringing();
  EXPECT_EQ(gui->display_component().ringer_frame, 0);
  gui->calls_component().display_on_ringing();
  EXPECT_TRUE(bell_is("ringer_bell_0"));
  EXPECT_EQ(gui->display_component().ringer_frame, 1);
  advance(1000);
  EXPECT_EQ(gui->display_component().ringer_frame, 3);
  // The third tick draws picture 3 and wraps the counter to 0, so a full turn is four pictures.
  advance(500);
  EXPECT_TRUE(bell_is("ringer_bell_3"));
  EXPECT_EQ(gui->display_component().ringer_frame, 0);
  // The title stays while the bell turns.
  advance(500);
  EXPECT_TRUE(screen_is("ringing"));
  // Leaving stops the animation.
  gui->calls_component().leave_ringing();
  // With the canvas emptied, a late tick would show up as the bell's knob. The counter still has
  // the 1 left by the last tick; two more ticks would have made it 3.
  gui->display_component().canvas.Clear();
  advance(1000);
  EXPECT_EQ(gui->display_component().ringer_frame, 1);
  EXPECT_FALSE(gui->display_component().canvas.GetPixel(62, 18));  // the bell's knob
}

TEST_F(ringer_animation, NoBellWithTheAnimationOff) {
  set(sid::ringer_animation, "off");
  add(2, line_status::ringing);
  gui->state_machine().state = gui_state::ringing;
  // Starting from 2 makes any movement visible: one drawing and two ticks would step it through 3
  // and 0 to 1.
  gui->display_component().ringer_frame = 2;
  gui->calls_component().enter_on_ringing();
  gui->calls_component().display_on_ringing();
  EXPECT_FALSE(gui->display_component().canvas.GetPixel(62, 18));
  uint32_t before[Canvas::kWords];
  // The whole frame is kept, so the comparison after two periods covers everything on the canvas
  // and not just the bell.
  std::copy(gui->display_component().canvas.frame, gui->display_component().canvas.frame + Canvas::kWords, before);
  // The timer still runs, and only flushes.
  EXPECT_TRUE(gui->calls_component().ringer_animation_timer.running());
  advance(1000);
  EXPECT_EQ(gui->display_component().ringer_frame, 2);
  EXPECT_TRUE(std::equal(before, before + Canvas::kWords, gui->display_component().canvas.frame));
}

TEST_F(ringer_animation, RecordedCallBlinks) {
  gui_calls::channel_iterator call = add(3, line_status::connected);
  call->recording = 1;
  gui->state_machine().state = gui_state::connected;
  struct {
    bool shown;
  } flushes[] = {{true}, {false}, {true}, {false}};
  for (const auto& f : flushes) {
    // Without this the mark drawn by one flush would still be there when the next one is expected
    // to leave it out.
    gui->display_component().canvas.Clear();
    // Flushing itself adds the mark and moves the blink on; no time passes in this loop.
    gui->display_component().canvas.Flush(*gui, false);
    if (f.shown)
      EXPECT_TRUE(
          frame_matches_pbm(gui->display_component().canvas.frame, picture_path("recording_dot").c_str(), 70, 40));
    else
      EXPECT_FALSE(gui->display_component().canvas.GetPixel(74, 44));
  }
  // An unrecorded call shows no mark, nor does another screen.
  call->recording = 0;
  // The loop ended on a flush without the mark, so a recorded call would show it on the next one.
  // Its absence here comes from the recording flag.
  gui->display_component().canvas.Clear();
  gui->display_component().canvas.Flush(*gui, false);
  EXPECT_FALSE(gui->display_component().canvas.GetPixel(74, 44));
  EXPECT_EQ(gui->display_component().recording_dot_count, 0);
  call->recording = 1;
  gui->state_machine().state = gui_state::holding;
  gui->display_component().canvas.Flush(*gui, false);
  EXPECT_FALSE(gui->display_component().canvas.GetPixel(74, 44));
}

TEST_F(ringer_animation, ForwardedCallNamesWhoItIsFor) {
  set(sid::ringer_animation, "off");
  gui_calls::channel_iterator call = add(4, line_status::ringing);
  call->set_diversion(1);
  gui->state_machine().state = gui_state::ringing;
  const str key = lang_key_of(1191);
  // Read before set_text() replaces it, because the last line puts it back.
  const str saved = get_text_by_key(nullptr, key);
  set_text(list<str>{key, "forwarded"});
  const str call_for = gui->phonebook_component().call_for_text(*call);
  ASSERT_FALSE(call_for.empty());
  gui->calls_component().display_on_ringing();
  bool found = false;
  for (const str& item : gui->display_component().canvas.screen_texts)
    found = found || item.contains(str("Bob > ") + call_for, true);
  EXPECT_TRUE(found);
  // Without a forwarding the caller stands alone.
  call->set_diversion(0);
  gui->calls_component().display_on_ringing();
  // This fails if texts of the first drawing are still listed, so each drawing has to start
  // screen_texts afresh.
  for (const str& item : gui->display_component().canvas.screen_texts)
    EXPECT_FALSE(item.contains(str(" > "), true)) << item.c_str();
  set_text(list<str>{key, saved});
}
