// The status-message table, the collection pass that raises and clears its
// rows, and the status list screen.

#include "contacts/mwi.h"
#include "gui/base/status_message_id.h"
#include "gui/base/status_messages.h"
#include "gui/gui_minibrowser.h"
#include "gui_fixture.h"
#include "settings/language.h"

namespace {

using SM = StatusMessageId;

list<str> words(const char* text) { return str(text).tokenize(" ", str(), true); }

class status_messages : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    old_base_ = file_uri_base_dir();
    set_file_uri_base_dir(str(PHONE_TEST_SOURCE_ROOT "/"));
    gui->MbRegisterFunctions();
    gui->display_component().init_softkey_labels();
    status_msgs_reset();
    status_msgs_apply_show_directly(words("PhoneHasNoAdminPassword CurrentIdentityIsNotRegistered"));
    status_msgs_apply_important(words("CurrentIdentityIsNotRegistered"));
    status_msgs_apply_essential(words("CurrentIdentityIsNotRegistered"));
    status_msgs_apply_blocked(words("PhoneHasVoiceMessages"));
  }
  void TearDown() override {
    gui->mb_clear_contexts();
    set_file_uri_base_dir(old_base_);
    status_msgs_reset();
    gui_test::TearDown();
  }
  str old_base_;
  StatusMessageEntry& row(int id) { return *status_msgs_entry(id); }
  // One pass of the model the way the collection raises messages.
  void pass(std::initializer_list<std::pair<int, const char*>> raised) {
    status_msgs_begin_pass();
    for (const auto& r : raised) status_msgs_raise(row(r.first), r.second);
  }
  // The ids of the list text in order.
  str ids_of_list() {
    list<str> ids;
    str text = status_message_list_text("none");
    list<str> fields = text.substr(1).tokenize("|", str(), false);
    bool is_id = false;
    for (const str& f : fields) {
      if (is_id) ids.push_back(f);
      is_id = !is_id;
    }
    return str::join(ids, " ");
  }
  // The screen's document: the ids of its items in order.
  str ids_on_screen() {
    list<str> ids;
    for (const str& data : gui->selection_list.values) ids.push_back(minibrowser::get_line_value("_id:", data));
    return str::join(ids, " ");
  }
  // A key as the device link delivers it: the document first, then the
  // state (the fixture records what reaches it) and the key a closing
  // document hands the state.
  void key(const char* k) {
    tap(str(k));
    for (const str& recorded : gui->keys) gui->gui_object::on_key(recorded);
    gui->keys.clear();
  }
};

}  // namespace

TEST_F(status_messages, RaiseDismissRestoreAndBlock) {
  pass({{SM::PhoneHasNoAdminPassword, "no admin password"}, {SM::CurrentIdentityIsNotRegistered, "not registered"},
        {SM::PhoneHasVoiceMessages, "2 new"}});
  // A blocked message is active but hidden and never listed.
  EXPECT_TRUE(status_msg_is_active(SM::PhoneHasVoiceMessages));
  EXPECT_TRUE(status_msg_is_hidden(SM::PhoneHasVoiceMessages));
  EXPECT_EQ(status_msgs_active(), (list<int>{SM::PhoneHasNoAdminPassword, SM::CurrentIdentityIsNotRegistered}));
  EXPECT_EQ(status_msgs_first_pending(), SM::PhoneHasNoAdminPassword);
  // An essential message cannot be dismissed; another one can.
  status_msgs_set_dismissed(row(SM::CurrentIdentityIsNotRegistered), true);
  status_msgs_set_dismissed(row(SM::PhoneHasNoAdminPassword), true);
  EXPECT_EQ(status_msgs_active(), (list<int>{SM::CurrentIdentityIsNotRegistered}));
  EXPECT_EQ(status_msgs_first_pending_text(), "not registered");
  // A dismissed message stays dismissed while it is raised again, and
  // shows again after a clear.
  pass({{SM::PhoneHasNoAdminPassword, "no admin password"}});
  EXPECT_TRUE(status_msgs_active().empty());
  status_msgs_clear(row(SM::PhoneHasNoAdminPassword));
  pass({{SM::PhoneHasNoAdminPassword, "no admin password"}});
  EXPECT_EQ(status_msgs_active(), (list<int>{SM::PhoneHasNoAdminPassword}));
  // Restoring brings dismissed messages back, not blocked ones; unblocking
  // a dismissed message leaves it dismissed.
  status_msgs_set_dismissed(row(SM::PhoneHasNoAdminPassword), true);
  pass({{SM::PhoneHasNoAdminPassword, "a"}, {SM::PhoneHasVoiceMessages, "b"}});
  for (int id = 0; id < kStatusMessageCount; ++id) status_msgs_set_dismissed(row(id), false);
  EXPECT_EQ(status_msgs_active(), (list<int>{SM::PhoneHasNoAdminPassword}));
  status_msgs_set_dismissed(row(SM::PhoneHasNoAdminPassword), true);
  status_msgs_apply_blocked(list<str>());
  EXPECT_TRUE(status_msg_is_hidden(SM::PhoneHasNoAdminPassword));
  EXPECT_FALSE(status_msg_is_hidden(SM::PhoneHasVoiceMessages));
  // Without show-directly messages nothing is pending.
  status_msgs_apply_show_directly(list<str>());
  EXPECT_EQ(status_msgs_first_pending(), SM::MaxStatusMessageId);
  EXPECT_EQ(status_msgs_first_pending_text(), "");
}

