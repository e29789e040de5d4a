// The context stack with its history, and the keys of documents: soft
// keys, going back and reloading, speed-select and the incremental search.

#include "fake_host.h"

using namespace minibrowser;

namespace {

class keys : public mb_test {
 protected:
  // A menu of n items, item k opening http://apps.example/<k>.
  static std::string menu(int n, const char* attributes = "") {
    std::string xml = std::string("<QeltIPPhoneMenu ") + attributes + ">";
    for (int k = 1; k <= n; ++k)
      xml += "<MenuItem><Name>item " + std::to_string(k) + "</Name><URL>http://apps.example/" + std::to_string(k) +
             "</URL></MenuItem>";
    return xml + "</QeltIPPhoneMenu>";
  }
};

TEST_F(keys, GoingBackReloadsThePreviousDocumentWithItsSelection) {
  b->MbLoadUrl(WebUri("http://apps.example/first", true, true), true, false);
  ASSERT_EQ(host.fetches.size(), 1u);
  host.answer(200, menu(4).c_str());
  press("DOWN");
  press("DOWN");
  press("ENTER");
  ASSERT_EQ(host.fetched_url(0), "http://apps.example:80/3");
  host.answer(200, "<QeltIPPhoneText><Text>three</Text></QeltIPPhoneText>");
  EXPECT_EQ(items(), "three");
  EXPECT_EQ(top().history.count(), 2);
  press("CANCEL");
  ASSERT_EQ(host.fetched_url(0), "http://apps.example:80/first");
  host.answer(200, menu(4).c_str());
  EXPECT_EQ(top().history.count(), 1);
  EXPECT_EQ(host.selection.selected_index(), 2);
  // With one entry left, going back closes the context.
  press("CANCEL");
  EXPECT_FALSE(b->has_context());
  EXPECT_TRUE(host.called("enter Idle"));
}

TEST_F(keys, ItemsOpenInANewContextAndTheSelectionIsRemembered) {
  b->MbLoadUrl(WebUri("http://apps.example/list", true, true), true, false);
  host.answer(200, "<QeltIPPhoneMenu><MenuItem id='a'><Name>A</Name></MenuItem><MenuItem id='b'><Name>B</Name>"
                   "<URL new_context='yes'>http://apps.example/b</URL></MenuItem></QeltIPPhoneMenu>");
  press("DOWN");
  EXPECT_STREQ(b->MbExpand("$(sel)").c_str(), "b");
  press("ENTER");
  EXPECT_EQ(b->stack_size(), 2);
  EXPECT_STREQ(top().get_last_selected_id().c_str(), "b");
  host.answer(200, "<QeltIPPhoneText><Title>from $(lastsel)</Title><Text>t</Text></QeltIPPhoneText>");
  EXPECT_STREQ(host.selection.get_title().c_str(), "from b");
  press("F_ABORT");
  EXPECT_EQ(b->stack_size(), 1);
}

TEST_F(keys, ContextCallbacksRunWhenItCloses) {
  open("<QeltIPPhoneText><Text>t</Text></QeltIPPhoneText>");
  int runs = 0;
  EXPECT_TRUE(top().handler.Register(0, ComposedId("contacts", "query", "1"), [&runs](var_set&) { ++runs; }));
  EXPECT_FALSE(top().handler.Register(1, ComposedId("contacts", "query", "2"), [&runs](var_set&) { runs += 10; }));
  b->MbClose();
  EXPECT_EQ(runs, 1);
}

TEST_F(keys, ReloadReplacesItsHistoryEntryAndAbortCloses) {
  b->MbLoadUrl(WebUri("http://apps.example/a", true, true), true, false);
  host.answer(200, menu(3).c_str());
  press("DOWN");
  press("F_UPDATE");
  ASSERT_EQ(host.fetched_url(0), "http://apps.example:80/a");
  host.answer(200, menu(3).c_str());
  EXPECT_EQ(top().history.count(), 1);
  press("F_ABORT");
  EXPECT_FALSE(b->has_context());
}

TEST_F(keys, SoftKeyItems) {
  open(("<QeltIPPhoneMenu>"
        "<SoftKeyItem><Name>F7</Name><Label>Next</Label><URL>http://apps.example/next?i={index}</URL></SoftKeyItem>"
        "<SoftKeyItem><Name>F0</Name><Label>Back</Label><SoftKey>F_CANCEL</SoftKey></SoftKeyItem>"
        "<SoftKeyItem><Name>F2</Name><URL></URL><SoftKey>F_DOWN</SoftKey></SoftKeyItem>"
        "<SoftKeyItem><Name>F3</Name></SoftKeyItem>" +
        menu(3).substr(18))
           .c_str());
  EXPECT_STREQ(str::join(top().softkeys, "|").c_str(),
               "F_REMOTE_F4 http://apps.example/next?i={index} |F_REMOTE_F1 x F_CANCEL|F_REMOTE_F2 x F_DOWN");
  // F0 and F2 map onto F_CANCEL and F_DOWN, which have soft keys of their
  // own.
  EXPECT_EQ(softkey_row(), std::to_string(fkey_enum::cancel) + " " + std::to_string(fkey_enum::down) + " 0 63");
  EXPECT_STREQ(document_label(3).c_str(), "Next");
  EXPECT_TRUE(document_label(0).empty());
  // A key URL only maps the key; the dispatcher goes on with the key.
  press("F_REMOTE_F2");
  EXPECT_EQ(host.selection.selected_index(), 1);
  press("DOWN");
  press("F_REMOTE_F4");
  EXPECT_EQ(host.fetched_url(0), "http://apps.example:80/next?i=2");
}

TEST_F(keys, RelevantDocumentsPassTheirKeysOn) {
  machine.state = gui_state::connected;
  open("<QeltIPPhoneText state='relevant'><SoftKeyItem><Name>F1</Name><SoftKey>F_HOLD</SoftKey></SoftKeyItem>"
       "<Text>t</Text></QeltIPPhoneText>");
  EXPECT_EQ(machine.state, gui_state::connected);
  forget();
  press("F_REMOTE_F1");
  EXPECT_EQ(host.calls_with("on_key"), "on_key F_HOLD");
  b->MbClose(false, true);
  open("<QeltIPPhoneText><Text>t</Text></QeltIPPhoneText>");
  forget();
  press("5");
  EXPECT_EQ(host.calls_with("on_key"), "");
  EXPECT_EQ(top().key_taken, 0);
}

TEST_F(keys, SuspendedDocumentsComeBackWithTheirState) {
  open("<QeltIPPhoneText><Text>t</Text></QeltIPPhoneText>");
  machine.goto_state(gui_state::connected);
  EXPECT_TRUE(b->has_context());
  EXPECT_FALSE(b->is_active());
  EXPECT_FALSE(press("F_ABORT"));
  machine.goto_state(gui_state::minibrowser);
  EXPECT_TRUE(b->is_active());
}

struct speed_case {
  const char* attributes;
  const char* digits;  // typed 100 ms apart
  int wait_ms;
  int selected;
  const char* fetched;
};

TEST_F(keys, SpeedSelect) {
  const speed_case cases[] = {
      {"speedselect='select'", "2", 0, 0, ""},  // 20 < 25: waits for a second digit
      {"speedselect='select'", "2", 600, 1, ""},
      {"speedselect='select'", "3", 0, 2, ""},
      {"speedselect='select'", "25", 0, 24, ""},
      {"speedselect='select'", "0", 600, 0, ""},
      {"speedselect='select'", "27", 0, 24, ""},  // past the end: the last, not opened
      {"", "3", 0, 2, "http://apps.example:80/3"},
      {"", "27", 0, 24, ""},
      {"speedselect='off'", "3", 0, 0, ""},
  };
  for (const speed_case& c : cases) {
    b->MbClose(false, true);
    host.fetches.clear();
    edit.edit_buffer.clear();
    open(menu(25, c.attributes).c_str());
    advance(300);
    for (const char* d = c.digits; *d != 0; ++d) {
      char key[2] = {*d, 0};
      b->set_last_key(key);
      b->MbDispatchKey(key);
      if (b->is_active()) b->display_on_minibrowser(false, false);
      advance(100);
    }
    advance(c.wait_ms);
    EXPECT_EQ(host.selection.selected_index(), c.selected) << c.attributes << " " << c.digits;
    EXPECT_EQ(host.fetched_url(0), c.fetched) << c.attributes << " " << c.digits;
  }
}

TEST_F(keys, SearchListQueriesAfterTheMinimumAndDelay) {
  open("<QeltIPPhoneMenu speedselect='off'><InputField><Prompt>Find: </Prompt><Minimum>3</Minimum>"
       "<Timeout>500</Timeout>"
       "<Handler event='timeout'>http://apps.example/find#var:q=$[current_input]</Handler>"
       "<Handler event='keypress'>http://apps.example/all</Handler><Key>F_OK</Key></InputField>"
       "<MenuItem><Name>hit</Name></MenuItem></QeltIPPhoneMenu>");
  EXPECT_EQ(items(), "Find: |hit");
  press("1");
  press("2");
  EXPECT_EQ(items(), "Find: 12|hit");
  press("3");
  EXPECT_TRUE(host.fetches.empty());
  advance(300);
  ASSERT_EQ(host.fetches.size(), 1u);
  EXPECT_EQ(host.fetched_url(0), "http://apps.example:80/find#var:q=123");
  host.fetches.clear();
  // Below the minimum again, the pending query is dropped.
  press("4");
  press("F_BACK");
  press("F_BACK");
  advance(1000);
  EXPECT_TRUE(host.fetches.empty());
  EXPECT_STREQ(edit.edit_buffer.c_str(), "12");
  // The submit key on the first line loads the other URL.
  press("F_OK");
  EXPECT_EQ(host.fetched_url(0), "http://apps.example:80/all");
}

// The hook switch over a document: a full-screen document that does not
// take it is left for the GUI, and the key reaches the state below (lifted,
// number entry; put down, the end of a call); a relevant one passes it on
// and stays.
TEST_F(keys, HookSwitchLeavesAFullScreenDocumentThatDoesNotTakeIt) {
  struct hook_case {
    const char* xml;
    const char* key;
    bool stays;
    bool passed_on;
  };
  const hook_case cases[] = {
      {"<QeltIPPhoneText><Text>t</Text></QeltIPPhoneText>", "OFFHOOK", false, true},
      {"<QeltIPPhoneText><Text>t</Text></QeltIPPhoneText>", "ONHOOK", false, true},
      {"<QeltIPPhoneMenu><MenuItem><Name>m</Name></MenuItem></QeltIPPhoneMenu>", "OFFHOOK", false, true},
      {"<QeltIPPhoneText state='relevant'><Text>t</Text></QeltIPPhoneText>", "OFFHOOK", true, true},
      {"<QeltIPPhoneText state='relevant'><Text>t</Text></QeltIPPhoneText>", "ONHOOK", true, true},
      {"<QeltIPPhoneText><Text>t</Text></QeltIPPhoneText>", "ENTER", true, false},
  };
  for (const hook_case& c : cases) {
    b->MbClose(false, true);
    host.calls.clear();
    open(c.xml);
    ASSERT_TRUE(b->is_active()) << c.xml;
    host.calls.clear();
    press(c.key);
    EXPECT_EQ(b->has_context(), c.stays) << c.xml << " " << c.key;
    EXPECT_EQ(host.called(std::string("on_key ") + c.key), c.passed_on) << c.xml << " " << c.key;
    if (!c.stays) {
      EXPECT_TRUE(host.called("enter Idle")) << c.xml << " " << c.key;
    }
  }
}

// The calls ask the browser itself: the key tones of the shown document,
// the call screen's redraw (the document draws itself), and a call that
// ends over a document closes every one.
TEST_F(keys, TheCallsAskTheShownDocument) {
  int redraws = 0;
  screens.register_state(gui_state::idle, {.display = [&redraws](bool) { ++redraws; }});
  EXPECT_EQ(calls.events.ask(&calls_events::document_key_tone_mode, -2), -1);
  calls.events.raise(&calls_events::call_screen_due);
  advance(500);
  EXPECT_GT(redraws, 0);
  open("<QeltIPPhoneText dtmf='on'><Text>t</Text></QeltIPPhoneText>");
  open("<QeltIPPhoneText dtmf='off'><Text>t</Text></QeltIPPhoneText>");
  EXPECT_EQ(calls.events.ask(&calls_events::document_key_tone_mode, -2), 0);
  redraws = 0;
  calls.events.raise(&calls_events::call_screen_due);
  advance(500);
  EXPECT_EQ(redraws, 0);
  calls.events.raise(&calls_events::call_ended_over_document);
  EXPECT_FALSE(b->has_context());
  screens.register_state(gui_state::idle, {});
}

// The call-list screens ask the browser for their functions and
// documents.
TEST_F(keys, TheCallListScreensAskTheBrowser) {
  EXPECT_TRUE(call_lists.events.ask(&call_list_events::has_function, false, str("lines")));
  EXPECT_FALSE(call_lists.events.ask(&call_list_events::has_function, false, str("listed")));
  call_lists.events.raise(&call_list_events::add_function, str("listed"),
                          std::function<str(const str&)>([](const str& arg) { return "<" + arg + ">"; }));
  EXPECT_TRUE(b->MbExpand("$(listed:x)") == "<x>");
  str file, url;
  EXPECT_FALSE(call_lists.events.ask(&call_list_events::document_shown, false, file, url));
  bool opened = call_lists.events.ask(&call_list_events::open_document, false, str("xml/gui/message.xml"), str(),
                                      std::function<void(int, const str&)>([](int, const str&) {}));
  ASSERT_TRUE(opened);
  EXPECT_TRUE(call_lists.events.ask(&call_list_events::document_shown, false, file, url));
  EXPECT_STREQ(file.c_str(), "message.xml");
  call_lists.events.raise(&call_list_events::close_document);
  EXPECT_FALSE(b->is_active());
}

}  // namespace
