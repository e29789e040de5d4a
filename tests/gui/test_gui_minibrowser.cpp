// Documents on the GUI: an input form typed in its letter mode through the
// Edit state and sent back in its URL.

#include "gui/gui_minibrowser.h"
#include "gui_fixture.h"

namespace {

class gui_documents : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    gui->MbRegisterFunctions();
    gui->display_component().init_softkey_labels();
  }
  void TearDown() override {
    gui->mb_clear_contexts();
    gui_test::TearDown();
  }
  // A key as the device link delivers it, then the keys the state machine
  // was handed.
  void press(const char* key) {
    tap(str(key));
    for (const str& k : gui->keys) gui->gui_object::on_key(k);
    gui->keys.clear();
    advance(300);
  }
};

}  // namespace

TEST_F(gui_documents, LettersTypedIntoAFormGoBackInItsUrl) {
  gui->state_machine().goto_state(gui_state::idle);
  gui->MbOpenUrl(
      "<QeltIPPhoneInput><URL>http://10.0.0.5/named.xml</URL><InputItem><DisplayName>Name</DisplayName>"
      "<QueryStringParam>name</QueryStringParam><InputFlags>A</InputFlags></InputItem></QeltIPPhoneInput>",
      true, WebUri());
  advance(300);
  ASSERT_EQ(gui->state_machine().state, gui_state::edit);
  EXPECT_EQ(gui->edit_component().input_mode, text_mode::lower);
  press("2");
  press("8");
  advance(1100);
  EXPECT_EQ(gui->edit_component().edit_buffer, "at");
  press("ENTER");
  ASSERT_EQ(gui->mb_stack_size(), 1);
  EXPECT_EQ(gui->mb_component().browser.current().get_uri().ToString(), "http://10.0.0.5:80/named.xml?name=at");
}


// A document that predicts hands the digits typed into it to the text
// entry's prediction, which suggests the phone book's number; without the
// flag the digits stay as typed.
TEST_F(gui_documents, DigitsOfAPredictingDocumentAreCompleted) {
  gui_phonebook& book = gui->phonebook_component();
  auto entry = book.tbook_make_record(str("123456"));
  book.tbook_change_number(entry, str("Ann"), 1);
  gui->dialing_component().guess_active = 1;
  minibrowser::browser& browser = gui->mb_component().browser;
  for (bool predict : {false, true}) {
    gui->mb_clear_contexts();
    gui->MbOpenUrl(str("<QeltIPPhoneMenu speedselect='off' predict='") + (predict ? "on" : "off") +
                       "'><InputField><Prompt>Find: </Prompt></InputField>"
                       "<MenuItem><Name>m</Name></MenuItem></QeltIPPhoneMenu>",
                   true, WebUri());
    advance(300);
    ASSERT_TRUE(browser.is_active()) << predict;
    gui->edit_component().input_mode = text_mode::digits;
    gui->edit_component().edit_buffer = "123";
    gui->edit_component().edit_cursor = 3;
    gui->dialing_component().dial_text.clear();
    gui->keys_component().last_key.key = "4";
    browser.MbDispatchKey(str("4"));
    EXPECT_EQ(gui->edit_component().edit_buffer, "1234") << predict;
    EXPECT_EQ(gui->dialing_component().dial_text, predict ? str("Ann <123456>") : str()) << predict;
  }
}