TEST_F(status_messages, ListTextOrderAndEscaping) {
  EXPECT_EQ(status_message_list_text("none"), "|none|-1|");
  status_msgs_apply_important(words("Identity03IsNotRegistered Identity04IsNotRegistered"));
  pass({{SM::Identity01IsNotRegistered, "one"},
        {SM::Identity03IsNotRegistered, "three"},
        {SM::Identity02IsNotRegistered, "t|w|o"},
        {SM::Identity04IsNotRegistered, "four"}});
  row(SM::Identity01IsNotRegistered).seen = true;
  // Unread before read, important first (the later raised in front); a
  // "|" in a text cannot split the item.
  EXPECT_EQ(ids_of_list(), "13 12 11 10");
  EXPECT_EQ(status_message_list_text("none"),
            "|*four|13|*three|12|*t\xc2\xa6w\xc2\xa6o|11|one|10|");
}

TEST_F(status_messages, CollectionPass) {
  // Identity 1 is the current one and not registered; identity 2 is
  // registered. The default administrator password is weak.
  set(aid::user_name, 1, "alice");
  set(aid::user_host, 1, "example.com");
  set(aid::user_name, 2, "bob");
  set(aid::user_host, 2, "example.com");
  gui->identities_component().identities[0].registration_state = reg_state::failed;
  gui->identities_component().identities[1].registration_state = reg_state::registered;
  gui->identities_component().identities[1].address = "bob@example.com";
  set(sid::active_line, "1");
  gui->screens_component().collect_status_pass();
  EXPECT_TRUE(status_msg_is_active(SM::CurrentIdentityIsNotRegistered));
  EXPECT_FALSE(status_msg_is_active(SM::Identity01IsNotRegistered));
  EXPECT_FALSE(status_msg_is_active(SM::Identity02IsNotRegistered));
  EXPECT_TRUE(status_msg_is_active(SM::PhoneHasNoAdminPassword));
  EXPECT_TRUE(status_msg_is_active(SM::PhoneHasNoHttpPassword));
  // The idle text follows the show-directly order, not the raise order.
  EXPECT_EQ(status_msgs_current_text(), get_text(796));
  EXPECT_EQ(gui->screens_component().status_line_text(), get_text(796));

  set(sid::ignore_security_warning, "on");
  set(sid::active_line, "2");
  gui->identities_component().identities[0].registration_state = reg_state::configured;
  set(sid::keyboard_lock, "on");
  gui->screens_component().collect_status_pass();
  EXPECT_FALSE(status_msg_is_active(SM::PhoneHasNoAdminPassword));
  EXPECT_FALSE(status_msg_is_active(SM::PhoneHasNoHttpPassword));
  EXPECT_FALSE(status_msg_is_active(SM::CurrentIdentityIsNotRegistered));
  // An identity in the configured-only state is no missing registration.
  EXPECT_FALSE(status_msg_is_active(SM::Identity01IsNotRegistered));
  EXPECT_TRUE(status_msg_is_active(SM::PhoneIsLocked));
  EXPECT_TRUE(status_msgs_entry(SM::PhoneIsLocked)->text.starts_with("\xee\xac\x82"));
  EXPECT_EQ(status_msgs_current_text(), "");
}

