// The message and decision pop-ups with the phone's own screens
// xml/gui/message.xml and xml/gui/decision.xml.

#include "fake_host.h"
#include "settings/language.h"

using namespace minibrowser;

namespace {

class messages : public mb_test {};

TEST_F(messages, MessageShowsInItsStateAndReturns) {
  machine.state = gui_state::connected;
  int handle = b->show_message("Call failed", "Busy here", 0, false);
  EXPECT_EQ(handle, 1);
  EXPECT_EQ(machine.state, gui_state::minibrowser_message);
  EXPECT_STREQ(host.selection.get_title().c_str(), "Call failed");
  EXPECT_EQ(items(), "Busy here");
  EXPECT_EQ(top().relevant, 1);
  EXPECT_EQ(top().owner_state, gui_state::minibrowser_message);
  press("F_OK");
  EXPECT_EQ(machine.state, gui_state::connected);
  EXPECT_FALSE(b->has_context());
}

TEST_F(messages, ErrorHasTheErrorTitle) {
  machine.state = gui_state::connected;
  b->show_error("Address in use", 0);
  EXPECT_EQ(machine.state, gui_state::minibrowser_message);
  EXPECT_EQ(host.selection.get_title(), view.text(lang_title_error));
  EXPECT_EQ(items(), "Address in use");
  press("F_OK");
  EXPECT_EQ(machine.state, gui_state::connected);
}

TEST_F(messages, CancelGoesBackThroughTheDocument) {
  machine.state = gui_state::idle;
  b->show_message("T", "text", 0, false);
  press("CANCEL");
  EXPECT_EQ(machine.state, gui_state::idle);
  EXPECT_FALSE(b->has_context());
}

TEST_F(messages, SecondMessageReplacesTheFirstInPlace) {
  int first = b->show_message("One", "first", 0, false);
  int second = b->show_message("Two", "second\nline", 0, false);
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(b->stack_size(), 1);
  advance(250);
  EXPECT_STREQ(host.selection.get_title().c_str(), "Two");
  EXPECT_EQ(items(), "second|line");
  b->close_message(first, false);
  EXPECT_TRUE(b->has_context());
  EXPECT_EQ(machine.state, gui_state::minibrowser_message);  // the second message stays on screen
  b->close_message(second, false);
  EXPECT_FALSE(b->has_context());
  EXPECT_EQ(machine.state, gui_state::idle);
}

TEST_F(messages, LockedOnlyWhenReplacingAMessageOnScreen) {
  b->show_message("A", "a", 0, true);
  // Shown from another state the message can be dismissed at once.
  EXPECT_TRUE(b->key_on_minibrowser_message("F_CANCEL"));
  EXPECT_EQ(machine.state, gui_state::idle);
  b->MbClose(false, true);
  b->show_message("A", "a", 0, false);
  int handle = b->show_message("B", "b", 0, true);
  EXPECT_FALSE(b->key_on_minibrowser_message("F_OK"));
  EXPECT_FALSE(b->key_on_minibrowser_message("CANCEL"));
  b->close_message(handle, false);
  EXPECT_EQ(machine.state, gui_state::idle);
  EXPECT_FALSE(b->has_context());
}

TEST_F(messages, OtherKeysGoToTheKeyHandler) {
  b->show_message("A", "a", 0, false);
  forget();
  EXPECT_TRUE(b->key_on_minibrowser_message("OFFHOOK"));
  EXPECT_EQ(host.calls_with("execute_key"), "execute_key OFFHOOK");
  EXPECT_TRUE(b->key_on_minibrowser_message("UP"));
  EXPECT_EQ(machine.state, gui_state::minibrowser_message);
}

TEST_F(messages, TimeoutClosesTheMessage) {
  machine.state = gui_state::connected;
  b->show_message("A", "a", 300, false);
  advance(900);
  EXPECT_TRUE(b->has_context());  // a document reloads once a second at most
  advance(400);
  EXPECT_FALSE(b->has_context());
  EXPECT_EQ(machine.state, gui_state::connected);
}

TEST_F(messages, HandlesWrapAfterAHundred) {
  int handle = 0;
  for (int i = 0; i < 101; ++i) handle = b->show_message("A", "a", 0, false);
  EXPECT_EQ(handle, 0);
}

TEST_F(messages, WebAddress) {
  host.settings.insert("webserver_type", "http_https");
  host.settings.insert("ip_adr", "10.1.2.3");
  host.settings.insert("https_port", "443");
  host.settings.insert("http_port", "80");
  b->show_web_address();
  EXPECT_STREQ(host.selection.get_title().c_str(), "help_label");
  EXPECT_EQ(items(), "goto_phonepage_msg|https://10.1.2.3:443|goto_qelt_help_msg|qelt_help_page");
}

TEST_F(messages, DecisionAnswersWithItsAction) {
  open("<QeltIPPhoneText><Text>below</Text></QeltIPPhoneText>");
  b->show_decision("Update", "Install now?", true, true, false, "swupdavailable");
  EXPECT_STREQ(host.selection.get_title().c_str(), "Update");
  EXPECT_EQ(items(), "Install now?");
  // Later, no and yes from the left, as the other questions of the phone.
  EXPECT_TRUE(document_label(0).empty());
  EXPECT_STREQ(document_label(1).c_str(), "<no>");
  EXPECT_STREQ(document_label(2).c_str(), "<yes>");
  forget();
  press("F_REMOTE_F3");
  // The answer runs on the next loop turn; the question is gone and the
  // document below shows again.
  EXPECT_EQ(host.calls_with("run"), "run software_update yes");
  EXPECT_EQ(b->stack_size(), 1);
  EXPECT_EQ(items(), "below");
  // ENTER answers yes too.
  b->show_decision("Update", "Install now?", true, true, false, "swupdboot");
  forget();
  press("ENTER");
  EXPECT_EQ(host.calls_with("run"), "run software_update_start yes");
}

TEST_F(messages, DecisionTextsCannotAddCommands) {
  host.settings.insert("admin_mode", "off");
  b->show_decision("T&set:admin_mode=on", "x&swupdboot=yes", true, false, true, "barge_in");
  EXPECT_STREQ(host.selection.get_title().c_str(), "T&set:admin_mode=on");
  EXPECT_EQ(items(), "x&swupdboot=yes");
  press("F_REMOTE_F1");
  // Only the question's own answer runs.
  EXPECT_EQ(host.calls_with("set_setting") + host.calls_with("run"), "run barge_in abort");
  EXPECT_FALSE(b->has_context());
}

// Calls that come in over each end message: every message is shown, and
// none is left behind for the next.
TEST_F(messages, AMessageACallTookOverGivesWayToTheNext) {
  for (int call = 1; call <= 3; ++call) {
    machine.goto_state(gui_state::terminated);
    b->show_message("Missed call", str("Caller ") + str(call, 0), 2000, false);
    ASSERT_EQ(machine.state, gui_state::minibrowser_message);
    EXPECT_EQ(items(), "Caller " + std::to_string(call));
    EXPECT_EQ(b->stack_size(), 1) << call;
    machine.goto_state(gui_state::ringing);
  }
  machine.goto_state(gui_state::terminated);
  b->show_message("Missed call", "Carol", 2000, false);
  press("F_OK");
  EXPECT_EQ(machine.state, gui_state::terminated);
  EXPECT_FALSE(b->has_context());
}

}  // namespace
