// Fragment commands and actions, and what trust allows them.

#include "fake_host.h"

using namespace minibrowser;

namespace {

class fragment : public mb_test {
 protected:
  void SetUp() override {
    mb_test::SetUp();
    host.settings.insert("x", "off");
    host.settings.insert("y", "on");
  }
  // A context on `url`, trusted as the phone's own code marks it.
  mb_context& load(const char* url, bool trusted) {
    if (!b->has_context()) b->push_context();
    WebUri uri(url, true, true);
    top().load(uri, trusted, false);
    return top();
  }
  std::string doc_vars() {
    std::string out;
    for (const pair<str, str>& p : top().doc_vars) out += std::string(p.first.c_str()) + "=" + p.second.c_str() + ";";
    return out;
  }
};

TEST_F(fragment, VariablesAndMenuFromAnyUrl) {
  load("http://apps.example/a#var:a=1&var:a=2&var:t=a%20b&menu=/a/b/", false);
  EXPECT_EQ(doc_vars(), "a=2;t=a b;");
  EXPECT_STREQ(top().get_menu_path().c_str(), "/a/b");
  load("http://apps.example/a#clearvar", false);
  EXPECT_EQ(doc_vars(), "");
}

TEST_F(fragment, SettingsChangeOnlyFromTrustedUrls) {
  const char* url = "file:///xml/gui/s.xml#setcache:x=on&setcache:y=off&flush&toggleset:z&set:nosuch=1";
  load(url, false);
  EXPECT_EQ(host.calls_with("set_setting") + host.calls_with("toggle"), "");
  EXPECT_TRUE(top().setting_cache.empty());
  load(url, true);
  EXPECT_EQ(host.calls_with("set_setting"), "set_setting x=on | set_setting y=off | set_setting nosuch=1");
  EXPECT_EQ(host.calls_with("toggle"), "toggle_setting z");
  EXPECT_TRUE(top().setting_cache.empty());
  EXPECT_STREQ(host.settings.find("x")->c_str(), "on");
}

TEST_F(fragment, TrustComesFromTheCodeThatOpensOrAListedHost) {
  // Local URLs are not trusted for being local.
  EXPECT_FALSE(load("http://127.0.0.1/a", false).is_trusted());
  EXPECT_FALSE(load("file:///xml/gui/a.xml", false).is_trusted());
  EXPECT_TRUE(load("file:///xml/gui/a.xml", true).is_trusted());
  host.settings.insert("mb_trusted_hosts", "pbx.example apps.example");
  EXPECT_TRUE(load("http://apps.example/a", false).is_trusted());
  EXPECT_FALSE(load("http://evil.example/a", false).is_trusted());
}

TEST_F(fragment, UrlsOfADocumentAreTrustedOnlyWhenItIs) {
  b->MbOpenXml("xml/gui/message.xml", true, str(), true);
  EXPECT_TRUE(top().document_uri("http://apps.example/x").IsTrusted());
  b->MbClose(false, true);
  open("<QeltIPPhoneMenu><MenuItem><Name>A</Name><URL>file:///xml/gui/message.xml#set:x=on</URL></MenuItem>"
       "<MenuItem><Name>B</Name><URL>http://127.0.0.1/#set:x=on</URL></MenuItem></QeltIPPhoneMenu>");
  EXPECT_FALSE(top().document_uri("http://apps.example/x").IsTrusted());
  // A local URL reached from an untrusted document stays untrusted.
  press("DOWN");
  press("ENTER");
  EXPECT_EQ(host.fetched_url(0), "http://127.0.0.1:80/#set:x=on");
  EXPECT_EQ(host.calls_with("set_setting"), "");
  EXPECT_FALSE(top().is_trusted());
}

// A link's fragment runs as the document that holds the link is trusted,
// whatever host the link names: it runs before that host sent anything.
TEST_F(fragment, SettingCommandsFollowTheDocumentThatCarriesTheLink) {
  host.settings.insert("mb_trusted_hosts", "apps.example");
  const char* untrusted =
      "<QeltIPPhoneMenu><MenuItem><Name>A</Name><URL>http://apps.example/p.xml#set:x=on&amp;setcache:y=off&amp;"
      "flush</URL></MenuItem><SoftKeyItem><Name>F1</Name><URL>http://apps.example/k.xml#set:x=on</URL>"
      "</SoftKeyItem></QeltIPPhoneMenu>";
  open(untrusted, "http://evil.example/menu.xml");
  press("ENTER");
  EXPECT_EQ(host.fetched_url(0), "http://apps.example:80/p.xml#set:x=on&setcache:y=off&flush");
  b->MbClose(false, true);
  open(untrusted, "http://evil.example/menu.xml");
  press("F_REMOTE_F1");
  EXPECT_EQ(host.fetched_url(1), "http://apps.example:80/k.xml#set:x=on");
  EXPECT_EQ(host.calls_with("set_setting"), "");
  // The listed host's own document is trusted, and so are its links.
  host.answer(200, "<QeltIPPhoneMenu><MenuItem><Name>B</Name><URL>http://other.example/q.xml#set:y=off</URL>"
                   "</MenuItem></QeltIPPhoneMenu>");
  host.answer(200, "<QeltIPPhoneMenu><MenuItem><Name>B</Name><URL>http://other.example/q.xml#set:y=off</URL>"
                   "</MenuItem></QeltIPPhoneMenu>");
  advance(250);
  press("ENTER");
  EXPECT_EQ(host.calls_with("set_setting"), "set_setting y=off");
}

TEST_F(fragment, FileUrlsAreRefusedToRemoteDocuments) {
  open("<QeltIPPhoneMenu><MenuItem><Name>A</Name><URL>file:///xml/gui/message.xml</URL></MenuItem>"
       "<SoftKeyItem><Name>F1</Name><URL>file:///etc/passwd</URL></SoftKeyItem></QeltIPPhoneMenu>");
  press("ENTER");
  EXPECT_EQ(host.calls_with("fetch"), "");
  EXPECT_TRUE(page_shown("title_error", "bad_server_response"));
  EXPECT_TRUE(logged("refused local URL file:///xml/gui/message.xml"));
  advance(1600);
  EXPECT_FALSE(b->has_context());
  open("<QeltIPPhoneImageFile><URL>file:///xml/gui/message.xml</URL></QeltIPPhoneImageFile>");
  EXPECT_EQ(host.calls_with("fetch"), "");
  // A built-in screen may lead to another one.
  b->MbClose(false, true);
  b->MbOpenXml("xml/gui/message.xml", true, str(), false);
  b->MbOpenUrl("<QeltIPPhoneMenu><MenuItem><Name>A</Name><URL>file:///xml/gui/decision.xml</URL></MenuItem>"
               "</QeltIPPhoneMenu>",
               false, top().uri);
  advance(250);
  press("ENTER");
  EXPECT_EQ(host.calls_with("fetch"), "fetch file:///xml/gui/decision.xml");
}

TEST_F(fragment, ActionsRunAtOnceOrOnTheNextLoopTurn) {
  open("<QeltIPPhoneText><Text>t</Text></QeltIPPhoneText>");
  forget();
  lists.lists.GetList(kCallListMissed).push_back(call_list_entry());
  ASSERT_EQ(lists.lists.GetList(kCallListMissed).count(), 1);
  load("file:///xml/gui/call_lists.xml#calllistclear=missed&numberdial=123&swupdavailable=yes&nosuch=1", true);
  // The clearing runs at once and the screen refreshes; the rest waits.
  EXPECT_EQ(lists.lists.GetList(kCallListMissed).count(), 0);
  EXPECT_EQ(host.calls_with("run") + ";" + host.calls_with("dial"), ";");
  EXPECT_EQ(top().fragment.count(), 3);
  advance(10);
  EXPECT_EQ(host.calls_with("run"), "run software_update yes");
  // The number goes out on the default device, the loudspeaker here.
  EXPECT_EQ(host.calls_with("dial"), "dial 0 123");
  // From an untrusted URL nothing runs.
  forget();
  lists.lists.GetList(kCallListMissed).push_back(call_list_entry());
  load("http://apps.example/#calllistclear=missed&numberdial=123", false);
  advance(10);
  EXPECT_EQ(host.calls_with("run") + host.calls_with("dial"), "");
  EXPECT_EQ(lists.lists.GetList(kCallListMissed).count(), 1);
}

struct action_case {
  const char* pair;
  const char* effects;
};

TEST_F(fragment, ActionValues) {
  const action_case cases[] = {
      {"swupdfailed=yes", "run reset_swupd_failed yes | run check_firmware yes | run clear_swupd_failed_flag yes"},
      {"swupdfailed=no", "run clear_swupd_failed_flag no"},
      {"swupdavailable=no", "run software_update_cancel no"},
      {"swupdavailable=abort", ""},
      {"swupdboot=yes", "run software_update_start yes"},
      {"barge_in=no", "run barge_in no"},
      {"barge_in=yes", "run barge_in yes"},
      {"check_for_software_update_and_trigger_it=1", "run look_up_firmware_via_dns 1 | run check_firmware 1"},
      {"xsiacd=F_CALL_AGENT_READY", "run agent_key F_CALL_AGENT_READY"},
      {"applyline=1", "run notify_identities 1"},
  };
  for (const action_case& c : cases) {
    forget();
    load((std::string("file:///xml/gui/a.xml#") + c.pair).c_str(), true);
    advance(10);
    EXPECT_EQ(host.calls_with("run"), c.effects) << c.pair;
  }
  // A contact query reaches the contact-list screens with the back end,
  // which they name when they know none of that name.
  forget();
  contact_host.typed = "ann";
  load("file:///xml/gui/a.xml#contactquery=nosuch", true);
  advance(10);
  EXPECT_EQ(host.calls_with("contact_message"), "contact_message Contact query: Unknown backend: nosuch");
  EXPECT_FALSE(b->MbAction("calllistdial", "1", false));
  EXPECT_TRUE(b->MbAction("calllistdelete", "1", false));
  EXPECT_FALSE(b->MbAction("nosuch", "1", true));
}

TEST_F(fragment, MenuActionsNeedATrustedDocument) {
  b->MbAddVar("Action", "act",
              [this](const str&, const str&, const str& arg, const str&, str&) {
                host.record("action", arg);
                return str();
              },
              str(), true);
  const char* menu = "<QeltIPPhoneMenu><MenuItem id='i'><Name>A</Name><Action>act:go</Action></MenuItem>"
                     "</QeltIPPhoneMenu>";
  open(menu);
  press("ENTER");
  EXPECT_EQ(host.calls_with("action"), "");
  EXPECT_TRUE(logged("action of an untrusted document refused"));
  b->MbOpenXml("xml/gui/message.xml", true, str(), true);
  b->MbOpenUrl(menu, false, top().uri);
  advance(250);
  press("ENTER");
  EXPECT_EQ(host.calls_with("action"), "action go");
}

}  // namespace
