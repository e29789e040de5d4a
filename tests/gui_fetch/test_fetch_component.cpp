// The GUI's fetches on a host of their own, without a GUI or clients: the
// answer of each scheme and the one provisioning pop-up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/fetch/fetch.h"

namespace {

// The tests run a gui_fetch against this fake, which serves as its settings view and, through the
// nested reactions, as the listener to its events. An event_subscription joins the two, after
// which each reaction appends a line to the log, while answers to a fetch's callback land in the
// separate global list. The tests then compare both lists whole, so an extra, missing or reordered
// effect fails.
class fake_fetch_host : public gui_settings_view {
 public:
  str setting(sid::setting_name) override { return str(); }
  // Upper-casing marks what went through the text look-up: setup_language is logged as
  // SETUP_LANGUAGE.
  str text_by_key(const str& key) override { return key.to_upper(); }

  // What provisioning, the minibrowser and the screens do with the
  // fetches' events.
  struct reactions_t : fetch_events {
    explicit reactions_t(fake_fetch_host& h) : host(h) {}
    void tftp_fetch_made() override { host.did("tftp noted"); }
    void minibrowser_exit() override {
      if (host.mb_shown) host.did("mb closed");
    }
    void close_message(int id) override { host.did("close " + std::to_string(id) + " stay"); }
    void show_message(const str& title, const str& text, int, int id) override {
      // The id logged is the one the caller passed (7 below), not the new pop-up's; the unnamed
      // int is left out, so the log can't tell 0 from 3000.
      host.did(std::string("show ") + title.c_str() + "/" + text.c_str() + " " + std::to_string(id));
      ++host.shown;
      if (host.fetch != nullptr) host.fetch->message_id = host.shown;  // the GUI keeps the new pop-up's id
    }
    void software_update(const str& url) override { host.did(std::string("update ") + url.c_str()); }
    fake_fetch_host& host;
  };

  void did(const std::string& what) { log.push_back(what); }
  reactions_t reactions{*this};
  bool mb_shown = false;
  // Counting from 40 makes the first pop-up 41, distinct from the initial 0 and from the passed 7.
  int shown = 40;
  gui_fetch* fetch = nullptr;
  std::vector<std::string> log;
};

// Global because the callback is a plain function without access to a test's locals; it must be
// cleared before each case.
std::vector<std::string> answers;

void record(const WebUri&, const str& tag, int code, const str& body) {
  // An empty body still leaves the trailing space, hence "t 503 ".
  answers.push_back(std::string(tag.c_str()) + " " + std::to_string(code) + " " + body.c_str());
}

TEST(fetch_component, EachSchemeAnswersWithoutItsClient) {
  struct {
    const char* url;
    std::vector<std::string> answer;
    std::vector<std::string> done;
  } cases[] = {
      {"http://pbx.example/a", {"t 503 "}, {}},
      {"https://pbx.example/a", {"t 503 "}, {}},
      {"tftp://pbx.example/a", {"t 503 "}, {"tftp noted"}},
      {"file:///no/such/file", {"t 200 "}, {}},  // a missing file is an empty page
      {"qelt://mb_exit", {}, {}},                // no document shown: nothing to close
      {"ftp://pbx.example/a", {}, {}},           // not a scheme of ours
  };
  for (const auto& c : cases) {
    fake_fetch_host host;
    gui_fetch fetch(host);
    // Declared last, so it is destroyed before the fetch and the host it refers to.
    event_subscription<fetch_events> listening(fetch.events, host.reactions);
    answers.clear();
    fetch.fetch_url(WebUri(str(c.url), true, true), &record, str("t"), 0);
    // Compared straight after the call, so the answer has to arrive before fetch_url returns.
    EXPECT_EQ(answers, c.answer) << c.url;
    EXPECT_EQ(host.log, c.done) << c.url;
  }
  fake_fetch_host host;
  gui_fetch fetch(host);
  event_subscription<fetch_events> listening(fetch.events, host.reactions);
  host.mb_shown = true;
  fetch.fetch_url(WebUri(str("qelt://mb_exit"), true, true), nullptr, str(), 0);
  fetch.fetch_url(WebUri(str("http://pbx.example/a"), true, true), nullptr, str(), 0);  // no callback: no answer
  EXPECT_EQ(host.log, std::vector<std::string>{"mb closed"});
}

TEST(fetch_component, EachProvisioningPopUpReplacesTheLast) {
  fake_fetch_host host;
  gui_fetch fetch(host);
  event_subscription<fetch_events> listening(fetch.events, host.reactions);
  host.fetch = &fetch;
  fetch.show_provisioning_message(str("setup_language"), str("please_wait"), 0, 7);
  EXPECT_EQ(fetch.provisioning_message_id, 41);
  fetch.show_provisioning_message(str("setup_language"), str("download_failed"), 3000, 7);
  EXPECT_EQ(fetch.provisioning_message_id, 42);
  // The first close carries 0 because no pop-up exists yet; the second must name 41 before 42 is
  // shown.
  EXPECT_EQ(host.log, (std::vector<std::string>{"close 0 stay", "show SETUP_LANGUAGE/PLEASE_WAIT 7", "close 41 stay",
                                                "show SETUP_LANGUAGE/DOWNLOAD_FAILED 7"}));
}

TEST(fetch_component, SoftwareUpdateAsksForThePendingAddress) {
  fake_fetch_host host;
  gui_fetch fetch(host);
  event_subscription<fetch_events> listening(fetch.events, host.reactions);
  fetch.firmware_update_uri = str("http://pbx.example/fw.bin");
  fetch.software_update();
  EXPECT_EQ(host.log, std::vector<std::string>{"update http://pbx.example/fw.bin"});
}

}  // namespace
