// The XML idle screen: fetched for the active identity, asked again after
// a failure only when a growing pause has passed, and drawn from its
// screen description.

#include "core/url_fetch.h"
#include "gui_fixture.h"

namespace {

list<str>& requests() {
  static list<str> r;
  return r;
}

void recording_fetcher(const WebUri& uri, fetch_callback, const str& tag, int) {
  requests().push_back(uri.ToString() + " " + tag);
}

fetch_callback& kept_answer() {
  static fetch_callback answer;
  return answer;
}

void keeping_fetcher(const WebUri&, fetch_callback callback, const str&, int) { kept_answer() = callback; }

const char kUrl[] = "http://127.0.0.1:9/idle.xml";

class idle_xml : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    requests().clear();
    world->fetches.whole = recording_fetcher;
    gui->state_machine().goto_state(gui_state::idle);
    set(sid::active_line, "1");
    set(aid::user_xml_screen_url, 1, kUrl);
    set(aid::user_idle_text, 1, "Front desk");
    gui->identities_component().set_identity_display_text(0, kUrl);
  }
  void redraw() {
    gui->screens_component().draw_idle_screen(true);
    advance(10);
  }
  void answer(int code, const str& body = str()) {
    gui->screens_component().idle_screen_fetched(WebUri(kUrl), "0", code, body);
  }
  bool pixel(int x, int y) { return gui->display_component().canvas.GetPixel(x, y); }
};

TEST_F(idle_xml, AnAnswerAfterTheGuiIsGoneIsDropped) {
  world->fetches.whole = keeping_fetcher;
  redraw();
  ASSERT_TRUE(kept_answer() != nullptr);
  gui.reset();
  kept_answer()(WebUri(kUrl), "0", 200, "<screen_description/>");
  kept_answer() = nullptr;
}

TEST_F(idle_xml, AFailingAddressIsAskedAgainOnlyAfterAGrowingPause) {
  redraw();
  ASSERT_EQ(requests().count(), 1);
  EXPECT_EQ(requests().front(), str(kUrl) + " 0");
  redraw();
  EXPECT_EQ(requests().count(), 1);  // one request at a time
  answer(500);
  struct {
    int wait_ms;
    int requests;
  } steps[] = {{4900, 1}, {200, 2}};
  for (const auto& s : steps) {
    advance(s.wait_ms);
    redraw();
    EXPECT_EQ(requests().count(), s.requests) << s.wait_ms;
  }
  answer(404);
  advance(9800);
  redraw();
  EXPECT_EQ(requests().count(), 2);
  advance(400);  // the pause doubled; its timer brings the redraw
  EXPECT_EQ(requests().count(), 3);

  // A new address is asked at once, and an answer ends the pauses.
  answer(503);
  gui->identities_component().set_identity_display_text(0, str(kUrl) + "?2");
  redraw();
  EXPECT_EQ(requests().count(), 4);
  answer(200, "<screen_description><Line><Account><LocationX>2</LocationX><LocationY>20</LocationY>"
              "</Account></Line><SoftKeys>off</SoftKeys></screen_description>");
  redraw();
  EXPECT_TRUE(gui->screens_component().xml_screen_shown);
  EXPECT_EQ(gui->identities_component().identities[0].idle_screen_failures, 0);
  EXPECT_TRUE(screen_is("idle_xml_account"));
  // The document failing later brings the normal screen back.
  answer(404);
  redraw();
  EXPECT_FALSE(gui->screens_component().xml_screen_shown);
}

TEST_F(idle_xml, DescriptionElementsAndTheirPlaces) {
  // Only a status line: at 0, 40 and nothing above it.
  answer(200, "<screen_description><Status/></screen_description>");
  redraw();
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 128; ++x) ASSERT_FALSE(pixel(x, y)) << x << "," << y;

  // Without a description the screen stays empty.
  answer(200, "<other/>");
  redraw();
  EXPECT_TRUE(gui->screens_component().xml_screen_shown);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x) ASSERT_FALSE(pixel(x, y)) << x << "," << y;
}

TEST_F(idle_xml, AnalogClockHandsAndPlace) {
  // 3:00 with the default place: right edge 100, top 0, centre 82, 17.
  gui->display_component().canvas.Clear();
  gui->screens_component().draw_analog_clock_at(0, 0, false, 3, 0);
  const int cx = 82, cy = 17;
  EXPECT_TRUE(pixel(cx, cy - 12));   // the minute hand points up
  EXPECT_TRUE(pixel(cx + 8, cy));    // the hour hand to the right
  EXPECT_FALSE(pixel(cx, cy + 8));   // nothing points down
  EXPECT_FALSE(pixel(cx - 8, cy));   // or left
  EXPECT_TRUE(pixel(cx, cy - 17));   // the twelve o'clock mark
  // A top of 40 is moved up to 31.
  gui->display_component().canvas.Clear();
  gui->screens_component().draw_analog_clock_at(120, 40, false, 3, 0);
  EXPECT_TRUE(pixel(120 - 18, 31 + 17 - 12));
}

}  // namespace
