// The software-update questions on the screen (the minibrowser's decision
// screen of the page folder) and what their answers do.

#include <string>
#include <vector>

#include "core/url_fetch.h"
#include "gui/display/fkey_enum.h"
#include "gui_fixture.h"
#include "provisioning/provisioning.h"
#include "settings/language.h"

namespace {

std::vector<std::string> g_fetched;

void record(const WebUri& uri, fetch_callback, const str&, int) { g_fetched.push_back(uri.ToString().c_str()); }

const char* const kTexts[] = {"yes", "Yes", "no", "No", "abort_label", "Later", "firmware_update_available",
                              "New firmware", "update_a", "Install it now?", "firmware_update_restart",
                              "Update failed"};

class decision : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    old_base_ = file_uri_base_dir();
    set_file_uri_base_dir(str(PHONE_TEST_SOURCE_ROOT "/"));
    gui->display_component().init_softkey_labels();
    gui->MbRegisterFunctions();
    texts(false);
    g_fetched.clear();
    world->fetches.whole = &record;
    gui->links().provisioning.host = gui.get();
    set(sid::update_policy, str("ask_for_update"));
    set(sid::firmware_status, str("http://10.0.0.9/fw.htm"));
    gui->links().provisioning.software_update_url = "http://10.0.0.8/image.bin";
  }
  void TearDown() override {
    gui->links().provisioning.firmware_check_timer.stop();
    texts(true);
    gui->mb_clear_contexts();
    set_file_uri_base_dir(old_base_);
    gui_test::TearDown();
  }
  // Installs the texts, or puts back the ones they replaced.
  void texts(bool restore) {
    if (restore) {
      set_text(saved_);
      return;
    }
    list<str> pairs;
    for (size_t i = 0; i < sizeof(kTexts) / sizeof(kTexts[0]); i += 2) {
      saved_.push_back(str(kTexts[i]));
      saved_.push_back(get_text_by_key(nullptr, str(kTexts[i])));
      pairs.push_back(str(kTexts[i]));
      pairs.push_back(str(kTexts[i + 1]));
    }
    set_text(pairs);
  }
  list<str> saved_;
  str old_base_;
  // A key as the user presses it (soft keys become their names first),
  // then the redraw and the loop turns that carry out the answer.
  void press(const char* key) {
    // The device link redraws after a key that may have changed the screen.
    tap(str(key));
    gui->state_machine().DisplayState(false, false);
    for (const str& k : gui->keys) gui->gui_object::on_key(k);
    gui->keys.clear();
    advance(300);
  }
  std::string value(sid::setting_name id) { return store->get_value(id).c_str(); }
};

TEST_F(decision, UpdateQuestionShowsItsTextsAndAnswers) {
  show_swupd_available_message(*gui);
  EXPECT_EQ(gui->state_machine().state, gui_state::minibrowser);
  advance(300);
  EXPECT_TRUE(screen_is("decision_update"));
  // A key that answers nothing leaves the question up.
  press("5");
  EXPECT_EQ(gui->state_machine().state, gui_state::minibrowser);
  press("F3");
  EXPECT_EQ(gui->state_machine().state, gui_state::idle);
  // The document keys are free again once the question is gone.
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(gui->display_component().softkey_labels[fkey_enum::remote_f1 + i].label.empty());
}

TEST_F(decision, AnswersDoWhatTheUpdateAsks) {
  enum question { available, boot, failed };
  struct Case {
    question q;
    const char* key;
    bool answered;  // the question is gone
    bool prepared;  // update_host_f and firmware set
    bool started;   // the reboot asked for
    bool kept;      // the waiting URL kept
    bool checked;   // the firmware page fetched again
  };
  const Case cases[] = {
      {available, "F3", true, true, true, true, false},     {available, "ENTER", true, true, true, true, false},
      {available, "F2", true, false, false, false, false},  {available, "F1", true, false, false, true, false},
      {available, "CANCEL", true, false, false, true, false}, {boot, "F3", true, false, true, true, false},
      {boot, "F2", true, false, false, false, false},       {boot, "F1", true, false, false, true, false},
      {failed, "F3", true, false, false, true, true},       {failed, "F2", true, false, false, true, false},
      {failed, "F1", false, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("question ") + std::to_string(c.q) + " key " + c.key);
    log_clear();
    g_fetched.clear();
    gui->state_machine().goto_state(gui_state::idle);
    gui->links().provisioning.software_update_url = "http://10.0.0.8/image.bin";
    set(sid::update_host_f, str());
    set(sid::firmware, str());
    if (c.q == available) show_swupd_available_message(*gui);
    if (c.q == boot) show_swupd_boot_message(*gui);
    if (c.q == failed) show_swupd_failed_message(*gui);
    advance(300);
    press(c.key);
    EXPECT_EQ(gui->state_machine().state, c.answered ? gui_state::idle : gui_state::minibrowser);
    EXPECT_EQ(value(sid::update_host_f), c.prepared ? "10.0.0.8:80" : "");
    EXPECT_EQ(value(sid::firmware), c.prepared ? "http://10.0.0.8/image.bin" : "");
    EXPECT_EQ(logged("software update: starting procedure"), c.started);
    EXPECT_EQ(gui->links().provisioning.software_update_url.empty(), !c.kept);
    EXPECT_EQ(!g_fetched.empty(), c.checked);
  }
}

}  // namespace
