// What keeps one peer from shutting everyone else out of the web server,
// and from acting through another site's page: the phone-wide count of
// failed logins, the share of connection slots one source holds, the time
// a request may take, and the form tag bound to the session with the check
// of the Origin and Referer headers.

#include <memory>
#include <utility>
#include <vector>

#include "settings/language.h"
#include "settings/tbook_entry.h"
#include "web_fixture.h"
#include "webserver/web_slots.h"

class guard_test : public web_test {
 protected:
  void SetUp() override {
    web_test::SetUp();
    page("index.htm", "<html>line <?ssi line?></html>");
    page("form.htm", "<?ssi hidden_tag?>");
    page("login_failed.htm", "<html>blocked <?ssi qelt_ip_blocked?></html>");
    set().set_value(sid::admin_mode_password, str("Admin42"));
    listen();
  }
  void TearDown() override {
    clock_set_manual(false);
    web_test::TearDown();
  }
  // Runs the loop `n` times (the manual clock does not move by itself).
  static void passes(int n) {
    for (int i = 0; i < n; ++i) EventLoop::pass(2);
  }
  std::string post(const std::string& form, const std::string& extra) {
    return get("POST /index.htm HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n" +
               basic("diredover:Admin42") + extra + "Content-Length: " + std::to_string(form.size()) + "\r\n\r\n" +
               form);
  }
};

// Guesses spread over many addresses get no more tries than from one: after
// five failures anywhere no credentials are looked at for a minute, not
// even the right ones from a new address, but an address that logged in
// before is not shut out.
TEST_F(guard_test, FailedLoginsCountForThePhoneAsAWhole) {
  set().set_value(sid::http_pass, str("Pass"));
  const std::string good = "GET / HTTP/1.0\r\n" + basic(":Pass") + "\r\n";
  const std::string bad = "GET / HTTP/1.0\r\n" + basic(":wrong") + "\r\n";
  EXPECT_EQ(status_of(get(good, "127.0.0.1")), "HTTP/1.1 200 Ok");
  for (int i = 0; i < 5; ++i) {
    const std::string source = "127.0.0." + std::to_string(10 + i);
    EXPECT_EQ(status_of(get(bad, source.c_str())), "HTTP/1.1 401 Unauthorized") << source;
  }
  EXPECT_EQ(body_of(get(good, "127.0.0.20")), "<html>blocked 127.0.0.20</html>");
  EXPECT_EQ(body_of(get(bad, "127.0.0.21")), "<html>blocked 127.0.0.21</html>");
  EXPECT_EQ(body_of(get(good, "127.0.0.1")), "<html>line 0</html>");
  clock_set_manual(true);
  clock_advance_ms(61000);
  EXPECT_EQ(body_of(get(good, "127.0.0.20")), "<html>line 0</html>");
}

// A four-digit password fell to a guesser in a day, five guesses a minute:
// each phone-wide block in a row lasts twice as long, up to an hour, and
// the page says how long; the administrator who logged in before is let in
// all the while. A failure-free hour after a block starts the row again.
TEST_F(guard_test, ThePhoneWideBlockGrowsWithEachBlockInARow) {
  page("login_failed.htm", "<html>blocked <?ssi qelt_reauthentication_time?></html>");
  set().set_value(sid::http_pass, str("Pass"));
  const std::string good = "GET / HTTP/1.0\r\n" + basic(":Pass") + "\r\n";
  const std::string bad = "GET / HTTP/1.0\r\n" + basic(":0000") + "\r\n";
  EXPECT_EQ(status_of(get(good, "127.0.0.1")), "HTTP/1.1 200 Ok");
  clock_set_manual(true);
  int guesser = 0;
  auto guess_five = [&] {
    for (int i = 0; i < 5; ++i) {
      const std::string source = "127.0.1." + std::to_string(++guesser % 250);
      EXPECT_EQ(status_of(get(bad, source.c_str())), "HTTP/1.1 401 Unauthorized") << guesser;
    }
  };
  const int minutes[] = {1, 2, 4, 8, 16, 32, 60, 60};
  for (int m : minutes) {
    guess_five();
    EXPECT_EQ(body_of(get(good, "127.0.2.1")), "<html>blocked " + std::to_string(m) + "</html>") << m;
    clock_advance_ms(int64_t{m} * 60000 - 1000);
    EXPECT_EQ(body_of(get(good, "127.0.2.2")), "<html>blocked " + std::to_string(m) + "</html>") << m;
    EXPECT_EQ(body_of(get(good, "127.0.0.1")), "<html>line 0</html>") << m;
    clock_advance_ms(1000);
  }
  // An hour without a failure: the next block is a minute again.
  clock_advance_ms(3600000);
  guess_five();
  clock_advance_ms(60000);
  EXPECT_EQ(body_of(get(good, "127.0.2.3")), "<html>line 0</html>");
}

