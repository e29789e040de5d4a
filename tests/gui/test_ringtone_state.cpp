// The Ringtone state: the ringers offered to an identity, the preview of
// the highlighted one, and what ENTER and CANCEL keep.

#include "core/files.h"
#include "gui_root_fixture.h"
#include "settings/language.h"

namespace {

// The ringers' names on the screen; emptied again after each test.
void ringer_texts(bool on) {
  list<str> pairs;
  for (int i = 1; i <= 10; ++i) {
    pairs.push_back(str("menu_ringer") + str(i, 0));
    // set_text() takes a flat list in which every key is followed by its text, so the two pushes
    // must stay paired and in this order.
    pairs.push_back(on ? str("Ring ") + str(i, 0) : str());
  }
  pairs.push_back(str("menu_ringer_silent"));
  pairs.push_back(on ? str("Silent") : str());
  pairs.push_back(str("menu_ringer_custom"));
  pairs.push_back(on ? str("Own melody") : str());
  set_text(pairs);
}

// A test enters the Ringtone state with open() and steers it with key(), which also redraws. The
// highlighted ringer is then read from the selection list, the preview from the audio component
// and the stored choice from the settings.
class ringtone_state : public rooted_gui_test {
 protected:
  void SetUp() override {
    rooted_gui_test::SetUp();
    gui->state_machine().goto_state(gui_state::idle);
    ringer_texts(true);
  }
  void TearDown() override {
    ringer_texts(false);
    rooted_gui_test::TearDown();
  }
  void open(int identity_index) {
    // Identity and mode must be set before the state is entered, as entering fills the list from
    // them. The index counts from 0 while the settings count from 1: open(3) works on user_ringer
    // 4.
    gui->screens_component().selected_identity = identity_index;
    gui->screens_component().ringtone_mode = 1;
    gui->state_machine().goto_state(gui_state::ringtone);
    advance(20);
  }
  bool key(const char* k) {
    bool handled = gui->gui_object::on_key(k);
    gui->state_machine().DisplayState(true, true);
    advance(20);
    return handled;
  }
  str selected_value() {
    // The value is the word that gets stored, such as "Ringer3", not the text on the screen, "Ring
    // 3".
    str item, value;
    gui->selection_list.get_selected(item, value);
    return value;
  }
};

TEST_F(ringtone_state, CustomIsOfferedOnlyWithAMelodyAndTheStoredRingerIsSelected) {
  set(aid::user_ringer, 2, "ringer3");
  open(1);
  // Ten ringers and the silent one; a custom melody address makes it twelve.
  EXPECT_EQ(gui->selection_list.size(), 11);
  EXPECT_EQ(selected_value(), str("Ringer3"));
  // Melodies count from 0, so Ringer3 is melody 2.
  EXPECT_EQ(gui->audio_component().ringer_script, gui->audio_component().ringer_melody(2));
  EXPECT_TRUE(screen_is("ringtone_list"));

  set(aid::user_custom, 2, "http://127.0.0.1:9/melody.wav");
  gui->state_machine().goto_state(gui_state::idle);
  open(1);
  EXPECT_EQ(gui->selection_list.size(), 12);
}

TEST_F(ringtone_state, MovingPreviewsAndCancelKeepsTheStoredRinger) {
  open(0);
  EXPECT_EQ(selected_value(), str("Ringer1"));
  EXPECT_TRUE(key("F_DOWN"));
  EXPECT_EQ(gui->audio_component().ringer_script, gui->audio_component().ringer_melody(1));
  EXPECT_EQ(gui->audio_component().current_synth_mode, 6);
  // From Ringer2, eight steps reach Ringer10 and the ninth reaches Silent.
  for (int i = 0; i < 9; ++i) key("F_DOWN");
  EXPECT_EQ(selected_value(), str("Silent"));
  EXPECT_EQ(gui->audio_component().current_synth_mode, 0);

  // Digits are left to others, the speaker key is taken without effect.
  EXPECT_FALSE(gui->screens_component().key_on_ringtone("5"));
  EXPECT_TRUE(gui->screens_component().key_on_ringtone("SPEAKER"));

  // CANCEL leaves for the state named here.
  gui->screens_component().menu_return_state = gui_state::settings;
  key("CANCEL");
  EXPECT_EQ(gui->state_machine().state, gui_state::settings);
  // The preview had replaced ringer_script, so leaving without a choice has to load the stored
  // ringer's melody again.
  EXPECT_EQ(gui->audio_component().ringer_script, gui->audio_component().ringer_melody(0));
  EXPECT_EQ(gui->setting(aid::user_ringer, 1), str("Ringer1"));
}

TEST_F(ringtone_state, EnterStoresTheRingerAndGoesBackToTheMenu) {
  open(3);
  for (int i = 0; i < 4; ++i) key("F_DOWN");
  EXPECT_EQ(selected_value(), str("Ringer5"));
  key("ENTER");
  EXPECT_EQ(gui->setting(aid::user_ringer, 4), str("Ringer5"));
  EXPECT_EQ(gui->state_machine().state, gui_state::menu);
  // Leaving stored the settings at once.
  EXPECT_TRUE(file_read("/qeltconfig/config.xml").contains(str("Ringer5"), true));
}

TEST_F(ringtone_state, OtherModesListNothing) {
  gui->screens_component().selected_identity = 0;
  // Entered by hand because open() always sets mode 1.
  gui->screens_component().ringtone_mode = 0;
  gui->state_machine().goto_state(gui_state::ringtone);
  EXPECT_EQ(gui->selection_list.size(), 0);
}

}  // namespace
