// The web user against the administrator: the administrator's pages refuse
// the web user, and no form of the web user, whatever page it is posted to,
// writes a setting of the administrator's; the user's own settings are
// written as before.

#include "gui/gui.h"
#include "web_fixture.h"

class rights_test : public web_test {
 protected:
  void SetUp() override {
    web_test::SetUp();
    for (const char* p : {"index.htm", "prefs.htm", "advanced_network.htm", "action.htm", "line_login.htm",
                          "line_sip.htm", "update.htm", "settings.htm", "reboot.htm"})
      page(p, p);
    set().set_value(sid::http_user, str("anna"));
    set().set_value(sid::http_pass, str("User-73"));
    set().set_value(sid::admin_mode_password, str("Admin42"));
    // Administrator mode on, as the phone comes: it never makes the web
    // user the administrator.
    ph_->gui.web_commands_component().admin_mode = true;
    listen();
  }
  std::string request(const std::string& line, const std::string& login, const std::string& form = "",
                      const std::string& type = "") {
    std::string r = line + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n" + basic(login.c_str());
    if (!type.empty()) r += "Content-Type: " + type + "\r\n";
    if (line.rfind("POST", 0) == 0) r += "Content-Length: " + std::to_string(form.size()) + "\r\n";
    return get(r + "\r\n" + form);
  }
  std::string tag(int who) { return std::string(web().form_tag(who).c_str()); }
  static constexpr const char* kUser = "anna:User-73";
  static constexpr const char* kAdmin = "diredover:Admin42";
};

// The entries the navigation marks for the administrator (and the line
// entry's tabs) refuse the web user's GET and POST; the administrator
// opens them, and the web user's own pages stay open.
TEST_F(rights_test, TheAdministratorsPagesRefuseTheWebUser) {
  for (const char* target : {"/action.htm", "/line_login.htm?l=1", "/line_sip.htm?l=2", "/update.htm", "/settings.htm"}) {
    EXPECT_EQ(status_of(request(std::string("GET ") + target, kUser)), "HTTP/1.1 403 Forbidden") << target;
    EXPECT_EQ(status_of(request(std::string("GET ") + target, kAdmin)), "HTTP/1.1 200 Ok") << target;
  }
  const std::string action = "action_setup_url=http%3A%2F%2Fevil&SETTINGS=Save&hidden_tag=" + tag(1);
  EXPECT_EQ(status_of(request("POST /action.htm", kUser, action)), "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(set().get_value(sid::action_setup_url), str(""));
  for (const char* target : {"/index.htm", "/prefs.htm", "/advanced_network.htm"})
    EXPECT_EQ(status_of(request(std::string("GET ") + target, kUser)), "HTTP/1.1 200 Ok") << target;
  // The web user's menu offers none of them.
  const str user_menu = [&] {
    web().authenticated = 1;
    web().admin_login = 0;
    return command("leftnav_menu");
  }();
  EXPECT_LT(user_menu.find(str("action.htm"), true), 0);
  EXPECT_LT(user_menu.find(str("line_login.htm"), true), 0);
  EXPECT_GE(user_menu.find(str("advanced_network.htm"), true), 0);
  web().admin_login = 1;
  EXPECT_GE(command("leftnav_menu").find(str("action.htm"), true), 0);
}

// The web user's form posted to any page writes his own settings and none
// of the administrator's: the administrator's login, password and mode,
// the identities' settings and the action URLs; the fields show disabled.
// A factory reset, which gives the administrator's login back its default,
// and a settings file are refused. The administrator writes them all.
TEST_F(rights_test, TheWebUserNeverWritesTheAdministratorsSettings) {
  const std::string fields =
      "phone_name=Desk&web_admin_user=boss&admin_mode_password=x1&admin_mode_password_confirm=x1&admin_mode=off"
      "&user_host1=evil.example&action_setup_url=http%3A%2F%2Fevil&SETTINGS=Save";
  for (const char* target : {"/advanced_network.htm", "/prefs.htm", "/index.htm"}) {
    EXPECT_EQ(status_of(request(std::string("POST ") + target, kUser, fields + "&hidden_tag=" + tag(1))),
              "HTTP/1.1 200 Ok")
        << target;
    EXPECT_EQ(set().get_value(sid::phone_name), str("Desk")) << target;
    set().set_value(sid::phone_name, str());
  }
  EXPECT_EQ(status_of(request("POST /minibrowser.htm", kUser,
                              "URL=http%3A%2F%2F127.0.0.1%2Fx.xml&settings=1&web_admin_user=boss&hidden_tag=" + tag(1))),
            "HTTP/1.1 200 Ok");
  EXPECT_EQ(set().get_value(sid::web_admin_user), str("diredover"));
  EXPECT_EQ(set().get_value(sid::admin_mode_password), str("Admin42"));
  EXPECT_EQ(set().get_value(sid::admin_mode), str("on"));
  EXPECT_EQ(set().get_array_value(aid::user_host, 1), str(""));
  EXPECT_EQ(set().get_value(sid::action_setup_url), str(""));
  // The administrator still logs in, and the user's reset and settings
  // file are refused.
  EXPECT_EQ(status_of(request("GET /index.htm", kAdmin)), "HTTP/1.1 200 Ok");
  int reboots = 0;
  static int* counter = nullptr;
  counter = &reboots;
  ph_->sip.reboot_hook = [](int, bool) { ++*counter; };
  EXPECT_EQ(status_of(request("POST /index.htm", kUser, "RESET=1&hidden_tag=" + tag(1))), "HTTP/1.1 403 Forbidden");
  const std::string b = "b0";
  const std::string file = "--" + b + "\r\nContent-Disposition: form-data; name=\"man_set_file\"; filename=\"s\"\r\n\r\n" +
                           "<settings><phone-settings><web_admin_user perm=\"\">boss</web_admin_user></phone-settings>"
                           "</settings>\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"hidden_tag\"\r\n\r\n" +
                           tag(1) + "\r\n--" + b + "--\r\n";
  EXPECT_EQ(status_of(request("POST /advanced_network.htm", kUser, file, "multipart/form-data; boundary=" + b)),
            "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(set().get_value(sid::web_admin_user), str("diredover"));
  EXPECT_EQ(reboots, 0);
  // The fields show disabled to the web user only.
  web().authenticated = 1;
  web().admin_login = 0;
  EXPECT_TRUE(setting_is_read_only(web(), str("web_admin_user")));
  EXPECT_TRUE(setting_is_read_only(web(), str("user_pass3")));
  EXPECT_FALSE(setting_is_read_only(web(), str("phone_name")));
  web().admin_login = 1;
  EXPECT_FALSE(setting_is_read_only(web(), str("web_admin_user")));
  // The administrator's own form writes them.
  EXPECT_EQ(status_of(request("POST /advanced_network.htm", kAdmin,
                              "web_admin_user=boss&user_host1=pbx.example&SETTINGS=Save&hidden_tag=" + tag(2))),
            "HTTP/1.1 200 Ok");
  EXPECT_EQ(set().get_value(sid::web_admin_user), str("boss"));
  EXPECT_EQ(set().get_array_value(aid::user_host, 1), str("pbx.example"));
}
