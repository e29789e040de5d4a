// The GUI's URL fetch by scheme.

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "gui_fixture.h"

namespace {

// Drives fetch_url with URLs of several schemes and checks two traces of each: the answers
// collected by a callback and the lines written to the log. The fixture builds a temporary folder
// tree and points the base directory for file URLs at its html part, with one file placed just
// outside. Answers land in a global list that must be emptied before a count means anything.
struct fetch_result {
  std::string url, tag, body;
  int code;
};
std::vector<fetch_result> g_results;

// A plain function passed by address carries no fixture pointer, so the results go to a global.
void record(const WebUri& uri, const str& tag, int code, const str& body) {
  g_results.push_back({uri.ToString().c_str(), tag.c_str(), body.c_str(), code});
}

class gui_fetch : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    g_results.clear();
    char tmpl[] = "/tmp/gui-fetch-XXXXXX";
    // mkdtemp writes the final name into its argument, so the template has to be a writable array.
    top_ = mkdtemp(tmpl);
    std::system(("mkdir -p " + top_ + "/html").c_str());
    std::ofstream(top_ + "/html/page.xml") << "<page/>";
    std::ofstream(top_ + "/html/empty.xml");
    std::ofstream(top_ + "/config.xml") << "<secret/>";
    // The link lies inside the base folder but leads out of it, so checking the path text alone
    // would not stop it.
    EXPECT_EQ(symlink("../config.xml", (top_ + "/html/link.xml").c_str()), 0);
    old_base_ = file_uri_base_dir().c_str();
    set_file_uri_base_dir(str((top_ + "/html/").c_str()));
  }
  void TearDown() override {
    // The base directory outlives the test object, so the old value must be put back for later
    // tests.
    set_file_uri_base_dir(str(old_base_.c_str()));
    std::system(("rm -rf " + top_).c_str());
    gui_test::TearDown();
  }
  void fetch(const char* url) {
    gui->fetch_component().fetch_url(WebUri(str(url), false, false), &record, str("tag"), 100);
  }
  std::string top_, old_base_;
};

TEST_F(gui_fetch, LocalFilesAnswerAtOnceAndOnlyFromTheirFolder) {
  struct Case {
    const char* url;
    const char* body;
  };
  const Case cases[] = {
      {"file:///page.xml", "<page/>"}, {"file:///missing.xml", ""}, {"file:///empty.xml", ""},
      {"file:///../config.xml", ""},  {"file:///link.xml", ""},      {"file:///%2e%2e/config.xml", ""},
  };
  for (const Case& c : cases) {
    g_results.clear();
    log_clear();
    fetch(c.url);
    // The answer is already there when fetch returns; no time is advanced.
    ASSERT_EQ(g_results.size(), 1u) << c.url;
    EXPECT_EQ(g_results[0].code, 200) << c.url;
    EXPECT_EQ(g_results[0].body, c.body) << c.url;
    EXPECT_EQ(g_results[0].tag, "tag");
    // A missing, empty or outside file looks the same to the caller: code 200 and an empty body.
    // The log message must appear in just those cases.
    EXPECT_EQ(logged("is empty or file doesn't exist!"), *c.body == 0) << c.url;
  }
  EXPECT_TRUE(logged("Fetching URL: file:///%2e%2e/config.xml"));
}

TEST_F(gui_fetch, OtherSchemes) {
  fetch("ftp://127.0.0.1/x");
  EXPECT_TRUE(logged("unsupported scheme in URL: ftp://127.0.0.1/x"));
  // The internal scheme closes a shown document, and nothing is shown.
  fetch("qelt://mb_exit");
  EXPECT_TRUE(g_results.empty());
  // No client to hand the others to here: reported as a failure.
  gui->links().provisioning.tftp_fetch_made = false;
  fetch("tftp://127.0.0.1/f.cfg");
  EXPECT_TRUE(gui->links().provisioning.tftp_fetch_made);
  fetch("http://user:pw@127.0.0.1:8/x");
  // The two answers are those of tftp and http, in call order; ftp and qelt added none.
  ASSERT_EQ(g_results.size(), 2u);
  EXPECT_EQ(g_results[0].code, 503);
  EXPECT_EQ(g_results[1].code, 503);
  EXPECT_FALSE(logged("pw@"));
  // Through a proxy the log line names it (a local address never).
  set(sid::http_proxy, str("proxy.example:3128"));
  fetch("http://10.0.0.1/x");
  fetch("http://127.0.0.1/y");
  EXPECT_TRUE(logged("Fetching URL: http://10.0.0.1/x using proxy proxy.example:3128"));
  EXPECT_TRUE(logged("Fetching URL: http://127.0.0.1/y"));
  EXPECT_FALSE(logged("127.0.0.1/y using proxy"));
}

}  // namespace
