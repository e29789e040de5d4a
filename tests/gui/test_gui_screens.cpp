// Screens drawn into the frame, compared with reference pictures, and the
// word wrap behind them.

#include "gui/display/fkey_enum.h"
#include "gui_fixture.h"

namespace {

class screens : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    gui->display_component().init_softkey_labels();
  }
  // The text drawn at the start of the bottom line.
  str bottom_text() {
    for (const str& item : gui->display_component().canvas.screen_texts)
      if (item.starts_with("0 40 ")) return item.substr(5);
    return str();
  }
  str wrap(int width, const str& text) {
    return gui->display_component().wrap_text(width, text, 9).replace_all("\n", "|");
  }
};

const int kNoKeys[4] = {-1, 0, 0, 0};

}  // namespace

TEST_F(screens, WordWrap) {
  int two = gui->display_component().text_width("aaa bbb", 9);
  struct {
    int width;
    const char* text;
    const char* lines;  // "|" between lines
  } cases[] = {
      {two, "aaa bbb ccc", "aaa bbb|ccc"},
      {128, "one\n\ntwo", "one| |two"},
      {128, "  padded   words  ", "padded words"},
      // An address breaks after its last full stop or at sign that fits.
      {gui->display_component().text_width("user@exam", 9), "user@example.com", "user@|example.|com"},
      // A word without such a character breaks at the width.
      {gui->display_component().text_width("abcd", 9), "abcdefgh", "abcd|efgh"},
      // What does not fit one character ends the wrapping.
      {1, "abc def", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(wrap(c.width, c.text), c.lines) << c.text;
  EXPECT_EQ(gui->display_component().cut_last_word(0, "abc", 9), "");
}

TEST_F(screens, TitleBarAndTextPages) {
  // The title loses the blanks and colons at its ends; a titled page shows
  // two lines of text, an untitled one four.
  const char* text = "One two three four five six seven eight nine ten eleven twelve thirteen";
  gui->display_component().draw_text_page(false, " : Settings: ", text, kNoKeys);
  EXPECT_TRUE(screen_is("text_page_titled"));
  gui->display_component().draw_text_page(false, "", text, kNoKeys);
  EXPECT_TRUE(screen_is("text_page_plain"));
  gui->display_component().draw_text_page(true, "Info", text, kNoKeys);
  EXPECT_TRUE(screen_is("text_page_framed"));
}

TEST_F(screens, SoftKeyBarPages) {
  // Six keys: the first page with the right arrow, the second with the
  // left one; keys from id 45 on are drawn as text labels.
  const int keys[] = {fkey_enum::ok, fkey_enum::cancel, 45, 50, 12, 13};
  gui->display_component().set_softkeys(list<int>{keys[0], keys[1], keys[2], keys[3], keys[4], keys[5]}, true);
  gui->display_component().canvas.Clear();
  gui->display_component().draw_softkeys();
  EXPECT_TRUE(frame_matches_pbm(gui->display_component().canvas.frame, picture_path("softkeys_page1").c_str(), 0, 51));
  EXPECT_EQ(gui->display_component().shown_softkeys[3], fkey_enum::dright);
  gui->display_component().softkey_first = 4;
  gui->display_component().canvas.Clear();
  gui->display_component().draw_softkeys();
  EXPECT_TRUE(frame_matches_pbm(gui->display_component().canvas.frame, picture_path("softkeys_page2").c_str(), 0, 51));
  EXPECT_EQ(gui->display_component().shown_softkeys[0], fkey_enum::dleft);
  // In image mode a key without an image shows nothing.
  gui->display_component().softkey_images_on = 1;
  gui->display_component().canvas.Clear();
  gui->display_component().draw_softkeys();
  for (int y = 51; y < 64; ++y)
    for (int x = 0; x < 128; ++x) ASSERT_FALSE(gui->display_component().canvas.GetPixel(x, y)) << x << "," << y;
}

TEST_F(screens, CallScreens) {
  const int keys[4] = {fkey_enum::cancel, 0, 0, 34};
  gui->display_component().draw_call_screen("Calling", "0301234567", "01:07", "", 0, keys, 0);
  EXPECT_TRUE(screen_is("call_duration"));
  gui->display_component().draw_call_screen("Calling", "0301234567", "yesterday", "", 0, kNoKeys, 0);
  EXPECT_TRUE(frame_matches_pbm(gui->display_component().canvas.frame, picture_path("call_right_text").c_str(), 0, 40));

  // DTMF digits typed during a call show as stars, the last 14 of them.
  gui->state_machine().state = gui_state::connected;
  gui->edit_component().edit_buffer = "12345678901234567890";
  gui->display_component().draw_call_screen("Connected", "Bob", "", "", 0, kNoKeys, 0);
  EXPECT_EQ(bottom_text(), "**************");
  set(sid::show_ivr_digits, "on");
  gui->display_component().draw_call_screen("Connected", "Bob", "", "", 0, kNoKeys, 0);
  EXPECT_EQ(bottom_text(), "78901234567890");

  // A Hebrew name is laid out from the right edge.
  gui->state_machine().state = gui_state::idle;
  gui->display_component().draw_call_screen("Call", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", "", "", 0, kNoKeys, 0);
  EXPECT_TRUE(screen_is("call_hebrew"));
}

TEST_F(screens, MessageAndEditScreens) {
  const int keys[4] = {fkey_enum::ok, 0, 0, 0};
  gui->display_component().draw_message_screen("Note", "Call forwarded", "to 42", keys);
  EXPECT_TRUE(screen_is("message"));
  const int edit_keys[4] = {fkey_enum::cancel, fkey_enum::back, 0, fkey_enum::ok};
  gui->display_component().draw_edit_screen("Name", "Alice", 3, edit_keys);
  EXPECT_TRUE(screen_is("edit"));
}

TEST_F(screens, NumberLineCursors) {
  // The last typed character highlighted, and the bar cursor.
  gui->display_component().canvas.Clear();
  gui->edit_component().edit_cursor = 3;
  gui->dialing_component().dial_text = "12345";
  gui->display_component().draw_number_line(17, "12345", 1);
  gui->display_component().draw_number_line(30, "12345", 2);
  EXPECT_TRUE(frame_matches_pbm(gui->display_component().canvas.frame, picture_path("number_cursors").c_str(), 0, 17));
}