// A source's connections beyond its share wait unread, and one is served
// as soon as a slot of that source frees; other sources are served
// meanwhile.
TEST_F(guard_test, OneSourceHoldsOnlyAShareOfTheSlots) {
  std::vector<std::unique_ptr<http_client>> held;
  for (int i = 0; i <= web_slots::kMaxPerSource; ++i) {
    held.push_back(std::make_unique<http_client>());
    ASSERT_TRUE(held.back()->connect_to(port_, "127.0.0.2"));
    passes(5);
  }
  held.back()->send_text("GET / HTTP/1.0\r\n\r\n");
  EXPECT_FALSE(held.back()->closed_by_server(200));
  EXPECT_EQ(webserver::http_connection_count(), web_slots::kMaxPerSource);
  EXPECT_EQ(web_slots::waiting_count(), 1);
  EXPECT_EQ(status_of(get("GET / HTTP/1.0\r\n\r\n", "127.0.0.3")), "HTTP/1.1 200 Ok");
  held.front()->close_connection();
  EXPECT_EQ(status_of(held.back()->response()), "HTTP/1.1 200 Ok");
  EXPECT_EQ(web_slots::waiting_count(), 0);
}

// Beyond its share a source takes slots only while enough stay free for
// others: two busy sources still leave a third room.
TEST_F(guard_test, TwoBusySourcesLeaveRoomForAThird) {
  std::vector<std::unique_ptr<http_client>> held;
  auto open = [&](const char* from, int count) {
    for (int i = 0; i < count; ++i) {
      held.push_back(std::make_unique<http_client>());
      ASSERT_TRUE(held.back()->connect_to(port_, from));
      passes(5);
    }
  };
  open("127.0.0.2", web_slots::kMaxPerSource + 2);
  open("127.0.0.3", web_slots::kSharePerSource + 2);
  EXPECT_EQ(webserver::http_connection_count(), web_slots::kMaxPerSource + web_slots::kSharePerSource);
  EXPECT_EQ(web_slots::waiting_count(), 4);
  EXPECT_EQ(status_of(get("GET / HTTP/1.0\r\n\r\n", "127.0.0.4")), "HTTP/1.1 200 Ok");
}