TEST_F(status_messages, ForwardingAndMessageWaitingOfTheCurrentIdentity) {
  set(sid::active_line, "1");
  set(sid::ignore_security_warning, "on");
  set(sid::redirect_on_busy, "on");
  set(sid::redirect_busy_number, "201");
  set(sid::redirect_on_timeout, "on");
  set(sid::redirect_time_number, "202");
  set(sid::redirect_allways, "on");
  set(sid::redirect_number, "200");
  Mwi& mwi = world->mwi;
  mwi.Update(0, "sip:vm@example.com", true, "2", "1");
  mwi.Update(3, str(), true, "1", "4");
  mwi.AddMessage(3, "sip:bob@example.com", "hello");
  gui->screens_component().collect_status_pass();
  struct {
    int id;
    str text;
  } raised[] = {
      {SM::CurrentIdentityForewardsWhenBusy, get_text(816) + ": 201"},
      {SM::CurrentIdentityForewardsAfterTimeout, get_text(817) + ": 202"},
      {SM::CurrentIdentityForewardsAlways, get_text(815) + ": 200"},
      {SM::CurrentIdentityHasVoiceMessages, "2 " + get_text(122) + " 1 " + get_text(123)},
      {SM::PhoneHasVoiceMessages, "3 " + get_text(122) + " 5 " + get_text(123)},
      {SM::PhoneHasTextMessages, get_text(121)},
  };
  for (const auto& r : raised) {
    EXPECT_TRUE(status_msg_is_active(r.id)) << StatusMessageId::ToString(r.id).c_str();
    EXPECT_EQ(status_msgs_entry(r.id)->text, r.text) << StatusMessageId::ToString(r.id).c_str();
  }
  // The server-driven "dnd" key record rests at "off": no do-not-disturb.
  EXPECT_FALSE(status_msg_is_active(SM::CurrentIdentityIsDnd));
  // The text message waits for identity 4, not for the current one; the
  // blocked total is raised but hidden.
  EXPECT_FALSE(status_msg_is_active(SM::CurrentIdentityHasTextMessages));
  EXPECT_TRUE(status_msg_is_hidden(SM::PhoneHasVoiceMessages));

  // A read and dismissed voice message shows again, unread, when a new one
  // arrives; fewer new ones leave it dismissed.
  StatusMessageEntry& voice = row(SM::CurrentIdentityHasVoiceMessages);
  status_msgs_set_dismissed(voice, true);
  voice.seen = true;
  mwi.Update(0, str(), true, "1", "2");
  gui->screens_component().collect_status_pass();
  EXPECT_TRUE(voice.hidden);
  mwi.Update(0, str(), true, "3", "2");
  gui->screens_component().collect_status_pass();
  EXPECT_FALSE(voice.hidden);
  EXPECT_FALSE(voice.seen);

  set(sid::redirect_on_busy, "off");
  set(sid::redirect_on_timeout, "off");
  gui->keys_component().fkey_remote_states[139].c = "dnd";
  gui->screens_component().collect_status_pass();
  EXPECT_TRUE(status_msg_is_active(SM::CurrentIdentityIsDnd));
  EXPECT_FALSE(status_msg_is_active(SM::CurrentIdentityForewardsWhenBusy));
  EXPECT_FALSE(status_msg_is_active(SM::CurrentIdentityForewardsAfterTimeout));
}

