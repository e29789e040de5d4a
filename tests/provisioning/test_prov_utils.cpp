// The unified-communications firmware update service: the request text
// and what an answer makes of the pending update.

#include <string>

#include "provisioning/prov_utils.h"
#include "provisioning/provisioning.h"
#include "gui/gui_fixture.h"

namespace {

// Checks the wording of the firmware availability request and what a reply does to the pending
// update. SetUp puts a MAC and an IP address into the settings and points the provisioning links
// at the phone, so the request builder has values to print. The replies are canned bodies given
// straight to the response handler, with no server involved; the test then reads the URL and the
// retry timer that the handler left in the shared provisioning links.
class prov_utils_test : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    set(sid::mac, str("0090AB123456"));
    set(sid::ip_adr, str("10.1.2.3"));
    gui->links().provisioning.host = gui.get();
  }
  void TearDown() override {
    // An accepted answer arms this timer, so it is stopped before the base TearDown runs.
    gui->links().provisioning.update_retry_timer.stop();
    gui_test::TearDown();
  }
};

TEST_F(prov_utils_test, RequestCarriesMacPairsAndVersionParts) {
  std::string text = update_available_request_text(*gui, str("bob<x>")).c_str();
  EXPECT_NE(text.find("<MacAddress>00-90-AB-12-34-56</MacAddress>"), std::string::npos);
  // Only the opening bracket of the user name is escaped: bob<x> goes out as bob&lt;x>.
  EXPECT_NE(text.find("<IP>10.1.2.3</IP><UserID>bob&lt;x></UserID>"), std::string::npos);
  EXPECT_NE(text.find("<Major>5</Major><Minor>2</Minor><Build>6</Build><QFE>14.3</QFE>"), std::string::npos);
  EXPECT_EQ(ProvUtils::UcLookUpFirmwareUpdateViaDNS(*gui, nullptr, false), 0);  // no DNS domain
}

TEST_F(prov_utils_test, AnswersSetThePendingUpdate) {
  const struct {
    const char* tag;
    const char* body;
    const char* url;  // the pending update afterwards ("" none)
  } cases[] = {
      {"1:1:0", "<Response><NumOfFiles>1</NumOfFiles><Update><BaseURL>http://uc/fw</BaseURL></Update></Response>",
       "http://uc/fw/CPE.nbt"},
      {"0:1:0",
       "<Response><NumOfFiles>1</NumOfFiles><Update><BaseURL>http://in/fw</BaseURL>"
       "<ExternalBaseURL>https://out/fw</ExternalBaseURL></Update></Response>",
       ""},  // lid cannot fetch over https
      {"1:1:1", "<Response><NumOfFiles>0</NumOfFiles></Response>", ""},
      {"1:1:0", "<Response><Update><BaseURL>http://uc/fw</BaseURL></Update></Response>", ""},
      {"1:1:0", "<Response><NumOfFiles>1</NumOfFiles><Update><BaseURL>ftp://uc/fw</BaseURL></Update></Response>",
       ""},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so a URL found afterwards can only come from this answer.
    gui->links().provisioning.software_update_url = str();
    ProvUtils::UcFirmwareUpdateAvailableResponseReceived(*gui, WebUri(), str(c.tag), 200, str(c.body));
    EXPECT_EQ(std::string(gui->links().provisioning.software_update_url.c_str()), c.url) << c.body;
    // The timer runs exactly when a URL was accepted.
    EXPECT_EQ(gui->links().provisioning.update_retry_timer.armed(), c.url[0] != '\0') << c.body;
    gui->links().provisioning.update_retry_timer.stop();
  }
}

}  // namespace
