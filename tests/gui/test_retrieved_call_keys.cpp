// A held call that brought its own context-key pictures gets them back when
// it is retrieved, after another call's pictures came and went. The phone
// object with the real lid, and a sipp callee on 127.0.0.1 that takes the
// hold and the retrieve re-INVITEs.

#include <string>

#include "core/encode.h"
#include "device/bmp.h"
#include "phone/sip_e2e_fixture.h"

namespace {

constexpr int kSoftkeyY = 51;

// A 32 x 13 picture dark in columns from `first` to `first` + 7.
str picture(int first) {
  list<int> dark;
  for (int y = 0; y < 13; ++y)
    for (int x = first; x < first + 8; ++x) dark.push_back(y * 32 + x);
  return bmp_from_pixels(32, 13, dark);
}

str mapping(const char* key, const char* map, const str& image) {
  return str::format("<?xml version=\"1.0\"?>\n<key_mapping><key type=\"image\" encoding=\"base64\" name=\"%s\" "
                     "map=\"%s\">",
                     key, map) +
         base64_encode(image) + "</key></key_mapping>";
}

class retrieved_call_keys : public sip_e2e {
 protected:
  void TearDown() override {
    callee_.stop();
    sip_e2e::TearDown();
  }
  void press(gui_object& gui, const char* key) {
    gui.keys_component().on_key(str(key), true, false);
    gui.keys_component().on_key(str(key), false, false);
  }
  // Dark pixels of the soft-key row's band `key` on the display, in one row.
  static int dark_in_band(gui_object& gui, int key) {
    int dark = 0;
    for (int x = 32 * key; x < 32 * key + 32; ++x)
      dark += gui.display_component().canvas.GetPixel(x, kSoftkeyY + 4) ? 1 : 0;
    return dark;
  }
  peer_process callee_;
};

}  // namespace

TEST_F(retrieved_call_keys, RetrievedCallShowsItsOwnPicturesAgain) {
  if (!have("sipp")) GTEST_SKIP() << "no sipp";
  if (access(lid_program().c_str(), X_OK) != 0) GTEST_SKIP() << "lid is not built: " << lid_program();

  const int id = call_callee(callee_, std::string(PHONE_TEST_SOURCE_ROOT) + "/tests/gui/hold_retrieve_callee.xml");
  ASSERT_GE(id, 0);
  gui_object& gui = the_phone->gui;
  const str id_text(id, 0);
  auto settled = [&](bool held) {
    connection* c = leg(id_text.c_str());
    return c != nullptr && c->dialog_state == dialog_phase::confirmed && c->local_hold == held &&
           !the_phone->sip.is_hold_blocked(id_text);
  };
  ASSERT_TRUE(spin([&] { return settled(false) && gui.state_machine().state == gui_state::connected; }, 15000))
      << diagnostics();

  // The callee's server gives the first context key a picture.
  gui.keys_component().if_key_mapping(id_text, mapping("F1", "park", picture(0)));
  ASSERT_EQ(gui.display_component().softkey_images_on, 1);

  press(gui, "HOLD");
  ASSERT_TRUE(spin([&] { return settled(true); }, 10000)) << diagnostics();
  ASSERT_EQ(gui.calls_component().find_channel_by_id(id)->call_state, line_status::holding);

  // A second call with a picture for the second key, ended by its far end.
  gui_calls::channel_iterator other = gui.calls_component().allocate_channel(++gui.calls_component().last_channel_id,
                                                                             false, -1, "<sip:300@127.0.0.1>", "", 1);
  ASSERT_TRUE(other.valid());
  other->set_call_state(line_status::connected);
  const str other_id(other->id, 0);
  gui.keys_component().if_key_mapping(other_id, mapping("F2", "transfer", picture(16)));
  EXPECT_EQ(gui.display_component().context_key_ids[1], 61);
  gui.calls_component().SipReportsEndOfIncomingCall(other_id, "200", "Bye", str(), -1);
  EXPECT_EQ(gui.display_component().softkey_images_on, 0);

  // Retrieved from the Holding screen (the other call's end screen put
  // away first): its own picture, and nothing of the other call's, on the
  // Connected screen.
  press(gui, "CANCEL");
  ASSERT_TRUE(spin([&] { return gui.state_machine().state == gui_state::holding; }, 10000))
      << gui_state_number(gui.state_machine().state);
  press(gui, "HOLD");
  EXPECT_EQ(gui.calls_component().find_channel_by_id(id)->call_state, line_status::connected);
  EXPECT_EQ(gui.state_machine().state, gui_state::connected);
  EXPECT_EQ(gui.display_component().softkey_images_on, 1);
  EXPECT_EQ(gui.display_component().context_key_ids[0], 60);
  EXPECT_EQ(gui.keys_component().context_key_texts[0], str("park"));
  EXPECT_EQ(gui.display_component().context_key_ids[1], 10);
  gui.state_machine().DisplayState(true, true);
  EXPECT_EQ(gui.display_component().shown_softkeys[0], 60);
  EXPECT_EQ(dark_in_band(gui, 0), 8);
  EXPECT_EQ(dark_in_band(gui, 1), 0);

  ASSERT_TRUE(spin([&] { return settled(false); }, 10000)) << diagnostics();
  press(gui, "ONHOOK");
  ASSERT_TRUE(spin([&] { return callee_.wait_exit(10); }, 30000)) << diagnostics();
  EXPECT_EQ(sipp_total(callee_.read("stdout"), "Successful call"), 1) << diagnostics();
}
