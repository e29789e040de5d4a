// Forms over real connections: the order of the field rows, the hidden
// tag, the script pages (command.htm, system.htm, minibrowser.htm), the
// settings form writer and the upkeep forms.

#include "core/encode.h"
#include "core/files.h"
#include "core/log.h"
#include "gui/gui.h"
#include "web_fixture.h"


class form_test : public web_test {
 protected:
  void SetUp() override {
    web_test::SetUp();
    page("index.htm", "index");
    page("speed.htm", "speed");
    page("pcap.htm", "pcap <?ssi pcap_number?>");
    page("confirm.htm", "confirm");
    page("fkeys.htm", "keys");
    for (const char* p : {"adr.htm", "info.htm", "changed_settings.htm", "logged_out.htm", "reboot.htm"}) page(p, p);
    set().set_value(sid::admin_mode_password, str("Admin42"));
    listen();
  }
  std::string tag() const { return std::string(const_cast<form_test*>(this)->web().form_tag(2).c_str()); }
  // A POST by the administrator; the session's tag is added unless the
  // form has one.
  std::string post(const std::string& page, std::string form) {
    if (form.find("hidden_tag=") == std::string::npos) form += "&hidden_tag=" + tag();
    return get("POST /" + page + " HTTP/1.0\r\nHost: phone\r\n" + basic("diredover:Admin42") +
               "Content-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form);
  }
};

TEST_F(form_test, RowsAreTestedInOrderAndTheFirstAnswerWins) {
  // HANGUP comes before NUMBER: served, not redirected.
  EXPECT_EQ(status_of(post("index.htm", "NUMBER=123&HANGUP=1")), "HTTP/1.1 200 Ok");
  std::string r = post("index.htm", "NUMBER=123");
  EXPECT_EQ(status_of(r), "HTTP/1.1 302 Moved Temporarily");
  EXPECT_EQ(header_of(r, "Location"), "http://phone:" + std::to_string(port_) + "/index.htm");
  // An identity selection only selects.
  r = post("index.htm", "l=3&NUMBER=123");
  EXPECT_EQ(status_of(r), "HTTP/1.1 200 Ok");
  // A call-list link of an unknown type dials nothing and the rows go on.
  EXPECT_EQ(status_of(post("index.htm", "indexdial=4%3Btype%3Dx&ADRNUMBER=100&outgoing=line12")),
            "HTTP/1.1 302 Moved Temporarily");
  // speeddial of four characters is no speed-dial request.
  EXPECT_EQ(body_of(post("index.htm", "speeddial=1234")), "index");
  EXPECT_EQ(body_of(post("index.htm", "speeddial=2")), "speed");
  // A form posted to command.htm?x=1 is no command page.
  EXPECT_EQ(body_of(post("index.htm?x=1", "cfm_no=1")), "index");
}

TEST_F(form_test, TheHiddenTagIsCheckedExactlyForEveryAddress) {
  const std::string t = tag();
  std::string upper = t;
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  const std::string wrong = upper == t ? t.substr(1) + "x" : upper;
  EXPECT_EQ(status_of(post("index.htm", "HANGUP=1&hidden_tag=" + wrong)), "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(web().reauth_required, 1);
  web().reauth_required = 0;
  EXPECT_EQ(status_of(post("index.htm", "HANGUP=1&hidden_tag=")), "HTTP/1.1 403 Forbidden");
  web().reauth_required = 0;
  // A GET query acts like a posted form and needs the tag too.
  EXPECT_EQ(status_of(get("GET /index.htm?HANGUP=1 HTTP/1.0\r\n" + basic("diredover:Admin42") + "\r\n")),
            "HTTP/1.1 403 Forbidden");
  web().reauth_required = 0;
  EXPECT_EQ(status_of(get("GET /index.htm?HANGUP=1&hidden_tag=" + t + " HTTP/1.0\r\n" +
                          basic("diredover:Admin42") + "\r\n")),
            "HTTP/1.1 200 Ok");
}

TEST_F(form_test, CommandPageAnswersWhetherACommandActed) {
  const std::string html =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<html>\r\n</html>\r\n";
  struct {
    const char* form;
    const char* status;
  } cases[] = {{"nothing=1", "HTTP/1.1 400 Bad Request"},
               {"HANGUP=", "HTTP/1.1 400 Bad Request"},
               {"RELEASE_ALL_CALLS=", "HTTP/1.1 200 Ok"},
               {"DIAL=100&KEY=1", "HTTP/1.1 200 Ok"},
               {"DNS_CACHE_CLEAR=1", "HTTP/1.1 200 Ok"},
               {"KEY_DTMF=1", "HTTP/1.1 200 Ok"}};
  for (const auto& c : cases) {
    std::string r = post("Command.HTM", c.form);
    EXPECT_EQ(status_of(r), c.status) << c.form;
    EXPECT_EQ(header_of(r, "Content-Length"), "81") << c.form;
    EXPECT_EQ(body_of(r), html) << c.form;
  }
}

TEST_F(form_test, KeySequencesRunAsAChainOfNamedTimers) {
  gui_object& gui = ph_->gui;
  // The one step that waits, with the rest of its list.
  auto pending = [&]() {
    std::pair<std::string, std::string> out;
    for (const auto& e : gui.links().timers.timers()) {
      if (!e.key.starts_with(str("key_event_list")) || e.value.data == nullptr) continue;
      const auto* events = e.value.data->lists.find(str("key_events"));
      if (events == nullptr) continue;
      out.first = e.key.c_str();
      for (const auto& p : *events) out.second += std::string(p.first.c_str()) + "/" + p.second.c_str() + " ";
    }
    return out;
  };
  EXPECT_EQ(status_of(post("command.htm", "KEY=F1,200;0,100,500;;5")), "HTTP/1.1 200 Ok");
  // The first step (delay 0) ran while the answer went out: F1 is held.
  const char* const kSteps[] = {"F1/200 0/100 /500 5/0 ", "0/100 /500 5/0 ", "/500 5/0 ", "5/0 "};
  for (const char* rest : kSteps) {
    const auto step = pending();
    EXPECT_EQ(step.second, rest);
    webserver::play_key_events(str(step.first.c_str()), &gui.links().timers);
    EXPECT_NE(pending().first, step.first);
  }
  // The last key was released and no step follows.
  EXPECT_EQ(pending().first, "");
}

TEST_F(form_test, SystemPageIsForTheAdministratorsOwnFoldersOnly) {
  set().set_value(sid::admin_mode, str("on"));
  write_root_file("/qeltconfig/note.txt", str("a<b>&c"));
  write_root_file("/qeltconfig/doc.xml", str("<x/>"));
  const std::string pre =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<table><TR><td><pre>\r\n";
  const std::string post_text = "</pre></td></tr></table>\r\n";
  auto system = [&](const std::string& form, const char* login = "diredover:Admin42") {
    std::string f = form + "&hidden_tag=" + tag();
    return get("POST /System.htm HTTP/1.0\r\n" + basic(login) + "Content-Length: " + std::to_string(f.size()) +
               "\r\n\r\n" + f);
  };
  std::string r = system("fs=/qeltconfig/note.txt&pwd=Admin42");
  EXPECT_EQ(header_of(r, "Content-Type"), "text/html");
  EXPECT_EQ(body_of(r), pre + "a&#60;b&#62;&#38;c" + post_text);  // escaped
  r = system("fs=/qeltconfig/doc.xml&pwd=Admin42");
  EXPECT_EQ(header_of(r, "Content-Type"), "text/xml");
  EXPECT_EQ(body_of(r), "<x/>");
  // Refused: a wrong, a differently cased or an empty password, a path
  // outside the folders, the web user's login.
  for (const char* form : {"fs=/qeltconfig/doc.xml&pwd=admin42", "fs=/qeltconfig/doc.xml&pwd=",
                           "fs=/qeltconfig/../../etc/hostname.xml&pwd=Admin42", "fs=/etc/passwd.xml&pwd=Admin42"}) {
    r = system(form);
    EXPECT_EQ(status_of(r), "HTTP/1.1 200 Ok") << form;
    EXPECT_EQ(body_of(r), "") << form;
  }
  set().set_value(sid::admin_mode, str("off"));
  EXPECT_EQ(body_of(system("fs=/qeltconfig/doc.xml&pwd=Admin42")), "");
  set().set_value(sid::admin_mode, str("on"));
  // Writing replaces the file.
  r = system("fs=/tmp/new.xml&send=%3Cy%2F%3E&pwd=Admin42");
  EXPECT_EQ(body_of(r), "<y/>");
  EXPECT_EQ(file_read(str("/tmp/new.xml")), str("<y/>"));
}

TEST_F(form_test, MinibrowserPageStoresSettingsAndAnswersWithTheStatusAlone) {
  log_clear();
  std::string r = post("minibrowser.htm", "settings=1&phone_name=Desk");
  EXPECT_EQ(r, "HTTP/1.1 400 Bad Request\r\n");
  EXPECT_EQ(set().get_value(sid::phone_name), str(""));
  r = post("minibrowser.htm", "URL=http%3A%2F%2F127.0.0.1%2Fa.xml&settings=1&phone_name=Desk&admin_mode_password=S3cret");
  EXPECT_EQ(r, "HTTP/1.1 200 Ok\r\n");
  EXPECT_EQ(set().get_value(sid::phone_name), str("Desk"));
  bool logged = false;
  for (int i = 0; i < log_line_count(); ++i) {
    const str line = log_get_line(i);
    logged = logged || line.contains(str("S3cret"), true) || line.contains(str(tag().c_str()), true);
  }
  EXPECT_FALSE(logged);
}

TEST_F(form_test, SettingsFormWritesFieldsAndFunctionKeys) {
  ph_->gui.identities_component().identities[0].registration_state = reg_state::registered;
  post("fkeys.htm", "SETTINGS=Save&f_op3=blf&f_arg3=120%7Cpark");
  ph_->gui.identities_component().identities[0].registration_state = reg_state::empty;
  std::string form =
      "SETTINGS=Save&f_op4=dest&f_arg4=&f_op5=blf&f_arg5=130%7Cpark"
      "&user_realname1=" + std::string(60, 'r') + "&no_such_thing=1&phone_name=+Desk+&active_line=3"
      "&upkey=F_MUTE&user_pass1=+pw+";
  post("fkeys.htm", form);
  EXPECT_NE(set().get_array_value(aid::fkey, 3), str("blf 120|park"));
  EXPECT_TRUE(set().get_array_value(aid::fkey, 3).starts_with(str("blf ")));
  EXPECT_TRUE(set().get_array_value(aid::fkey, 3).ends_with(str("|park")));
  EXPECT_EQ(set().get_array_value(aid::fkey, 5), str("blf 130|park"));  // identity not registered
  EXPECT_EQ(set().get_array_value(aid::fkey, 4), str("dest"));
  EXPECT_EQ(set().get_array_value(aid::user_realname, 1), str(std::string(50, 'r')));
  EXPECT_EQ(set().get_value(sid::phone_name), str("Desk"));
  EXPECT_EQ(set().get_value(sid::outgoing_identity), str("3"));
  EXPECT_EQ(set().get_array_value(aid::user_pass, 1), str(" pw "));
  EXPECT_EQ(set().get_value(sid::idle_up_key_action), str("keyevent F_MUTE"));
}

// A save that cannot reach the flash answers with a page that says so and
// leaves the stored file as it was; the store's own retry writes the
// changes once the flash takes them, and the pages no longer say so. The
// phone-book import is such a save too.
TEST_F(form_test, SavesTheFlashCannotTakeSaySoOnTheirPage) {
  const std::string warning = "<?ssi skipon NO_FAILED_STORE?>not stored, <?ssi skipoff NO_FAILED_STORE?>";
  page("prefs.htm", warning + "prefs");
  page("adr.htm", warning + "adr");
  EXPECT_EQ(body_of(post("prefs.htm", "SETTINGS=Save&phone_name=one")), "prefs");
  const str before = file_read("/qeltconfig/config.xml");
  ASSERT_TRUE(before.contains(str(">one<"), true));
  // A file where the folder was: nothing can be written under it.
  const std::string dir = root_ + "/qeltconfig";
  ASSERT_EQ(system(("mv " + dir + " " + dir + ".away && touch " + dir).c_str()), 0);
  EXPECT_EQ(body_of(post("prefs.htm", "SETTINGS=Save&phone_name=two")), "not stored, prefs");
  EXPECT_EQ(set().get_value(sid::phone_name), str("two"));
  list<list<str>>& rows = ph_->gui.phonebook_component().tbook_upload_rows;
  rows.clear();
  rows.push_back(list<str>{str("Ann"), str("4711")});
  EXPECT_EQ(body_of(post("adr.htm", "SaveAP=Save&field0=name&field1=number")), "not stored, adr");
  ASSERT_EQ(system(("rm " + dir + " && mv " + dir + ".away " + dir).c_str()), 0);
  EXPECT_EQ(file_read("/qeltconfig/config.xml"), before);
  for (int i = 0; i < 2000 && set().store_failed(); ++i) EventLoop::pass(10);
  EXPECT_TRUE(file_read("/qeltconfig/config.xml").contains(str(">two<"), true));
  EXPECT_TRUE(file_read("/qeltconfig/tbook.xml").contains(str("<number>4711</number>"), true));
  EXPECT_EQ(body_of(get("GET /prefs.htm HTTP/1.0\r\nHost: phone\r\n" + basic("diredover:Admin42") + "\r\n")),
            "prefs");
}

TEST_F(form_test, UpkeepFormsConfirmLogAndSetKeyActions) {
  std::string r = post("index.htm", "CONFIRM_LOGOFFALL=2");
  EXPECT_EQ(header_of(r, "Location"), "http://phone:" + std::to_string(port_) + "/confirm.htm");
  EXPECT_EQ(web().confirm_yes_name, str("LOGOFFALL:2"));
  EXPECT_EQ(web().confirm_no_name, str("LOGOFFALL_NO"));
  // REMOVE_DEBUG keeps the confirmation rows from acting.
  web().confirm_yes_name = str();
  r = post("index.htm", "REMOVE_DEBUG=1&CONFIRM_REBOOT=1");
  EXPECT_EQ(body_of(r), "index");
  EXPECT_EQ(web().confirm_yes_name, str(""));
  // The key actions: the keep-as-it-is value exactly, other cases written.
  const str before = set().get_value(sid::gui_fkey1);
  post("index.htm", "f1_softkey=DoNtChAnGeThIsSeTtInG&f2_softkey=dontchangethissetting&okkey=F_REDIAL");
  EXPECT_EQ(set().get_value(sid::gui_fkey1), before);
  // Written, and stored back by the soft-key set-up as a key event.
  EXPECT_EQ(set().get_value(sid::gui_fkey2), str("keyevent dontchangethissetting"));
  EXPECT_EQ(set().get_value(sid::idle_ok_key_action), str("keyevent F_REDIAL"));
  // SHOW_CHANGED_SETTINGS with SETTINGS goes on; alone it redirects.
  EXPECT_EQ(status_of(post("index.htm", "SETTINGS=1&SHOW_CHANGED_SETTINGS=1")), "HTTP/1.1 200 Ok");
  EXPECT_EQ(header_of(post("index.htm", "SHOW_CHANGED_SETTINGS=1"), "Location"), "http://phone:" + std::to_string(port_) + "/changed_settings.htm");
  // Logging out redirects and asks for a login afterwards.
  r = post("index.htm", "PAGE_LOGOUT=1");
  EXPECT_EQ(header_of(r, "Location"), "http://phone:" + std::to_string(port_) + "/logged_out.htm");
  EXPECT_TRUE(webserver::logged_out);
  webserver::logged_out = false;
}