TEST_F(status_messages, ListScreenKeys) {
  status_msgs_apply_show_directly(list<str>());
  pass({{SM::PhoneHasFirmwareUpdate, "Update ready"}, {SM::PhoneHasNoAdminPassword, "No admin password"},
        {SM::CurrentIdentityIsNotRegistered, "Not registered"}});
  gui->state_machine().goto_state(gui_state::status_messages);
  advance(300);
  EXPECT_TRUE(gui->minibrowser_owns_screen());
  EXPECT_TRUE(screen_is("status_list"));
  // The important message first, then the others in raise order.
  EXPECT_EQ(ids_on_screen(), "9 0 31");
  // Resting on a message for a second marks it read in place.
  advance(1100);
  EXPECT_TRUE(row(SM::CurrentIdentityIsNotRegistered).seen);
  EXPECT_EQ(*gui->selection_list.items.at(0), "Not registered");
  // A rest shorter than a second marks nothing; the update message is
  // never marked read.
  key("DOWN");
  advance(500);
  key("DOWN");
  advance(1100);
  EXPECT_FALSE(row(SM::PhoneHasFirmwareUpdate).seen);
  EXPECT_TRUE(row(SM::PhoneHasNoAdminPassword).seen);
  EXPECT_EQ(*gui->selection_list.items.at(1), "*Update ready");
  EXPECT_EQ(*gui->selection_list.items.at(2), "No admin password");
  // F_DELETE dismisses the selected message, but not the update message
  // nor an essential one; "*" restores them.
  key("F_DELETE");
  advance(300);
  EXPECT_TRUE(status_msg_is_hidden(SM::PhoneHasNoAdminPassword));
  // Now unread before read; the selection's place is gone, the first item
  // is selected.
  EXPECT_EQ(ids_on_screen(), "0 9");
  EXPECT_EQ(gui->selection_list.selected_index(), 0);
  key("F_DELETE");
  EXPECT_FALSE(status_msg_is_hidden(SM::PhoneHasFirmwareUpdate));
  key("DOWN");
  key("F_DELETE");
  EXPECT_FALSE(status_msg_is_hidden(SM::CurrentIdentityIsNotRegistered));
  key("*");
  advance(300);
  EXPECT_FALSE(status_msg_is_hidden(SM::PhoneHasNoAdminPassword));
  EXPECT_EQ(gui->selection_list.size(), 3);
  EXPECT_EQ(gui->mb_stack_size(), 1);
  // CANCEL leaves the screen, and its context goes.
  key("CANCEL");
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
  EXPECT_EQ(gui->mb_stack_size(), 0);
}

TEST_F(status_messages, EmptyListAndServerTexts) {
  gui->state_machine().goto_state(gui_state::status_messages);
  advance(300);
  // The placeholder: ENTER shows the pop-up, F_DELETE does nothing.
  EXPECT_EQ(ids_on_screen(), "-1");
  key("F_DELETE");
  EXPECT_EQ(gui->state_machine().state, gui_state::status_messages);
  key("ENTER");
  EXPECT_EQ(gui->state_machine().state, gui_state::minibrowser_message);
  gui->state_machine().goto_state(gui_state::idle);
  gui->mb_clear_contexts();
  // A server's text is shown as it is written, never read as markup or
  // as a function call of the document.
  pass({{SM::ServerMessageToBeShownDirectly, "a<b> & $(lines:closed) </MenuItem>"}});
  gui->state_machine().goto_state(gui_state::status_messages);
  advance(300);
  EXPECT_EQ(ids_on_screen(), str(SM::ServerMessageToBeShownDirectly, 0));
  EXPECT_EQ(*gui->selection_list.items.at(0), "*a<b> & $ (lines:closed) </MenuItem>");
  // Entering again while the screen is on top pushes no second context.
  gui->state_machine().goto_state(gui_state::status_messages);
  EXPECT_EQ(gui->mb_stack_size(), 1);
}

TEST_F(status_messages, EnterRunsTheMessagesActionElseShowsThePopUp) {
  status_msgs_apply_show_directly(list<str>());
  pass({{SM::PhoneHasFirmwareUpdate, "Update ready"}});
  const ComposedId action("StatusMessage", StatusMessageId::ToString(SM::PhoneHasFirmwareUpdate), str());
  int runs = 0;
  gui->screens_component().status_callbacks.insert(action,
                                                   CallbackHandler::CallbackObject([&runs](var_set&) { ++runs; }));
  gui->state_machine().goto_state(gui_state::status_messages);
  advance(300);
  key("ENTER");
  EXPECT_EQ(runs, 1);
  EXPECT_NE(gui->state_machine().state, gui_state::minibrowser_message);
  // Without an action for the selected message the pop-up says so.
  gui->screens_component().status_callbacks.insert(action, CallbackHandler::CallbackObject(), true);
  gui->state_machine().goto_best_state(true);
  gui->mb_clear_contexts();
  gui->state_machine().goto_state(gui_state::status_messages);
  advance(300);
  key("ENTER");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(gui->state_machine().state, gui_state::minibrowser_message);
}