// A keep-alive connection that idles gives its slot up to a waiting peer
// of its source at once, instead of after its idle time.
TEST_F(guard_test, AnIdleConnectionYieldsToAWaitingPeerOfItsSource) {
  std::vector<std::unique_ptr<http_client>> held;
  for (int i = 0; i < web_slots::kMaxPerSource; ++i) {
    held.push_back(std::make_unique<http_client>());
    ASSERT_TRUE(held.back()->connect_to(port_, "127.0.0.2"));
    held.back()->send_text("GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(status_of(held.back()->response()), "HTTP/1.1 200 Ok");
  }
  clock_set_manual(true);
  http_client late;
  ASSERT_TRUE(late.connect_to(port_, "127.0.0.2"));
  late.send_text("GET / HTTP/1.0\r\n\r\n");
  passes(10);
  EXPECT_EQ(web_slots::waiting_count(), 1);
  // Well within the keep-alive idle time of 3 s.
  clock_advance_ms(web_slots::kYieldMs + 10);
  for (int k = 0; k < 500 && !late.closed_now(); ++k) EventLoop::pass(1);
  EXPECT_EQ(status_of(late.response()), "HTTP/1.1 200 Ok");
  EXPECT_EQ(webserver::http_connection_count(), web_slots::kMaxPerSource - 1);
}

// One byte every two seconds keeps the idle time-out away, not the bound
// of the request: the connection is closed once the header is late.
TEST_F(guard_test, ARequestThatTricklesLosesItsSlot) {
  clock_set_manual(true);
  http_client slow;
  ASSERT_TRUE(slow.connect_to(port_, "127.0.0.2"));
  const std::string request = "GET / HTTP/1.0\r\nX-Slow: ";
  int sent = 0;
  bool closed = false;
  for (; sent < 40 && !closed; ++sent) {
    slow.send_text(std::string(1, request[static_cast<size_t>(sent) % request.size()]));
    clock_advance_ms(2000);
    passes(10);
    closed = slow.closed_now();
  }
  EXPECT_TRUE(closed);
  EXPECT_LE(sent * 2000, web_slots::kHeaderMs + 4000);
  // A request sent whole is served, also after such a one.
  clock_set_manual(false);
  http_client quick;
  ASSERT_TRUE(quick.connect_to(port_, "127.0.0.2"));
  quick.send_text("GET / HTTP/1.0\r\n\r\n");
  EXPECT_EQ(status_of(quick.response()), "HTTP/1.1 200 Ok");
}

// A body may take 60 s: one that trickles (a byte every two seconds) is
// closed once it falls behind the least rate after its grace time, while
// a slow but steady upload goes on to its end.
TEST_F(guard_test, ABodyThatTricklesLosesItsSlot) {
  clock_set_manual(true);
  const std::string head = "POST /index.htm HTTP/1.0\r\nContent-Length: 20000\r\n\r\n";
  http_client slow;
  ASSERT_TRUE(slow.connect_to(port_, "127.0.0.2"));
  slow.send_text(head);
  int waited_ms = 0;
  for (bool closed = false; !closed && waited_ms < web_slots::kBodyMs; waited_ms += 2000) {
    slow.send_text("x");
    clock_advance_ms(2000);
    passes(10);
    closed = slow.closed_now();
  }
  EXPECT_LE(waited_ms, web_slots::kBodyGraceMs + 4000);

  // 1000 bytes a second, twice the least rate: the body arrives whole.
  http_client steady;
  ASSERT_TRUE(steady.connect_to(port_, "127.0.0.3"));
  steady.send_text(head);
  for (int second = 0; second < 20; ++second) {
    ASSERT_FALSE(steady.closed_now()) << second;
    steady.send_text(std::string(1000, 'y'));
    clock_advance_ms(1000);
    passes(10);
  }
  EXPECT_EQ(status_of(steady.response()), "HTTP/1.1 401 Unauthorized");
}

// Slow requests from 32 addresses held every slot, so that the
// administrator's request waited until theirs were late: once they
// trickle, a new request takes the slot of the one that trickles most.
TEST_F(guard_test, ANewRequestTakesTheSlotOfOneThatTrickles) {
  clock_set_manual(true);
  std::vector<std::unique_ptr<http_client>> slow;
  for (int i = 0; i < web_slots::kMaxConnections; ++i) {
    slow.push_back(std::make_unique<http_client>());
    ASSERT_TRUE(slow.back()->connect_to(port_, ("127.0.3." + std::to_string(i + 1)).c_str()));
    slow.back()->send_text("POST /index.htm HTTP/1.0\r\nContent-Length: 20000\r\n\r\nx");
    passes(2);
  }
  EXPECT_EQ(webserver::http_connection_count(), web_slots::kMaxConnections);
  // A request sent whole while none of them is behind yet waits.
  http_client early;
  ASSERT_TRUE(early.connect_to(port_, "127.0.4.1"));
  early.send_text("GET / HTTP/1.0\r\n\r\n");
  passes(10);
  EXPECT_EQ(webserver::http_connection_count(), web_slots::kMaxConnections);
  EXPECT_FALSE(early.closed_now());
  clock_advance_ms(web_slots::kTrickleLagMs + 1000);
  for (int k = 0; k < 500 && !early.closed_now(); ++k) EventLoop::pass(1);
  clock_set_manual(false);
  EXPECT_EQ(status_of(early.response()), "HTTP/1.1 200 Ok");
  int closed = 0;
  for (auto& c : slow) closed += c->closed_now() ? 1 : 0;
  EXPECT_EQ(closed, 1);
}

// The tag of a page served without credentials does not carry a change of
// the logged-in administrator, and a change asked for by another site's
// page is refused whatever tag it has.
TEST_F(guard_test, FormsNeedTheSessionsTagAndAPageOfThePhone) {
  const std::string anonymous = body_of(get("GET /form.htm HTTP/1.0\r\n\r\n"));
  const std::string admin_tag(web().form_tag(2).c_str());
  ASSERT_NE(anonymous.find("value=\""), std::string::npos);
  EXPECT_EQ(anonymous.find(admin_tag), std::string::npos);
  const std::string anonymous_tag = anonymous.substr(anonymous.find("value=\"") + 7, 16);
  EXPECT_EQ(status_of(post("phone_name=Evil&SETTINGS=1&hidden_tag=" + anonymous_tag, "")), "HTTP/1.1 403 Forbidden");
  web().reauth_required = 0;
  EXPECT_EQ(set().get_value(sid::phone_name), str(""));

  const std::string form = "phone_name=Evil&SETTINGS=1&hidden_tag=" + admin_tag;
  for (const char* foreign : {"Origin: http://evil.example\r\n", "Origin: null\r\n",
                              "Referer: http://evil.example/page.htm\r\n",
                              "Origin: http://127.0.0.1:1\r\n"}) {
    EXPECT_EQ(status_of(post(form, foreign)), "HTTP/1.1 403 Forbidden") << foreign;
    EXPECT_EQ(set().get_value(sid::phone_name), str("")) << foreign;
  }
  const std::string own = "Origin: http://127.0.0.1:" + std::to_string(port_) + "\r\nReferer: http://127.0.0.1:" +
                          std::to_string(port_) + "/index.htm\r\n";
  EXPECT_EQ(status_of(post("phone_name=Good&SETTINGS=1&hidden_tag=" + admin_tag, own)), "HTTP/1.1 200 Ok");
  EXPECT_EQ(set().get_value(sid::phone_name), str("Good"));
}

// A page loaded before the browser was asked for any login carries the
// tag of no login; its form's POST is answered with the challenge, and the
// browser sends it again with the login: that answer, from the phone's own
// page, stores the change. The same tag without the challenge before, or
// from no page of the phone's, changes nothing, and a challenge serves one
// answer.
TEST_F(guard_test, TheFirstFormOfASessionIsTakenWithItsLogin) {
  const std::string page_tag = body_of(get("GET /form.htm HTTP/1.0\r\n\r\n"));
  const std::string tag = page_tag.substr(page_tag.find("value=\"") + 7, 16);
  ASSERT_EQ(tag, std::string(web().form_tag(0).c_str()));
  const std::string own = "Origin: http://127.0.0.1:" + std::to_string(port_) + "\r\n";
  const std::string referer = "Referer: http://127.0.0.1:" + std::to_string(port_) + "/form.htm\r\n";
  auto send = [&](const std::string& name, const std::string& login, const std::string& headers) {
    const std::string form = "phone_name=" + name + "&SETTINGS=1&hidden_tag=" + tag;
    const std::string r = get("POST /index.htm HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n" + login +
                              headers + "Content-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form);
    web().reauth_required = 0;
    return status_of(r);
  };
  const std::string admin = basic("diredover:Admin42");
  const struct {
    const char* name;
    bool challenged;
    std::string headers;
    const char* status;
  } cases[] = {
      {"Evil1", false, own, "HTTP/1.1 403 Forbidden"},
      {"Evil2", true, "", "HTTP/1.1 403 Forbidden"},
      {"Evil3", true, "Origin: http://evil.example\r\n", "HTTP/1.1 403 Forbidden"},
      {"Good1", true, own, "HTTP/1.1 200 Ok"},
      {"Evil4", false, own, "HTTP/1.1 403 Forbidden"},
      {"Good2", true, referer, "HTTP/1.1 200 Ok"},
  };
  for (const auto& c : cases) {
    if (c.challenged) {
      EXPECT_EQ(send(c.name, "", c.headers), "HTTP/1.1 401 Unauthorized") << c.name;
    }
    EXPECT_EQ(send(c.name, admin, c.headers), c.status) << c.name;
    const bool taken = std::string(c.status) == "HTTP/1.1 200 Ok";
    EXPECT_EQ(set().get_value(sid::phone_name) == str(c.name), taken) << c.name;
  }
}

// On a phone without a web password the phone book's page is loaded
// before any login. Its entry form (multipart) and the delete icon of its
// list (a link) are each answered with the challenge, and the browser's
// answer with the login acts: the entry is added; the delete asks its
// question first, and the answer to it deletes.
TEST_F(guard_test, TheBooksFormsAreTakenWithTheFirstLogin) {
  page("adr.htm", "book");
  page("confirm.htm", "<?ssi text_to_confirm?>|<?ssi button confirm_yes?>");
  set_text(list<str>{str("confirm_del_adr_item"), str("Delete this entry?")});
  const std::string port = std::to_string(port_);
  const std::string pre_login(web().form_tag(0).c_str());
  const std::string admin = basic("diredover:Admin42");
  const std::string host = "Host: 127.0.0.1:" + port + "\r\n";
  const std::string b = "----form7";
  std::string body;
  for (const auto& [name, value] : {std::pair<const char*, const char*>{"tbook_name", "Ann"},
                                    {"tbook_number", "4711"}, {"tbook_contact", "none"},
                                    {"ADD_BOOK", "Add"}, {"hidden_tag", pre_login.c_str()}})
    body += "--" + b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  body += "--" + b + "--\r\n";
  auto add = [&](const std::string& login) {
    return status_of(get("POST /adr.htm HTTP/1.1\r\n" + host + login + "Origin: http://127.0.0.1:" + port +
                         "\r\nContent-Type: multipart/form-data; boundary=" + b +
                         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
  };
  EXPECT_EQ(add(""), "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(add(admin), "HTTP/1.1 200 Ok");
  web_phonebook& book = web().phonebook();
  auto entry = book.tbook_find_by_number(str("4711"), true);
  ASSERT_TRUE(entry.valid());
  EXPECT_EQ(entry->name, str("Ann"));
  const std::string id = std::to_string(entry->id);

  // Another browser, its page loaded before its login.
  auto link = [&](const std::string& login) {
    return get("GET /adr.htm?namedel=" + id + "&hidden_tag=" + pre_login + " HTTP/1.1\r\n" + host + login +
                   "Referer: http://127.0.0.1:" + port + "/adr.htm\r\n\r\n",
               "127.0.0.5");
  };
  EXPECT_EQ(status_of(link("")), "HTTP/1.1 401 Unauthorized");
  const std::string asked = link(admin);
  EXPECT_EQ(header_of(asked, "Location"), "http://127.0.0.1:" + port + "/confirm.htm");
  ASSERT_TRUE(book.tbook_find_by_id(entry->id).valid());
  const std::string question = body_of(get("GET /confirm.htm HTTP/1.1\r\n" + host + admin + "\r\n", "127.0.0.5"));
  EXPECT_EQ(question.substr(0, question.find('|')), "Ann (4711): Delete this entry?");
  EXPECT_NE(question.find("name=\"namedel:" + id + "\""), std::string::npos) << question;

  const std::string yes = "namedel%3A" + id + "=Yes&hidden_tag=" + std::string(web().form_tag(2).c_str());
  const std::string answer = get("POST /confirm.htm HTTP/1.1\r\n" + host + admin + "Origin: http://127.0.0.1:" +
                                     port + "\r\nContent-Length: " + std::to_string(yes.size()) + "\r\n\r\n" + yes,
                                 "127.0.0.5");
  EXPECT_EQ(header_of(answer, "Location"), "http://127.0.0.1:" + port + "/adr.htm");
  EXPECT_FALSE(book.tbook_find_by_number(str("4711"), true).valid());
}

// Without a web password the pages need no login, but credentials a
// browser sends along still pick the session's tag: wrong ones count as
// failed logins, or the tag would tell a guesser when a password is right.
TEST_F(guard_test, CredentialsSentUnaskedCountLikeAnyLogin) {
  const std::string form_page = "GET /form.htm HTTP/1.0\r\n";
  const std::string admin_tag(web().form_tag(2).c_str());
  EXPECT_NE(body_of(get(form_page + basic("diredover:Admin42") + "\r\n")).find(admin_tag), std::string::npos);
  for (int i = 0; i < 5; ++i) {
    const std::string source = "127.0.0." + std::to_string(30 + i);
    const std::string page = body_of(get(form_page + basic("diredover:guess") + "\r\n", source.c_str()));
    EXPECT_EQ(page.find(admin_tag), std::string::npos) << source;
  }
  // Blocked now: the right password from a new address picks no tag.
  EXPECT_EQ(body_of(get(form_page + basic("diredover:Admin42") + "\r\n", "127.0.0.40")).find(admin_tag),
            std::string::npos);
}
